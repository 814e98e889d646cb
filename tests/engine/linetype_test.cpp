/*
 * Checks LineTypeDetector::Detect, which reports a text's line endings as a number: 0 for none, 1
 * for LF, 2 for CR, 3 for CR LF and -1 (kMixed) for a mix. It also checks that one detector can be
 * reused for many texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/LineTypeDetector.h"

namespace {

struct LineCase {
  const char* label;
  std::string text;
  int32_t expected;
};

class LineTypeTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineTypeTest, Detects) {
  LineTypeDetector detector;
  // The Quibbet is built in the call, so the detector must not keep relying on it afterwards.
  EXPECT_EQ(detector.Detect(Quibbet(GetParam().text)), GetParam().expected);
  // The scanner lets go of the text afterwards.
  EXPECT_TRUE(IsEmpty(detector.Data()));
}

// CR followed by CR LF counts as mixed, while two lone CRs stay CR. NUL bytes around LF endings
// change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineTypeTest,
    testing::Values(LineCase{"empty", "", 0}, LineCase{"no_line_end", "one line", 0},
                    LineCase{"lf_lines", "a\nb\nc\n", 1}, LineCase{"lf_only_byte", "\n", 1},
                    LineCase{"single_cr", "a\r", 2}, LineCase{"cr_lines", "a\rb\r", 2},
                    LineCase{"crlf_lines", "a\r\nb\r\n", 3}, LineCase{"crlf_without_final", "a\r\nb", 3},
                    LineCase{"crlf_then_lf", "a\r\nb\n", -1}, LineCase{"lf_then_cr", "a\n\rb", -1},
                    LineCase{"cr_then_crlf", "a\r\r\n", -1}, LineCase{"lf_then_crlf", "a\nb\r\n", -1},
                    LineCase{"cr_cr", "\r\r", 2}, LineCase{"nul_bytes_around", std::string("a\0\nb\0\n", 6), 1}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.label; });

TEST(LineTypeDetector, StopsAtTheFirstDifferentEnding) {
  // The mix comes first; a long uniform tail after it does not change the verdict.
  std::string text = "x\ny\r\n";
  for (int i = 0; i < 1000; ++i) text += "line\n";
  LineTypeDetector detector;
  // Detect returns kMixed, the -1 of the table rows.
  EXPECT_EQ(detector.Detect(Quibbet(text)), LineTypeDetector::kMixed);
}

TEST(LineTypeDetector, OneDetectorServesManyTexts) {
  LineTypeDetector detector;
  // Each call gives its own answer: an earlier CR LF text does not colour the later LF, empty or
  // CR verdicts.
  EXPECT_EQ(detector.Detect(Quibbet("a\r\n")), 3);
  EXPECT_EQ(detector.Detect(Quibbet("a\n")), 1);
  EXPECT_EQ(detector.Detect(Quibbet("")), 0);
  EXPECT_EQ(detector.Detect(Quibbet("a\r")), 2);
}

}  // namespace
