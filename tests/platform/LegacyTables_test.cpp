// The built-in tables of the legacy encodings without a converter, and those made from iconv: every
// mapping both ways through the converters, the Mac OS tables they were made from, sequences of several
// characters, and the counts of replaced characters.
#include "platform/LegacyTables.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "support/LegacyText.h"

namespace {

std::string Utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += Utf8Of(c);
  return out;
}

std::string BytesOf(uint32_t code) {
  std::string s;
  if (code >= 0x100) s += static_cast<char>(code >> 8);
  s += static_cast<char>(code & 0xFF);
  return s;
}

struct Converted {
  std::string bytes;
  int64_t replaced = 0;
  bool operator==(const Converted&) const = default;
};

void PrintTo(const Converted& c, std::ostream* os) {
  *os << testing::PrintToString(c.bytes) << " with " << c.replaced << " replaced";
}

Converted Convert(const TextEncoding* from, const TextEncoding* to, const std::string& in, bool tables = true) {
  auto conv = tables ? GetTextConverter(from, to) : GetTableFreeTextConverter(from, to);
  Converted c;
  if (!conv) {
    c.bytes = "<no converter>";
    return c;
  }
  c.bytes = conv->ConvertBytes(in, &c.replaced);
  return c;
}

Converted Decoded(const TextEncoding* e, const std::string& bytes) { return Convert(e, Encodings::UTF8(), bytes); }
Converted Encoded(const TextEncoding* e, const std::string& utf8) { return Convert(Encodings::UTF8(), e, utf8); }

std::vector<const TextEncoding*> BuiltIn() {
  std::vector<const TextEncoding*> out;
  for (size_t i = 0; i < LegacyTables::kSourceCount; ++i) out.push_back(GetTextEncoding(LegacyTables::kSources[i].base));
  return out;
}

class EveryTable : public testing::TestWithParam<const TextEncoding*> {};

TEST_P(EveryTable, EveryByteAndPairDecodesToItsCharactersAndEncodesBack) {
  const TextEncoding* e = GetParam();
  ASSERT_TRUE(e->CanConvert());
  const LegacyTables::Table* table = LegacyTables::Find(e);
  ASSERT_NE(table, nullptr);
  std::map<std::u32string, uint32_t> roundTrip;
  for (const LegacyTables::Table::Entry& entry : table->Entries()) {
    std::string bytes = BytesOf(entry.code);
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(Decoded(e, bytes), (Converted{Utf8(entry.chars), 0}));
    if (!entry.decodeOnly) {
      EXPECT_EQ(Encoded(e, Utf8(entry.chars)), (Converted{bytes, 0}));
      EXPECT_TRUE(roundTrip.emplace(entry.chars, entry.code).second) << "two codes hold the same characters";
    }
  }
  // A code read one way only stands for characters that another code holds both ways.
  for (const LegacyTables::Table::Entry& entry : table->Entries())
    if (entry.decodeOnly) {
      EXPECT_TRUE(roundTrip.count(entry.chars)) << std::hex << entry.code;
    }
}

class TableWithSequences : public testing::TestWithParam<const TextEncoding*> {};

// Mappings of several characters among their own beginnings, on the fast road and the plain one.
TEST_P(TableWithSequences, SequencesEncodeBackAmongTheirBeginnings) {
  const TextEncoding* e = GetParam();
  std::string text, expected;
  for (const LegacyTables::Table::Entry& entry : LegacyTables::Find(e)->Entries()) {
    if (entry.decodeOnly || entry.chars.size() < 2) continue;
    std::u32string head = entry.chars.substr(0, entry.chars.size() - 1);
    text += Utf8(entry.chars) + Utf8(head) + "x" + Utf8(entry.chars);
  }
  ASSERT_FALSE(text.empty());
  Converted fast = Encoded(e, text);
  EXPECT_EQ(fast, Convert(Encodings::UTF8(), e, text, false));
  EXPECT_EQ(Convert(Encodings::UTF8(), e, text + "\xE2\x80", true), Convert(Encodings::UTF8(), e, text + "\xE2\x80", false));
  const std::string space = Encoded(e, " ").bytes;
  for (const LegacyTables::Table::Entry& entry : LegacyTables::Find(e)->Entries()) {
    if (entry.decodeOnly || entry.chars.size() < 2) continue;
    std::string bytes = BytesOf(entry.code);
    EXPECT_EQ(Encoded(e, Utf8(entry.chars) + " " + Utf8(entry.chars)), (Converted{bytes + space + bytes, 0}));
  }
}

TEST_P(EveryTable, UndefinedBytesAndMissingCharactersAreReplacedAndCounted) {
  const TextEncoding* e = GetParam();
  const LegacyTables::Table* table = LegacyTables::Find(e);
  const std::string& q = table->Substitute();
  // Characters beyond the table: one each, whether whole or broken UTF-8.
  EXPECT_EQ(Encoded(e, "\xF0\x9F\x98\x80\xE6\x97\xE0\x80"), (Converted{q + q + q + q, 4}));
  EXPECT_EQ(Encoded(e, "\xEF\xBF\xBD"), (Converted{q, 1}));
  for (int b = 0; b < 256; ++b) {
    uint8_t byte = static_cast<uint8_t>(b);
    if (table->IsLead(byte)) continue;
    std::string one(1, static_cast<char>(b));
    Converted got = Decoded(e, one);
    if (got.replaced) {
      EXPECT_EQ(got, (Converted{"\xEF\xBF\xBD", 1})) << b;
    }
  }
}

std::string NameOf(const testing::TestParamInfo<const TextEncoding*>& i) {
  std::string name;
  for (char c : i.param->internetName) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, EveryTable, testing::ValuesIn(BuiltIn()), NameOf);
// The tables made from iconv for Windows KoreanJohab, KSC 92 Johab and EBCDIC US.
INSTANTIATE_TEST_SUITE_P(FromIconv, EveryTable,
                         testing::Values(Encodings::WindowsKoreanJohab(), GetTextEncoding(0x641), GetTextEncoding(0xC01)),
                         NameOf);

std::vector<const TextEncoding*> WithSequences() {
  std::vector<const TextEncoding*> out;
  for (const TextEncoding* e : BuiltIn())
    if (!LegacyTables::Find(e)->SequenceStarts().empty()) out.push_back(e);
  return out;
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, TableWithSequences, testing::ValuesIn(WithSequences()), NameOf);

// The Mac OS tables as given with the design notes: byte TAB code points, undefined bytes left out.
std::map<int, std::string> MacTable(const std::string& name) {
  std::ifstream in(std::string(TALLOWBY_TEST_DATA) + "/../../tools/data/mac-tables/" + name + ".tsv");
  std::map<int, std::string> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("byte", 0) == 0) continue;
    std::stringstream ss(line);
    std::string byte, cp;
    ss >> byte;
    std::u32string chars;
    while (ss >> cp) chars += static_cast<char32_t>(std::stoul(cp.substr(2), nullptr, 16));
    table[std::stoi(byte, nullptr, 16)] = Utf8(chars);
  }
  return table;
}

TEST(MacOSTables, EveryByteDecodesAsItsTableSaysAndEncodesBack) {
  const std::pair<const char*, uint32_t> tables[] = {{"celtic", 0x27},   {"gaelic", 0x28},   {"inuit", 0xEC},
                                                     {"devanaga", 0x9}, {"gujarati", 0xB}, {"gurmukhi", 0xA}};
  for (const auto& [name, base] : tables) {
    SCOPED_TRACE(name);
    std::map<int, std::string> table = MacTable(name);
    ASSERT_GE(table.size(), 200u);
    const TextEncoding* e = GetTextEncoding(base);
    for (int b = 0; b < 256; ++b) {
      std::string byte(1, static_cast<char>(b));
      auto it = table.find(b);
      if (it == table.end()) {
        EXPECT_EQ(Decoded(e, byte).replaced, 1) << b;
        continue;
      }
      EXPECT_EQ(Decoded(e, byte), (Converted{it->second, 0})) << b;
      EXPECT_EQ(Encoded(e, it->second), (Converted{byte, 0})) << b;
    }
  }
  // Where Mac Roman has the Apple logo, Celtic and Gaelic have a club.
  EXPECT_EQ(Decoded(GetTextEncoding(0x28), "\xF0").bytes, "♣");
  EXPECT_EQ(Decoded(GetTextEncoding(0x27), "\xF0").bytes, "♣");
}

TEST(MacOSTables, BytePairsOfTheIndicSetsHoldBothWays) {
  const TextEncoding* devanagari = Encodings::MacDevanagari();
  EXPECT_EQ(Decoded(devanagari, "\xA1\xE9"), (Converted{"ॐ", 0}));
  EXPECT_EQ(Encoded(devanagari, "ॐ"), (Converted{"\xA1\xE9", 0}));
  // The first byte alone, and before a byte it makes no pair with, is a character of its own.
  EXPECT_EQ(Decoded(devanagari, "\xA1"), (Converted{"ँ", 0}));
  EXPECT_EQ(Decoded(devanagari, "\xA1" "A"), (Converted{"ँA", 0}));
  EXPECT_EQ(Decoded(devanagari, "\xE8\xE8"), (Converted{"्\u200C", 0}));
  EXPECT_EQ(Encoded(devanagari, "्\u200Cक"), (Converted{"\xE8\xE8\xB3", 0}));
  EXPECT_EQ(Encoded(devanagari, "्क"), (Converted{"\xE8\xB3", 0}));
  // Gurmukhi's letter sha is three code points in one byte.
  const TextEncoding* gurmukhi = Encodings::MacGurmukhi();
  EXPECT_EQ(Decoded(gurmukhi, "\xD5"), (Converted{"\uF860ਸ਼", 0}));
  EXPECT_EQ(Encoded(gurmukhi, "\uF860ਸ਼ਕ"), (Converted{"\xD5\xB3", 0}));
}

TEST(PerlTables, KnownCharactersAndSequences) {
  struct Case {
    const TextEncoding* e;
    const char* text;
    const char* bytes;
  };
  const Case cases[] = {
      {Encodings::MacJapanese(), "日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
      {Encodings::MacJapanese(), "…", "\x81\x63"},
      {Encodings::MacJapanese(), "…\uF87F", "\xFF"},  // Apple's hint makes the other ellipsis
      {Encodings::MacJapanese(), "a…\uF87F…b", "a\xFF\x81\x63" "b"},
      {Encodings::MacKorean(), "한국어", "\xC7\xD1\xB1\xB9\xBE\xEE"},
      {Encodings::MacChineseTrad(), "中文", "\xA4\xA4\xA4\xE5"},
      {Encodings::MacChineseSimp(), "中文", "\xD6\xD0\xCE\xC4"},
      {Encodings::MacCroatian(), "Šđ", "\xA9\xF0"},
      {Encodings::MacRomanian(), "ȘȚ€", "\xAF\xDE\xDB"},
      {Encodings::MacSymbol(), "®\uF87F", "\xE2"},
      {Encodings::MacHebrew(), "אב", "\xE0\xE1"},
      {Encodings::MacThai(), "กข", "\xA1\xA2"},
      {GetTextEncoding(0x620), "A\\‾ｱ", "A\x5C\x7E\xB1"},  // Perl's table keeps the backslash
      {GetTextEncoding(0xB01), "A", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Encoded(c.e, c.text), (Converted{c.bytes, 0}));
    EXPECT_EQ(Decoded(c.e, c.bytes), (Converted{c.text, 0}));
  }
  // Mac Japanese has the yen sign at 5C and the backslash at 80, inside ASCII runs too.
  const std::string letters(20, 'a');
  EXPECT_EQ(Decoded(Encodings::MacJapanese(), letters + "\\" + letters + "\x80"),
            (Converted{letters + "¥" + letters + "\\", 0}));
  EXPECT_EQ(Encoded(Encodings::MacJapanese(), letters + "\\" + letters + "¥"),
            (Converted{letters + "\x80" + letters + "\\", 0}));
  // A mapping that starts with an ASCII character at the end of a long ASCII run.
  const TextEncoding* trad = Encodings::MacChineseTrad();
  std::string run(40000, 'a');
  const std::string sequence = "\x80";  // the other backslash
  EXPECT_EQ(Encoded(trad, run + "\\\uF87F" + run + "\\"), (Converted{run + sequence + run + "\\", 0}));
  EXPECT_EQ(Decoded(trad, sequence), (Converted{"\\\uF87F", 0}));
  // The ASCII-range twins of Mac Arabic's right-to-left punctuation read as the same characters.
  EXPECT_EQ(Decoded(Encodings::MacArabic(), "a b"), (Converted{"a b", 0}));
  EXPECT_EQ(Decoded(Encodings::MacArabic(), "\x7F"), (Converted{"\x7F", 0}));
}

// glibc's MAC-IS is an older Icelandic set; the program follows Apple's table.
TEST(PerlTables, MacIcelandicDiffersFromGlibcAtTwelveBytes) {
  iconv_t cd = iconv_open("UTF-8", "MAC-IS");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no MAC-IS in glibc";
  std::string differ;
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b), out[8];
    char* ip = &in;
    char* op = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string glibc = iconv(cd, &ip, &inLeft, &op, &outLeft) == static_cast<size_t>(-1) ? "" : std::string(out, op);
    if (Decoded(Encodings::MacIcelandic(), std::string(1, in)).bytes != glibc) differ += in;
  }
  iconv_close(cd);
  EXPECT_EQ(differ, "\xA0\xC6\xD0\xD1\xD7\xDB\xDC\xDD\xE0\xF0\xF6\xF7");
  EXPECT_EQ(Decoded(Encodings::MacIcelandic(), "\xA0\xDB"), (Converted{"Ý€", 0}));
}

TEST(GLForms, JisX0208Of1983LacksTheTwoKanjiOf1990) {
  const TextEncoding* jis83 = GetTextEncoding(0x621);
  const TextEncoding* jis90 = GetTextEncoding(0x622);
  EXPECT_EQ(Encoded(jis90, "凜熙"), (Converted{"\x74\x25\x74\x26", 0}));
  EXPECT_EQ(Decoded(jis83, "\x74\x25"), (Converted{"\xEF\xBF\xBD", 1}));
  EXPECT_EQ(Encoded(jis83, "凜"), (Converted{"\x21\x29", 1}));  // a full-width "?"
  EXPECT_EQ(Encoded(jis83, "日本"), (Converted{"\x46\x7C\x4B\x5C", 0}));
  // No single bytes: a line break is a broken pair.
  EXPECT_EQ(Decoded(jis90, "\x46\x7C\n"), (Converted{"日\xEF\xBF\xBD", 1}));
  // KSC 5601 of 1987 has no euro sign (added in 1998); the CNS planes hold their own characters.
  EXPECT_EQ(Encoded(GetTextEncoding(0x640), "€한"), (Converted{"\x23\x3F\x47\x51", 1}));
  EXPECT_EQ(Encoded(GetTextEncoding(0x652), "中乂"), (Converted{"\x72\x7E\x21\x21", 1}));
  const TextEncoding* plane1 = GetTextEncoding(0x651);
  EXPECT_EQ(Encoded(plane1, "乂中"), (Converted{LegacyTables::Find(plane1)->Substitute() + "\x44\x63", 1}));
}

class Counts : public testing::TestWithParam<ReplacementCase> {};

// Each replaced character counts once, on the fast road and on the plain one.
TEST_P(Counts, EachReplacedCharacterCountsOnce) {
  const ReplacementCase& c = GetParam();
  EXPECT_EQ(Convert(c.from(), c.to(), c.in), (Converted{c.out, c.replaced}));
  EXPECT_EQ(Convert(c.from(), c.to(), c.in, false), (Converted{c.out, c.replaced}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Counts,
    testing::Values(
        ReplacementCase{"BrokenUtf8ToIcuLegacy", Encodings::UTF8, Encodings::MacRoman, "a\xE6\x97" "b\xFF" "c", "a?b?c", 2},
        ReplacementCase{"BrokenUtf8ToStatefulIcu", Encodings::UTF8, [] { return GetTextEncoding(0x820); }, "a\xC3", "a?", 1},
        ReplacementCase{"BrokenUtf8ToTable", Encodings::UTF8, Encodings::MacJapanese, "\xE6\x97\xA5\xE6\x97", "\x93\xFA?", 1},
        ReplacementCase{"BrokenUtf8ToIconv", Encodings::UTF8, Encodings::WindowsKoreanJohab, "a\xE6\x97", "a?", 1},
        ReplacementCase{"IcuLegacyToIcuLegacy", Encodings::ASCII, Encodings::MacRoman, "a\x80" "b", "a?b", 1},
        ReplacementCase{"TableToIcuLegacy", Encodings::MacJapanese, Encodings::MacRoman, "\x93\xFA" "a\xA0", "?a\xCA", 1},
        ReplacementCase{"UndefinedTableByteToIcuLegacy", Encodings::MacSymbol, Encodings::MacRoman, "\x80" "1", "?1", 1},
        ReplacementCase{"IcuLegacyToTable", Encodings::ASCII, Encodings::MacJapanese, "a\x80", "a?", 1},
        ReplacementCase{"TableToTable", Encodings::MacKorean, Encodings::MacJapanese, "\xC7\xD1\x85", "??", 2},
        ReplacementCase{"TableToIconv", Encodings::MacSymbol, Encodings::WindowsKoreanJohab, "\x80" "1", "?1", 1},
        ReplacementCase{"IconvToTable", Encodings::WindowsKoreanJohab, Encodings::MacKorean, "\xD0\x65\xFF", "\xC7\xD1?", 1},
        ReplacementCase{"TableToUtf16", Encodings::MacSymbol, Encodings::UTF16LE, std::string("\x80", 1),
                  std::string("\xFD\xFF", 2), 1}),
    [](const testing::TestParamInfo<ReplacementCase>& i) { return std::string(i.param.name); });

}  // namespace
