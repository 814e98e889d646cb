// NFD and NFC with the built-in table and with the optional table files of the application's folder.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/UnicodeStuff.h"
#include "quibbet/Quibbet.h"
#include "unicode_test_util.h"

namespace {

using unicode_test::TempAppFolder;
using unicode_test::U;

// These helpers wrap the Quibbet API so that the cases can compare plain std::string bytes.
std::string NFD(const std::string& s) { return UnicodeStuff::NFD(Quibbet(s)).ToString(); }
std::string NFC(const std::string& s) { return UnicodeStuff::NFC(Quibbet(s)).ToString(); }

struct Case {
  const char* name;
  std::string input, nfd, nfc;
  // Lets gtest name a failing parameter by its case name instead of dumping its bytes.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class BuiltIn : public testing::TestWithParam<Case> {
 protected:
  // The test gets a fresh folder, so the built-in tables are used.
  TempAppFolder folder_;  // holds no table files
};

TEST_P(BuiltIn, DecomposesAndComposes) {
  const Case& c = GetParam();
  EXPECT_EQ(NFD(c.input), c.nfd);
  EXPECT_EQ(NFC(c.input), c.nfc);
}

const std::string kAscii = "Plain ASCII text, 123 & <tags>\r\n";

// The cases show how the built-in table normalises. The Ohm sign decomposes to Omega and is never
// recomposed. A+U+030A+U+0301 composes to U+01FA in one step. Without a combiners file, marks are
// not reordered, and U+0316 keeps A and U+0300 apart. Excluded pairs such as U+0915 U+093C are
// still composed. U+1FBB and U+0386 share one decomposition, and NFC picks U+0386. Invalid bytes
// are kept while the À between them decomposes. The lambda makes each case's name its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltIn,
    testing::Values(
        Case{"Empty", "", "", ""},
        Case{"Ascii", kAscii, kAscii, kAscii},
        Case{"EAcute", U({0xE9}), U({0x65, 0x301}), U({0xE9})},
        Case{"DecomposedEAcute", U({0x65, 0x301}), U({0x65, 0x301}), U({0xE9})},
        Case{"AngstromComposesToARing", U({0x212B}), U({0x41, 0x30A}), U({0xC5})},
        Case{"OhmIsASingleton", U({0x2126}), U({0x3A9}), U({0x3A9})},
        Case{"OmegaStays", U({0x3A9}), U({0x3A9}), U({0x3A9})},
        Case{"HangulWithTrailingJamo", U({0xD55C}), U({0x1112, 0x1161, 0x11AB}), U({0xD55C})},
        Case{"HangulWithoutTrailingJamo", U({0xAC00}), U({0x1100, 0x1161}), U({0xAC00})},
        Case{"FourCharacters", U({0x1F82}), U({0x3B1, 0x313, 0x300, 0x345}), U({0x1F82})},
        Case{"LongestSequenceComposes", U({0x41, 0x30A, 0x301}), U({0x41, 0x30A, 0x301}), U({0x1FA})},
        Case{"MarksKeepTheirOrderWithoutClasses", U({0x61, 0x301, 0x323}), U({0x61, 0x301, 0x323}),
             U({0xE1, 0x323})},
        Case{"InterruptedSequenceStays", U({0x41, 0x316, 0x300}), U({0x41, 0x316, 0x300}), U({0x41, 0x316, 0x300})},
        Case{"ExcludedCompositionsAreComposed", U({0x915, 0x93C, 0x308, 0x301}), U({0x915, 0x93C, 0x308, 0x301}),
             U({0x958, 0x344})},
        Case{"SharedDecompositionComposesToTheLowerCodePoint", U({0x1FBB}), U({0x391, 0x301}), U({0x386})},
        Case{"SupplementaryPlane", U({0x1D15E, 0x2FA1D}), U({0x1D157, 0x1D165, 0x2A600}), U({0x1D15E, 0x2A600})},
        Case{"MixedText", "caf" + U({0xE9}) + " " + U({0xD55C}) + "!",
             "cafe" + U({0x301}) + " " + U({0x1112, 0x1161, 0x11AB}) + "!", "caf" + U({0xE9}) + " " + U({0xD55C}) + "!"},
        Case{"BadBytesPassThrough", "a\xFF\xC3" + U({0xC0}) + "\x80", "a\xFF\xC3" + U({0x41, 0x300}) + "\x80",
             "a\xFF\xC3" + U({0xC0}) + "\x80"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(UnicodeNormalise, ResultIsTaggedUTF8) {
  TempAppFolder folder;
  Quibbet in(U({0xE9}), 0, false);
  EXPECT_EQ(UnicodeStuff::NFD(in).UTF(), 8);
  EXPECT_EQ(UnicodeStuff::NFC(in).UTF(), 8);
  EXPECT_EQ(UnicodeStuff::NFD(Quibbet("")).Length(), 0);
}

// U+0301 has class 230 (0xE6), U+0323 class 220 (0xDC), U+0300 class 230; the rest of a class field is ignored.
const std::string kCombiners = U({0x301}) + "\t\xE6 acute\n" + U({0x323}) + "\t\xDC\n" + U({0x300}) + "\t\xE6\n";

TEST(UnicodeNormalise, CombinersFileSortsDisorderedRuns) {
  TempAppFolder folder;
  // With this file, NFD stable-sorts each run of marks by class. For example, a U+0301(230)
  // U+0323(220) becomes a U+0323 U+0301, and x U+0300 U+0323 U+0301 U+0323 becomes x U+0323 U+0323
  // U+0300 U+0301.
  folder.Write("zeq_Combiners", kCombiners);
  const struct {
    std::string input, nfd;
  } cases[] = {
      {U({0x61, 0x301, 0x323}), U({0x61, 0x323, 0x301})},
      {U({0x301, 0x323, 0x62}), U({0x323, 0x301, 0x62})},                     // a run at the very start
      {U({0x61, 0x301, 0x300, 0x62}), U({0x61, 0x301, 0x300, 0x62})},         // equal classes keep their order
      {U({0x61, 0x301, 0x62, 0x323, 0x63}), U({0x61, 0x301, 0x62, 0x323, 0x63})},  // single marks stay
      {U({0x1EC7}), U({0x65, 0x323, 0x302})},                                 // already in order
      {U({0xE0, 0x323}), U({0x61, 0x323, 0x300})},                            // decomposed, then sorted
      {"x" + U({0x300, 0x323, 0x301, 0x323}) + "y", "x" + U({0x323, 0x323, 0x300, 0x301}) + "y"},
  };
  for (const auto& c : cases) EXPECT_EQ(NFD(c.input), c.nfd);
  // Composition sees the sorted marks.
  EXPECT_EQ(NFC(U({0x61, 0x301, 0x323})), U({0x1EA1, 0x301}));
}

// Which characters of a text byte ranges of its NFD came from: each counts once, whatever the number of
// characters it decomposes into; after a reordering each decomposed character counts.
TEST(UnicodeNormalise, CountsTheCharactersDecomposedIntoRanges) {
  using Ranges = std::vector<std::pair<size_t, size_t>>;
  const struct {
    const char* name;
    bool combiners;
    std::string input;
    Ranges ranges;
    int64_t count;
  } cases[] = {
      {"none", false, U({0xE9}), {}, 0},
      {"mark_of_e_acute", false, U({0xE9}), {{1, 3}}, 1},
      {"one_byte_of_the_mark", false, U({0xE9}), {{2, 3}}, 1},
      {"e_acute_whole", false, U({0xE9}), {{0, 1}, {1, 3}}, 1},
      {"hangul_jamo", false, U({0xAC00}) + "x", {{0, 3}, {3, 6}}, 1},
      {"hangul_and_x", false, U({0xAC00}) + "x", {{0, 7}}, 2},
      {"ascii", false, "abc", {{0, 1}, {2, 3}}, 2},
      {"decomposed_input", false, U({0x65, 0x301, 0x302}), {{1, 5}}, 2},
      {"bad_bytes", false, "a\xFF\xC3" + U({0xC0}), {{1, 3}, {4, 6}}, 3},
      {"in_order_with_classes", true, U({0x1EC7}), {{1, 5}}, 1},
      {"reordered", true, U({0xE1, 0x323}), {{0, 5}}, 3},
  };
  for (const auto& c : cases) {
    TempAppFolder folder;
    if (c.combiners) folder.Write("zeq_Combiners", kCombiners);
    // The flag starts true so that the check below proves NFDBytes writes false, rather than
    // leaving the value untouched.
    bool reordered = true;
    const std::string nfd = UnicodeStuff::NFDBytes(c.input, &reordered);
    // Only U+00E1 U+0323 needs sorting: it decomposes to a U+0301 U+0323, which is reordered to a
    // U+0323 U+0301.
    EXPECT_EQ(reordered, std::string_view(c.name) == "reordered") << c.name;
    // Two worked cases. In bad_bytes, the NFD is a FF C3 A U+0300: bytes 1..3 hold FF and C3 (2
    // characters) and bytes 4..6 hold the mark from À (1 more), giving 3. In reordered, bytes 0..5
    // hold a, U+0323 and U+0301, which count separately even though the input has only two
    // characters.
    EXPECT_EQ(UnicodeStuff::CountDecomposedInto(c.input, nfd, reordered, c.ranges), c.count) << c.name;
  }
}

TEST(UnicodeNormalise, LongRunOfMarksIsSortedStably) {
  TempAppFolder folder;
  folder.Write("zeq_Combiners", kCombiners);
  std::string in = "a", expected = "a";
  // This builds 20000 marks alternating acute (class 230) and dot below (class 220). Only a stable
  // sort yields all 10000 dots below followed by all 10000 acutes in their original order.
  for (int i = 0; i < 20000; ++i) in += U({i % 2 ? 0x323u : 0x301u});
  for (int i = 0; i < 10000; ++i) expected += U({0x323});
  for (int i = 0; i < 10000; ++i) expected += U({0x301});
  EXPECT_EQ(NFD(in), expected);
}

TEST(UnicodeNormalise, CombinerWithEmptyClassFieldCountsAsClassZero) {
  TempAppFolder folder;
  // U+0302 has a TAB but an empty class, and U+0303 has no TAB at all. Both rank as class 0, so
  // each moves before U+0301 (class 230).
  folder.Write("zeq_Combiners", kCombiners + U({0x302}) + "\t\n" + U({0x303}) + "\n");
  EXPECT_EQ(NFD(U({0x61, 0x301, 0x302})), U({0x61, 0x302, 0x301}));
  EXPECT_EQ(NFD(U({0x61, 0x301, 0x303})), U({0x61, 0x303, 0x301}));
}

TEST(UnicodeNormalise, DecompFileReplacesTheBuiltInTable) {
  TempAppFolder folder;
  // The last line is empty and one line has no TAB: neither makes a scan loop.
  folder.Write("zeq_Decomp", "x\tyz\nY\tab\nq\n");
  // The file alone decomposes text: x becomes yz, é is left as it is, and q, whose line has no
  // TAB, maps to nothing.
  EXPECT_EQ(NFD("x" + U({0xE9}) + "q!"), "yz" + U({0xE9}) + "!");
  EXPECT_EQ(NFD(U({0xD55C})), U({0x1112, 0x1161, 0x11AB}));  // Hangul is still decomposed by rule
  // NFC composes by the same file in reverse, turning "ab" into Y and "yz" into x. Hangul still
  // composes by rule.
  EXPECT_EQ(NFC("ab yz"), "Y x");
  EXPECT_EQ(NFC(U({0x1112, 0x1161, 0x11AB})), U({0xD55C}));
}

TEST(UnicodeNormalise, DecompFileWithCRLFKeepsTheCR) {
  TempAppFolder folder;
  folder.Write("zeq_Decomp", "x\tyz\r\n");
  // Only LF ends a line of a table file, so the CR before it stays part of the decomposition.
  EXPECT_EQ(NFD("x"), "yz\r");
}

TEST(UnicodeNormalise, EmptyOrUnreadableTableFilesGiveTheBuiltInTables) {
  // An empty file and a folder standing in the file's place both fall back.
  for (bool asFolder : {false, true}) {
    TempAppFolder folder;
    if (asFolder) {
      folder.MakeFolder("zeq_Decomp");
      folder.MakeFolder("zeq_Combiners");
    } else {
      folder.Write("zeq_Decomp", "");
      folder.Write("zeq_Combiners", "");
    }
    // The built-in decomposition applies with no combiners classes, so U+0323 is not moved ahead
    // of the two acutes.
    EXPECT_EQ(NFD(U({0xE9, 0x301, 0x323})), U({0x65, 0x301, 0x301, 0x323}));
  }
}

TEST(UnicodeNormalise, TablesAreKeptForTheRun) {
  TempAppFolder folder;
  EXPECT_EQ(NFD(U({0xE9})), U({0x65, 0x301}));
  // This file is written after the first NFD has run, and the result stays the same, so the tables
  // read first are kept.
  folder.Write("zeq_Decomp", U({0xE9}) + "\tchanged\n");
  EXPECT_EQ(NFD(U({0xE9})), U({0x65, 0x301}));
}

// NFC takes a shortcut through text whose characters need no work; the plain way is one pass of each table.
std::string PlainNFC(const std::string& s) {
  // The plain way decomposes, applies the reordered copy only when ReorderCombiners reports a
  // change, then composes.
  std::string decomposed = UnicodeStuff::Decompose(s), reordered;
  if (UnicodeStuff::ReorderCombiners(decomposed, reordered)) decomposed = reordered;
  return UnicodeStuff::Compose(decomposed);
}

void ExpectNFCAsThePlainWay(int rounds) {
  // The pieces are lone bytes, marks, precomposed and excluded characters, Hangul syllables and
  // jamo, and a supplementary pair. Random sequences of them reach the cases where the shortcut
  // could differ from the plain way.
  const std::vector<std::string> pieces = {
      "a", "e", "A", " ", "\xFF", "\xCC", "\x80", "\xE1\x84",
      U({0x301}), U({0x323}), U({0x300}), U({0x30A}), U({0x308}), U({0x345}), U({0x313}), U({0x316}),
      U({0xE9}), U({0xC5}), U({0x212B}), U({0x2126}), U({0x1FBB}), U({0x1F82}), U({0x3B1}), U({0x344}),
      U({0x915}), U({0x93C}), U({0x9C7}), U({0x9BE}), U({0x1EC7}),
      U({0xAC00}), U({0xD55C}), U({0x1100}), U({0x1161}), U({0x11A8}), U({0x11A7}), U({0x1D157}), U({0x1D165}),
  };
  std::mt19937 rng(11);
  for (int round = 0; round < rounds; ++round) {
    std::string text;
    // Each text has 1 to 10 pieces.
    for (int i = 0, n = 1 + static_cast<int>(rng() % 10); i < n; ++i) text += pieces[rng() % pieces.size()];
    ASSERT_EQ(NFC(text), PlainNFC(text)) << testing::PrintToString(text);
  }
}

TEST(UnicodeNormalise, NFCShortcutAgreesWithThePlainWay) {
  TempAppFolder folder;
  ExpectNFCAsThePlainWay(20000);
}

TEST(UnicodeNormalise, NFCShortcutAgreesWithThePlainWayWithCombiners) {
  TempAppFolder folder;
  // Giving U+0345 and U+0313 classes makes the Greek multi-mark pieces need reordering.
  folder.Write("zeq_Combiners", kCombiners + U({0x345}) + "\t\xF0\n" + U({0x313}) + "\t\xE6\n");
  ExpectNFCAsThePlainWay(20000);
}

TEST(UnicodeNormalise, NFCShortcutAgreesWithThePlainWayWithOddTableFiles) {
  const std::string decomps[] = {
      // a decomposition that is empty, one that starts with a mark, one that is a mark
      U({0xE9}) + "\t\n" + U({0xC5}) + "\t" + U({0x301}) + "A\n" + "a\t" + U({0x300}) + "\n" +
          U({0x1FBB}) + "\t" + U({0x391, 0x301}) + "\n",
      // keys of two characters and keys that are not whole characters turn the shortcut off
      "ae\tX\n\xCC\tY\n" + U({0x301}) + "\t\xCC\n",
  };
  for (const std::string& decomp : decomps) {
    TempAppFolder folder;
    folder.Write("zeq_Decomp", decomp);
    // Classes are given even to 'a' and to the jamo U+1161, so characters that normally start or
    // join a composition also count as marks.
    folder.Write("zeq_Combiners", kCombiners + "a\t\x01\n" + U({0x1161}) + "\t\x02\n");
    ExpectNFCAsThePlainWay(20000);
  }
}

}  // namespace
