/*
 * Checks the small text helpers of TallowbyStuff and the reporter that gets log lines, beeps and
 * questions. Each check installs a RecordingReporter through a ScopedReporter, so calls land in a
 * list, and the scope puts the earlier reporter back when it ends.
 */
#include "helpers/TallowbyStuff.h"

#include <gtest/gtest.h>

#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"

namespace {

// Positions count from one. The blank at index 2 of "ab cd" gives 3, and the final line feed of
// "line\r\n" gives 6. A tab is not a break, and text with no break gives 0.
TEST(LastLineOrWord, PositionOfTheLastBlankOrLineBreak) {
  struct Case {
    std::string text;
    int64_t pos;
  } cases[] = {
      {"ab cd", 3}, {"abcd", 0}, {"", 0}, {"line\r\n", 6}, {"a\rb", 2}, {"a\nb c", 4}, {" ", 1}, {"a\tb", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TallowbyStuff::LastLineOrWord(Quibbet(c.text)), c.pos) << c.text;
}

TEST(Suffix, BytesAfterTheLastDot) {
  // A name with no dot, or one that ends in a dot, yields an empty suffix that is still not nil.
  const char* cases[][2] = {{"Greek.enc", "enc"}, {"enc", ""}, {"a.b.c", "c"}, {"ends.", ""}, {"x.Enc", "Enc"}};
  for (auto& c : cases) {
    Quibbet s = TallowbyStuff::Suffix(Quibbet(c[0]));
    EXPECT_EQ(s.Str(), c[1]) << c[0];
    EXPECT_FALSE(s.IsNil());
  }
}

TEST(LogErrWin, GoesToTheFeedbackWindowAsUTF8) {
  RecordingReporter rec;
  ScopedReporter scope(rec);
  TallowbyStuff::LogErrWin("Can't read file: /tmp/x");
  // The ISO Latin-1 byte 0xEF must reach the log as its two-byte UTF-8 letter.
  TallowbyStuff::LogErrWin(String(std::string("na\xEFve"), Encodings::ISOLatin1()));
  EXPECT_EQ(rec.Texts(RecordingReporter::Kind::Log),
            (std::vector<std::string>{"Can't read file: /tmp/x", "naïve"}));
  EXPECT_EQ(rec.calls.size(), 2u);
}

TEST(Reporter, ScopedReporterRestoresThePreviousOne) {
  Reporter* before = &CurrentReporter();
  {
    RecordingReporter outer;
    ScopedReporter a(outer);
    {
      RecordingReporter inner;
      ScopedReporter b(inner);
      CurrentReporter().Beep();
      EXPECT_EQ(inner.Count(RecordingReporter::Kind::Beep), 1);
    }
    EXPECT_EQ(&CurrentReporter(), &outer);
    EXPECT_TRUE(outer.calls.empty());
  }
  EXPECT_EQ(&CurrentReporter(), before);
  // The default answers every question with Cancel.
  StdErrReporter quiet;
  EXPECT_FALSE(quiet.AskOKCancel("Continue?"));
}

}  // namespace
