// The history's rows as bytes: reading, adding, trimming and writing back, and when two names are one row.

#include "settings/ConversionHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

struct SameCase {
  const char* what;
  std::string a, b;
  bool same;
};

class SameName : public testing::TestWithParam<SameCase> {};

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

TEST(ConversionHistory, ReadAndWrittenBackByteForByte) {
  const std::string file = "UTF-8 to K\xF6ln\rUTF-8 to K\xFCln\r\xFF\xFE\r";
  ConversionHistory h;
  h.Load(file);
  EXPECT_EQ(h.Rows(), Rows({"UTF-8 to K\xF6ln", "UTF-8 to K\xFCln", "\xFF\xFE"}));
  EXPECT_EQ(h.FileText(), file);
}

TEST(ConversionHistory, ALaterEqualLineIsSkippedOnReading) {
  ConversionHistory h;
  h.Load("a to b\rA TO B\rc to d\ra to b\runfinished");
  EXPECT_EQ(h.Rows(), Rows({"a to b", "c to d"}));
}

TEST(ConversionHistory, AddingMovesARepeatToTheEndAndKeepsEight) {
  ConversionHistory h;
  h.Load("x\xF6\r");
  for (int i = 1; i <= 8; ++i) h.Add("n" + std::to_string(i));
  EXPECT_EQ(h.Rows(), Rows({"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"}));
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
  h.Add("r\xE9");
  EXPECT_EQ(h.Rows(), Rows({"r3", "r4", "r5", "r6", "r7", "r8", "r9", "r\xE9"}));
  EXPECT_EQ(h.FileText(), "r3\rr4\rr5\rr6\rr7\rr8\rr9\rr\xE9\r");
}

}  // namespace
