// Text encodings of the platform's text-encoding service and converters between them.
//
// A TextEncoding is identified by base, variant and format. GetTextEncoding hands out one shared,
// immortal object per identity, so `const TextEncoding*` is the handle everyone passes around:
// nullptr is nil, and two handles are the same encoding exactly when the pointers are equal.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class String;

class TextEncoding {
 public:
  uint32_t base = 0;
  uint32_t variant = 0;
  uint32_t format = 0;
  // MIME or IANA name; a stable made-up name where there is none. Never empty.
  std::string internetName;

  // Whether this process can convert the encoding to and from UTF-8.
  bool CanConvert() const;

  // Names of the converters behind the encoding (either may be empty).
  std::string icuName;
  std::string iconvName;

  TextEncoding(const TextEncoding&) = delete;
  TextEncoding& operator=(const TextEncoding&) = delete;

 private:
  // Only the registry makes encodings, so that one identity is one object.
  friend class TextEncodingRegistry;
  TextEncoding(uint32_t b, uint32_t v, uint32_t f, std::string name, std::string icu, std::string iconv)
      : base(b), variant(v), format(f), internetName(std::move(name)), icuName(std::move(icu)),
        iconvName(std::move(iconv)) {}

  mutable std::atomic<int8_t> canConvert_{-1};  // -1 not yet known
};

// The encoding with that identity, or nullptr when the platform knows none.
const TextEncoding* GetTextEncoding(uint32_t base, uint32_t variant = 0, uint32_t format = 0);

// Equality by identity of base, variant and format (nil equals only nil).
bool SameEncoding(const TextEncoding* a, const TextEncoding* b);

namespace Encodings {
// Unicode forms. UTF16 and UCS4 are in the machine's own byte order (little-endian here).
const TextEncoding* UTF8();
const TextEncoding* UTF16();
const TextEncoding* UCS4();
const TextEncoding* UTF16BE();
const TextEncoding* UTF16LE();
const TextEncoding* UTF32BE();
const TextEncoding* UTF32LE();

// The locale's encoding (nl_langinfo(CODESET) of the user's locale), Mac Roman when it names none.
const TextEncoding* SystemDefault();
// The same rule for a given codeset name (exposed so it can be tested).
const TextEncoding* ForCodeset(std::string_view codeset);
// Looks an encoding up by one of its names (internet name, ICU name or alias), ignoring case.
const TextEncoding* ByName(std::string_view name);

const TextEncoding* ASCII();
const TextEncoding* MacRoman();
const TextEncoding* DOSLatin1();
const TextEncoding* MacJapanese();
const TextEncoding* MacChineseTrad();

const TextEncoding* DOSArabic();
const TextEncoding* DOSBalticRim();
const TextEncoding* DOSCanadianFrench();
const TextEncoding* DOSChineseSimplif();
const TextEncoding* DOSChineseTrad();
const TextEncoding* DOSCyrillic();
const TextEncoding* DOSGreek();
const TextEncoding* DOSGreek1();
const TextEncoding* DOSGreek2();
const TextEncoding* DOSHebrew();
const TextEncoding* DOSIcelandic();
const TextEncoding* DOSJapanese();
const TextEncoding* DOSKorean();
const TextEncoding* DOSLatin2();
const TextEncoding* DOSLatinUS();
const TextEncoding* DOSNordic();
const TextEncoding* DOSPortuguese();
const TextEncoding* DOSRussian();
const TextEncoding* DOSThai();
const TextEncoding* DOSTurkish();

const TextEncoding* ISOLatin1();
const TextEncoding* ISOLatin2();
const TextEncoding* ISOLatin3();
const TextEncoding* ISOLatin4();
const TextEncoding* ISOLatin5();
const TextEncoding* ISOLatin6();
const TextEncoding* ISOLatin7();
const TextEncoding* ISOLatin8();
const TextEncoding* ISOLatin9();
const TextEncoding* ISOLatinArabic();
const TextEncoding* ISOLatinCyrillic();
const TextEncoding* ISOLatinGreek();
const TextEncoding* ISOLatinHebrew();

const TextEncoding* MacArabic();
const TextEncoding* MacArmenian();
const TextEncoding* MacBurmese();
const TextEncoding* MacCeltic();
const TextEncoding* MacCentralEurRoman();
const TextEncoding* MacChineseSimp();
const TextEncoding* MacCroatian();
const TextEncoding* MacCyrillic();
const TextEncoding* MacDevanagari();
const TextEncoding* MacDingbats();
const TextEncoding* MacEthiopic();
const TextEncoding* MacExtArabic();
const TextEncoding* MacGaelic();
const TextEncoding* MacGeorgian();
const TextEncoding* MacGreek();
const TextEncoding* MacGujarati();
const TextEncoding* MacGurmukhi();
const TextEncoding* MacHebrew();
const TextEncoding* MacIcelandic();
const TextEncoding* MacKannada();
const TextEncoding* MacKhmer();
const TextEncoding* MacKorean();
const TextEncoding* MacLaotian();
const TextEncoding* MacMalayalam();
const TextEncoding* MacMongolian();
const TextEncoding* MacOriya();
const TextEncoding* MacRomanian();
const TextEncoding* MacRomanLatin1();
const TextEncoding* MacSinhalese();
const TextEncoding* MacSymbol();
const TextEncoding* MacTamil();
const TextEncoding* MacTelugu();
const TextEncoding* MacThai();
const TextEncoding* MacTibetan();
const TextEncoding* MacTurkish();
const TextEncoding* MacVietnamese();

const TextEncoding* WindowsANSI();
const TextEncoding* WindowsArabic();
const TextEncoding* WindowsBalticRim();
const TextEncoding* WindowsCyrillic();
const TextEncoding* WindowsGreek();
const TextEncoding* WindowsHebrew();
const TextEncoding* WindowsKoreanJohab();
const TextEncoding* WindowsLatin1();
const TextEncoding* WindowsLatin2();
const TextEncoding* WindowsLatin5();
const TextEncoding* WindowsVietnamese();

const TextEncoding* KOI8_R();
}  // namespace Encodings

// Converts whole texts from one encoding to another. Characters the target cannot hold become "?"
// (U+FFFD when the target is a Unicode form; a substitute of two bytes in a set without single bytes),
// invisible ones included, unless the target holds the same character under another code
// (EncodeSubstitute.h) or, for Windows Vietnamese, as a letter and combining marks
// (ToneMarkComposer.h); bytes the source does not define become U+FFFD (then "?" in a legacy target);
// `replacements()` tells how many characters the last `convert` replaced, a look-alike that reads back
// as another character included.
class TextConverter {
 public:
  virtual ~TextConverter() = default;

  // The text's bytes converted; the result is tagged with the target encoding.
  String convert(const String& text);
  // The same on raw bytes; adds the number of replaced characters to *replaced when given.
  virtual std::string ConvertBytes(std::string_view in, int64_t* replaced = nullptr) = 0;

  int64_t replacements() const { return lastReplacements_; }
  const TextEncoding* source() const { return from_; }
  const TextEncoding* destination() const { return to_; }

 protected:
  TextConverter(const TextEncoding* from, const TextEncoding* to) : from_(from), to_(to) {}
  const TextEncoding* from_;
  const TextEncoding* to_;
  int64_t lastReplacements_ = 0;
};

// A converter from one encoding to the other, or nullptr when the platform cannot convert between them
// (either is nil or has no converter in the needed direction).
std::unique_ptr<TextConverter> GetTextConverter(const TextEncoding* from, const TextEncoding* to);
// The same converter without the tables made from it for stateless encodings: every text goes through
// the platform's converters, as a reference for the faster road.
std::unique_ptr<TextConverter> GetTableFreeTextConverter(const TextEncoding* from, const TextEncoding* to);
