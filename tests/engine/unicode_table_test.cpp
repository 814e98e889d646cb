// The built-in decomposition table, the longest-match table and the loading of table texts.
#include <gtest/gtest.h>

#include <map>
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

// This splits UTF-8 into code points the way Quibbet::Characters reads it.
std::vector<uint32_t> CodePoints(std::string_view utf8) {
  std::vector<uint32_t> out;
  for (uint32_t c : Quibbet(utf8).Characters()) out.push_back(c);
  return out;
}

std::vector<Row> BuiltInRows() {
  std::vector<Row> rows;
  // The built-in text is lines separated by CR only, each holding a one-character key, a TAB and
  // its decomposition.
  std::string_view text = UnicodeStuff::BuiltInDecompTable();
  size_t start = 0;
  for (;;) {
    size_t cr = text.find('\r', start);
    // The last line has no CR, so npos takes the rest of the text.
    std::string_view line = text.substr(start, cr == std::string_view::npos ? std::string_view::npos : cr - start);
    size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string_view::npos) << "line without TAB at byte " << start;
    std::vector<uint32_t> key = CodePoints(line.substr(0, tab));
    EXPECT_EQ(key.size(), 1u) << "at byte " << start;
    // A line with no key stores code point 0, so the scan still moves on to the next line after
    // the failure is reported.
    rows.push_back({key.empty() ? 0 : key[0], CodePoints(line.substr(tab + 1))});
    // Since the text does not end in CR, no empty last row is produced.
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
  // 1012 + 755 + 229 + 36 = 2032, so every row has a decomposition of 1 to 4 characters.
  ASSERT_EQ(rows.size(), 2032u);
  std::map<size_t, int> byLength;
  for (const Row& r : rows) ++byLength[r.decomposition.size()];
  EXPECT_EQ(byLength, (std::map<size_t, int>{{1, 1012}, {2, 755}, {3, 229}, {4, 36}}));
}

TEST(UnicodeDecompTable, AscendingWithoutHangulSyllables) {
  std::vector<Row> rows = BuiltInRows();
  // Strictly ascending order means no key appears twice.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].cp, rows[i].cp) << "row " << i;
  // Hangul syllables U+AC00..U+D7A3 are absent from the table because Load adds them by rule.
  for (const Row& r : rows) EXPECT_FALSE(r.cp >= 0xAC00 && r.cp <= 0xD7A3) << std::hex << r.cp;
  EXPECT_EQ(rows.front().cp, 0xC0u);
  EXPECT_EQ(rows.back().cp, 0x2FA1Du);
}

TEST(UnicodeDecompTable, TellingRows) {
  std::map<uint32_t, std::vector<uint32_t>> table;
  // The table uses operator[], so a code point missing from it compares as an empty decomposition
  // instead of failing to look up.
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

std::string Apply(const MSR& table, const std::string& text) { return table.ReplaceAll(Quibbet(text)).ToString(); }

TEST(UnicodeLoad, ModesOfATableText) {
  unicode_test::TempAppFolder folder;  // no table files
  // CR, LF and CR LF all end lines of a built-in text; a second TAB ends the second field.
  const std::string text = "P\tab\rQ\tab\r\nR\tc\nS\tde\tignored\nT";
  // Mode 0 maps decompositions to keys, and the first line wins: "ab" becomes P, not Q. "c" stays
  // because a single character is never composed, and "de" becomes S.
  auto comp = UnicodeStuff::Load("none", text, 0, false);
  EXPECT_EQ(Apply(*comp, "ab c de"), "P c S");  // first line wins; one character is never composed
  // Mode 2 maps keys to decompositions. S keeps only its second field, because the text after the
  // second TAB is dropped.
  auto decomp = UnicodeStuff::Load("none", text, 2, false);
  EXPECT_EQ(Apply(*decomp, "PQRST!"), "ababcde!");  // T has no TAB: it maps to nothing
  // Mode 1 also maps decompositions to keys, but later lines win: "ab" becomes Q and "c" becomes
  // R.
  auto reverse = UnicodeStuff::Load("none", text, 1, false);
  EXPECT_EQ(Apply(*reverse, "ab c"), "Q R");  // later lines win
}

TEST(UnicodeLoad, HangulSyllablesByRule) {
  unicode_test::TempAppFolder folder;
  // The last argument adds the Hangul rule. It alone gives 11172 entries, one for each code point
  // from U+AC00 to U+D7A3.
  auto decomp = UnicodeStuff::Load("none", "", 2, true);
  auto comp = UnicodeStuff::Load("none", "", 0, true);
  EXPECT_EQ(decomp->Count(), 11172);
  EXPECT_EQ(Apply(*decomp, U({0xAC00, 0xD7A3, 0xD55C})),
            U({0x1100, 0x1161, 0x1112, 0x1175, 0x11C2, 0x1112, 0x1161, 0x11AB}));
  // L V T (U+1100 U+1161 U+11A8) composes to U+AC01, and L V composes to U+AC00, while the U+11A7
  // after it is left as it is.
  EXPECT_EQ(Apply(*comp, U({0x1100, 0x1161, 0x11A8, 0x1100, 0x1161, 0x11A7})), U({0xAC01, 0xAC00, 0x11A7}));
}

TEST(UnicodeLoad, FileTakesThePlaceOfTheText) {
  unicode_test::TempAppFolder folder;
  folder.Write("table", "x\ty\n");
  folder.Write("empty", "");
  folder.MakeFolder("folder");
  // FileLoad returns the file's text, and falls back to the given text when the file is empty, is
  // a folder or is missing.
  EXPECT_EQ(UnicodeStuff::FileLoad("table", "fallback"), "x\ty\n");
  EXPECT_EQ(UnicodeStuff::FileLoad("empty", "fallback"), "fallback");
  EXPECT_EQ(UnicodeStuff::FileLoad("folder", "fallback"), "fallback");
  EXPECT_EQ(UnicodeStuff::FileLoad("missing", "fallback"), "fallback");
}

}  // namespace
