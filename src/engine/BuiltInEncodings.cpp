/*
 * Supplies the program's fixed list of encodings. AddBuiltIn appends the five UTF entries, then
 * the platform encodings of kPlatform (a nullptr name there stands for a separator), then those of
 * kByBase, then the "XML Entities" custom entry. AddAutomatic appends the detection entry by
 * itself, so that other entries can come between the two calls. Everything goes through
 * BetterEncodingStuff::Add, so an entry the test converter rejects drops out while the separators
 * around it stay, and the order here is the display order.
 */
#include "engine/BuiltInEncodings.h"

#include <cstdint>
#include <memory>

#include "engine/BetterEncodingStuff.h"
#include "engine/UTFGuesser.h"
#include "engine/XMLEntitiesConverter.h"
#include "platform/TextEncoding.h"
#include "quibbet/Quibbet.h"

namespace {

// The function is called only when AddBuiltIn runs, not when the table is built.
struct Getter {
  const char* name;
  const TextEncoding* (*encoding)();
};

// An encoding reached only by its base number, through Add(name, base), which asks for variant 0
// and format 0.
struct ByBase {
  const char* name;
  int32_t base;
};

// nullptr name: a separator.
const Getter kPlatform[] = {
    {"ASCII", Encodings::ASCII},
    {"Mac Roman", Encodings::MacRoman},
    {"DOS Latin1", Encodings::DOSLatin1},
    {"Japanese", Encodings::MacJapanese},
    {"Chinese Traditional", Encodings::MacChineseTrad},
    {nullptr, nullptr},
    {"DOS Arabic", Encodings::DOSArabic},
    {"DOS BalticRim", Encodings::DOSBalticRim},
    {"DOS CanadianFrench", Encodings::DOSCanadianFrench},
    {"DOS ChineseSimplified", Encodings::DOSChineseSimplif},
    {"DOS ChineseTraditional", Encodings::DOSChineseTrad},
    {"DOS Cyrillic", Encodings::DOSCyrillic},
    {"DOS Greek", Encodings::DOSGreek},
    {"DOS Greek1", Encodings::DOSGreek1},
    {"DOS Greek2", Encodings::DOSGreek2},
    {"DOS Hebrew", Encodings::DOSHebrew},
    {"DOS Icelandic", Encodings::DOSIcelandic},
    {"DOS Japanese", Encodings::DOSJapanese},
    {"DOS Korean", Encodings::DOSKorean},
    {"DOS Latin2", Encodings::DOSLatin2},
    {"DOS LatinUS", Encodings::DOSLatinUS},
    {"DOS Nordic", Encodings::DOSNordic},
    {"DOS Portuguese", Encodings::DOSPortuguese},
    {"DOS Russian", Encodings::DOSRussian},
    {"DOS Thai", Encodings::DOSThai},
    {"DOS Turkish", Encodings::DOSTurkish},
    {nullptr, nullptr},
    {"ISO Latin1", Encodings::ISOLatin1},
    {"ISO Latin2", Encodings::ISOLatin2},
    {"ISO Latin3", Encodings::ISOLatin3},
    {"ISO Latin4", Encodings::ISOLatin4},
    {"ISO Latin5", Encodings::ISOLatin5},
    {"ISO Latin6", Encodings::ISOLatin6},
    {"ISO Latin7", Encodings::ISOLatin7},
    {"ISO Latin8", Encodings::ISOLatin8},
    {"ISO Latin9", Encodings::ISOLatin9},
    {"ISO LatinArabic", Encodings::ISOLatinArabic},
    {"ISO LatinCyrillic", Encodings::ISOLatinCyrillic},
    {"ISO LatinGreek", Encodings::ISOLatinGreek},
    {"ISO LatinHebrew", Encodings::ISOLatinHebrew},
    {nullptr, nullptr},
    {"Mac Arabic", Encodings::MacArabic},
    {"Mac Armenian", Encodings::MacArmenian},
    {"Mac Burmese", Encodings::MacBurmese},
    {"Mac Celtic", Encodings::MacCeltic},
    {"Mac CentralEurRoman", Encodings::MacCentralEurRoman},
    {"Mac ChineseSimplified", Encodings::MacChineseSimp},
    {"Mac Croatian", Encodings::MacCroatian},
    {"Mac Cyrillic", Encodings::MacCyrillic},
    {"Mac Devanagari", Encodings::MacDevanagari},
    {"Mac Dingbats", Encodings::MacDingbats},
    {"Mac Ethiopic", Encodings::MacEthiopic},
    {"Mac ExtArabic", Encodings::MacExtArabic},
    {"Mac Gaelic", Encodings::MacGaelic},
    {"Mac Georgian", Encodings::MacGeorgian},
    {"Mac Greek", Encodings::MacGreek},
    {"Mac Gujarati", Encodings::MacGujarati},
    {"Mac Gurmukhi", Encodings::MacGurmukhi},
    {"Mac Hebrew", Encodings::MacHebrew},
    {"Mac Inuit", []() { return GetTextEncoding(0xEC, 0, 0); }},
    {"Mac Icelandic", Encodings::MacIcelandic},
    {"Mac Kannada", Encodings::MacKannada},
    {"Mac Khmer", Encodings::MacKhmer},
    {"Mac Korean", Encodings::MacKorean},
    {"Mac Laotian", Encodings::MacLaotian},
    {"Mac Malayalam", Encodings::MacMalayalam},
    {"Mac Mongolian", Encodings::MacMongolian},
    {"Mac Oriya", Encodings::MacOriya},
    {"Mac Romanian", Encodings::MacRomanian},
    {"Mac RomanLatin1", Encodings::MacRomanLatin1},
    {"Mac Sinhalese", Encodings::MacSinhalese},
    {"Mac Symbol", Encodings::MacSymbol},
    {"Mac Tamil", Encodings::MacTamil},
    {"Mac Telugu", Encodings::MacTelugu},
    {"Mac Thai", Encodings::MacThai},
    {"Mac Tibetan", Encodings::MacTibetan},
    {"Mac Turkish", Encodings::MacTurkish},
    {"Mac Vietnamese", Encodings::MacVietnamese},
    {nullptr, nullptr},
    {"Windows ANSI", Encodings::WindowsANSI},
    {"Windows Arabic", Encodings::WindowsArabic},
    {"Windows BalticRim", Encodings::WindowsBalticRim},
    {"Windows Cyrillic", Encodings::WindowsCyrillic},
    {"Windows Greek", Encodings::WindowsGreek},
    {"Windows Hebrew", Encodings::WindowsHebrew},
    {"Windows KoreanJohab", Encodings::WindowsKoreanJohab},
    {"Windows Latin1", Encodings::WindowsLatin1},
    {"Windows Latin2", Encodings::WindowsLatin2},
    {"Windows Latin5", Encodings::WindowsLatin5},
    {"Windows Vietnamese", Encodings::WindowsVietnamese},
    {nullptr, nullptr},
    {"KOI8_R", Encodings::KOI8_R},
};

// If an encoding comes back nil for one of these, Add(encoding, name) adds nothing for it.
const ByBase kByBase[] = {
    {"JIS X0201 76", 0x620}, {"JIS X0208 83", 0x621},  {"JIS X0208 90", 0x622},    {"JIS X0212 90", 0x623},
    {"JIS C6226 78", 0x624}, {"GB 2312 80", 0x630},    {"GBK 95", 0x631},          {"KSC 87", 0x640},
    {"KSC 92 Johab", 0x641}, {"CNS P1", 0x651},        {"CNS P2", 0x652},          {"CNS P3", 0x653},
    {"ISO 2022 JP", 0x820},  {"ISO 2022 JP 2", 0x821}, {"ISO 2022 CN", 0x830},     {"ISO 2022 CN EXT", 0x831},
    {"ISO 2022 KR", 0x840},  {"EUC JP", 0x920},        {"EUC CN", 0x930},          {"EUC TW", 0x931},
    {"EUC KR", 0x940},       {"ShiftJIS", 0xA01},      {"HZ GB 2312", 0xA05},      {"NextStepLatin", 0xB01},
    {"EBCDIC US", 0xC01},    {"EBCDIC CP037", 0xC02},
};

}  // namespace

namespace BetterEncodingStuff {

void AddBuiltIn() {
  // Made with bigEndian true, the form BetterEncodingStuff::UTF8 searches for.
  Add(8, true);
  Add(16, true);
  // Both byte orders of UTF-16 share the internet name "UTF-16". Being added second, the
  // little-endian entry replaces the big-endian one in the net-name map, so GetNetName("UTF-16")
  // answers the little-endian entry. UTF-32 works the same way.
  Add(16, false);
  Add(32, true);
  Add(32, false);
  AddSep();
  // The separators in kPlatform close its groups. For every other row the getter is called here
  // and its encoding is passed to Add under the table's display name.
  for (const Getter& g : kPlatform) {
    if (!g.name)
      AddSep();
    else
      Add(g.encoding(), String(g.name));
  }
  // No separator comes between KOI8_R and these, so they share the last group.
  for (const ByBase& b : kByBase) Add(String(b.name), b.base);
  AddSep();
  // The custom converter is made from an empty script under the display name "XML Entities"; the
  // custom-entry constructor takes the entry's nickname from the script's name.
  auto entities = std::make_shared<XMLEntitiesConverter>(Quibbet(""), String("XML Entities"));
  // The cast passes the converter in as the TextEncodeByScript it derives from.
  Add(std::make_shared<::BetterEncoding>(std::static_pointer_cast<TextEncodeByScript>(entities)));
}

void AddAutomatic() {
  // The detection entry has an empty internet name, so Add records nothing in the net-name map for
  // it.
  Add(std::make_shared<::BetterEncoding>(std::make_shared<UTFGuesser>(Quibbet::Empty(), false, true)));
}

}  // namespace BetterEncodingStuff
