// Custom script encodings: the script format and what the two tables do with it.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/BetterEncoding.h"
#include "engine/TextEncodeByScript.h"
#include "engine/XMLEntitiesConverter.h"
#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"
#include "../platform/support/LegacyText.h"
#include "support/scripts.h"
#include "unicode_test_util.h"

namespace {

using engine_test::LettersOnlyScript;
using unicode_test::U;

const std::string kFFFD = U({0xFFFD});
// Two letters each whose custom bytes are those of two ASCII letters.
const std::string kLigatures = "ae=&#xE6;\noe=&#x153;";
// Single bytes for letters and punctuation, some of them the first byte of a line's Unicode side in UTF-8.
const std::string kCyrillicPunctuation = "&#x80;=&#x410;\n&#x93;=&#x413;\n&#xE2;=&#xAB;\n&#xE4;=&#x2013;";
const std::string kBadInFromUni = kFFFD + kFFFD;  // the two bytes of a 2-byte character nobody maps

// The custom bytes as the table reads them, before the decomposition.
std::string ReadAloneWith(const MSR& table, std::string_view custom) {
  std::string back;
  if (!table.ReplaceAll(custom, back)) back.assign(custom);
  return back;
}

struct Case {
  const char* name;
  std::string script;
  std::string custom, utf8;  // custom bytes and the UTF-8 they read as
  std::string utf8In, customOut;  // UTF-8 input and the custom bytes written for it
  int64_t notAsThemselves;  // characters of utf8In that customOut does not read back as
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class Script : public testing::TestWithParam<Case> {
 protected:
  unicode_test::TempAppFolder folder_;  // built-in Unicode tables only
  RecordingReporter reporter_;
  ScopedReporter scoped_{reporter_};
};

TEST_P(Script, ConvertsBothWays) {
  const Case& c = GetParam();
  TextEncodeByScript enc(Quibbet(c.script), String("Test"));
  ASSERT_TRUE(enc.Valid());
  EXPECT_TRUE(reporter_.calls.empty());
  const String toUTF8 = enc.CustomToUTF8(String(c.custom));
  EXPECT_EQ(toUTF8.Bytes(), c.utf8);
  EXPECT_EQ(toUTF8.Encoding(), Encodings::UTF8());
  EXPECT_EQ(enc.UTF8ToCustom(String::FromUTF8(c.utf8In)).Bytes(), c.customOut);
  // Counting adds to what is there and leaves the bytes as they are.
  int64_t replaced = 5;
  EXPECT_EQ(enc.UTF8ToCustom(String::FromUTF8(c.utf8In), &replaced).Bytes(), c.customOut);
  EXPECT_EQ(replaced - 5, c.notAsThemselves);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Script,
    testing::Values(
        Case{"Empty", "", "abc\x80", "abc\x80", "A" + U({0xE9}), "Ae" + kBadInFromUni, 1},
        Case{"OnlyCommentsAndBlanks", "// note\n\n   \n// x=y\n", "x", "x", U({0x20AC}), kFFFD + kFFFD + kFFFD, 1},
        Case{"Euro", "&#x80;=&#x20AC;", "1\x80", "1" + U({0x20AC}), U({0x20AC}) + "1", "\x80" "1", 0},
        // A and B are written as the custom bytes that read as them; the custom byte A reads as B, so
        // an A passed through as it is reads back as B.
        Case{"CommentAfterMapping", "&#x41;=B // note", "AB", "B" + kFFFD, "BA", "AA", 1},
        Case{"ThirdFieldIgnored", "a=b=c", "abc", "b" + kFFFD + "c", "bc", "ac", 0},
        // B is written as the custom byte A, which reads as U+FFFD.
        Case{"LaterLineWins", "A=B\nB=A", "AB", kFFFD + "A", "AB", "BA", 1},
        Case{"IdentityReadsBack", "A=A", "A", "A", "A", "A", 0},
        Case{"UnicodeSideMatchedDecomposed", "&#x80;=&#xC4;", "\x80", U({0x41, 0x308}), U({0xC4}),
             "A" + kBadInFromUni, 1},
        Case{"DecomposedUnicodeSide", "&#x80;=A&#x308;", "\x80", U({0x41, 0x308}), U({0xC4}), "\x80", 0},
        // The marker is what U+FFFD is written as, so U+FFFD is written as itself.
        Case{"SubstituteMarker", "?=&#xFFFD;\n&#x81;=&#x416;", "\x85?\x81", "?" + kFFFD + U({0x416}),
             kFFFD + U({0x416}), "?\x81", 0},
        Case{"MarkerTakesOverLaterCustomSides", "?=&#xFFFD;\nx=y", "xy", "y" + kFFFD, "xy", "?x", 1},
        Case{"MarkerSetLateLeavesEarlierLines", "x=y\n?=&#xFFFD;", "\x90", "?", "xy", "xx", 1},
        Case{"MarkerInTextForm", "&#xA4;=&#xFFFD;\n&#x81;=z", "\x81\x82", "z" + U({0xA4}), "\xC2\xA4" "z",
             kFFFD + U({0xA4}) + "\x81", 1},
        Case{"ByteOrderMarkSkipped", "\xEF\xBB\xBF" "&#x80;=&#x20AC;", "\x80", U({0x20AC}), U({0x20AC}), "\x80", 0},
        Case{"EntitiesForEqualsAndSlashes", "&#x3D;=&#x2F;&#x2F;", "=", "//", "//", "=", 0},
        Case{"EmptyUnicodeSideMapsToNothing", "a=\nb=c", "abc", "c" + kFFFD, "c", "b", 0},
        // a is written as nothing, and b passes as the custom byte that reads as c.
        Case{"EmptyCustomSideMapsToNothing", "=a\nb=c", "abc", kFFFD + "c" + kFFFD, "abc", "bb", 2},
        Case{"TrimmedFields", "  &#x80;\t=  x  \r", "\x80", "x", "x", "\x80", 0},
        // Each character that is not written as itself counts once, whatever the number of its bytes or of
        // the characters it decomposes into; ASCII that no line covers is written as itself.
        Case{"LettersOnly", LettersOnlyScript(), "hello", "hello", "h" + U({0xE9}) + "llo w" + U({0xF6}) + "rld",
             "he" + kBadInFromUni + "llo wo" + kBadInFromUni + "rld", 2},
        Case{"LettersOnlyLongCharacters", LettersOnlyScript(), "", "", "a" + U({0x20AC}) + "b" + U({0x1F600}) + "1",
             "a" + kFFFD + kFFFD + kFFFD + "b" + kFFFD + kFFFD + kFFFD + kFFFD + "1", 2},
        Case{"LettersOnlyTwoMarksOfOneCharacter", LettersOnlyScript(), "", "", U({0x1D6, 0x20}),  // u with two marks
             "u" + kBadInFromUni + kBadInFromUni + " ", 1},
        Case{"LettersOnlyHangulSyllable", LettersOnlyScript(), "", "", U({0xAC00}) + "x",  // two jamo
             kFFFD + kFFFD + kFFFD + kFFFD + kFFFD + kFFFD + "x", 1},
        Case{"LettersOnlyMarksAsCharacters", LettersOnlyScript(), "", "", U({0x65, 0x301, 0x302}),
             "e" + kBadInFromUni + kBadInFromUni, 2},
        // The line for the decomposed form is matched, and reads back as what it was written for.
        Case{"LaterLineReadsBackComposed", "&#x80;=A&#x308;\n&#x80;=&#xC4;", "\x80", U({0x41, 0x308}), U({0xC4}),
             "\x80", 0},
        // Letters written as themselves whose bytes together are a longer custom sequence read back as
        // what that stands for: each letter of it counts, and the bytes stay as the lines give them.
        Case{"LigatureAcrossLetters", kLigatures, "mae", "m" + U({0xE6}), "maestro", "maestro", 2},
        Case{"OtherLigatureAcrossLetters", kLigatures, "Phoe", "Ph" + U({0x153}), "Phoebe", "Phoebe", 2},
        Case{"LigatureWrittenForItself", kLigatures, "", "", "m" + U({0xE6}) + "stro", "maestro", 0},
        Case{"SequenceAcrossLetters", "ab=Z", "xaby", "xZy", "xaby", "xaby", 2},
        Case{"SequenceWrittenForItself", "ab=Z", "", "", "xZy", "xaby", 0},
        // a may begin the sequence, but c ends the reading there.
        Case{"SequenceBegunNotFinished", "ab=Z", "", "", "acab", "acab", 2},
        // A character written by its line, then a letter passed through.
        Case{"MappedCharacterThenLetter", "&#x80;=&#x20AC;\n&#x80;x=Q", "\x80x", "Q", U({0x20AC}) + "x" + U({0x20AC}),
             "\x80x\x80", 2},
        // q is written as nothing between the two letters that read back as Z.
        Case{"NothingWrittenInsideASequence", "ab=Z\n=q", "", "", "aqbx", "abx", 3},
        // The letter and the mark of one character are read back together as Q: the character counts once.
        Case{"SequenceAcrossADecomposedCharacter", "&#x80;=&#x308;\na&#x80;=Q", "a\x80", "Q", U({0xE4}) + "a",
             "a\x80" "a", 1},
        // The bytes of three characters are the UTF-8 of a line's Unicode side, read back as U+FFFD.
        Case{"BytesOfAUnicodeSide", kCyrillicPunctuation, "", "", U({0xAB, 0x410, 0x413}) + U({0xAB, 0x20}),
             "\xE2\x80\x93\xE2 ", 3}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Custom bytes read as U+FFFD or as the substitute marker without a line giving them that meaning count,
// as a byte a legacy set does not define; what a line maps to U+FFFD is read as it says.
struct Reading {
  const char* name;
  std::string script, custom, utf8;
  int64_t asFFFD, asMarker;
  friend void PrintTo(const Reading& c, std::ostream* os) { *os << c.name; }
};

class ReadAsReplaced : public testing::TestWithParam<Reading> {
 protected:
  unicode_test::TempAppFolder folder_;
};

TEST_P(ReadAsReplaced, CountsWhatNoLineMeans) {
  const Reading& c = GetParam();
  TextEncodeByScript enc(Quibbet(c.script), String("Test"));
  ASSERT_TRUE(enc.Valid());
  TextEncodeByScript::Unread unread{3, 4};
  EXPECT_EQ(HexOf(enc.CustomToUTF8(String(c.custom), &unread).Bytes()), HexOf(c.utf8));
  EXPECT_EQ(unread.asFFFD - 3, c.asFFFD);
  EXPECT_EQ(unread.asMarker - 4, c.asMarker);
  EXPECT_EQ(enc.CustomToUTF8(String(c.custom)).Bytes(), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadAsReplaced,
    testing::Values(
        // A and y are some line's Unicode side and no later line's custom side.
        Reading{"UnicodeSidesReadAsFFFD", "A=B\nB=A\nC=C\nx=y", "xAyBC", "y" + kFFFD + kFFFD + "AC", 2, 0},
        Reading{"ByteLeftToTheMarker", "?=&#xFFFD;", "\x99" "a", "?a", 0, 1},
        // The marker's own line maps ? to U+FFFD; the bytes of U+FFFD are its Unicode side.
        Reading{"MarkerLineMeansFFFD", "?=&#xFFFD;", "?\xEF\xBF\xBD", kFFFD + kFFFD, 1, 0},
        Reading{"MarkerInTextForm", "&#xA4;=&#xFFFD;\n&#x81;=z", "\xA4\x81\x82", kFFFD + "z" + U({0xA4}), 0, 1},
        // The Unicode side of a line of two bytes read as one U+FFFD.
        Reading{"SequenceReadAsOneFFFD", "&#x80;=&#x416;", "\xD0\x96\x80", kFFFD + U({0x416}), 1, 0},
        // Without a marker a byte no line maps stays as it is.
        Reading{"UnmappedByteWithoutMarker", "&#x80;=&#x416;", "\x99", "\x99", 0, 0},
        Reading{"IdentityLine", "A=A", "AA", "AA", 0, 0},
        Reading{"EmptyScript", "", "abc", "abc", 0, 0}),
    [](const testing::TestParamInfo<Reading>& info) { return std::string(info.param.name); });

// Where the text handed out holds what was counted, wherever the decomposition moved it.
TEST(TextEncodeByScript, TellsWhereWhatItCountedStands) {
  unicode_test::TempAppFolder folder;
  struct Case {
    const char* label;
    std::string script, custom, utf8;
    TextEncodeByScript::Stretches where;
  };
  for (const Case& c : {
           // The first U+FFFD is what a line says ? means.
           Case{"fffd_after_a_meant_one", "?=&#xFFFD;", "?\xEF\xBF\xBD", kFFFD + kFFFD, {{3, 6}}},
           // Stretches that touch are one.
           Case{"unicode_sides", "A=B\nB=A\nC=C\nx=y", "xAyBC", "y" + kFFFD + kFFFD + "AC", {{1, 7}}},
           Case{"apart", "A=B\nB=A\nC=C\nx=y", "AxA", kFFFD + "y" + kFFFD, {{0, 3}, {4, 7}}},
           Case{"marker_after_a_decomposition", "&#x80;=&#xC4;\n?=&#xFFFD;", "\x80\x99", U({0x41, 0x308}) + "?",
                {{3, 4}}},
       }) {
    TextEncodeByScript enc(Quibbet(c.script), String("Test"));
    TextEncodeByScript::Stretches where{{0, 0}};
    TextEncodeByScript::Unread unread;
    unread.where = &where;
    EXPECT_EQ(HexOf(enc.CustomToUTF8(String(c.custom), &unread).Bytes()), HexOf(c.utf8)) << c.label;
    TextEncodeByScript::Stretches expected{{0, 0}};
    expected.insert(expected.end(), c.where.begin(), c.where.end());
    EXPECT_EQ(where, expected) << c.label;
  }
}

// Stretches go where the step put their text: where it made the text piece by piece, exactly; where it
// joined a stretch to what stands beside it, to the next place holding the stretch's own text, if any.
TEST(TextEncodeByScript, StretchesFollowAStepThatChangesTheText) {
  unicode_test::TempAppFolder folder;
  using Step = std::function<std::string(std::string_view)>;
  const Step nfd = [](std::string_view text) { return UnicodeStuff::NFDBytes(text); };
  const Step nfc = [](std::string_view text) {
    return std::string(UnicodeStuff::NFC(Quibbet(std::string(text), 8, true)).View());
  };
  const Step lf = [](std::string_view text) {
    return ReplaceLineEndings(String(std::string(text)), String("\n")).Bytes();
  };
  struct Case {
    const char* label;
    const Step& step;
    std::string before;
    TextEncodeByScript::Stretches stretches, after;
  };
  for (const Case& c : {
           Case{"unchanged", nfd, "ab?c", {{2, 3}}, {{2, 3}}},
           Case{"decomposed_before", nfd, U({0xC4}) + "?" + U({0xC4}) + "?", {{2, 3}, {5, 6}}, {{3, 4}, {7, 8}}},
           Case{"line_endings_before", lf, "a\r\n?\r?", {{3, 4}, {5, 6}}, {{2, 3}, {4, 5}}},
           // The e is composed with the accent after it and is gone; the ? is found after it.
           Case{"joined_to_what_follows", nfc, "e" + U({0x301}) + "?", {{0, 1}, {3, 4}}, {{2, 3}}},
       }) {
    TextEncodeByScript::Stretches stretches = c.stretches;
    const std::string after = c.step(c.before);
    TextEncodeByScript::Follow(c.before, after, stretches, c.step);
    EXPECT_EQ(stretches, c.after) << c.label;
  }
}

// A slow reading of the rules: the decomposed text is written piece by piece (a key, or a byte no key
// begins at) and the bytes are read back by ToUni; the text is cut wherever a piece and a reading both
// end, and each stretch is judged whole. Characters with a byte of their decomposition in a stretch that
// does not read back as written count once each, but for those beginning at the places in leftOutAt of
// the decomposition.
class Exposed : public TextEncodeByScript {
 public:
  using TextEncodeByScript::TextEncodeByScript;
  using TextEncodeByScript::FromUni;
  using TextEncodeByScript::ToUni;
};

int64_t NotReadBack(const Exposed& enc, const std::string& text, std::string* written,
                    const std::set<size_t>& leftOutAt = {}) {
  struct Span {
    size_t d0, d1, c0, c1;
  };
  const std::string d = UnicodeStuff::NFDBytes(text);
  std::vector<Span> pieces;
  std::string c;
  size_t at = 0;
  auto passTo = [&](size_t last) {
    for (; at < last; ++at) {
      pieces.push_back({at, at + 1, c.size(), c.size() + 1});
      c += d[at];
    }
  };
  enc.FromUni->EachMatch(d, [&](size_t m, size_t length, std::string_view replacement, const Quibbet*) {
    passTo(m);
    pieces.push_back({m, m + length, c.size(), c.size() + replacement.size()});
    c += replacement;
    at = m + length;
  });
  passTo(d.size());
  *written = c;
  std::vector<Span> reads;
  size_t r = 0;
  auto readTo = [&](size_t last) {
    for (; r < last; ++r) reads.push_back({0, 0, r, r + 1});
  };
  enc.ToUni->EachMatch(c, [&](size_t m, size_t length, std::string_view, const Quibbet*) {
    readTo(m);
    reads.push_back({0, 0, m, m + length});
    r = m + length;
  });
  readTo(c.size());
  std::set<size_t> readEnds{0};
  for (const Span& s : reads) readEnds.insert(s.c1);
  std::vector<bool> lost(d.size());
  size_t d0 = 0, c0 = 0;
  for (const Span& p : pieces) {
    if (!readEnds.count(p.c1)) continue;
    const std::string back = ReadAloneWith(*enc.ToUni, c.substr(c0, p.c1 - c0));
    const std::string piece = d.substr(d0, p.d1 - d0);
    if (back != piece && UnicodeStuff::NFDBytes(back) != piece)
      for (size_t i = d0; i < p.d1; ++i) lost[i] = true;
    d0 = p.d1;
    c0 = p.c1;
  }
  // Who owns each byte of the decomposition: a character of the text when each decomposes where it stands;
  // after a reordering, each decomposed character.
  std::vector<size_t> owner;
  std::string joined;
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++n) {
    const size_t len = std::max<size_t>(1, UnicodeStuff::UTF8Char(reinterpret_cast<const uint8_t*>(text.data()) + i,
                                                                  reinterpret_cast<const uint8_t*>(text.data()) + text.size()));
    const std::string one = UnicodeStuff::NFDBytes(text.substr(i, len));
    joined += one;
    owner.insert(owner.end(), one.size(), n);
    i += len;
  }
  if (joined != d) {
    owner.clear();
    n = 0;
    for (size_t i = 0; i < d.size(); ++n) {
      const size_t len = std::max<size_t>(1, UnicodeStuff::UTF8Char(reinterpret_cast<const uint8_t*>(d.data()) + i,
                                                                    reinterpret_cast<const uint8_t*>(d.data()) + d.size()));
      owner.insert(owner.end(), len, n);
      i += len;
    }
  }
  std::set<size_t> counted, leftOut;
  for (size_t i = 0; i < d.size(); ++i)
    if (lost[i]) counted.insert(owner[i]);
  for (size_t at : leftOutAt) leftOut.insert(owner[at]);
  int64_t notLeftOut = 0;
  for (size_t who : counted) notLeftOut += leftOut.count(who) ? 0 : 1;
  return notLeftOut;
}

// Where the decomposition of text holds the characters of text within stretches, for stretches that each
// hold one U+FFFD or "?": neither is made by a decomposition nor moved by a reordering, so the n-th of
// them in the text is the n-th in its decomposition.
std::set<size_t> PlacesInTheDecomposition(const std::string& text, const TextEncodeByScript::Stretches& stretches) {
  const std::string d = UnicodeStuff::NFDBytes(text);
  std::set<size_t> places;
  for (const auto& [begin, end] : stretches) {
    const std::string one = text.substr(begin, end - begin);
    size_t nth = 0;
    for (size_t at = text.find(one); at < begin; at = text.find(one, at + one.size())) ++nth;
    size_t at = d.find(one);
    for (; nth > 0; --nth) at = d.find(one, at + one.size());
    places.insert(at);
  }
  return places;
}

struct Subject {
  const char* name;
  std::string script;
  std::vector<std::string> pieces;  // what the texts are made of, besides some letters and marks
};

// A few thousand texts for each script: the bytes are those of the rules, and the count the slow reading's.
// Some of the U+FFFD and "?" in them are left out of the count, as counted before: the bytes stay the same,
// and the count is the slow reading's without them.
void ExpectCountsAsTheSlowReading(const std::vector<Subject>& subjects) {
  const std::vector<std::string> common{"a", "b", "e", "o", "x", " ", U({0xE4}), U({0xE9}), U({0x308}),
                                        U({0x301}), U({0x323}), U({0xAC00}), kFFFD, "?"};
  std::mt19937 rng(20261215);
  std::mt19937 leaving(31);
  for (const Subject& subject : subjects) {
    Exposed enc(Quibbet(subject.script), String("Test"));
    ASSERT_TRUE(enc.Valid()) << subject.name;
    std::vector<std::string> pieces = common;
    pieces.insert(pieces.end(), subject.pieces.begin(), subject.pieces.end());
    int64_t total = 0, leftOutLost = 0;
    for (int i = 0; i < 3000; ++i) {
      std::string text;
      TextEncodeByScript::Stretches leftOut;
      for (int k = static_cast<int>(rng() % 12); k > 0; --k) {
        const std::string& piece = pieces[rng() % pieces.size()];
        if ((piece == kFFFD || piece == "?") && leaving() % 2)
          leftOut.emplace_back(text.size(), text.size() + piece.size());
        text += piece;
      }
      std::string written;
      const int64_t expected = NotReadBack(enc, text, &written);
      int64_t replaced = 0;
      ASSERT_EQ(HexOf(enc.UTF8ToCustom(String::FromUTF8(text), &replaced).Bytes()), HexOf(written))
          << subject.name << ": " << HexOf(text);
      ASSERT_EQ(replaced, expected) << subject.name << ": " << HexOf(text);
      total += expected;
      const int64_t expectedLeavingOut = NotReadBack(enc, text, &written, PlacesInTheDecomposition(text, leftOut));
      int64_t leavingOut = 0;
      ASSERT_EQ(HexOf(enc.UTF8ToCustomLeavingOut(String::FromUTF8(text), &leavingOut, leftOut).Bytes()), HexOf(written))
          << subject.name << ": " << HexOf(text);
      ASSERT_EQ(leavingOut, expectedLeavingOut) << subject.name << " leaving out: " << HexOf(text);
      leftOutLost += expected - expectedLeavingOut;
    }
    EXPECT_GT(total, 0) << subject.name;
    EXPECT_GT(leftOutLost, 0) << subject.name;
  }
}

TEST(TextEncodeByScript, CountsAsTheSlowReadingDoes) {
  unicode_test::TempAppFolder folder;
  ExpectCountsAsTheSlowReading({
      {"ligatures", kLigatures + "\nab=Z", {"m", "Z", "ae", U({0xE6}), U({0x153})}},
      {"cyrillic", kCyrillicPunctuation + "\n&#xFF;&#x40;=&#x4E00;\n&#xFF;=&#x2463;",
       {U({0x410}), U({0x413}), U({0xAB}), U({0x2013}), U({0x4E00}), U({0x2463}), "@"}},
      {"marks_and_nothing", "&#x80;=&#x308;\na&#x80;=Q\n=q\nx=\n?=&#xFFFD;\nb=b", {"Q", "q", "y"}},
      {"marker_takes_over", "?=&#xFFFD;\nx=y\nyx=W\n&#xE4;=&#xE4;", {"y", "W", U({0xC4})}},
      {"fffd_in_a_pair", "q=b&#xFFFD;", {"q", U({0x3B1})}},
      {"marker_in_a_pair", "?=&#xFFFD;\nb?=&#x3B2;", {U({0x3B2})}},
  });
}

// A decomposition table from a file whose decompositions begin with the character itself.
TEST(TextEncodeByScript, CountsAsTheSlowReadingDoesWithADecompositionTableFromAFile) {
  unicode_test::TempAppFolder folder;
  folder.Write("zeq_Decomp", U({0xE9}) + "\te" + U({0x301}) + "\n" + "x\tx" + U({0x308}) + "\n" + U({0xE6}) +
                                 "\ta" + U({0x301}) + "e\n");
  ExpectCountsAsTheSlowReading({
      {"ligatures", kLigatures + "\nab=Z\n&#x80;=&#x301;", {"m", "Z", "ae", U({0xE6}), U({0x153})}},
      {"marks", "&#x80;=&#x308;\nx&#x80;=Q\ne=e", {"Q", "x"}},
  });
}

TEST(TextEncodeByScript, DamagedScriptIsReportedAndNotValid) {
  unicode_test::TempAppFolder folder;
  RecordingReporter reporter;
  ScopedReporter scoped(reporter);
  TextEncodeByScript enc(Quibbet(std::string("a=b\n\xC3(=x")), String("Broken"));
  EXPECT_FALSE(enc.Valid());
  EXPECT_EQ(enc.name, String("Broken"));
  EXPECT_EQ(reporter.Texts(RecordingReporter::Kind::Note), std::vector<std::string>{"This file is damaged!"});
  EXPECT_EQ(reporter.Count(RecordingReporter::Kind::Beep), 1);
}

TEST(TextEncodeByScript, OtherByteOrderMarkIsAnInternalError) {
  unicode_test::TempAppFolder folder;
  RecordingReporter reporter;
  ScopedReporter scoped(reporter);
  TextEncodeByScript enc(Quibbet(std::string("\xFF\xFE" "a\0=\0b\0", 8)), String("Wide"));
  const std::vector<std::string> notes = reporter.Texts(RecordingReporter::Kind::Note);
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes.front().find("Bad Encoding!"), std::string::npos);
}

TEST(TextEncodeByScript, UntaggedScriptBytesReadAsUTF8) {
  unicode_test::TempAppFolder folder;
  RecordingReporter reporter;
  ScopedReporter scoped(reporter);
  TextEncodeByScript enc(Quibbet(std::string("&#x80;=&#x20AC;"), 0, false), String("Plain"));
  EXPECT_TRUE(enc.Valid());
  EXPECT_TRUE(reporter.calls.empty());
  EXPECT_EQ(enc.CustomToUTF8(String(std::string("\x80"))).Bytes(), U({0x20AC}));
}

TEST(TextEncodeByScript, TwoHundredLinesBothWays) {
  unicode_test::TempAppFolder folder;
  std::string script, custom, utf8;
  // The bytes 0x80-0xFF and 72 sequences "~aa", "~ab", ... map to CJK ideographs, which do not decompose.
  for (uint32_t i = 0; i < 200; ++i) {
    std::string side;
    if (i < 128) {
      side = std::string(1, static_cast<char>(0x80 + i));
      char ref[16];
      std::snprintf(ref, sizeof ref, "&#x%X;", 0x80 + i);
      script += ref;
    } else {
      side = std::string("~") + static_cast<char>('a' + (i - 128) / 26) + static_cast<char>('a' + (i - 128) % 26);
      script += side;
    }
    script += "=" + U({0x4E00 + i}) + "  // line " + std::to_string(i) + "\n";
    custom += side + " ";
    utf8 += U({0x4E00 + i}) + " ";
  }
  TextEncodeByScript enc(Quibbet(script), String("Big"));
  ASSERT_TRUE(enc.Valid());
  EXPECT_EQ(enc.CustomToUTF8(String(custom)).Bytes(), utf8);
  EXPECT_EQ(enc.UTF8ToCustom(String::FromUTF8(utf8)).Bytes(), custom);
}

TEST(TextEncodeByScript, CustomEntryOfTheRegistry) {
  unicode_test::TempAppFolder folder;
  RecordingReporter reporter;
  ScopedReporter scoped(reporter);
  auto script = std::make_shared<TextEncodeByScript>(Quibbet("&#x80;=&#x20AC;"), String("Euro"));
  BetterEncoding entry(script);
  EXPECT_EQ(entry.CustomEnc, script);
  EXPECT_TRUE(entry.IsCustom());
  EXPECT_FALSE(entry.IsUTF());
  EXPECT_EQ(entry.Name().ToUTF8(), "Euro");
  EXPECT_EQ(entry.NetName().ToUTF8(), "");
  EXPECT_TRUE(reporter.calls.empty());

  BetterEncoding xml(std::make_shared<XMLEntitiesConverter>(Quibbet(""), String("XML Entities")));
  EXPECT_EQ(xml.Name().ToUTF8(), "XML Entities");

  BetterEncoding unnamed(std::make_shared<TextEncodeByScript>(Quibbet(""), String("")));
  const std::vector<std::string> notes = reporter.Texts(RecordingReporter::Kind::Note);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("BetterEncoding has an empty name!"), std::string::npos);
}

}  // namespace
