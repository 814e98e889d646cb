// The automatic-detection entry of the registry: one shared entry that settles on the encoding of
// each text before it is converted.
#include <utility>

#include "engine/BetterConvResult.h"
#include "engine/BetterEncoding.h"
#include "engine/UTFGuesser.h"
#include "platform/String.h"
#include "quibbet/Quibbet.h"

BetterEncoding::BetterEncoding(std::shared_ptr<UTFGuesser> guesser) : NickName("(Automatic)"), AutoAdjuster(std::move(guesser)) {}

void BetterEncoding::AdjustEncodingFor(BetterConvResult& result) {
  if (!AutoAdjuster) return;
  UTFGuesser& guesser = *AutoAdjuster;
  // The text is lent to the guesser, not copied, and given back unchanged.
  const TextEncoding* tag = result.Data.Encoding();
  guesser.Reset(Quibbet(result.Data.TakeBytes(), 0, true));
  guesser.Guess();
  BetterEncodingPtr found = guesser.Encoding();
  result.Data = String(guesser.TakeBytes(), tag);
  // Nor need the guesser hold on to its answer, possibly this very entry, until the next conversion.
  guesser.Reset(Quibbet());
  if (found) {
    // Copied through locals: the registry may answer with this entry itself.
    bool be = found->BE;
    int32_t utf = found->UTF;
    const TextEncoding* system = found->SystemEnc;
    std::shared_ptr<TextEncodeByScript> custom = found->CustomEnc;
    BE = be;
    UTF = utf;
    SystemEnc = system;
    CustomEnc = std::move(custom);
  } else {
    BE = true;
    UTF = 8;
    SystemEnc = nullptr;
    CustomEnc = nullptr;
  }
}
