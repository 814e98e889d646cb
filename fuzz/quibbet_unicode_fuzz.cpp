// Verify and ConvertTo agree with each other, round trips are exact, bad input is never altered,
// the repair and counting operations stay consistent with Verify, and every vector kernel the
// processor runs gives the baseline's answers byte for byte.
// Input: one byte choosing the forms, the kernel and the line endings, then the text. Where the text
// would begin with a byte from F8 on, it is built instead from the five bytes after that one (FromPicks):
// valid text with one fault near an edge of the kernels' blocks and steps, which random bytes rarely
// give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/quibbet/support/FaultyText.h"
#include "quibbet/FastString.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetKernels.h"

namespace {

struct Tag {
  int utf;
  bool be;
};
const Tag kTags[] = {{0, true}, {8, true}, {16, true}, {16, false}, {32, true}, {32, false}};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Tag from = kTags[data[0] % 6];
  const Tag to = kTags[(data[0] / 6) % 6];
  // A copy sized exactly, so reads past the end show.
  Quibbet q(data + 1, size - 1, from.utf, from.be);
  int64_t want = -1;  // where the fault of a built text lies
  if (size >= 7 && data[1] >= 0xF8) {
    if (from.utf == 0) from = {8, true};
    q = Quibbet(faulty_text::FromPicks({from.utf, from.be}, data + 2, want), from.utf, from.be);
  }
  const std::string original = q.ToString();

  // Each kernel's Verify and ConvertTo against the baseline's; the checks below run with the kernel
  // that the first byte picks.
  static const std::vector<QuibbetKernel> kernels = QuibbetKernels::Available();
  QuibbetKernels::Use(QuibbetKernel::SSE2);
  const int64_t baseBad = q.Verify();
  int64_t baseReported = -1;
  const std::string baseOut = q.ConvertTo(to.utf, to.be, &baseReported).ToString();
  // The same with line endings made and a mark, on the road that moves kernel output down.
  const char* const kernelEnding = (data[0] & 4) ? "\r\n" : "\n";
  int64_t baseLinesReported = -1;
  const std::string baseLines = q.ConvertTo(to.utf, to.be, kernelEnding, &baseLinesReported, data[0] & 8).ToString();
  for (QuibbetKernel k : kernels) {
    QuibbetKernels::Use(k);
    int64_t reportedByK = -1;
    Check(q.Verify() == baseBad);
    if (want > 0) Check(q.Verify() == want);
    Check(q.ConvertTo(to.utf, to.be, &reportedByK).ToString() == baseOut && reportedByK == baseReported);
    Check(q.ConvertTo(to.utf, to.be, kernelEnding, &reportedByK, data[0] & 8).ToString() == baseLines &&
          reportedByK == baseLinesReported);
  }
  QuibbetKernels::Use(kernels[(data[0] / 36) % kernels.size()]);

  int64_t bad = q.Verify();
  Check(bad >= 0 && bad <= q.Length());
  if (from.utf == 0) Check(bad == 0);

  int64_t reported = -1;
  Quibbet r = q.ConvertTo(to.utf, to.be, &reported);
  Check(reported == bad);
  if (bad > 0) {
    // Bad input comes back untouched, tags included, and still fails at the same byte.
    Check(r.ToString() == original && r.UTF() == from.utf && r.BigEndian() == from.be);
    Check(r.Verify() == bad);
  } else {
    Check(r.UTF() == to.utf && r.BigEndian() == to.be);
    Check(r.Verify() == 0);
    // Every form holds every character, so the way back is exact; single bytes keep characters
    // above U+00FF as UTF-8 and cannot promise that.
    if (to.utf != 0 || from.utf == 0) {
      int64_t back = -1;
      Quibbet again = r.ConvertTo(from.utf, from.be, &back);
      Check(back == 0);
      Check(again.ToString() == original);
    }
    // The characters, written out as UTF-8, are the UTF-8 conversion.
    FastString f;
    for (uint32_t c : q.Characters()) f.AppendUTF8(c);
    Check(f.ToQuibbet() == q.ConvertTo(8, true));
  }

  // Line endings made during the conversion, against making them in the UTF-8 text first.
  const char* ending = (data[0] & 1) ? "\r\n" : (data[0] & 2) ? "\r" : "\n";
  int64_t lineBad = -1;
  Quibbet lined = q.ConvertTo(to.utf, to.be, ending, &lineBad);
  Check(lineBad == bad);
  if (bad > 0) {
    Check(lined.ToString() == original);
  } else if (from.utf != 0 && to.utf != 0) {
    std::string utf8 = q.ConvertTo(8, true).ToString(), replaced;
    for (size_t i = 0; i < utf8.size(); ++i) {
      if (utf8[i] != '\r' && utf8[i] != '\n') {
        replaced += utf8[i];
        continue;
      }
      replaced += ending;
      if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    }
    Check(lined.ToString() == Quibbet(replaced).ConvertTo(to.utf, to.be).ToString());
  }

  if (from.utf == 8) {
    Quibbet clean = q.Cleanse();
    Check(clean.Verify() == 0);
    if (bad == 0) Check(clean.ToString() == original);
    Check(clean.LengthUTF8() == q.LengthUTF8());
    Check(static_cast<int64_t>(q.Characters().size()) == q.LengthUTF8());
    int cut = q.Scan_BadUTF8AtEnd();
    Check(cut >= 0 && cut <= 3);
    if (cut > 0) {
      Check(bad > 0 && bad <= q.Length() - cut + 1);
      if (bad == q.Length() - cut + 1) Check(q.RevMid(cut).Verify() == 0);
    }
  }

  Quibbet marked = Quibbet::Empty(to.utf == 0 ? 8 : to.utf, to.be).BOM() + q;
  int markLen = marked.EncodingReadBOM();
  Check(markLen >= 2 && markLen <= 4);
  Quibbet guess = q;
  guess.EncodingXMLGuess();
  Check(guess.UTF() == 0 || guess.UTF() == 8 || guess.UTF() == 16 || guess.UTF() == 32);
  bool ascii = true;
  for (char c : original) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  Check(q.IsASCII() == ascii);
  return 0;
}
