// Legacy converters, the RFC 2045 decoders and line-ending replacement on arbitrary bytes.
// Input: one byte choosing the encoding, the rest is the text; where the text would begin with a byte
// from F8 on, the five bytes after that one build it instead (FromPicks).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/quibbet/support/FaultyText.h"
#include "platform/String.h"
#include "platform/TextEncoding.h"
#include "quibbet/Quibbet.h"
#include "quibbet/AppendUTF8.h"
#include "quibbet/QuibbetKernels.h"

namespace {

// Encodings whose every byte stands for one character that encodes back to it.
const std::vector<const TextEncoding*>& WholeTables() {
  static const std::vector<const TextEncoding*> all = {
      Encodings::MacRoman(),   Encodings::DOSLatin1(),  Encodings::DOSLatinUS(), Encodings::DOSRussian(),
      Encodings::ISOLatin1(),  Encodings::ISOLatin2(),  Encodings::WindowsLatin1(), Encodings::WindowsCyrillic(),
      Encodings::KOI8_R(),     Encodings::MacCyrillic(), GetTextEncoding(0xC02), Encodings::MacCroatian(),
      Encodings::MacCeltic()};
  return all;
}

const std::vector<const TextEncoding*>& Convertible() {
  static const std::vector<const TextEncoding*> all = [] {
    std::vector<const TextEncoding*> v;
    for (uint32_t base = 0; base < 0x1000; ++base)
      if (const TextEncoding* e = GetTextEncoding(base, 0, 0); e && e->CanConvert()) v.push_back(e);
    return v;
  }();
  return all;
}

// Double-byte encodings on the table road, and EUC-JP with its three-byte characters.
const std::vector<const TextEncoding*>& PairTables() {
  static const std::vector<const TextEncoding*> all = {
      GetTextEncoding(0xA01), GetTextEncoding(0x423), GetTextEncoding(0x631), GetTextEncoding(0x940),
      Encodings::MacJapanese(), Encodings::MacChineseTrad(), GetTextEncoding(0x3), GetTextEncoding(0x920)};
  return all;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// Decodes with every kernel and through the platform alone: the same bytes and count each time.
void CheckKernelsAndPlatform(const TextEncoding* e, const std::string& text) {
  static const std::vector<QuibbetKernel> kernels = QuibbetKernels::Available();
  const QuibbetKernel own = QuibbetKernels::Active();
  auto plain = GetTableFreeTextConverter(e, Encodings::UTF8());
  int64_t wantReplaced = 0;
  const std::string want = plain->ConvertBytes(text, &wantReplaced);
  for (QuibbetKernel k : kernels) {
    QuibbetKernels::Use(k);
    int64_t r = 0;
    Check(GetTextConverter(e, Encodings::UTF8())->ConvertBytes(text, &r) == want && r == wantReplaced);
  }
  QuibbetKernels::Use(own);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 16384) return 0;
  const uint8_t pick = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (size >= 7 && data[1] >= 0xF8) {
    // UTF-8 with one fault near an edge of the vector kernels' blocks, which random bytes rarely give.
    int64_t at = 0;
    text = faulty_text::FromPicks({8, true}, data + 2, at);
  }

  // Any encoding: what comes out towards UTF-8 is valid UTF-8, and encoding it back never fails.
  const TextEncoding* e = Convertible()[pick % Convertible().size()];
  auto dec = GetTextConverter(e, Encodings::UTF8());
  auto enc = GetTextConverter(Encodings::UTF8(), e);
  std::string utf8 = dec->ConvertBytes(text);
  Check(Quibbet(utf8, 8).Verify() == 0);
  enc->ConvertBytes(utf8);

  // Whole single-byte tables: bytes come back exactly, with nothing replaced.
  const TextEncoding* w = WholeTables()[pick % WholeTables().size()];
  auto wdec = GetTextConverter(w, Encodings::UTF8());
  auto wenc = GetTextConverter(Encodings::UTF8(), w);
  int64_t replaced = 0;
  Check(wenc->ConvertBytes(wdec->ConvertBytes(text, &replaced), &replaced) == text);
  Check(replaced == 0);
  // Every vector kernel converts alike both ways, the same bytes and the same count of replacements as
  // the road without tables: the text as bytes of the table, and as UTF-8 (broken or not).
  auto wplainDec = GetTableFreeTextConverter(w, Encodings::UTF8());
  auto wplainEnc = GetTableFreeTextConverter(Encodings::UTF8(), w);
  int64_t plainDecReplaced = 0, plainEncReplaced = 0;
  const std::string plainDec = wplainDec->ConvertBytes(text, &plainDecReplaced);
  const std::string plainEnc = wplainEnc->ConvertBytes(text, &plainEncReplaced);
  static const std::vector<QuibbetKernel> kernels = QuibbetKernels::Available();
  const QuibbetKernel own = QuibbetKernels::Active();
  for (QuibbetKernel k : kernels) {
    QuibbetKernels::Use(k);
    int64_t r = 0;
    Check(wdec->ConvertBytes(text, &r) == plainDec && r == plainDecReplaced);
    r = 0;
    Check(wenc->ConvertBytes(text, &r) == plainEnc && r == plainEncReplaced);
    Check(wenc->ConvertBytes(plainDec, &r) == text && r == plainEncReplaced);
  }
  QuibbetKernels::Use(own);

  // Double-byte tables, on the bytes as they are and on real text: the input read as ASCII and CJK
  // characters, encoded first.
  const TextEncoding* pairs = PairTables()[pick % PairTables().size()];
  if (pairs && pairs->CanConvert()) {
    CheckKernelsAndPlatform(pairs, text);
    std::string chars;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
      const uint32_t c = uint8_t(text[i]) << 8 | uint8_t(text[i + 1]);
      AppendUTF8(chars, c < 0x6000 ? 0x20 + c % 0x5F : 0x3000 + c % 0x6F00);
    }
    CheckKernelsAndPlatform(pairs, GetTableFreeTextConverter(Encodings::UTF8(), pairs)->ConvertBytes(chars));
  }

  String s(text);
  Check(DecodeBase64(s).LenB() <= static_cast<int64_t>(text.size()) * 3 / 4 + 3);
  Check(DecodeQuotedPrintable(s).LenB() <= static_cast<int64_t>(text.size()));
  String lf = ReplaceLineEndings(s, "\n");
  Check(lf.View().find('\r') == std::string_view::npos);
  Check(ReplaceLineEndings(lf, "\r\n").LenB() == lf.LenB() + static_cast<int64_t>(std::count(lf.View().begin(), lf.View().end(), '\n')));
  return 0;
}
