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
  guesser.Reset(QuibbetFromString(result.Data));
  guesser.Guess();
  BetterEncodingPtr found = guesser.Encoding();
  // The guesser need not hold a copy of the text (nor, through Result, possibly this very entry)
  // until the next conversion.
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
