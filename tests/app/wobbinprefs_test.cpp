// The bytes of "Wobbin.prf", written and read.

#include "app/core/WobbinPrefs.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Text puts two empty fields first, then the week number, then "yes" or "no", with a lone CR
// between fields and none after the last.
TEST(WobbinPrefs, WritesFourCRSeparatedFields) {
  EXPECT_EQ(WobbinPrefs::Text({23, true}), std::string("\r\r23\ryes"));
  EXPECT_EQ(WobbinPrefs::Text({0, false}), std::string("\r\r0\rno"));
}

// bytes is the whole file as read; week and on are the values Read must leave in CheckedWeek and
// CheckUpdates.
struct ReadCase {
  const char* name;
  std::string bytes;
  int32_t week;
  bool on;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class WobbinRead : public ::testing::TestWithParam<ReadCase> {};

// Read over the start values "week 0, off".
TEST_P(WobbinRead, OddFiles) {
  const ReadCase& c = GetParam();
  WobbinPrefs::Values v;
  // Read takes the file's bytes and writes the fields it accepts into v.
  WobbinPrefs::Read(c.bytes, v);
  EXPECT_EQ(v.CheckedWeek, c.week);
  EXPECT_EQ(v.CheckUpdates, c.on);
}

// An empty file turns the check on. With fewer than three fields the week stays 0. "yes" matches
// in any case, but not with a trailing LF. Only CR separates fields. A week that does not fit 32
// bits leaves 0 while the fourth field is still read.
INSTANTIATE_TEST_SUITE_P(
    Files, WobbinRead,
    ::testing::Values(ReadCase{"empty_turns_the_check_on", "", 0, true},
                      ReadCase{"one_field", "hello", 0, false},
                      ReadCase{"two_fields", "\r", 0, false},
                      ReadCase{"three_fields_week_only", "\r\r17", 17, false},
                      ReadCase{"yes_in_capitals", "\r\r8\rYES", 8, true},
                      ReadCase{"yes_with_a_line_feed", "\r\r8\ryes\n", 8, false},
                      ReadCase{"line_feeds_are_no_separators", "\n\n23\nyes", 0, false},
                      ReadCase{"cr_after_the_fourth_field", "\r\r5\ryes\r", 5, true},
                      ReadCase{"week_beyond_32_bits", "\r\r99999999999\ryes", 0, true},
                      ReadCase{"round_trip", WobbinPrefs::Text({51, true}), 51, true}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

}  // namespace
