// The built-in decomposition table, the longest-match table and the loading of table texts.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/UnicodeStuff.h"
#include "quibbet/Quibbet.h"
#include "unicode_test_util.h"

namespace {

using unicode_test::U;

struct Row {
  uint32_t cp;
  std::vector<uint32_t> decomposition;
};

std::vector<uint32_t> CodePoints(std::string_view utf8) {
  std::vector<uint32_t> out;
  for (uint32_t c : Quibbet(utf8).Characters()) out.push_back(c);
  return out;
}

std::vector<Row> BuiltInRows() {
  std::vector<Row> rows;
  std::string_view text = UnicodeStuff::BuiltInDecompTable();
  size_t start = 0;
  for (;;) {
    size_t cr = text.find('\r', start);
    std::string_view line = text.substr(start, cr == std::string_view::npos ? std::string_view::npos : cr - start);
    size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string_view::npos) << "line without TAB at byte " << start;
    std::vector<uint32_t> key = CodePoints(line.substr(0, tab));
    EXPECT_EQ(key.size(), 1u) << "at byte " << start;
    rows.push_back({key.empty() ? 0 : key[0], CodePoints(line.substr(tab + 1))});
    if (cr == std::string_view::npos) break;
    start = cr + 1;
  }
  return rows;
}

TEST(UnicodeDecompTable, SizeAndLengthsOfDecompositions) {
  EXPECT_EQ(UnicodeStuff::BuiltInDecompTable().size(), 18055u);
  EXPECT_NE(UnicodeStuff::BuiltInDecompTable().back(), '\r');
  EXPECT_EQ(UnicodeStuff::BuiltInDecompTable().find('\n'), std::string_view::npos);
  std::vector<Row> rows = BuiltInRows();
  ASSERT_EQ(rows.size(), 2032u);
  std::map<size_t, int> byLength;
  for (const Row& r : rows) ++byLength[r.decomposition.size()];
  EXPECT_EQ(byLength, (std::map<size_t, int>{{1, 1012}, {2, 755}, {3, 229}, {4, 36}}));
}

TEST(UnicodeDecompTable, AscendingWithoutHangulSyllables) {
  std::vector<Row> rows = BuiltInRows();
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].cp, rows[i].cp) << "row " << i;
  for (const Row& r : rows) EXPECT_FALSE(r.cp >= 0xAC00 && r.cp <= 0xD7A3) << std::hex << r.cp;
  EXPECT_EQ(rows.front().cp, 0xC0u);
  EXPECT_EQ(rows.back().cp, 0x2FA1Du);
}

TEST(UnicodeDecompTable, TellingRows) {
  std::map<uint32_t, std::vector<uint32_t>> table;
  for (const Row& r : BuiltInRows()) table[r.cp] = r.decomposition;
  const std::vector<Row> expected = {
      {0x00C0, {0x0041, 0x0300}},         {0x01D5, {0x0055, 0x0308, 0x0304}},
      {0x1F82, {0x03B1, 0x0313, 0x0300, 0x0345}}, {0x212B, {0x0041, 0x030A}},
      {0x2126, {0x03A9}},                 {0x0344, {0x0308, 0x0301}},
      {0xF900, {0x8C48}},                 {0x1D15E, {0x1D157, 0x1D165}},
      {0x2FA1D, {0x2A600}},               {0x00C5, {0x0041, 0x030A}},
  };
  for (const Row& e : expected) EXPECT_EQ(table[e.cp], e.decomposition) << "U+" << std::hex << e.cp;
  // Characters of later versions and compatibility mappings are not in it.
  EXPECT_EQ(table.count(0x00A0), 0u);   // <noBreak>
  EXPECT_EQ(table.count(0xFB01), 0u);   // <compat> ligature
  EXPECT_EQ(table.count(0x1B06), 0u);   // Balinese, Unicode 5.0
  EXPECT_EQ(table.count(0x2ADC), 1u);   // FORKING, Unicode 4.0 (full decomposition U+2ADD U+0338)
}

// ---------------------------------------------------------------------------------------------------------------

std::string NaiveReplaceAll(const std::map<std::string, std::string>& table, std::string_view text) {
  std::string out;
  for (size_t p = 0; p < text.size();) {
    size_t best = 0;
    const std::string* value = nullptr;
    for (const auto& [k, v] : table)
      if (k.size() > best && text.substr(p, k.size()) == k) {
        best = k.size();
        value = &v;
      }
    if (best) {
      out += *value;
      p += best;
    } else {
      out += text[p++];
    }
  }
  return out;
}

TEST(MatchTable, AgreesWithANaiveReplacerOnRandomTables) {
  std::mt19937 rng(7);
  // Alphabets chosen to hit both scans: one with plain ASCII keys, one where every key holds a high byte.
  const std::vector<std::string> alphabets = {"ab\xC3\xA9", "ab\xC3\xA9\xCC", "\x80\xC3\xA9z"};
  for (int round = 0; round < 300; ++round) {
    const std::string& alpha = alphabets[round % alphabets.size()];
    auto word = [&](int maxLen) {
      std::string w;
      int len = static_cast<int>(rng() % maxLen);
      for (int i = 0; i < len; ++i) w += alpha[rng() % alpha.size()];
      return w;
    };
    UnicodeStuff::MatchTable table;
    std::map<std::string, std::string> reference;
    for (int i = 0, n = 1 + static_cast<int>(rng() % 12); i < n; ++i) {
      std::string k = word(5), v = word(4);
      bool keepFirst = rng() % 3 == 0;
      table.Add(k, v, keepFirst);
      if (k.empty()) continue;
      if (!keepFirst || !reference.count(k)) reference[k] = v;
    }
    table.Compress();
    for (int t = 0; t < 10; ++t) {
      std::string text = word(40);
      ASSERT_EQ(table.ReplaceAll(text), NaiveReplaceAll(reference, text)) << "round " << round;
    }
  }
}

TEST(MatchTable, EmptyKeysAreIgnoredAndNothingToReplaceLeavesOutAlone) {
  UnicodeStuff::MatchTable table;
  table.Add("", "X");
  table.Add("q", "");
  table.Compress();
  EXPECT_EQ(table.Count(), 1u);
  std::string out = "keep";
  EXPECT_FALSE(table.ReplaceAll("abc", out));
  EXPECT_EQ(out, "keep");
  EXPECT_TRUE(table.ReplaceAll("aqa", out));
  EXPECT_EQ(out, "keepaa");
}

TEST(MatchTable, FindsKeysThatBeginWithASCIIBeforeAHighByte) {
  UnicodeStuff::MatchTable table;
  table.Add("ab\xCC\x81", "1");
  table.Add("b\xCC\x81", "2");
  table.Add("\xCC\x81", "3");
  table.Compress();
  EXPECT_EQ(table.ReplaceAll(std::string(100, 'x') + "ab\xCC\x81" + "b\xCC\x81\xCC\x81" + std::string(20, 'b')),
            std::string(100, 'x') + "123" + std::string(20, 'b'));
  size_t len = 0;
  std::string_view value;
  EXPECT_EQ(table.Find("xxab\xCC\x81", 0, &len, &value), 2u);
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(value, "1");
  EXPECT_EQ(table.Find("xxab", 0, &len, &value), 4u);
}

TEST(MatchTable, AKeyAsLongAsAFileDoesNotExhaustTheStack) {
  UnicodeStuff::MatchTable table;
  std::string key(200000, 'k');
  table.Add(key, "v");
  table.Compress();
  EXPECT_EQ(table.ReplaceAll("a" + key + "a"), "ava");
}

// ---------------------------------------------------------------------------------------------------------------

TEST(UnicodeLoad, ModesOfATableText) {
  unicode_test::TempAppFolder folder;  // no table files
  // CR, LF and CR LF all end lines of a built-in text; a second TAB ends the second field.
  const std::string text = "P\tab\rQ\tab\r\nR\tc\nS\tde\tignored\nT";
  auto comp = UnicodeStuff::Load("none", text, 0, false);
  EXPECT_EQ(comp->ReplaceAll("ab c de"), "P c S");  // first line wins; one character is never composed
  auto decomp = UnicodeStuff::Load("none", text, 2, false);
  EXPECT_EQ(decomp->ReplaceAll("PQRST!"), "ababcde!");  // T has no TAB: it maps to nothing
  auto reverse = UnicodeStuff::Load("none", text, 1, false);
  EXPECT_EQ(reverse->ReplaceAll("ab c"), "Q R");  // later lines win
}

TEST(UnicodeLoad, HangulSyllablesByRule) {
  unicode_test::TempAppFolder folder;
  auto decomp = UnicodeStuff::Load("none", "", 2, true);
  auto comp = UnicodeStuff::Load("none", "", 0, true);
  EXPECT_EQ(decomp->Count(), 11172u);
  EXPECT_EQ(decomp->ReplaceAll(U({0xAC00, 0xD7A3, 0xD55C})),
            U({0x1100, 0x1161, 0x1112, 0x1175, 0x11C2, 0x1112, 0x1161, 0x11AB}));
  EXPECT_EQ(comp->ReplaceAll(U({0x1100, 0x1161, 0x11A8, 0x1100, 0x1161, 0x11A7})), U({0xAC01, 0xAC00, 0x11A7}));
}

TEST(UnicodeLoad, FileTakesThePlaceOfTheText) {
  unicode_test::TempAppFolder folder;
  folder.Write("table", "x\ty\n");
  folder.Write("empty", "");
  folder.MakeFolder("folder");
  EXPECT_EQ(UnicodeStuff::FileLoad("table", "fallback"), "x\ty\n");
  EXPECT_EQ(UnicodeStuff::FileLoad("empty", "fallback"), "fallback");
  EXPECT_EQ(UnicodeStuff::FileLoad("folder", "fallback"), "fallback");
  EXPECT_EQ(UnicodeStuff::FileLoad("missing", "fallback"), "fallback");
}

}  // namespace
