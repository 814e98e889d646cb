// Custom script encodings: the script format and what the two tables do with it.
#include <gtest/gtest.h>

#include <string>

#include "engine/BetterEncoding.h"
#include "engine/TextEncodeByScript.h"
#include "engine/XMLEntitiesConverter.h"
#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"
#include "support/scripts.h"
#include "unicode_test_util.h"

namespace {

using engine_test::LettersOnlyScript;
using unicode_test::U;

const std::string kFFFD = U({0xFFFD});
const std::string kBadInFromUni = kFFFD + kFFFD;  // the two bytes of a 2-byte character nobody maps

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
             "\x80", 0}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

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
