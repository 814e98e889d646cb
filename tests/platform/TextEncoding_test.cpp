// Text encodings against the list of legacy encodings the program offers, with known bytes taken
// from glibc's tables where glibc has the encoding.
#include "platform/TextEncoding.h"
#include "support/LegacyText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LegacyTables.h"
#include "platform/String.h"

namespace {

// One row of the encodings list, keeping only the columns the tests use; base is the encoding's
// base number, read as hexadecimal.
struct TsvRow {
  int order = 0;
  std::string displayName, getter, icuName, internetName, check, iconvName;
  uint32_t base = 0;
};

// Reads the tab-separated list under the test data directory, skipping its header line. A missing
// file gives no rows, which the row-count assertion of the first table test then reports.
std::vector<TsvRow> ReadTsv() {
  std::ifstream in(std::string(TALLOWBY_TEST_DATA) + "/platform/legacy-encodings.tsv");
  std::vector<TsvRow> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    // Padding to 13 columns gives empty strings for trailing fields that getline drops, so the
    // indexing below never goes out of range.
    cols.resize(13);
    TsvRow r;
    // stoi and stoul throw on a non-numeric field, which aborts the test instead of reading a
    // zero.
    r.order = std::stoi(cols[0]);
    r.displayName = cols[2];
    r.getter = cols[3];
    r.base = static_cast<uint32_t>(std::stoul(cols[4], nullptr, 16));
    r.icuName = cols[6];
    r.internetName = cols[9];
    r.check = cols[10];
    r.iconvName = cols[12];
    rows.push_back(r);
  }
  return rows;
}

// The list is parsed once per process, through a function-local static, and shared by every test.
const std::vector<TsvRow>& Rows() {
  static const std::vector<TsvRow> rows = ReadTsv();
  return rows;
}

// Returns a marker text when no converter exists, so a missing converter shows up as a failed
// comparison rather than a null dereference.
std::string Decode(const TextEncoding* e, const std::string& bytes, int64_t* replaced = nullptr) {
  auto c = GetTextConverter(e, Encodings::UTF8());
  return c ? c->ConvertBytes(bytes, replaced) : "<no converter>";
}

std::string Encode(const TextEncoding* e, const std::string& utf8, int64_t* replaced = nullptr) {
  auto c = GetTextConverter(Encodings::UTF8(), e);
  return c ? c->ConvertBytes(utf8, replaced) : "<no converter>";
}

// Every row must resolve through its base number to an encoding with a nonempty internet name,
// equal to the list's name when the list gives one. A row must convert exactly when it names an
// ICU or iconv converter or a built-in table exists. Converter lookup in both directions must
// agree with CanConvert, and 95 of the 113 rows convert.
TEST(TextEncodingTable, EveryRowHasAnEncodingWithANameAndConvertsWhenItHasAConverterName) {
  ASSERT_EQ(Rows().size(), 113u);
  int convertible = 0;
  for (const TsvRow& r : Rows()) {
    SCOPED_TRACE(r.displayName);
    const TextEncoding* e = GetTextEncoding(r.base, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->internetName.empty());
    if (!r.internetName.empty()) {
      EXPECT_EQ(e->internetName, r.internetName);
    }
    bool expected = !r.icuName.empty() || !r.iconvName.empty() || LegacyTables::Find(e);
    EXPECT_EQ(e->CanConvert(), expected);
    EXPECT_EQ(GetTextConverter(e, Encodings::UTF8()) != nullptr, expected);
    EXPECT_EQ(GetTextConverter(Encodings::UTF8(), e) != nullptr, expected);
    convertible += e->CanConvert();
  }
  EXPECT_EQ(convertible, 95);
}

// Maps a getter name from the list, without its prefix, to its Encodings function. An unknown name
// gives null, so the caller's assertion points at a getter that lacks an entry here.
const TextEncoding* ByGetter(const std::string& name) {
  static const std::map<std::string, const TextEncoding* (*)()> getters = {
      {"ASCII", Encodings::ASCII}, {"MacRoman", Encodings::MacRoman}, {"DOSLatin1", Encodings::DOSLatin1},
      {"MacJapanese", Encodings::MacJapanese}, {"MacChineseTrad", Encodings::MacChineseTrad},
      {"DOSArabic", Encodings::DOSArabic}, {"DOSBalticRim", Encodings::DOSBalticRim},
      {"DOSCanadianFrench", Encodings::DOSCanadianFrench}, {"DOSChineseSimplif", Encodings::DOSChineseSimplif},
      {"DOSChineseTrad", Encodings::DOSChineseTrad}, {"DOSCyrillic", Encodings::DOSCyrillic},
      {"DOSGreek", Encodings::DOSGreek}, {"DOSGreek1", Encodings::DOSGreek1}, {"DOSGreek2", Encodings::DOSGreek2},
      {"DOSHebrew", Encodings::DOSHebrew}, {"DOSIcelandic", Encodings::DOSIcelandic},
      {"DOSJapanese", Encodings::DOSJapanese}, {"DOSKorean", Encodings::DOSKorean},
      {"DOSLatin2", Encodings::DOSLatin2}, {"DOSLatinUS", Encodings::DOSLatinUS},
      {"DOSNordic", Encodings::DOSNordic}, {"DOSPortuguese", Encodings::DOSPortuguese},
      {"DOSRussian", Encodings::DOSRussian}, {"DOSThai", Encodings::DOSThai}, {"DOSTurkish", Encodings::DOSTurkish},
      {"ISOLatin1", Encodings::ISOLatin1}, {"ISOLatin2", Encodings::ISOLatin2}, {"ISOLatin3", Encodings::ISOLatin3},
      {"ISOLatin4", Encodings::ISOLatin4}, {"ISOLatin5", Encodings::ISOLatin5}, {"ISOLatin6", Encodings::ISOLatin6},
      {"ISOLatin7", Encodings::ISOLatin7}, {"ISOLatin8", Encodings::ISOLatin8}, {"ISOLatin9", Encodings::ISOLatin9},
      {"ISOLatinArabic", Encodings::ISOLatinArabic}, {"ISOLatinCyrillic", Encodings::ISOLatinCyrillic},
      {"ISOLatinGreek", Encodings::ISOLatinGreek}, {"ISOLatinHebrew", Encodings::ISOLatinHebrew},
      {"MacArabic", Encodings::MacArabic}, {"MacArmenian", Encodings::MacArmenian},
      {"MacBurmese", Encodings::MacBurmese}, {"MacCeltic", Encodings::MacCeltic},
      {"MacCentralEurRoman", Encodings::MacCentralEurRoman}, {"MacChineseSimp", Encodings::MacChineseSimp},
      {"MacCroatian", Encodings::MacCroatian}, {"MacCyrillic", Encodings::MacCyrillic},
      {"MacDevanagari", Encodings::MacDevanagari}, {"MacDingbats", Encodings::MacDingbats},
      {"MacEthiopic", Encodings::MacEthiopic}, {"MacExtArabic", Encodings::MacExtArabic},
      {"MacGaelic", Encodings::MacGaelic}, {"MacGeorgian", Encodings::MacGeorgian}, {"MacGreek", Encodings::MacGreek},
      {"MacGujarati", Encodings::MacGujarati}, {"MacGurmukhi", Encodings::MacGurmukhi},
      {"MacHebrew", Encodings::MacHebrew}, {"MacIcelandic", Encodings::MacIcelandic},
      {"MacKannada", Encodings::MacKannada}, {"MacKhmer", Encodings::MacKhmer}, {"MacKorean", Encodings::MacKorean},
      {"MacLaotian", Encodings::MacLaotian}, {"MacMalayalam", Encodings::MacMalayalam},
      {"MacMongolian", Encodings::MacMongolian}, {"MacOriya", Encodings::MacOriya},
      {"MacRomanian", Encodings::MacRomanian}, {"MacRomanLatin1", Encodings::MacRomanLatin1},
      {"MacSinhalese", Encodings::MacSinhalese}, {"MacSymbol", Encodings::MacSymbol}, {"MacTamil", Encodings::MacTamil},
      {"MacTelugu", Encodings::MacTelugu}, {"MacThai", Encodings::MacThai}, {"MacTibetan", Encodings::MacTibetan},
      {"MacTurkish", Encodings::MacTurkish}, {"MacVietnamese", Encodings::MacVietnamese},
      {"WindowsANSI", Encodings::WindowsANSI}, {"WindowsArabic", Encodings::WindowsArabic},
      {"WindowsBalticRim", Encodings::WindowsBalticRim}, {"WindowsCyrillic", Encodings::WindowsCyrillic},
      {"WindowsGreek", Encodings::WindowsGreek}, {"WindowsHebrew", Encodings::WindowsHebrew},
      {"WindowsKoreanJohab", Encodings::WindowsKoreanJohab}, {"WindowsLatin1", Encodings::WindowsLatin1},
      {"WindowsLatin2", Encodings::WindowsLatin2}, {"WindowsLatin5", Encodings::WindowsLatin5},
      {"WindowsVietnamese", Encodings::WindowsVietnamese}, {"KOI8_R", Encodings::KOI8_R},
  };
  auto it = getters.find(name);
  return it == getters.end() ? nullptr : it->second();
}

// Only rows whose getter column starts with "Encodings." take part, and substr(10) strips those
// ten characters. Each getter's encoding must be the very pointer its base number gives and must
// carry that base; 86 rows have getters.
TEST(TextEncodingTable, EveryGetterGivesTheEncodingOfItsBaseNumber) {
  int getters = 0;
  for (const TsvRow& r : Rows()) {
    if (r.getter.rfind("Encodings.", 0) != 0) continue;
    SCOPED_TRACE(r.getter);
    ++getters;
    const TextEncoding* e = ByGetter(r.getter.substr(10));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, GetTextEncoding(r.base, 0, 0));
    EXPECT_EQ(e->base, r.base);
  }
  EXPECT_EQ(getters, 86);
}

// Bytes that decode without replacement and encode back to themselves, as the list counts them.
TEST(TextEncodingTable, SingleBytesRoundTripAsListed) {
  for (const TsvRow& r : Rows()) {
    std::string check = r.check;
    if (check.rfind("iconv ", 0) == 0) check = check.substr(6);
    if (check.rfind("rt-ok ", 0) != 0) continue;
    SCOPED_TRACE(r.displayName);
    const TextEncoding* e = GetTextEncoding(r.base, 0, 0);
    int expected = std::stoi(check.substr(6));
    int roundTrips = 0;
    for (int b = 0; b < 256; ++b) {
      std::string in(1, static_cast<char>(b));
      // Reset for each byte so that one byte's replacement does not count against the next.
      int64_t replaced = 0;
      std::string text = Decode(e, in, &replaced);
      if (replaced == 0 && Encode(e, text, &replaced) == in && replaced == 0) ++roundTrips;
    }
    EXPECT_EQ(roundTrips, expected);
  }
}

// order ties a known character to the list row with the same order.
struct Known {
  int order;
  const char* text;   // UTF-8
  const char* bytes;  // in the encoding
};

// One character per encoding with a converter. Bytes agree with glibc where it has the encoding;
// 7 (cp775), 12 (cp737), 53 and 74 (Mac) and 110 (HZ) are from the published code charts; the GL
// forms 89 to 99 are the EUC bytes without their high bits (and the EUC-TW plane prefix); the Mac
// sets of Chinese and Korean are their EUC or Big5 sets, the Mac Indic sets ISCII's.
const Known kKnown[] = {
    {1, "~", "\x7E"},          {2, "é", "\x8E"},           {3, "é", "\x82"},          {6, "٣", "\xB3"},
    {7, "Ą", "\xB5"},          {8, "é", "\x82"},           {9, "中", "\xD6\xD0"},      {10, "中", "\xA4\xA4"},
    {11, "Ж", "\xEA"},         {12, "Ω", "\x97"},          {13, "Ω", "\xD5"},         {14, "Ω", "\xD5"},
    {15, "א", "\x80"},         {16, "Þ", "\x8D"},          {17, "日", "\x93\xFA"},     {18, "한", "\xC7\xD1"},
    {19, "ł", "\x88"},         {20, "é", "\x82"},          {21, "ø", "\x9B"},         {22, "ã", "\x84"},
    {23, "Ж", "\x86"},         {24, "ก", "\xA1"},          {25, "ş", "\x9F"},         {26, "é", "\xE9"},
    {27, "ł", "\xB3"},         {28, "ĝ", "\xF8"},          {29, "ā", "\xE0"},         {30, "ş", "\xFE"},
    {31, "ŋ", "\xBF"},         {32, "ų", "\xF8"},          {33, "ŵ", "\xF0"},         {34, "€", "\xA4"},
    {35, "ب", "\xC8"},         {36, "Ж", "\xB6"},          {37, "Ω", "\xD9"},         {38, "א", "\xE0"},
    {43, "ł", "\xB8"},         {46, "Ж", "\x86"},          {53, "Ω", "\xBF"},         {74, "ş", "\xDF"},
    {76, "€", "\x80"},         {77, "ب", "\xC8"},          {78, "ą", "\xE0"},         {79, "Ж", "\xC6"},
    {80, "Ω", "\xD9"},         {81, "א", "\xE0"},          {82, "한", "\xD0\x65"},     {83, "€", "\x80"},
    {84, "ł", "\xB3"},         {85, "ş", "\xFE"},          {86, "₫", "\xFE"},         {87, "Ж", "\xF6"},
    {91, "丂", "\x30\x21"},     {93, "中", "\x56\x50"},      {94, "中", "\xD6\xD0"},     {96, "한", "\xD0\x65"},
    {100, "日", "\x1B\x24\x42\x46\x7C\x1B\x28\x42"},        {101, "日", "\x1B\x24\x42\x46\x7C\x1B\x28\x42"},
    {102, "中", "\x1B\x24\x29\x41\x0E\x56\x50\x0F"},        {103, "中", "\x1B\x24\x29\x41\x0E\x56\x50\x0F"},
    {104, "한", "\x1B\x24\x29\x43\x0E\x47\x51\x0F"},        {105, "日", "\xC6\xFC"},   {106, "中", "\xD6\xD0"},
    {107, "中", "\xC4\xE3"},   {108, "한", "\xC7\xD1"},     {109, "日", "\x93\xFA"},    {110, "中", "\x7E\x7B\x56\x50\x7E\x7D"},
    {112, "A", "\xC1"},        {113, "¢", "\x4A"},
    {4, "日", "\x93\xFA"},     {5, "中", "\xA4\xA4"},      {39, "ب", "\xC8"},         {42, "é", "\x8E"},
    {44, "中", "\xD6\xD0"},     {45, "Š", "\xA9"},          {47, "क", "\xB3"},         {48, "✁", "\x21"},
    {51, "é", "\x8E"},         {54, "ક", "\xB3"},          {55, "ਕ", "\xB3"},         {56, "א", "\xE0"},
    {57, "ᐃ", "\x80"},         {58, "Ý", "\xA0"},          {61, "한", "\xC7\xD1"},     {66, "Ș", "\xAF"},
    {69, "α", "\x61"},         {72, "ก", "\xA1"},          {88, "ｱ", "\xB1"},         {89, "日", "\x46\x7C"},
    {90, "日", "\x46\x7C"},     {95, "한", "\x47\x51"},      {97, "中", "\x44\x63"},     {98, "乂", "\x21\x21"},
    {99, "丨", "\x21\x21"},     {111, "é", "\xDD"},
};

// Encodings of double bytes only: no ASCII, no line breaks.
bool DoubleBytesOnly(int order) {
  // Orders 89 to 91, 93, 95 and 97 to 99; the tests give these rows only their own characters,
  // never ASCII or line breaks.
  return (order >= 89 && order <= 91) || order == 93 || order == 95 || (order >= 97 && order <= 99);
}

// Mac Dingbats and Mac Symbol: symbols where ASCII has letters.
bool SymbolSet(int order) { return order == 48 || order == 69; }

// Builds a map from order to Known, and a convertible row lacking an entry fails at once. The
// known character must encode to its listed bytes and decode back without replacement, and then a
// longer text must round-trip.
TEST(TextEncodingTable, KnownCharacterAndRoundTripForEveryConvertibleRow) {
  std::map<int, const Known*> known;
  for (const Known& k : kKnown) known[k.order] = &k;
  for (const TsvRow& r : Rows()) {
    const TextEncoding* e = GetTextEncoding(r.base, 0, 0);
    if (!e->CanConvert()) continue;
    SCOPED_TRACE(r.displayName);
    ASSERT_TRUE(known.count(r.order)) << "no known character for row " << r.order;
    const Known& k = *known[r.order];
    int64_t replaced = 0;
    EXPECT_EQ(Encode(e, k.text, &replaced), k.bytes);
    EXPECT_EQ(Decode(e, k.bytes, &replaced), k.text);
    EXPECT_EQ(replaced, 0);
    // A mixed text: ASCII words around the character, with its line breaks, both ways.
    std::string text = std::string("Line one, ") + k.text + "\r\nline two " + k.text + k.text + ".\n";
    // The overrides run in turn, but their order sets do not overlap, so at most one applies.
    // EBCDIC rows drop the CR LF, double-byte-only rows take just two copies of the character, and
    // symbol sets keep line breaks but lose the ASCII letters.
    if (r.order >= 112) text = std::string("Line ") + k.text + ".";  // EBCDIC has no CR LF of ASCII
    if (DoubleBytesOnly(r.order)) text = std::string(k.text) + k.text;
    if (SymbolSet(r.order)) text = std::string(k.text) + " \r\n" + k.text + k.text + "\n";
    std::string encoded = Encode(e, text, &replaced);
    EXPECT_EQ(Decode(e, encoded, &replaced), text);
    EXPECT_EQ(replaced, 0);
  }
}

// The IBM tables of the PC code pages exchange these three; the program keeps them as in ASCII.
TEST(TextEncodingControls, SubstituteAndFileSeparatorAndDeleteStayThemselves) {
  // Every convertible row that is neither EBCDIC nor double-byte-only must decode these three
  // control bytes as themselves and round-trip them.
  const std::string controls = "\x1A\x1C\x7F";
  for (const TsvRow& r : Rows()) {
    const TextEncoding* e = GetTextEncoding(r.base, 0, 0);
    if (!e->CanConvert() || r.order >= 112) continue;  // EBCDIC places its controls elsewhere
    if (DoubleBytesOnly(r.order)) continue;
    SCOPED_TRACE(r.displayName);
    EXPECT_EQ(Decode(e, controls), controls);
    EXPECT_EQ(Decode(e, Encode(e, controls)), controls);
    // These orders may begin their output with an escape, so only the other rows must encode the
    // controls to exactly the same bytes.
    bool shifting = (r.order >= 100 && r.order <= 104) || r.order == 110;  // may open with an escape
    if (!shifting) {
      EXPECT_EQ(Encode(e, controls), controls);
    }
    // Symbol sets skip the mixed text, since their ASCII letters decode to symbols.
    if (!SymbolSet(r.order)) {
      EXPECT_EQ(Decode(e, "a\x1A" "b\x7F" "c\x1C"), "a\x1A" "b\x7F" "c\x1C");
    }
  }
}

TEST(TextEncodingControls, HoldAcrossChunkBoundariesOfLongTexts) {
  std::string text;
  // 50000 copies of five bytes make 250000 bytes, so conversion must cross whatever chunk
  // boundaries the converter uses.
  for (int i = 0; i < 50000; ++i) text += "x\x1A\x1C\x7F\x82";
  const TextEncoding* dos = Encodings::DOSLatinUS();
  std::string utf8 = Decode(dos, text);
  // Only the last byte of each group grows to two bytes, so 250000 bytes in give 300000 out.
  EXPECT_EQ(utf8.size(), text.size() + 50000);  // é takes two bytes
  EXPECT_EQ(utf8.substr(0, 6), "x\x1A\x1C\x7F\xC3\xA9");
  // Encoding back must restore the exact input.
  EXPECT_EQ(Encode(dos, utf8), text);
}

// Each ReplacementCase holds a name, functions returning the source and target encodings, the
// input and expected bytes, and the expected replacement count.
class Replacement : public testing::TestWithParam<ReplacementCase> {};

TEST_P(Replacement, ReplacesAndCounts) {
  const ReplacementCase& c = GetParam();
  auto conv = GetTextConverter(c.from(), c.to());
  ASSERT_NE(conv, nullptr);
  // The input is tagged with the source encoding before conversion, and the result must carry the
  // target's tag.
  String result = conv->convert(String(c.in, c.from()));
  EXPECT_EQ(result.Bytes(), c.out);
  EXPECT_EQ(result.Encoding(), c.to());
  EXPECT_EQ(conv->replacements(), c.replaced);
  // The count is per call.
  conv->convert(String(std::string(), c.from()));
  EXPECT_EQ(conv->replacements(), 0);
}

// The cases cover ? or the replacement character as substitutes and sequences cut at the end. They
// also cover broken UTF-8, where "a\xE6\x97" "b\xC3" counts 2: the cut three-byte sequence once
// and the lone lead once. The last lambda names each instance after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, Replacement,
    testing::Values(
        ReplacementCase{"EuroToLatin1", Encodings::UTF8, Encodings::ISOLatin1, "a€b€", "a?b?", 2},
        ReplacementCase{"HighByteFromAscii", Encodings::ASCII, Encodings::UTF8, "a\x80z", "a\xEF\xBF\xBDz", 1},
        ReplacementCase{"EuroToDos", Encodings::UTF8, Encodings::DOSLatinUS, "€", "?", 1},
        ReplacementCase{"QuestionMarkOfEbcdic", Encodings::UTF8, [] { return GetTextEncoding(0xC02); }, "€", "\x6F", 1},
        ReplacementCase{"UnmappedLatin2ByteOfDos", Encodings::DOSLatin2, Encodings::UTF8, "\xAA", "\xEF\xBF\xBD", 1},
        // Johab reads 5C as the won sign: the backslash is written as its full-width twin, counted.
        ReplacementCase{"ThroughIconvEncode", Encodings::UTF8, Encodings::WindowsKoreanJohab, "a\\b한\u0151",
                        "a\xD9\x3C" "b\xD0\x65?", 2},
        ReplacementCase{"ThroughIconvDecode", Encodings::WindowsKoreanJohab, Encodings::UTF8, "a\xFF", "a\xEF\xBF\xBD", 1},
        ReplacementCase{"CutUnitAtTheEnd", Encodings::UTF16LE, Encodings::UTF8, std::string("a\0b", 3), "a\xEF\xBF\xBD", 1},
        ReplacementCase{"CutLeadByteAtTheEnd", [] { return GetTextEncoding(0xA01); }, Encodings::UTF8, "a\x93", "a\xEF\xBF\xBD", 1},
        ReplacementCase{"LegacyToLegacy", Encodings::ISOLatin1, Encodings::DOSLatinUS, "\xE9\xFE", "\x82?", 1},
        ReplacementCase{"BrokenUtf8CountsOnce", Encodings::UTF8, Encodings::ISOLatin1, "a\xE6\x97" "b\xC3", "a?b?", 2},
        ReplacementCase{"UndefinedByteCountsOnce", Encodings::ASCII, Encodings::ISOLatin1, "\x80" "a", "?a", 1},
        ReplacementCase{"IconvToIcu", Encodings::WindowsKoreanJohab, [] { return GetTextEncoding(0x940); }, "\xD0\x65", "\xC7\xD1", 0}),
    [](const testing::TestParamInfo<ReplacementCase>& i) { return std::string(i.param.name); });

}  // namespace
