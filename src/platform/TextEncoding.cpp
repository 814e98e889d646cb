#include "platform/TextEncoding.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/ByteTableDecode.h"
#include "platform/EncodeSubstitute.h"
#include "platform/HzWriter.h"
#include "platform/LargeBuffer.h"
#include "platform/LegacyTables.h"
#include "platform/PairTableDecode.h"
#include "platform/String.h"
#include "platform/ToneMarkComposer.h"
#include "quibbet/AppendUTF8.h"
#include "quibbet/QuibbetKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct Row {
  uint32_t base;
  const char* internetName;
  const char* icu;
  const char* iconv;
};

// The legacy encodings in the order the program offers them; each is variant 0, format 0.
// Windows ANSI and Windows Latin1 share base 0x500 and so are one encoding.
constexpr Row kLegacy[] = {
    {0x600, "US-ASCII", "US-ASCII", ""},  // ASCII
    {0x0, "macintosh", "macos-0_2-10.2", ""},  // Mac Roman
    {0x410, "IBM850", "ibm-850_P100-1995", ""},  // DOS Latin1
    {0x1, "x-mac-japanese", "", ""},  // Japanese
    {0x2, "x-mac-chinesetrad", "", ""},  // Chinese Traditional
    {0x419, "IBM864", "ibm-864_X110-1999", ""},  // DOS Arabic
    {0x406, "IBM775", "ibm-775_P100-1996", ""},  // DOS BalticRim
    {0x418, "IBM863", "ibm-863_P100-1995", ""},  // DOS CanadianFrench
    {0x421, "GBK", "windows-936-2000", ""},  // DOS ChineseSimplified
    {0x423, "Big5", "windows-950-2000", ""},  // DOS ChineseTraditional
    {0x413, "IBM855", "ibm-855_P100-1995", ""},  // DOS Cyrillic
    {0x405, "IBM737", "ibm-737_P100-1997", ""},  // DOS Greek
    {0x411, "cp851", "ibm-851_P100-1995", ""},  // DOS Greek1
    {0x41C, "IBM869", "ibm-869_P100-1995", ""},  // DOS Greek2
    {0x417, "IBM862", "ibm-862_P100-1995", ""},  // DOS Hebrew
    {0x416, "IBM861", "ibm-861_P100-1995", ""},  // DOS Icelandic
    {0x420, "Shift_JIS", "ibm-943_P15A-2003", ""},  // DOS Japanese
    {0x422, "KSC_5601", "windows-949-2000", ""},  // DOS Korean
    {0x412, "IBM852", "ibm-852_P100-1995", ""},  // DOS Latin2
    {0x400, "IBM437", "ibm-437_P100-1995", ""},  // DOS LatinUS
    {0x41A, "IBM865", "ibm-865_P100-1995", ""},  // DOS Nordic
    {0x415, "IBM860", "ibm-860_P100-1995", ""},  // DOS Portuguese
    {0x41B, "IBM866", "ibm-866_P100-1995", ""},  // DOS Russian
    {0x41D, "windows-874", "windows-874-2000", ""},  // DOS Thai
    {0x414, "IBM857", "ibm-857_P100-1995", ""},  // DOS Turkish
    {0x201, "ISO-8859-1", "ISO-8859-1", ""},  // ISO Latin1
    {0x202, "ISO-8859-2", "ibm-912_P100-1995", ""},  // ISO Latin2
    {0x203, "ISO-8859-3", "ibm-913_P100-2000", ""},  // ISO Latin3
    {0x204, "ISO-8859-4", "ibm-914_P100-1995", ""},  // ISO Latin4
    {0x209, "ISO-8859-9", "ibm-920_P100-1995", ""},  // ISO Latin5
    {0x20A, "ISO-8859-10", "iso-8859_10-1998", ""},  // ISO Latin6
    {0x20D, "ISO-8859-13", "ibm-921_P100-1995", ""},  // ISO Latin7
    {0x20E, "ISO-8859-14", "iso-8859_14-1998", ""},  // ISO Latin8
    {0x20F, "ISO-8859-15", "ibm-923_P100-1998", ""},  // ISO Latin9
    {0x206, "ISO-8859-6", "ibm-1089_P100-1995", ""},  // ISO LatinArabic
    {0x205, "ISO-8859-5", "ibm-915_P100-1995", ""},  // ISO LatinCyrillic
    {0x207, "ISO-8859-7", "ibm-9005_X110-2007", ""},  // ISO LatinGreek
    {0x208, "ISO-8859-8", "ibm-5012_P100-1999", ""},  // ISO LatinHebrew
    {0x4, "x-mac-arabic", "", ""},  // Mac Arabic
    {0x18, "x-mac-armenian", "", ""},  // Mac Armenian
    {0x13, "x-mac-burmese", "", ""},  // Mac Burmese
    {0x27, "x-mac-celtic", "", ""},  // Mac Celtic
    {0x1D, "x-mac-centraleurroman", "macos-29-10.2", ""},  // Mac CentralEurRoman
    {0x19, "x-mac-chinesesimplified", "", ""},  // Mac ChineseSimplified
    {0x24, "x-mac-croatian", "", ""},  // Mac Croatian
    {0x7, "x-mac-cyrillic", "macos-7_3-10.2", ""},  // Mac Cyrillic
    {0x9, "x-mac-devanagari", "", ""},  // Mac Devanagari
    {0x22, "x-mac-dingbats", "", ""},  // Mac Dingbats
    {0x1C, "x-mac-ethiopic", "", ""},  // Mac Ethiopic
    {0x1F, "x-mac-extarabic", "", ""},  // Mac ExtArabic
    {0x28, "x-mac-gaelic", "", ""},  // Mac Gaelic
    {0x17, "x-mac-georgian", "", ""},  // Mac Georgian
    {0x6, "x-mac-greek", "macos-6_2-10.4", ""},  // Mac Greek
    {0xB, "x-mac-gujarati", "", ""},  // Mac Gujarati
    {0xA, "x-mac-gurmukhi", "", ""},  // Mac Gurmukhi
    {0x5, "x-mac-hebrew", "", ""},  // Mac Hebrew
    {0xEC, "x-mac-inuit", "", ""},  // Mac Inuit
    {0x25, "x-mac-icelandic", "", ""},  // Mac Icelandic
    {0x10, "x-mac-kannada", "", ""},  // Mac Kannada
    {0x14, "x-mac-khmer", "", ""},  // Mac Khmer
    {0x3, "x-mac-korean", "", ""},  // Mac Korean
    {0x16, "x-mac-laotian", "", ""},  // Mac Laotian
    {0x11, "x-mac-malayalam", "", ""},  // Mac Malayalam
    {0x1B, "x-mac-mongolian", "", ""},  // Mac Mongolian
    {0xC, "x-mac-oriya", "", ""},  // Mac Oriya
    {0x26, "x-mac-romanian", "", ""},  // Mac Romanian
    {0xA04, "x-mac-roman-latin1", "", ""},  // Mac RomanLatin1
    {0x12, "x-mac-sinhalese", "", ""},  // Mac Sinhalese
    {0x21, "x-mac-symbol", "", ""},  // Mac Symbol
    {0xE, "x-mac-tamil", "", ""},  // Mac Tamil
    {0xF, "x-mac-telugu", "", ""},  // Mac Telugu
    {0x15, "x-mac-thai", "", ""},  // Mac Thai
    {0x1A, "x-mac-tibetan", "", ""},  // Mac Tibetan
    {0x23, "x-mac-turkish", "macos-35-10.2", ""},  // Mac Turkish
    {0x1E, "x-mac-vietnamese", "", ""},  // Mac Vietnamese
    {0x500, "windows-1252", "ibm-5348_P100-1997", ""},  // Windows ANSI
    {0x506, "windows-1256", "ibm-9448_X100-2005", ""},  // Windows Arabic
    {0x507, "windows-1257", "ibm-9449_P100-2002", ""},  // Windows BalticRim
    {0x502, "windows-1251", "ibm-5347_P100-1998", ""},  // Windows Cyrillic
    {0x503, "windows-1253", "ibm-5349_P100-1998", ""},  // Windows Greek
    {0x505, "windows-1255", "ibm-9447_P100-2002", ""},  // Windows Hebrew
    {0x510, "windows-1361", "", "JOHAB"},  // Windows KoreanJohab
    {0x500, "windows-1252", "ibm-5348_P100-1997", ""},  // Windows Latin1
    {0x501, "windows-1250", "ibm-5346_P100-1998", ""},  // Windows Latin2
    {0x504, "windows-1254", "ibm-5350_P100-1998", ""},  // Windows Latin5
    {0x508, "windows-1258", "ibm-5354_P100-1998", ""},  // Windows Vietnamese
    {0xA02, "KOI8-R", "ibm-878_P100-1996", ""},  // KOI8_R
    {0x620, "JIS_X0201", "", ""},  // JIS X0201 76
    {0x621, "JIS_C6226-1983", "", ""},  // JIS X0208 83
    {0x622, "x-jis-x0208-1990", "", ""},  // JIS X0208 90
    {0x623, "JIS_X0212-1990", "jisx-212", ""},  // JIS X0212 90
    {0x624, "JIS_C6226-1978", "", ""},  // JIS C6226 78
    {0x630, "GB_2312-80", "ibm-5478_P100-1995", ""},  // GB 2312 80
    {0x631, "GBK", "windows-936-2000", ""},  // GBK 95
    {0x640, "x-ksc-5601-1987", "", ""},  // KSC 87
    {0x641, "JOHAB", "", "JOHAB"},  // KSC 92 Johab
    {0x651, "x-cns11643-1", "", ""},  // CNS P1
    {0x652, "x-cns11643-2", "", ""},  // CNS P2
    {0x653, "x-cns11643-3", "", ""},  // CNS P3
    {0x820, "ISO-2022-JP", "ISO_2022,locale=ja,version=0", ""},  // ISO 2022 JP
    {0x821, "ISO-2022-JP-2", "ISO_2022,locale=ja,version=2", ""},  // ISO 2022 JP 2
    {0x830, "ISO-2022-CN", "ISO_2022,locale=zh,version=0", ""},  // ISO 2022 CN
    {0x831, "ISO-2022-CN-EXT", "ISO_2022,locale=zh,version=1", ""},  // ISO 2022 CN EXT
    {0x840, "ISO-2022-KR", "ISO_2022,locale=ko,version=1", ""},  // ISO 2022 KR
    {0x920, "EUC-JP", "euc-jp-2007", ""},  // EUC JP
    {0x930, "GB2312", "ibm-1383_P110-1999", ""},  // EUC CN
    {0x931, "EUC-TW", "euc-tw-2014", ""},  // EUC TW
    {0x940, "EUC-KR", "ibm-970_P110_P110-2006_U2", ""},  // EUC KR
    {0xA01, "Shift_JIS", "ibm-943_P15A-2003", ""},  // ShiftJIS
    {0xA05, "HZ-GB-2312", "HZ", ""},  // HZ GB 2312
    {0xB01, "x-nextstep", "", ""},  // NextStepLatin
    {0xC01, "EBCDIC-US", "", "EBCDIC-US"},  // EBCDIC US
    {0xC02, "IBM037", "ibm-37_P100-1995", ""},  // EBCDIC CP037
};

struct UnicodeRow {
  uint32_t base, format;
  const char* internetName;
  const char* icu;
};

constexpr uint32_t kUnicodeBase = 0x100;
// UTF16 and UCS4 are the machine's own byte order.
constexpr bool kLittleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
constexpr UnicodeRow kUnicode[] = {
    {kUnicodeBase, 2, "UTF-8", "UTF-8"},
    {kUnicodeBase, 0, "UTF-16", kLittleEndianHost ? "UTF-16LE" : "UTF-16BE"},
    {kUnicodeBase, 3, "UTF-32", kLittleEndianHost ? "UTF-32LE" : "UTF-32BE"},
    {0x10000100, 0, "UTF-16BE", "UTF-16BE"},
    {0x14000100, 0, "UTF-16LE", "UTF-16LE"},
    {0x18000100, 0, "UTF-32BE", "UTF-32BE"},
    {0x1C000100, 0, "UTF-32LE", "UTF-32LE"},
};

// Encodings made for a locale codeset that the table lacks get bases from here on.
constexpr uint32_t kFirstExtraBase = 0x7F000000;

// ---- ICU ----

// The ICU tables of the IBM PC code pages exchange the controls 0x1A, 0x1C and 0x7F; the program keeps
// them as in ASCII. `decodeIn` maps source bytes before ICU reads them, `encodeOut` maps what ICU wrote.
struct ControlFix {
  bool needed = false;
  std::array<uint8_t, 256> decodeIn{};
  std::array<uint8_t, 256> encodeOut{};
};

ControlFix ComputeControlFix(UConverter* cnv) {
  ControlFix fix;
  constexpr uint8_t kControls[] = {0x1A, 0x1C, 0x7F};
  uint8_t icuCodeOf[256];  // code point ICU gives the byte, for the three controls
  for (uint8_t b : kControls) {
    char in = static_cast<char>(b);
    UChar out[4];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(cnv);
    int32_t n = ucnv_toUChars(cnv, out, 4, &in, 1, &err);
    ucnv_resetToUnicode(cnv);
    if (U_FAILURE(err) || n != 1) return fix;
    if (out[0] != 0x1A && out[0] != 0x1C && out[0] != 0x7F) return fix;
    icuCodeOf[b] = static_cast<uint8_t>(out[0]);
    if (out[0] != b) fix.needed = true;
  }
  if (!fix.needed) return fix;
  for (int i = 0; i < 256; ++i) fix.decodeIn[i] = fix.encodeOut[i] = static_cast<uint8_t>(i);
  for (uint8_t b : kControls) {
    // ICU reads byte b as code point icuCodeOf[b] and writes that code point as byte b.
    fix.decodeIn[icuCodeOf[b]] = b;
    fix.encodeOut[b] = icuCodeOf[b];
  }
  return fix;
}

struct Counter {
  int64_t n = 0;
  // U+FFFD written for bytes counted already, which a legacy target must not count again.
  int64_t pending = 0;
};

void CountingToU(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                 UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  Counter* counter = static_cast<Counter*>(const_cast<void*>(context));
  ++counter->n;
  ++counter->pending;
  static const UChar kReplacement = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

struct UConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using UConverterPtr = std::unique_ptr<UConverter, UConverterCloser>;

bool IsUnicodeForm(const TextEncoding* e) { return e->base == kUnicodeBase || (e->base & 0xFFFF) == kUnicodeBase; }

UConverterPtr OpenIcu(const std::string& name) {
  if (name.empty()) return nullptr;
  UErrorCode err = U_ZERO_ERROR;
  UConverterPtr cnv(ucnv_open(name.c_str(), &err));
  if (U_FAILURE(err)) return nullptr;
  return cnv;
}

// One end of a conversion done by ICU, with its callbacks counting into `counter`.
struct IcuEnd {
  UConverterPtr cnv;
  ControlFix fix;
  std::unique_ptr<FromUnicodeSubstitute> substitute;
  Counter* counter = nullptr;
  bool isUTF8 = false;
  // Characters written as another one without a call back, counted from the UTF-8 written (SilentFallbackSet).
  const USet* silent = nullptr;

  bool Open(const TextEncoding* e, Counter* counting) {
    counter = counting;
    isUTF8 = e == Encodings::UTF8();
    cnv = OpenIcu(e->icuName);
    if (!cnv) return false;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv.get(), CountingToU, counter, nullptr, nullptr, &err);
    substitute = std::make_unique<FromUnicodeSubstitute>(e, cnv.get(), &counter->n, &counter->pending);
    if (U_FAILURE(err) || !substitute->Install(cnv.get())) return false;
    if (!IsUnicodeForm(e)) {
      // Encodings of double bytes only cannot hold "?": a lone byte would shift every pair after it.
      static const UChar kQuestion[] = {u'?'};
      UErrorCode substErr = U_ZERO_ERROR;
      if (!SetTwoByteSubstitute(cnv.get())) ucnv_setSubstString(cnv.get(), kQuestion, 1, &substErr);
      fix = ComputeControlFix(cnv.get());
      silent = SilentFallbackSet(cnv.get(), e->icuName);
    }
    return true;
  }
};

constexpr size_t kChunk = size_t{1} << 16;

// The size to grow an output buffer to when it ran full: what the rest of the input will need at the
// rate seen so far, with a margin, so that one growth is usually the last.
size_t GrownSize(size_t outUsed, size_t outStart, size_t inDone, size_t inTotal, size_t current) {
  size_t made = outUsed - outStart;
  size_t rest = inTotal > inDone ? inTotal - inDone : 0;
  size_t perByte = inDone ? (made + inDone - 1) / inDone : 4;
  size_t need = outUsed + rest * std::max<size_t>(perByte, 1) + rest / 8 + 4096;
  return std::max(need, current + current / 4 + 64);
}

// Converts the whole input from `from` to `to`, appending to out.
bool RunIcu(IcuEnd& to, IcuEnd& from, std::string_view in, std::string& out) {
  const size_t outStart = out.size();
  size_t used = outStart;
  size_t minTo = static_cast<size_t>(ucnv_getMinCharSize(to.cnv.get()));
  ResizeLarge(out, used + in.size() * std::max<size_t>(minTo, 1) + in.size() / 4 + 64);

  constexpr int kPivot = 8192;
  UChar pivot[kPivot];
  UChar* pivotSource = pivot;
  UChar* pivotTarget = pivot;
  // Reset here rather than through ucnv_convertEx: its reset flag makes ISO-2022-KR leave out the
  // designator that must open the text.
  ucnv_reset(to.cnv.get());
  ucnv_reset(from.cnv.get());

  size_t inDone = 0;  // input bytes handed to ICU before the current piece
  auto run = [&](const char* s, const char* sl, bool flush) {
    const char* pieceStart = s;
    for (;;) {
      UErrorCode err = U_ZERO_ERROR;
      char* t = out.data() + used;
      ucnv_convertEx(to.cnv.get(), from.cnv.get(), &t, out.data() + out.size(), &s, sl, pivot, &pivotSource,
                     &pivotTarget, pivot + kPivot, false, flush, &err);
      size_t before = used;
      used = static_cast<size_t>(t - out.data());
      if (to.fix.needed)
        for (size_t i = before; i < used; ++i)
          out[i] = static_cast<char>(to.fix.encodeOut[static_cast<uint8_t>(out[i])]);
      if (err == U_BUFFER_OVERFLOW_ERROR) {
        size_t done = inDone + static_cast<size_t>(s - pieceStart);
        ResizeLarge(out, GrownSize(used, outStart, done, in.size(), out.size()));
        continue;
      }
      inDone += static_cast<size_t>(sl - pieceStart);
      return U_SUCCESS(err);
    }
  };

  bool ok = true;
  bool remap = from.fix.needed && std::any_of(in.begin(), in.end(), [](char c) {
    return c == '\x1A' || c == '\x1C' || c == '\x7F';
  });
  if (!remap) {
    ok = run(in.data(), in.data() + in.size(), true);
  } else {
    std::string chunk;
    size_t pos = 0;
    do {
      size_t n = std::min(kChunk, in.size() - pos);
      chunk.resize(n);
      for (size_t i = 0; i < n; ++i)
        chunk[i] = static_cast<char>(from.fix.decodeIn[static_cast<uint8_t>(in[pos + i])]);
      pos += n;
      ok = run(chunk.data(), chunk.data() + n, pos == in.size());
    } while (ok && pos < in.size());
  }
  out.resize(used);
  if (to.silent && from.isUTF8) to.counter->n += CountIn(in, to.silent);
  return ok;
}

// ---- glibc iconv, through UTF-8 ----

struct IconvEnd {
  iconv_t toUTF8 = reinterpret_cast<iconv_t>(-1);
  iconv_t fromUTF8 = reinterpret_cast<iconv_t>(-1);

  IconvEnd() = default;
  IconvEnd(const IconvEnd&) = delete;
  IconvEnd& operator=(const IconvEnd&) = delete;
  ~IconvEnd() {
    if (toUTF8 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUTF8);
    if (fromUTF8 != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUTF8);
  }

  bool Open(const std::string& name) {
    if (name.empty()) return false;
    toUTF8 = iconv_open("UTF-8", name.c_str());
    fromUTF8 = iconv_open(name.c_str(), "UTF-8");
    return toUTF8 != reinterpret_cast<iconv_t>(-1) && fromUTF8 != reinterpret_cast<iconv_t>(-1);
  }

  // The UTF-8 length of a tag character (U+E0000-U+E007F) at p, 0 when none starts there.
  static size_t TagAt(const char* p, size_t left) {
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return left >= 4 && u[0] == 0xF3 && u[1] == 0xA0 && (u[2] == 0x80 || u[2] == 0x81) && (u[3] & 0xC0) == 0x80 ? 4
                                                                                                            : 0;
  }
  // How many bytes from p on precede the first tag character.
  static size_t BeforeTag(const char* p, size_t left) {
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\xF3', left - static_cast<size_t>(q - p))));
         ++q)
      if (TagAt(q, left - static_cast<size_t>(q - p))) return static_cast<size_t>(q - p);
    return left;
  }

  // Converts all of in; a sequence it cannot take is skipped (one byte when decoding, one UTF-8
  // character when encoding) and replaced: by U+FFFD, or by "?" written through the converter itself, so
  // that an encoding with states writes it in the right one. glibc writes nothing for the tag characters
  // without telling: they are replaced and counted here too.
  static std::string Run(iconv_t cd, std::string_view in, bool fromUTF8, int64_t& replaced) {
    std::string out;
    ResizeLarge(out, in.size() + in.size() / 2 + 64);
    size_t used = 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* s = const_cast<char*>(in.data());
    size_t left = in.size();
    // One step of iconv into out, grown as it runs full (nullptr: the shift back to the initial state);
    // false when iconv stops at what it cannot take.
    auto step = [&](char** from, size_t* fromLeft) {
      for (;;) {
        char* t = out.data() + used;
        size_t room = out.size() - used;
        size_t r = from ? iconv(cd, from, fromLeft, &t, &room) : iconv(cd, nullptr, nullptr, &t, &room);
        used = static_cast<size_t>(t - out.data());
        if (r != static_cast<size_t>(-1)) return true;
        if (errno != E2BIG) return false;
        ResizeLarge(out, GrownSize(used, 0, static_cast<size_t>(s - in.data()), in.size(), out.size()));
      }
    };
    auto writeReplacement = [&] {
      ++replaced;
      if (!fromUTF8) {
        if (out.size() - used < 3) ResizeLarge(out, out.size() + out.size() / 4 + 64);
        std::memcpy(out.data() + used, "\xEF\xBF\xBD", 3);
        used += 3;
        return;
      }
      char question[] = "?";
      char* q = question;
      size_t qLeft = 1;
      step(&q, &qLeft);
    };
    const char* tag = nullptr;  // when encoding: the next tag character from s on, or the end
    while (left) {
      if (fromUTF8 && (!tag || tag < s)) tag = s + BeforeTag(s, left);
      const size_t piece = fromUTF8 ? static_cast<size_t>(tag - s) : left;
      if (piece == 0) {
        s += 4;
        left -= 4;
        writeReplacement();
        continue;
      }
      size_t pieceLeft = piece;
      const bool ok = step(&s, &pieceLeft);
      left -= piece - pieceLeft;
      if (ok) continue;
      // EILSEQ or EINVAL (cut at the end, or before a tag): replace and go on.
      size_t skip = 1;
      if (fromUTF8) {
        uint8_t lead = static_cast<uint8_t>(*s);
        size_t len = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
        while (skip < len && skip < pieceLeft && (static_cast<uint8_t>(s[skip]) & 0xC0) == 0x80) ++skip;
      }
      s += skip;
      left -= skip;
      writeReplacement();
    }
    step(nullptr, nullptr);  // back to the initial state
    out.resize(used);
    return out;
  }
};

// ---- Table-driven conversions for stateless encodings ----
//
// The tables are made once per encoding by running every byte (and every byte pair of the double-byte
// encodings) through the ICU road above, so the fast road gives the same bytes and the same count.

// One step of decoding: the UTF-8 it makes, the bytes it takes and the characters it replaced.
struct Step {
  uint32_t utf8 = 0;  // up to four bytes in memory order; an index into `longOut` when isLong
  uint8_t len = 0;
  uint8_t used = 1;
  uint8_t reps = 0;
  uint8_t isLong = 0;
};

struct DecodeTable {
  std::array<Step, 256> single;           // a byte alone, or a lead byte at the end of the text
  std::array<int16_t, 256> pairIndex{};   // -1: the byte never takes the next one with it
  std::vector<std::array<Step, 256>> pairs;
  // Bytes that start characters of three bytes (EUC-JP's 8F), by the next two bytes: their steps, which
  // take one, two or three bytes. Where fewer than three bytes are left, the pairs above serve.
  std::array<int16_t, 256> tripleIndex{};
  std::vector<std::vector<Step>> triples;
  std::vector<std::string> longOut;
  bool asciiIdentity = false;
  uint8_t asciiOther = 0x80;  // with asciiIdentity: the one ASCII byte that is not itself, 0x80 for none
  size_t maxHighLen = 0;  // most UTF-8 bytes a step starting with a byte >= 0x80 makes
  size_t maxLowLen = 0;
  std::vector<uint64_t> byteEntries;  // without pairs and long steps: the steps as byte_table entries
  bool latinTail = false;             // bytes A0-FF are U+00A0-U+00FF, with no replacement
  byte_table::WideDecode wide;        // with byteEntries and ASCII as itself
  std::unique_ptr<pair_table::Table> pairBlocks;  // with pairs: the flat table of the block decoder
};

// What one BMP code point becomes: len bytes (0: the ICU road decides) and whether it was replaced.
struct EncodeStep {
  uint8_t bytes[2];
  uint8_t len;
  uint8_t reps;
};

struct EncodeTable {
  std::vector<EncodeStep> steps;  // by code point
  bool asciiIdentity = false;
  uint8_t asciiOther = 0x80;  // as in DecodeTable
  // For a built-in table with mappings of several characters: the UTF-8 length of the one that starts at
  // p (0: none does); the characters that start one have no step, their steps alone are in `aloneSteps`.
  std::function<size_t(const uint8_t*, const uint8_t*)> sequenceAt;
  std::vector<EncodeStep> aloneSteps;
  bool latinTail = false;  // ASCII and U+00A0-U+00FF are their own bytes, with nothing else to heed
  // For an encoding of one byte a character: by code point, 0x100 | the byte of a step of one byte,
  // 0x200 added where it counts a replacement, else 0 (byte_table::EncodeAppend).
  std::vector<uint16_t> simple;
  byte_table::WideEncode wide;
};

// The ICU road between an encoding and UTF-8 (or the encoding's built-in table), for building tables from
// small inputs.
struct Road {
  Counter counter;
  IcuEnd legacy, utf8;
  const LegacyTables::Table* table = nullptr;
  std::string out;

  bool Open(const TextEncoding* e) {
    if ((table = LegacyTables::Find(e))) return true;
    return legacy.Open(e, &counter) && utf8.Open(Encodings::UTF8(), &counter);
  }
  int64_t Decode(std::string_view in) {
    counter.n = counter.pending = 0;
    out.clear();
    if (table) return table->Decode(in, out);
    RunIcu(utf8, legacy, in, out);
    return counter.n;
  }
  int64_t Encode(std::string_view in) {
    counter.n = counter.pending = 0;
    out.clear();
    if (table) return table->Encode(in, out);
    RunIcu(legacy, utf8, in, out);
    return counter.n;
  }
};

// An ICU converter without states whose characters take at most `most` bytes.
bool StatelessIcu(const TextEncoding* e, int most = 2) {
  if (e->icuName.empty() || IsUnicodeForm(e)) return false;
  UConverterPtr cnv = OpenIcu(e->icuName);
  if (!cnv) return false;
  switch (ucnv_getType(cnv.get())) {
    case UCNV_SBCS:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
      return true;
    case UCNV_DBCS:
    case UCNV_MBCS:
      return ucnv_getMaxCharSize(cnv.get()) <= most;
    default:
      return false;
  }
}

Step MakeStep(const std::string& out, int64_t reps, uint8_t used, std::vector<std::string>& longOut) {
  Step s;
  s.used = used;
  s.reps = static_cast<uint8_t>(reps);
  if (out.size() <= 4) {
    s.len = static_cast<uint8_t>(out.size());
    std::memcpy(&s.utf8, out.data(), out.size());
  } else {
    s.isLong = 1;
    s.len = 0;
    s.utf8 = static_cast<uint32_t>(longOut.size());
    longOut.push_back(out);
  }
  return s;
}

// The steps of a byte that starts characters of three bytes: decoding a, b, c is either a's step
// alone and then b, c; or a, b as at the end of a text and then c; or one step of all three.
std::vector<Step> BuildTriples(Road& road, uint8_t a, DecodeTable& t, const std::array<std::string, 256>& alone,
                               const std::array<int64_t, 256>& aloneReps) {
  std::vector<std::string> two(0x10000);
  std::vector<int64_t> twoReps(0x10000);
  for (int b = 0; b < 256; ++b)
    for (int c = 0; c < 256; ++c) {
      const char bytes[2] = {static_cast<char>(b), static_cast<char>(c)};
      twoReps[static_cast<size_t>(b << 8 | c)] = road.Decode(std::string_view(bytes, 2));
      two[static_cast<size_t>(b << 8 | c)] = road.out;
    }
  std::vector<Step> steps(0x10000);
  for (int b = 0; b < 256; ++b) {
    const std::string& ab = two[static_cast<size_t>(a << 8 | b)];
    const int64_t abReps = twoReps[static_cast<size_t>(a << 8 | b)];
    for (int c = 0; c < 256; ++c) {
      const char bytes[3] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
      const int64_t reps = road.Decode(std::string_view(bytes, 3));
      const std::string& bc = two[static_cast<size_t>(b << 8 | c)];
      Step& step = steps[static_cast<size_t>(b << 8 | c)];
      if (reps == aloneReps[a] + twoReps[static_cast<size_t>(b << 8 | c)] && road.out == alone[a] + bc)
        step = t.single[a];
      else if (reps == abReps + aloneReps[c] && road.out == ab + alone[c])
        step = MakeStep(ab, abReps, 2, t.longOut);
      else
        step = MakeStep(road.out, reps, 3, t.longOut);
    }
  }
  return steps;
}

std::unique_ptr<DecodeTable> BuildDecodeTable(const TextEncoding* e) {
  if (!StatelessIcu(e, 3) && !LegacyTables::Find(e)) return nullptr;
  Road road;
  if (!road.Open(e)) return nullptr;
  auto t = std::make_unique<DecodeTable>();
  std::array<std::string, 256> alone;
  std::array<int64_t, 256> aloneReps{};
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    aloneReps[b] = road.Decode(std::string_view(&c, 1));
    alone[b] = road.out;
    if (aloneReps[b] > 255) return nullptr;
    t->single[b] = MakeStep(alone[b], aloneReps[b], 1, t->longOut);
  }
  t->pairIndex.fill(-1);
  for (int a = 0; a < 256; ++a) {
    // A byte that makes a character alone starts no pair, except in some built-in tables.
    if (aloneReps[a] == 0 && !road.table) continue;
    std::array<Step, 256> row;
    bool anyPair = false;
    for (int b = 0; b < 256; ++b) {
      char two[2] = {static_cast<char>(a), static_cast<char>(b)};
      int64_t reps = road.Decode(std::string_view(two, 2));
      if (reps > 255) return nullptr;
      std::string_view got = road.out;
      bool twoSteps = reps == aloneReps[a] + aloneReps[b] && got.size() == alone[a].size() + alone[b].size() &&
                      got.substr(0, alone[a].size()) == alone[a] && got.substr(alone[a].size()) == alone[b];
      if (twoSteps) {
        row[b] = t->single[a];  // the first byte is a step of its own; the second starts the next
      } else {
        row[b] = MakeStep(road.out, reps, 2, t->longOut);
        anyPair = true;
      }
    }
    if (anyPair) {
      t->pairIndex[a] = static_cast<int16_t>(t->pairs.size());
      t->pairs.push_back(row);
    }
  }
  t->tripleIndex.fill(-1);
  if (!road.table && !StatelessIcu(e, 2)) {
    // A lead whose pair, with a third byte after it, decodes otherwise than the pair and that byte.
    for (int a = 0; a < 256; ++a) {
      if (t->pairIndex[a] < 0) continue;
      bool three = false;
      for (int b = 0; b < 256 && !three; ++b) {
        for (int c : {0xA1, 0xC0, 0xE0}) {
          const Step& ab = t->pairs[static_cast<size_t>(t->pairIndex[a])][b];
          if (ab.used != 2) continue;
          const char bytes[3] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
          const int64_t reps = road.Decode(std::string_view(bytes, 3));
          const std::string pairOut = ab.isLong ? t->longOut[ab.utf8] : std::string(reinterpret_cast<const char*>(&ab.utf8), ab.len);
          if (reps != ab.reps + aloneReps[c] || road.out != pairOut + alone[c]) three = true;
        }
      }
      if (!three) continue;
      t->tripleIndex[a] = static_cast<int16_t>(t->triples.size());
      t->triples.push_back(BuildTriples(road, static_cast<uint8_t>(a), *t, alone, aloneReps));
    }
  }
  t->asciiIdentity = true;
  int others = 0;
  for (int b = 0; b < 0x80; ++b) {
    const Step& s = t->single[b];
    if (t->pairIndex[b] >= 0) t->asciiIdentity = false;
    if (s.isLong || s.len != 1 || s.reps || s.utf8 != static_cast<uint32_t>(b)) {
      ++others;
      t->asciiOther = static_cast<uint8_t>(b);
    }
  }
  // One byte apart (Mac Japanese reads 5C as the yen sign) still leaves the runs around it to copy.
  if (others > 1) t->asciiIdentity = false;
  auto lenOf = [&](const Step& s) { return s.isLong ? t->longOut[s.utf8].size() : size_t{s.len}; };
  for (int b = 0; b < 256; ++b) {
    size_t m = lenOf(t->single[b]);
    if (t->pairIndex[b] >= 0)
      for (const Step& s : t->pairs[static_cast<size_t>(t->pairIndex[b])]) m = std::max(m, lenOf(s));
    if (t->tripleIndex[b] >= 0)
      for (const Step& s : t->triples[static_cast<size_t>(t->tripleIndex[b])]) m = std::max(m, lenOf(s));
    size_t& slot = b < 0x80 ? t->maxLowLen : t->maxHighLen;
    slot = std::max(slot, m);
  }
  if (t->pairs.empty() && std::none_of(t->single.begin(), t->single.end(), [](const Step& s) { return s.isLong; }))
    for (const Step& s : t->single) t->byteEntries.push_back(byte_table::Entry(s.utf8, s.len, s.reps));
  t->latinTail = true;
  for (int b = 0xA0; b < 0x100; ++b) {
    const Step& s = t->single[b];
    uint32_t utf8 = (0xC0u | static_cast<uint32_t>(b >> 6)) | (0x80u | static_cast<uint32_t>(b & 0x3F)) << 8;
    if (s.isLong || s.len != 2 || s.reps || s.utf8 != utf8) t->latinTail = false;
  }
  if (!t->byteEntries.empty() && t->asciiIdentity && t->asciiOther == 0x80)
    t->wide = byte_table::MakeWideDecode(t->byteEntries.data());
  if (!t->pairs.empty()) {
    std::array<bool, 256> leads{};
    for (int b = 0; b < 256; ++b) leads[b] = t->pairIndex[b] >= 0;
    const DecodeTable& d = *t;
    t->pairBlocks = pair_table::Make(
        [&d](uint8_t b0, uint8_t b1) {
          if (d.tripleIndex[b0] >= 0) return pair_table::Step{0, 0, 1, 0, true};  // the steps decide
          const Step& s = d.pairIndex[b0] >= 0 ? d.pairs[static_cast<size_t>(d.pairIndex[b0])][b1] : d.single[b0];
          return pair_table::Step{s.utf8, s.len, s.used, s.reps, s.isLong != 0};
        },
        leads, t->asciiIdentity, t->asciiOther);
  }
  return t;
}

std::unique_ptr<EncodeTable> BuildEncodeTable(const TextEncoding* e) {
  if (!StatelessIcu(e) && !LegacyTables::Find(e)) return nullptr;
  Road road;
  if (!road.Open(e)) return nullptr;
  auto t = std::make_unique<EncodeTable>();
  t->steps.assign(0x10000, EncodeStep{{0, 0}, 0, 0});
  for (uint32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    char u[3];
    size_t n;
    if (c < 0x80) {
      u[0] = static_cast<char>(c);
      n = 1;
    } else if (c < 0x800) {
      u[0] = static_cast<char>(0xC0 | (c >> 6));
      u[1] = static_cast<char>(0x80 | (c & 0x3F));
      n = 2;
    } else {
      u[0] = static_cast<char>(0xE0 | (c >> 12));
      u[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      u[2] = static_cast<char>(0x80 | (c & 0x3F));
      n = 3;
    }
    int64_t reps = road.Encode(std::string_view(u, n));
    if (!road.out.empty() && road.out.size() <= 2 && reps <= 1) {
      EncodeStep& step = t->steps[c];
      step.len = static_cast<uint8_t>(road.out.size());
      step.reps = static_cast<uint8_t>(reps);
      std::memcpy(step.bytes, road.out.data(), road.out.size());
    }
  }
  t->asciiIdentity = true;
  int others = 0;
  for (uint32_t c = 0; c < 0x80; ++c) {
    const EncodeStep& step = t->steps[c];
    if (step.len != 1 || step.reps || step.bytes[0] != c) {
      ++others;
      t->asciiOther = static_cast<uint8_t>(c);
    }
  }
  if (others > 1) t->asciiIdentity = false;
  if (road.table && !road.table->SequenceStarts().empty()) {
    t->aloneSteps.assign(0x10000, EncodeStep{{0, 0}, 0, 0});
    for (char32_t c : road.table->SequenceStarts()) {
      if (c >= 0x10000) continue;
      t->aloneSteps[c] = t->steps[c];
      t->steps[c].len = 0;
    }
    // ASCII runs are copied whole only while no such mapping can start and go on inside one.
    if (!road.table->AsciiRunsHoldNoSequence()) t->asciiIdentity = false;
    const LegacyTables::Table* table = road.table;
    t->sequenceAt = [table](const uint8_t* p, const uint8_t* end) { return table->SequenceAt(p, end); };
  }
  t->latinTail = t->asciiIdentity && t->asciiOther == 0x80 && !t->sequenceAt;
  for (uint32_t c = 0xA0; c < 0x100; ++c) {
    const EncodeStep& s = t->steps[c];
    if (s.len != 1 || s.bytes[0] != c || s.reps) t->latinTail = false;
  }
  if (!t->sequenceAt && std::all_of(t->steps.begin(), t->steps.end(), [](const EncodeStep& s) { return s.len <= 1; })) {
    t->simple.assign(0x10000, 0);
    for (size_t c = 0; c < 0x10000; ++c)
      if (t->steps[c].len == 1 && t->steps[c].reps <= 1)
        t->simple[c] = static_cast<uint16_t>(0x100 | t->steps[c].reps << 9 | t->steps[c].bytes[0]);
    t->wide = byte_table::MakeWideEncode(t->simple.data(), t->asciiIdentity && t->asciiOther == 0x80);
  }
  return t;
}

// Tables live as long as the program, made on first use; nullptr where the ICU road must serve.
// Keyed by the ICU or iconv converter, which two encodings of the list may share.
template <class Table>
const Table* CachedTable(const TextEncoding* e, std::unique_ptr<Table> (*build)(const TextEncoding*)) {
  static std::mutex mutex;
  static std::vector<std::pair<std::string, std::unique_ptr<Table>>> tables;
  std::lock_guard<std::mutex> lock(mutex);
  // Built-in tables: one each. The prefix keeps the three kinds of names apart.
  const std::string key = !e->icuName.empty()     ? "icu:" + e->icuName
                          : !e->iconvName.empty() ? "iconv:" + e->iconvName
                                                  : "own:" + e->internetName;
  for (const auto& [name, table] : tables)
    if (name == key) return table.get();
  tables.emplace_back(key, build(e));
  return tables.back().second.get();
}

// Output gathered in a small buffer and appended in pieces to a string reserved for the whole text,
// so the result is neither zero-filled first nor copied when it grows.
class Sink {
 public:
  explicit Sink(std::string& out) : out_(out) {}
  ~Sink() { Flush(); }
  // Room for at least kSlack more bytes at Here().
  char* Here() { return buf_ + used_; }
  void Advance(size_t n) {
    used_ += n;
    if (used_ > kSize) Flush();
  }
  void Append(std::string_view s) {
    Flush();
    out_.append(s);
  }
  // Takes back the last byte written.
  void Retract() {
    if (used_) --used_;
    else out_.pop_back();
  }
  void Flush() {
    out_.append(buf_, used_);
    used_ = 0;
  }
  size_t Room() const { return kSize + kSlack - used_; }
  static constexpr size_t kSlack = 16;

 private:
  static constexpr size_t kSize = 32768;
  std::string& out_;
  size_t used_ = 0;
  char buf_[kSize + kSlack];
};

size_t CountHighBytes(std::string_view in) {
  size_t n = 0, i = 0;
  for (; i + 8 <= in.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, in.data() + i, 8);
    n += static_cast<size_t>((((w >> 7) & 0x0101010101010101ull) * 0x0101010101010101ull) >> 56);
  }
  for (; i < in.size(); ++i) n += static_cast<uint8_t>(in[i]) >> 7;
  return n;
}

// Copies the run of ASCII bytes at p, eight at a time while it can; answers where the run ends. The run
// also ends before the byte `other` (0x80: no such byte).
const uint8_t* CopyAscii(const uint8_t* p, const uint8_t* end, Sink& sink, uint8_t other = 0x80) {
#if defined(__SSE2__)
  // Sixteen bytes stored at once, then the run's end found in them: no byte-by-byte tail before each
  // byte that is not copied.
  const __m128i stop = _mm_set1_epi8(static_cast<char>(other));
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sink.Here()), v);
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, stop))));
    if (m) {
      size_t k = static_cast<size_t>(__builtin_ctz(m));
      sink.Advance(k);
      return p + k;
    }
    sink.Advance(16);
    p += 16;
  }
#endif
  const uint64_t others = 0x0101010101010101ull * other;
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    uint64_t x = w ^ others;  // a zero byte where w holds `other`
    if ((w | ((x - 0x0101010101010101ull) & ~x)) & 0x8080808080808080ull) break;
    std::memcpy(sink.Here(), &w, 8);
    sink.Advance(8);
    p += 8;
  }
  while (p < end && *p < 0x80 && *p != other) {
    *sink.Here() = static_cast<char>(*p++);
    sink.Advance(1);
  }
  return p;
}

// The rows of a decode table by their first byte, for one text.
struct StepRows {
  std::array<const Step*, 256> pairs{};    // by the lead byte
  std::array<const Step*, 256> triples{};  // by the first byte of three
  explicit StepRows(const DecodeTable& t) {
    for (int b = 0; b < 256; ++b) {
      if (t.pairIndex[b] >= 0) pairs[b] = t.pairs[static_cast<size_t>(t.pairIndex[b])].data();
      if (t.tripleIndex[b] >= 0) triples[b] = t.triples[static_cast<size_t>(t.tripleIndex[b])].data();
    }
  }
};

// The step at p, with p moved past the bytes it takes.
template <bool kPairs>
inline const Step& TakeStep(const DecodeTable& t, const StepRows& rows, const uint8_t*& p, const uint8_t* end) {
  const Step* s;
  const Step* row = kPairs ? rows.pairs[*p] : nullptr;
  const Step* triple = kPairs ? rows.triples[*p] : nullptr;
  if (triple && end - p >= 3) {
    s = &triple[static_cast<size_t>(p[1] << 8 | p[2])];
    p += s->used;
  } else if (row && end - p >= 2) {
    s = &row[p[1]];
    // A branch rather than an add of s->used: the next byte's address need not wait for the table.
    if (__builtin_expect(s->used == 2, 1)) p += 2;
    else p += 1;
  } else {
    s = &t.single[*p];
    p += 1;
  }
  return *s;
}

template <bool kPairs>
int64_t RunDecode(const DecodeTable& t, std::string_view in, std::string& out) {
  // Room for the longest result: where that is at most three times a text of up to 256 MiB, the room is
  // only address space, never touched past the output, and cheaper than a pass counting the high bytes.
  const size_t most = std::max(t.maxLowLen, t.maxHighLen);
  size_t room;
  if (kPairs && t.pairBlocks && most <= 3 && in.size() <= (size_t{256} << 20)) {
    room = in.size() * most;
  } else {
    size_t high = CountHighBytes(in);
    room = (in.size() - high) * t.maxLowLen + high * t.maxHighLen;
  }
  const StepRows rows(t);
  int64_t reps = 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(in.data());
  const uint8_t* end = p + in.size();
  if constexpr (kPairs) {
    if (t.pairBlocks) {
      // Straight into the output: the blocks, and the steps for what they leave.
      ReserveLarge(out, out.size() + room + pair_table::kSlack);
      auto steps = [&t, &rows, &reps, end](const uint8_t* q, const uint8_t* stop, char*& out) {
        // Locals, kept in registers: the stores through o might otherwise touch what they stand for.
        const DecodeTable& table = t;
        const StepRows& rowsOf = rows;
        const uint8_t* const last = end;
        char* o = out;
        int64_t count = 0;
        while (q < stop) {
          const Step& s = TakeStep<true>(table, rowsOf, q, last);
          if (__builtin_expect(s.isLong, 0)) {
            const std::string& longer = table.longOut[s.utf8];
            std::memcpy(o, longer.data(), longer.size());
            o += longer.size();
          } else {
            std::memcpy(o, &s.utf8, 4);
            o += s.len;
          }
          count += s.reps;
        }
        out = o;
        reps += count;
        return q;
      };
      if (pair_table::DecodeInto(*t.pairBlocks, p, in.size(), room, out, steps)) return reps;
    }
  }
  ReserveLarge(out, out.size() + room);
  Sink sink(out);
  const uint8_t* blocksFrom = p;  // the block decoder goes on from here
  size_t skip = 64;
  while (p < end) {
    if (kPairs && t.pairBlocks && p >= blocksFrom && end - p >= 65) {
      size_t take = std::min(static_cast<size_t>(end - p), size_t{4096});
      if (sink.Room() < pair_table::Room(take)) sink.Flush();
      char* o = sink.Here();
      size_t used = pair_table::Decode(*t.pairBlocks, p, take, o);
      sink.Advance(static_cast<size_t>(o - sink.Here()));
      p += used;
      // Stopped before a block it leaves to the steps below: they take that block (more after blocks
      // that were all left to them, as pair_table::DecodeInto does).
      if (used + 65 <= take) {
        skip = used ? 64 : std::min(2 * skip, size_t{4096});
        blocksFrom = p + std::min(skip, static_cast<size_t>(end - p));
      }
      continue;
    }
    if (t.asciiIdentity && *p < 0x80 && *p != t.asciiOther) {
      p = CopyAscii(p, end, sink, t.asciiOther);
      continue;
    }
    const Step& s = TakeStep<kPairs>(t, rows, p, end);
    if (__builtin_expect(s.isLong, 0)) {
      sink.Append(t.longOut[s.utf8]);
    } else {
      std::memcpy(sink.Here(), &s.utf8, 4);
      sink.Advance(s.len);
    }
    reps += s.reps;
  }
  return reps;
}

int64_t RunByteDecode(const DecodeTable& t, std::string_view in, std::string& out) {
  // As in RunDecode: room for the longest result, address space that is never touched past the output, up
  // to 256 MiB of text; beyond that, counted.
  size_t room = in.size() * std::max(t.maxLowLen, t.maxHighLen);
  if (in.size() > (size_t{256} << 20)) {
    size_t high = CountHighBytes(in);
    room = (in.size() - high) * t.maxLowLen + high * t.maxHighLen;
  }
  return byte_table::DecodeAppend(t.byteEntries.data(), t.asciiIdentity, t.asciiOther, t.latinTail, &t.wide, room,
                                  reinterpret_cast<const uint8_t*>(in.data()), in.size(), out);
}

int64_t Decode(const DecodeTable& t, std::string_view in, std::string& out) {
  if (!t.byteEntries.empty()) return RunByteDecode(t, in, out);
  return t.pairs.empty() ? RunDecode<false>(t, in, out) : RunDecode<true>(t, in, out);
}

// The length of the well-formed UTF-8 character at p (at most three bytes), 0 when there is none.
size_t Utf8BmpLength(const uint8_t* p, const uint8_t* end, uint32_t& c) {
  uint8_t b = p[0];
  if (b >= 0xC2 && b < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
    c = (uint32_t{b} & 0x1F) << 6 | (p[1] & 0x3F);
    return 2;
  }
  if (b >= 0xE0 && b < 0xF0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
    c = (uint32_t{b} & 0x0F) << 12 | uint32_t{p[1] & 0x3Fu} << 6 | (p[2] & 0x3F);
    if (c < 0x800 || (c >= 0xD800 && c < 0xE000)) return 0;
    return 3;
  }
  return 0;
}

// UTF-8 to an encoding of one or two bytes a character. A character the table cannot decide (beyond
// the BMP, or more than two bytes long in the target) goes through `road` alone; from the first
// ill-formed byte on, the rest of the text does, so that ICU sees broken input whole, as on its own.
int64_t Encode(const EncodeTable& t, std::string_view in, std::string& out,
               const std::function<int64_t(std::string_view, std::string&)>& road) {
  // Two bytes at most for every one to three bytes of UTF-8; one byte a character in a target of one
  // byte a character, whose runs are written in place (byte_table::EncodeAppend).
  ReserveLarge(out, out.size() + in.size() + (t.simple.empty() ? CountHighBytes(in) : 64));
  Sink sink(out);
  int64_t reps = 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(in.data());
  const uint8_t* end = p + in.size();
  while (p < end) {
    if (!t.simple.empty()) {
      sink.Flush();
      p += byte_table::EncodeAppend(t.simple.data(), t.asciiIdentity && t.asciiOther == 0x80, t.latinTail, &t.wide,
                                    p, static_cast<size_t>(end - p), out, reps);
      if (p == end) break;
    }
    if (t.asciiIdentity && *p < 0x80 && *p != t.asciiOther) {
      p = CopyAscii(p, end, sink, t.asciiOther);
      // A run that ends in a character which may start a mapping of several characters with the next one
      // gives that character back to the steps below.
      if (!t.sequenceAt || p == end || t.steps[p[-1]].len) continue;
      sink.Retract();
      --p;
    }
    uint32_t c = *p;
    size_t n = c < 0x80 ? 1 : Utf8BmpLength(p, end, c);
    if (n && t.steps[c].len) {
      const EncodeStep& step = t.steps[c];
      std::memcpy(sink.Here(), step.bytes, 2);
      sink.Advance(step.len);
      reps += step.reps;
      p += n;
      continue;
    }
    std::string piece;
    size_t take = n;
    if (n && t.sequenceAt) {
      if (size_t m = t.sequenceAt(p, end)) {
        take = m;
      } else if (t.aloneSteps[c].len) {  // no mapping of several characters starts here after all
        const EncodeStep& step = t.aloneSteps[c];
        std::memcpy(sink.Here(), step.bytes, 2);
        sink.Advance(step.len);
        reps += step.reps;
        p += n;
        continue;
      }
    }
    if (!n) {
      // A four-byte character stands alone; anything else ill-formed sends the rest to ICU.
      bool four = *p >= 0xF0 && *p < 0xF5 && end - p >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
                  (p[3] & 0xC0) == 0x80 && !(*p == 0xF0 && p[1] < 0x90) && !(*p == 0xF4 && p[1] >= 0x90);
      take = four ? 4 : static_cast<size_t>(end - p);
    }
    reps += road(std::string_view(reinterpret_cast<const char*>(p), take), piece);
    sink.Append(piece);
    p += take;
  }
  return reps;
}

// ---- converters ----

class IdentityConverter final : public TextConverter {
 public:
  IdentityConverter(const TextEncoding* from, const TextEncoding* to) : TextConverter(from, to) {}
  std::string ConvertBytes(std::string_view in, int64_t* replaced) override {
    lastReplacements_ = 0;
    return std::string(in);
  }
};

// One end: ICU, iconv, a built-in table, or UTF-8 itself when the other end works through UTF-8.
struct End {
  const TextEncoding* enc = nullptr;
  IcuEnd icu;
  std::unique_ptr<IconvEnd> iconv;
  const LegacyTables::Table* table = nullptr;
  bool isUTF8 = false;

  bool Open(const TextEncoding* e, Counter* counter) {
    enc = e;
    isUTF8 = e == Encodings::UTF8();
    if ((table = LegacyTables::Find(e))) return true;
    if (icu.Open(e, counter)) return true;
    iconv = std::make_unique<IconvEnd>();
    if (iconv->Open(e->iconvName)) return true;
    iconv.reset();
    return false;
  }
};

std::unique_ptr<TextConverter> MakeConverter(const TextEncoding* from, const TextEncoding* to, bool tables);

// The characters that GBK writes as a twin counted already where HZ holds no twin: HzFromGbk counts them
// again. Shared, lives as long as the program.
const USet* TwinsBeyondHz() {
  static const USet* set = [] {
    USet* s = uset_openEmpty();
    auto gbk = MakeConverter(Encodings::UTF8(), Encodings::DOSChineseSimplif(), false);
    for (UChar32 c : CharactersWithTwins()) {
      std::string utf8;
      AppendUTF8(utf8, static_cast<uint32_t>(c));
      int64_t replaced = 0;
      const std::string bytes = gbk ? gbk->ConvertBytes(utf8, &replaced) : std::string();
      if (replaced == 1 && bytes.size() == 2 && !HzHolds(static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1])))
        uset_add(s, c);
    }
    uset_freeze(s);
    return s;
  }();
  return set;
}

class PlatformConverter final : public TextConverter {
 public:
  PlatformConverter(const TextEncoding* from, const TextEncoding* to, bool tables)
      : TextConverter(from, to), tables_(tables) {}

  bool Open() {
    if (!src_.Open(from_, &counter_) || !dst_.Open(to_, &counter_)) return false;
    if (!src_.icu.cnv || !dst_.icu.cnv) {
      if (!utf8_.Open(Encodings::UTF8(), &counter_)) return false;
    }
    if (tables_ && (src_.icu.cnv || src_.table) && dst_.isUTF8) decodeTable_ = CachedTable(from_, BuildDecodeTable);
    if (tables_ && src_.isUTF8 && (dst_.icu.cnv || dst_.table)) encodeTable_ = CachedTable(to_, BuildEncodeTable);
    const bool hz = dst_.icu.cnv && ucnv_getType(dst_.icu.cnv.get()) == UCNV_HZ;
    const bool compose = WritesTonesAsMarks(to_) && dst_.icu.cnv;
    // Composing, counting what ICU writes without a call back and what HZ replaces again work on UTF-8: from
    // any other source the text goes there first.
    if (!src_.isUTF8 && (hz || compose || dst_.icu.silent)) {
      toUTF8_ = MakeConverter(from_, Encodings::UTF8(), tables_);
      fromUTF8_ = MakeConverter(Encodings::UTF8(), to_, tables_);
      return toUTF8_ && fromUTF8_;
    }
    if (hz) {
      // GBK holds what ICU's HZ reader reads; HzFromGbk writes the shifts.
      toGBK_ = MakeConverter(from_, Encodings::DOSChineseSimplif(), tables_);
      if (!toGBK_) return false;
    }
    if (compose) composer_ = std::make_unique<ToneMarkComposer>(RoundTripSet(dst_.icu.cnv.get(), to_->icuName));
    return true;
  }

  std::string ConvertBytes(std::string_view in, int64_t* replaced) override {
    if (toGBK_) {
      int64_t n = 0;
      std::string out = HzFromGbk(toGBK_->ConvertBytes(in, &n), n);
      n -= CountIn(in, TwinsBeyondHz());
      lastReplacements_ = n;
      if (replaced) *replaced += n;
      return out;
    }
    if (toUTF8_) {
      int64_t read = 0, written = 0;
      std::string mid = toUTF8_->ConvertBytes(in, &read);
      std::string out = fromUTF8_->ConvertBytes(mid, &written);
      // The U+FFFD made for source bytes counted already are replaced again by a target without one.
      static const std::string_view kFFFD = "\xEF\xBF\xBD";
      int64_t again = 0;
      for (size_t at = mid.find(kFFFD); at != std::string::npos && again < read; at = mid.find(kFFFD, at + 3)) ++again;
      int64_t n = read + written - std::min(again, written);
      lastReplacements_ = n;
      if (replaced) *replaced += n;
      return out;
    }
    std::string composed;
    if (composer_ && composer_->Apply(in, composed)) in = composed;
    counter_.n = counter_.pending = 0;
    std::string out;
    if (decodeTable_) {
      counter_.n = Decode(*decodeTable_, in, out);
    } else if (encodeTable_) {
      counter_.n = Encode(*encodeTable_, in, out, [this](std::string_view piece, std::string& o) {
        if (dst_.table) return dst_.table->Encode(piece, o);
        int64_t before = counter_.n;
        RunIcu(dst_.icu, src_.icu, piece, o);
        return counter_.n - before;
      });
    } else if (src_.icu.cnv && dst_.icu.cnv) {
      RunIcu(dst_.icu, src_.icu, in, out);
    } else {
      // Through UTF-8: at least one end is iconv or a built-in table.
      std::string mid;
      std::string_view midView = in;
      if (!src_.isUTF8) {
        if (src_.table) counter_.n += src_.table->Decode(in, mid);
        else if (src_.icu.cnv) RunIcu(utf8_.icu, src_.icu, in, mid);
        else mid = IconvEnd::Run(src_.iconv->toUTF8, in, false, counter_.n);
        midView = mid;
        counter_.pending = counter_.n;  // each made one U+FFFD in mid
      }
      if (dst_.isUTF8) out = std::move(mid);  // src is not UTF-8 here, so mid holds the text
      else if (dst_.table) counter_.n += dst_.table->Encode(midView, out, counter_.pending);
      else if (dst_.icu.cnv) RunIcu(dst_.icu, utf8_.icu, midView, out);
      else {
        int64_t before = counter_.n;
        out = IconvEnd::Run(dst_.iconv->fromUTF8, midView, true, counter_.n);
        // The source's U+FFFD, replaced again where the target has none, are not counted twice.
        int64_t lacksFFFD = 0;
        if (counter_.pending) IconvEnd::Run(dst_.iconv->fromUTF8, "\xEF\xBF\xBD", true, lacksFFFD);
        if (lacksFFFD) counter_.n -= std::min(counter_.pending, counter_.n - before);
      }
    }
    lastReplacements_ = counter_.n;
    if (replaced) *replaced += counter_.n;
    return out;
  }

 private:
  bool tables_;
  std::unique_ptr<TextConverter> toGBK_;  // the first step to HZ
  std::unique_ptr<ToneMarkComposer> composer_;
  std::unique_ptr<TextConverter> toUTF8_, fromUTF8_;  // a source other than UTF-8 for the composer
  const DecodeTable* decodeTable_ = nullptr;
  const EncodeTable* encodeTable_ = nullptr;
  Counter counter_;
  End src_, dst_, utf8_;
};

bool ProbeCanConvert(const TextEncoding* e) {
  if (OpenIcu(e->icuName)) return true;
  // Opening iconv tells enough: the table made from it waits for the first conversion.
  if (!e->iconvName.empty()) {
    IconvEnd probe;
    return probe.Open(e->iconvName);
  }
  return LegacyTables::Find(e) != nullptr;
}

// The same converter name ignoring case and punctuation, as ICU compares names.
bool SameName(std::string_view a, std::string_view b) {
  return ucnv_compareNames(std::string(a).c_str(), std::string(b).c_str()) == 0;
}

std::string IcuCanonical(std::string_view name) {
  UErrorCode err = U_ZERO_ERROR;
  const char* canonical = ucnv_getCanonicalName(std::string(name).c_str(), "", &err);
  if (U_FAILURE(err) || !canonical) {
    UConverterPtr cnv = OpenIcu(std::string(name));
    if (!cnv) return std::string();
    err = U_ZERO_ERROR;
    const char* n = ucnv_getName(cnv.get(), &err);
    return U_SUCCESS(err) && n ? std::string(n) : std::string();
  }
  return canonical;
}

}  // namespace

class TextEncodingRegistry {
 public:
  static TextEncodingRegistry& Instance() {
    static TextEncodingRegistry r;
    return r;
  }

  const TextEncoding* Find(uint32_t base, uint32_t variant, uint32_t format) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const TextEncoding* e : all_)
      if (e->base == base && e->variant == variant && e->format == format) return e;
    return nullptr;
  }

  std::vector<const TextEncoding*> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return all_;
  }

  const TextEncoding* AddExtra(const std::string& name, const std::string& icu, const std::string& iconv) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const TextEncoding* e : all_)
      if (e->base >= kFirstExtraBase && e->icuName == icu && e->iconvName == iconv) return e;
    uint32_t base = kFirstExtraBase + static_cast<uint32_t>(all_.size() - fixedCount_);
    return Make(base, 0, name, icu, iconv);
  }

 private:
  TextEncodingRegistry() {
    for (const UnicodeRow& u : kUnicode) Make(u.base, u.format, u.internetName, u.icu, "");
    for (const Row& r : kLegacy) {
      bool known = std::any_of(all_.begin(), all_.end(),
                               [&](const TextEncoding* e) { return e->base == r.base && e->format == 0; });
      if (!known) Make(r.base, 0, r.internetName, r.icu, r.iconv);
    }
    fixedCount_ = all_.size();
  }

  const TextEncoding* Make(uint32_t base, uint32_t format, const std::string& name, const std::string& icu,
                           const std::string& iconv) {
    storage_.push_back(std::unique_ptr<TextEncoding>(new TextEncoding(base, 0, format, name, icu, iconv)));
    all_.push_back(storage_.back().get());
    return all_.back();
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<TextEncoding>> storage_;  // encodings live as long as the program
  std::vector<const TextEncoding*> all_;
  size_t fixedCount_ = 0;
};

bool TextEncoding::CanConvert() const {
  int8_t known = canConvert_.load(std::memory_order_relaxed);
  if (known < 0) {
    known = ProbeCanConvert(this) ? 1 : 0;
    canConvert_.store(known, std::memory_order_relaxed);
  }
  return known == 1;
}

const TextEncoding* GetTextEncoding(uint32_t base, uint32_t variant, uint32_t format) {
  return TextEncodingRegistry::Instance().Find(base, variant, format);
}

bool SameEncoding(const TextEncoding* a, const TextEncoding* b) {
  if (!a || !b) return a == b;
  return a->base == b->base && a->variant == b->variant && a->format == b->format;
}

String TextConverter::convert(const String& text) {
  return String(ConvertBytes(text.View()), to_);
}

namespace {
std::unique_ptr<TextConverter> MakeConverter(const TextEncoding* from, const TextEncoding* to, bool tables) {
  if (!from || !to) return nullptr;
  if (!from->CanConvert() || !to->CanConvert()) return nullptr;
  if (from == to) return std::make_unique<IdentityConverter>(from, to);
  auto conv = std::make_unique<PlatformConverter>(from, to, tables);
  if (!conv->Open()) return nullptr;
  return conv;
}
}  // namespace

std::unique_ptr<TextConverter> GetTextConverter(const TextEncoding* from, const TextEncoding* to) {
  return MakeConverter(from, to, true);
}

std::unique_ptr<TextConverter> GetTableFreeTextConverter(const TextEncoding* from, const TextEncoding* to) {
  return MakeConverter(from, to, false);
}

namespace Encodings {

const TextEncoding* ByName(std::string_view name) {
  if (name.empty()) return nullptr;
  std::vector<const TextEncoding*> all = TextEncodingRegistry::Instance().All();
  for (const TextEncoding* e : all)
    if (SameName(e->internetName, name)) return e;
  std::string canonical = IcuCanonical(name);
  if (!canonical.empty()) {
    for (const TextEncoding* e : all)
      if (!e->icuName.empty() && IcuCanonical(e->icuName) == canonical) return e;
  }
  for (const TextEncoding* e : all)
    if (!e->iconvName.empty() && SameName(e->iconvName, name)) return e;
  return nullptr;
}

const TextEncoding* ForCodeset(std::string_view codeset) {
  if (codeset.empty()) return MacRoman();
  if (const TextEncoding* e = ByName(codeset)) return e;
  std::string name(codeset);
  if (OpenIcu(name)) return TextEncodingRegistry::Instance().AddExtra(name, name, "");
  IconvEnd probe;
  if (probe.Open(name)) return TextEncodingRegistry::Instance().AddExtra(name, "", name);
  return MacRoman();
}

const TextEncoding* SystemDefault() {
  static const TextEncoding* e = [] {
    // The user's locale, read without changing the process's own.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", nullptr);
    if (!loc) loc = newlocale(LC_CTYPE_MASK, "C", nullptr);
    std::string codeset = loc ? nl_langinfo_l(CODESET, loc) : "";
    if (loc) freelocale(loc);
    return ForCodeset(codeset);
  }();
  return e;
}

#define TALLOWBY_ENCODING(name, ...)                               \
  const TextEncoding* name() {                                     \
    static const TextEncoding* e = GetTextEncoding(__VA_ARGS__);   \
    return e;                                                      \
  }
TALLOWBY_ENCODING(UTF8, 0x100, 0, 2)
TALLOWBY_ENCODING(UTF16, 0x100, 0, 0)
TALLOWBY_ENCODING(UCS4, 0x100, 0, 3)
TALLOWBY_ENCODING(UTF16BE, 0x10000100, 0, 0)
TALLOWBY_ENCODING(UTF16LE, 0x14000100, 0, 0)
TALLOWBY_ENCODING(UTF32BE, 0x18000100, 0, 0)
TALLOWBY_ENCODING(UTF32LE, 0x1C000100, 0, 0)
TALLOWBY_ENCODING(ASCII, 0x600)
TALLOWBY_ENCODING(MacRoman, 0x0)
TALLOWBY_ENCODING(DOSLatin1, 0x410)
TALLOWBY_ENCODING(MacJapanese, 0x1)
TALLOWBY_ENCODING(MacChineseTrad, 0x2)
TALLOWBY_ENCODING(DOSArabic, 0x419)
TALLOWBY_ENCODING(DOSBalticRim, 0x406)
TALLOWBY_ENCODING(DOSCanadianFrench, 0x418)
TALLOWBY_ENCODING(DOSChineseSimplif, 0x421)
TALLOWBY_ENCODING(DOSChineseTrad, 0x423)
TALLOWBY_ENCODING(DOSCyrillic, 0x413)
TALLOWBY_ENCODING(DOSGreek, 0x405)
TALLOWBY_ENCODING(DOSGreek1, 0x411)
TALLOWBY_ENCODING(DOSGreek2, 0x41C)
TALLOWBY_ENCODING(DOSHebrew, 0x417)
TALLOWBY_ENCODING(DOSIcelandic, 0x416)
TALLOWBY_ENCODING(DOSJapanese, 0x420)
TALLOWBY_ENCODING(DOSKorean, 0x422)
TALLOWBY_ENCODING(DOSLatin2, 0x412)
TALLOWBY_ENCODING(DOSLatinUS, 0x400)
TALLOWBY_ENCODING(DOSNordic, 0x41A)
TALLOWBY_ENCODING(DOSPortuguese, 0x415)
TALLOWBY_ENCODING(DOSRussian, 0x41B)
TALLOWBY_ENCODING(DOSThai, 0x41D)
TALLOWBY_ENCODING(DOSTurkish, 0x414)
TALLOWBY_ENCODING(ISOLatin1, 0x201)
TALLOWBY_ENCODING(ISOLatin2, 0x202)
TALLOWBY_ENCODING(ISOLatin3, 0x203)
TALLOWBY_ENCODING(ISOLatin4, 0x204)
TALLOWBY_ENCODING(ISOLatin5, 0x209)
TALLOWBY_ENCODING(ISOLatin6, 0x20A)
TALLOWBY_ENCODING(ISOLatin7, 0x20D)
TALLOWBY_ENCODING(ISOLatin8, 0x20E)
TALLOWBY_ENCODING(ISOLatin9, 0x20F)
TALLOWBY_ENCODING(ISOLatinArabic, 0x206)
TALLOWBY_ENCODING(ISOLatinCyrillic, 0x205)
TALLOWBY_ENCODING(ISOLatinGreek, 0x207)
TALLOWBY_ENCODING(ISOLatinHebrew, 0x208)
TALLOWBY_ENCODING(MacArabic, 0x4)
TALLOWBY_ENCODING(MacArmenian, 0x18)
TALLOWBY_ENCODING(MacBurmese, 0x13)
TALLOWBY_ENCODING(MacCeltic, 0x27)
TALLOWBY_ENCODING(MacCentralEurRoman, 0x1D)
TALLOWBY_ENCODING(MacChineseSimp, 0x19)
TALLOWBY_ENCODING(MacCroatian, 0x24)
TALLOWBY_ENCODING(MacCyrillic, 0x7)
TALLOWBY_ENCODING(MacDevanagari, 0x9)
TALLOWBY_ENCODING(MacDingbats, 0x22)
TALLOWBY_ENCODING(MacEthiopic, 0x1C)
TALLOWBY_ENCODING(MacExtArabic, 0x1F)
TALLOWBY_ENCODING(MacGaelic, 0x28)
TALLOWBY_ENCODING(MacGeorgian, 0x17)
TALLOWBY_ENCODING(MacGreek, 0x6)
TALLOWBY_ENCODING(MacGujarati, 0xB)
TALLOWBY_ENCODING(MacGurmukhi, 0xA)
TALLOWBY_ENCODING(MacHebrew, 0x5)
TALLOWBY_ENCODING(MacIcelandic, 0x25)
TALLOWBY_ENCODING(MacKannada, 0x10)
TALLOWBY_ENCODING(MacKhmer, 0x14)
TALLOWBY_ENCODING(MacKorean, 0x3)
TALLOWBY_ENCODING(MacLaotian, 0x16)
TALLOWBY_ENCODING(MacMalayalam, 0x11)
TALLOWBY_ENCODING(MacMongolian, 0x1B)
TALLOWBY_ENCODING(MacOriya, 0xC)
TALLOWBY_ENCODING(MacRomanian, 0x26)
TALLOWBY_ENCODING(MacRomanLatin1, 0xA04)
TALLOWBY_ENCODING(MacSinhalese, 0x12)
TALLOWBY_ENCODING(MacSymbol, 0x21)
TALLOWBY_ENCODING(MacTamil, 0xE)
TALLOWBY_ENCODING(MacTelugu, 0xF)
TALLOWBY_ENCODING(MacThai, 0x15)
TALLOWBY_ENCODING(MacTibetan, 0x1A)
TALLOWBY_ENCODING(MacTurkish, 0x23)
TALLOWBY_ENCODING(MacVietnamese, 0x1E)
TALLOWBY_ENCODING(WindowsANSI, 0x500)
TALLOWBY_ENCODING(WindowsArabic, 0x506)
TALLOWBY_ENCODING(WindowsBalticRim, 0x507)
TALLOWBY_ENCODING(WindowsCyrillic, 0x502)
TALLOWBY_ENCODING(WindowsGreek, 0x503)
TALLOWBY_ENCODING(WindowsHebrew, 0x505)
TALLOWBY_ENCODING(WindowsKoreanJohab, 0x510)
TALLOWBY_ENCODING(WindowsLatin1, 0x500)
TALLOWBY_ENCODING(WindowsLatin2, 0x501)
TALLOWBY_ENCODING(WindowsLatin5, 0x504)
TALLOWBY_ENCODING(WindowsVietnamese, 0x508)
TALLOWBY_ENCODING(KOI8_R, 0xA02)
#undef TALLOWBY_ENCODING

}  // namespace Encodings
