// The history's rows as bytes: reading, adding, trimming and writing back, and when two names are one row.

#include "settings/ConversionHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../platform/support/AddressLimit.h"
#include "../platform/support/TempFolder.h"
#include "platform/FolderItem.h"
#include "platform/String.h"
#include "quibbet/Quibbet.h"

namespace {

using Rows = std::vector<std::string>;

// The history's rule taken word for word, one pair of names and one row at a time, to hold the
// history's own reading and adding against.
bool NaiveSame(std::string_view a, std::string_view b) {
  // Both names must be valid UTF-8 for case-insensitive Unicode comparison. If either is not,
  // Equals with true decides, so a Latin-1 byte is not compared with the UTF-8 form of the same
  // letter.
  const Quibbet qa(a), qb(b);
  if (qa.Verify() == 0 && qb.Verify() == 0) return EqualsIgnoreCase(a, b);
  return qa.Equals(qb, true);
}

// Searches from the last row back and returns the index of the match, or -1. Rows built by
// NaiveLoad and NaiveAdd hold no two equal names, so at most one row matches.
int32_t NaiveIndexOf(const Rows& rows, std::string_view name) {
  for (size_t i = rows.size(); i-- > 0;)
    if (NaiveSame(rows[i], name)) return static_cast<int32_t>(i);
  return -1;
}

// Splits at each CR and keeps a field only if no earlier row matches it, so a name's first
// spelling in the file wins. Text after the last CR is dropped, and LF is an ordinary byte.
Rows NaiveLoad(std::string_view file) {
  Rows rows;
  for (size_t cr; (cr = file.find('\r')) != std::string_view::npos; file.remove_prefix(cr + 1)) {
    const std::string_view field = file.substr(0, cr);
    if (NaiveIndexOf(rows, field) < 0) rows.emplace_back(field);
  }
  return rows;
}

void NaiveAdd(Rows& rows, std::string_view name) {
  // The old row is found before the append, so the new name cannot match itself. Erasing the old
  // row then moves the name to the end in its new spelling, and rows are dropped from the front
  // until kMaxRows remain.
  const int32_t d = NaiveIndexOf(rows, name);
  rows.emplace_back(name);
  if (d >= 0) rows.erase(rows.begin() + d);
  while (rows.size() > ConversionHistory::kMaxRows) rows.erase(rows.begin());
}

struct SameCase {
  const char* what;
  std::string a, b;
  bool same;
};

class SameName : public testing::TestWithParam<SameCase> {};

// Checking each pair both ways round requires SameName to be symmetric.
TEST_P(SameName, ComparesAsThePopupDoes) {
  EXPECT_EQ(ConversionHistory::SameName(GetParam().a, GetParam().b), GetParam().same);
  EXPECT_EQ(ConversionHistory::SameName(GetParam().b, GetParam().a), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SameName,
    testing::Values(SameCase{"ascii_case", "UTF-8 to UTF-16", "utf-8 TO utf-16", true},
                    SameCase{"unicode_case", "UTF-8 to \xC3\x84gypten", "utf-8 to \xC3\xA4GYPTEN", true},
                    SameCase{"different", "UTF-8 to UTF-16", "UTF-8 to UTF-32", false},
                    // Latin-1 o-umlaut and u-umlaut: both would read as U+FFFD.
                    SameCase{"other_bytes", "UTF-8 to K\xF6ln", "UTF-8 to K\xFCln", false},
                    SameCase{"same_bytes_other_case", "UTF-8 to K\xF6ln", "utf-8 TO k\xF6LN", true},
                    SameCase{"bytes_against_replacement", "UTF-8 to K\xF6ln", "UTF-8 to K\xEF\xBF\xBDln", false}),
    [](const testing::TestParamInfo<SameCase>& info) { return std::string(info.param.what); });

// Rows that are not UTF-8 are kept as bytes, and FileText ends each row with CR, so a file whose
// last byte is CR comes back unchanged.
TEST(ConversionHistory, ReadAndWrittenBackByteForByte) {
  const std::string file = "UTF-8 to K\xF6ln\rUTF-8 to K\xFCln\r\xFF\xFE\r";
  ConversionHistory h;
  h.Load(file);
  EXPECT_EQ(h.Rows(), Rows({"UTF-8 to K\xF6ln", "UTF-8 to K\xFCln", "\xFF\xFE"}));
  EXPECT_EQ(h.FileText(), file);
}

struct LoadCase {
  const char* what;
  std::string file;
  Rows rows;
  friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }
};

class Load : public testing::TestWithParam<LoadCase> {};

TEST_P(Load, KeepsTheFirstOfEqualLinesInFileOrder) {
  ConversionHistory h;
  // Loading "left over" first shows that Load replaces the rows rather than adding to them.
  h.Load("left over\r");
  h.Load(GetParam().file);
  EXPECT_EQ(h.Rows(), GetParam().rows);
  // NaiveLoad is held to the same expected rows, tying each case to the row-by-row rule.
  EXPECT_EQ(NaiveLoad(GetParam().file), GetParam().rows);
}

// In cr_lf the fields after the first start with LF, so "\na" and "\nA" are one row. In
// full_folding, a letter that folds to two letters matches them, while a with a combining mark is
// expected to stay apart from the precomposed letter.
INSTANTIATE_TEST_SUITE_P(
    Files, Load,
    testing::Values(
        LoadCase{"empty", "", {}},
        LoadCase{"no_final_cr", "a to b\rA TO B\rc to d\ra to b\runfinished", {"a to b", "c to d"}},
        LoadCase{"empty_lines", "\r\rx\r\r", {"", "x"}},
        LoadCase{"cr_lf", "a\r\na\r\nA\r", {"a", "\na"}},
        LoadCase{"order", "b\ra\rB\rc\rA\r", {"b", "a", "c"}},
        LoadCase{"full_folding", "Stra\u00DFe\rSTRASSE\r\u212A\rk\r\uFB00\rFF\r\u00C4\r\u00E4\ra\u0308\r",
                 {"Stra\u00DFe", "\u212A", "\uFB00", "\u00C4", "a\u0308"}},
        // Latin-1 names: ASCII letters without case, other bytes as they are, never equal to UTF-8 names.
        LoadCase{"bytes", "K\xF6ln\rk\xF6LN\rK\xD6LN\rK\xC3\xB6ln\rK\xEF\xBF\xBDln\rK\xFCln\r",
                 {"K\xF6ln", "K\xD6LN", "K\xC3\xB6ln", "K\xEF\xBF\xBDln", "K\xFCln"}},
        LoadCase{"nul", std::string("a\0b\rA\0B\ra\rb\r", 12), {std::string("a\0b", 3), "a", "b"}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.what); });

TEST(ConversionHistory, AFileOfManyRowsKeepsEachFirstLineOnce) {
  Rows distinct;
  // One row in three is Drücke, which is i divisible by 3, so 29994 below is Drücke.
  for (int i = 0; i < 30000; ++i) distinct.push_back((i % 3 ? "Mac Roman " : "Dr\u00FCcke ") + std::to_string(i) + " to UTF-8");
  std::string file;
  for (const std::string& row : distinct) file += row + '\r';
  // Each again in capitals, last first.
  for (auto it = distinct.rbegin(); it != distinct.rend(); ++it) file += Uppercase(String::FromUTF8(*it)).Bytes() + '\r';
  ConversionHistory h;
  // Every capitalised repeat matches an earlier row, so exactly the 30000 distinct rows remain, in
  // file order.
  h.Load(file);
  EXPECT_EQ(h.Rows(), distinct);
  EXPECT_EQ(h.IndexOf("MAC ROMAN 29999 TO utf-8"), 29999);
  EXPECT_EQ(h.IndexOf("DR\u00DCCKE 0 TO UTF-8"), 0);
  // Load does not trim, but Add does. Row 29997 moves to the end in its new spelling, and trimming
  // to eight leaves 29992 to 29999 with 29997 last.
  h.Add("dr\u00FCcke 29997 to utf-8");
  EXPECT_EQ(h.Rows(), Rows({"Mac Roman 29992 to UTF-8", "Mac Roman 29993 to UTF-8", "Dr\u00FCcke 29994 to UTF-8",
                            "Mac Roman 29995 to UTF-8", "Mac Roman 29996 to UTF-8", "Mac Roman 29998 to UTF-8",
                            "Mac Roman 29999 to UTF-8", "dr\u00FCcke 29997 to utf-8"}));
}

// Random files of names that often differ only in letter case, by Unicode folding or in bytes that are not
// UTF-8, read and then added to, against the rule taken word for word.
TEST(ConversionHistory, ReadsAndAddsAsTheRowByRowRuleOnRandomFiles) {
  // Pieces that are equal under simple or full case folding, bytes that are not UTF-8, an LF and a
  // NUL. Random names therefore often differ only in ways the rule must decide.
  const std::vector<std::string> pieces = {
      "a", "A", " to ", " TO ", "s", "S", "ss", "SS", "\u00DF", "\u1E9E", "\u017F", "k", "K", "\u212A",
      "ff", "\uFB00", "\u03C3", "\u03C2", "\u03A3", "i", "I", "\u0130", "i\u0307", "\u0131", "\u0390",
      "\u03B9\u0308\u0301", "\u00E4", "\u00C4", "a\u0308", "\xF6", "\xD6", "\xFF", "\xC3", "\xED\xA0\x80",
      "\xC0\xAF", "\xEF\xBF\xBD", "\n", std::string(1, '\0')};
  std::mt19937 rng(2024);
  auto name = [&] {
    std::string n;
    // From 0 to 3 pieces, so empty names occur as well.
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) n += pieces[rng() % pieces.size()];
    return n;
  };
  for (int round = 0; round < 400; ++round) {
    std::string file;
    // Up to 59 names, each ending in CR; half the time one unterminated name follows, which Load
    // must drop.
    for (int k = static_cast<int>(rng() % 60); k > 0; --k) file += name() + '\r';
    if (rng() % 2) file += name();
    // The fixed seed makes each round repeatable, and the trace names the round that failed.
    SCOPED_TRACE(testing::Message() << "round " << round);
    ConversionHistory h;
    h.Load(file);
    Rows expected = NaiveLoad(file);
    ASSERT_EQ(h.Rows(), expected);
    for (int k = 0; k < 12; ++k) {
      const std::string probe = name();
      ASSERT_EQ(h.IndexOf(probe), NaiveIndexOf(expected, probe));
      // Every probe is looked up, and those at k 0, 3, 6 and 9 are also added to both, so later
      // lookups see the history after adds.
      if (k % 3) continue;
      h.Add(probe);
      NaiveAdd(expected, probe);
      ASSERT_EQ(h.Rows(), expected);
    }
  }
}

TEST(ConversionHistory, AddingMovesARepeatToTheEndAndKeepsEight) {
  ConversionHistory h;
  // The row that is not UTF-8 is the one the eighth add pushes out of the nine.
  h.Load("x\xF6\r");
  for (int i = 1; i <= 8; ++i) h.Add("n" + std::to_string(i));
  EXPECT_EQ(h.Rows(), Rows({"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"}));
  // N3 matches n3 despite case and moves to the end in its new spelling, and IndexOf still finds
  // it by the old one.
  h.Add("N3");
  EXPECT_EQ(h.Rows(), Rows({"n1", "n2", "n4", "n5", "n6", "n7", "n8", "N3"}));
  EXPECT_EQ(h.IndexOf("n3"), 7);
  EXPECT_EQ(h.IndexOf("n9"), -1);
}

TEST(ConversionHistory, AFileOfMoreThanEightLinesKeepsThemUntilAnAdd) {
  std::string file;
  for (int i = 0; i < 10; ++i) file += "r" + std::to_string(i) + "\r";
  ConversionHistory h;
  h.Load(file);
  EXPECT_EQ(h.Rows().size(), 10u);
  // Ten rows plus the new one make eleven, so the three oldest are dropped to leave eight.
  h.Add("r\xE9");
  EXPECT_EQ(h.Rows(), Rows({"r3", "r4", "r5", "r6", "r7", "r8", "r9", "r\xE9"}));
  EXPECT_EQ(h.FileText(), "r3\rr4\rr5\rr6\rr7\rr8\rr9\rr\xE9\r");
}

// The history file as the window reads it at its start. No file is a first run; a file that is there but
// cannot be read is a failure with its reason, and the rows read before stay.
struct LoadFileCase {
  const char* what;
  std::function<std::string(const TempFolder&)> make;  // the path to read
  // read is what LoadFile must return, and whyNot the reason it must give, empty when read is
  // true.
  bool read;
  std::string whyNot;
  // The rows after the call. The test loads "before" first, so a failed read must leave it and a
  // successful one replaces it.
  Rows rows;
  friend void PrintTo(const LoadFileCase& c, std::ostream* os) { *os << c.what; }
};

class LoadFile : public testing::TestWithParam<LoadFileCase> {};

TEST_P(LoadFile, TellsAFileThatCannotBeReadFromNoFile) {
  TempFolder folder;
  const LoadFileCase& c = GetParam();
  ConversionHistory h;
  h.Load("before\r");
  std::string whyNot;
  EXPECT_EQ(h.LoadFile(FolderItem(c.make(folder)), &whyNot), c.read);
  EXPECT_EQ(whyNot, c.whyNot);
  EXPECT_EQ(h.Rows(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadFile,
    testing::Values(
        LoadFileCase{"rows", [](const TempFolder& f) { return f.Write("Tallowby.his", "a to b\rc to d\r"); }, true,
                     "", {"a to b", "c to d"}},
        LoadFileCase{"empty", [](const TempFolder& f) { return f.Write("Tallowby.his", ""); }, true, "", {}},
        LoadFileCase{"missing", [](const TempFolder& f) { return f / "Tallowby.his"; }, true, "", {}},
        LoadFileCase{"folder", [](const TempFolder& f) { return f.Folder("Tallowby.his"); }, false,
                     "Is a directory", {"before"}},
        LoadFileCase{"under_a_file",
                     [](const TempFolder& f) { return f.Write("Preferences", "x") + "/Tallowby.his"; }, false,
                     "Not a directory", {"before"}}),
    [](const testing::TestParamInfo<LoadFileCase>& info) { return std::string(info.param.what); });

// 30 MB of short rows need far more than 400 MB as rows, keys and the set of keys: that file fails with
// the reason, the rows read before stay, and a small file read after it loads as ever.
TEST(ConversionHistory, AFileTooLargeForMemoryFailsAndTheNextOneLoads) {
  if (!kAddressLimitWorks) GTEST_SKIP() << "the address sanitizer takes no address-space limit";
  TempFolder folder;
  std::string large;
  // The rows are the numbers 0, 1, 2 and so on, each followed by CR, so every row is distinct and
  // must be kept.
  for (int i = 0; large.size() < (size_t{30} << 20); ++i) large += std::to_string(i) + '\r';
  const FolderItem largeFile(folder.Write("large.his", large));
  // Releases this copy of the 30 MiB text before the limited run; the bytes are already in the
  // file.
  large = std::string();
  const FolderItem before(folder.Write("before.his", "a to b\r"));
  const FolderItem after(folder.Write("after.his", "c to d\rC TO D\re to f\r"));
  // Each load appends its result, reason and FileText, separated by |. The large file must fail
  // with the message and keep "a to b", and the file after it must load without its capitalised
  // repeat.
  const ChildRun run = RunUnderAddressLimit(size_t{400} << 20, [&] {
    ConversionHistory h;
    std::string out;
    for (const FolderItem* f : {&before, &largeFile, &after}) {
      std::string whyNot;
      const bool read = h.LoadFile(*f, &whyNot);
      out += std::to_string(read) + "|" + whyNot + "|" + h.FileText() + "|";
    }
    return out;
  });
  ASSERT_TRUE(run.exited) << "the child died of signal " << run.signal;
  ASSERT_NE(run.code, kNoLimit) << "no address-space limit could be set";
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "1||a to b\r|0|There is not enough memory to read it.|a to b\r|1||c to d\re to f\r|");
}

}  // namespace
