/*
 * QuibbetFields walks a Quibbet field by field. It splits either on a separator of one or more
 * bytes or, with no separator, into lines ended by CR LF, LF or CR. MoveNext advances, and Field,
 * Start, After, Length and Count describe the current field. NextField advances and returns the
 * field in one call. Setting new data or a new separator restarts the walk from the first field.
 */
#include "quibbet/QuibbetFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FieldsCase {
  const char* name;
  std::string data;
  std::string separator;  // empty: lines
  std::vector<std::string> fields;
};

class QuibbetFieldsSplit : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(QuibbetFieldsSplit, Table) {
  const FieldsCase& c = GetParam();
  // An empty separator selects the one-argument constructor, which splits into lines.
  QuibbetFields f = c.separator.empty() ? QuibbetFields(Quibbet(c.data)) : QuibbetFields(Quibbet(c.data), Quibbet(c.separator));
  std::vector<std::string> got;
  int64_t ordinal = 0;
  while (f.MoveNext()) {
    // Count is the 1-based ordinal of the current field. Length equals After minus Start, so After
    // is one past the field's last byte.
    EXPECT_EQ(f.Count(), ++ordinal);
    EXPECT_EQ(f.Field(), f.Value());
    EXPECT_EQ(f.Length(), f.After() - f.Start());
    got.push_back(f.Field().Str());
  }
  EXPECT_EQ(got, c.fields);
  EXPECT_TRUE(f.AtEnd());
  EXPECT_FALSE(f.MoveNext());
  EXPECT_TRUE(f.Field().IsNil());
}

// n separators give n+1 fields, including empty ones at either end. Empty data gives no fields,
// while a lone "/" gives two empty ones. In line mode, CR followed by CR LF makes an empty line
// between, and LF followed by CR is two breaks, not one.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuibbetFieldsSplit,
    ::testing::Values(FieldsCase{"path", "/a//b/", "/", {"", "a", "", "b", ""}},
                      FieldsCase{"no_separator_in_data", "abc", "/", {"abc"}},
                      FieldsCase{"empty", "", "/", {}},
                      FieldsCase{"only_separator", "/", "/", {"", ""}},
                      FieldsCase{"multi_byte", "a::b:c::", "::", {"a", "b:c", ""}},
                      FieldsCase{"prefs_cr", "\r\r23\ryes", "\r", {"", "", "23", "yes"}},
                      FieldsCase{"lf_is_data_under_cr", "\n\n7\nyes", "\r", {"\n\n7\nyes"}},
                      FieldsCase{"lines_all_endings", "a\r\nb\nc\rd", "", {"a", "b", "c", "d"}},
                      FieldsCase{"lines_trailing_break", "a\n", "", {"a", ""}},
                      FieldsCase{"lines_cr_cr_lf", "a\r\r\nb", "", {"a", "", "b"}},
                      FieldsCase{"lines_lf_cr", "a\n\rb", "", {"a", "", "b"}},
                      FieldsCase{"lines_empty", "", "", {}},
                      FieldsCase{"lines_single_break", "\r\n", "", {"", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuibbetFields, NextFieldSkipsAndAnswersNilAtTheEnd) {
  // The trailing CR yields a final empty field; only after that does NextField return nil.
  QuibbetFields f(Quibbet("\r\r23\ryes\r"), Quibbet::ChrB(13));
  EXPECT_EQ(f.NextField(), "");
  EXPECT_EQ(f.NextField(), "");
  ASSERT_TRUE(f.MoveNext());
  EXPECT_EQ(f.Field(), "23");
  EXPECT_EQ(f.NextField(), "yes");
  EXPECT_EQ(f.NextField(), "");  // after the final CR
  EXPECT_TRUE(f.NextField().IsNil());
}

TEST(QuibbetFields, LineWindowStopsAtTheLineBreak) {
  // A message box walk: After of a line that ends before the last byte is at most the length.
  Quibbet text("one\r\ntwo\nthree");
  QuibbetFields f(text);
  ASSERT_TRUE(f.MoveNext());
  EXPECT_EQ(f.Start(), 1);
  // "one" is bytes 1 to 3, so After is 4. The two-byte CR LF is skipped and "two" starts at 6. The
  // last line's After is the length plus one.
  EXPECT_EQ(f.After(), 4);
  ASSERT_TRUE(f.MoveNext());
  EXPECT_EQ(f.Start(), 6);
  EXPECT_EQ(f.After(), 9);
  ASSERT_TRUE(f.MoveNext());
  EXPECT_EQ(f.After(), text.Length() + 1);
}

TEST(QuibbetFields, SettingDataOrSeparatorStartsOver) {
  QuibbetFields f(Quibbet("a,b"), Quibbet(","));
  EXPECT_EQ(f.NextField(), "a");
  // New data resets Count to 0, and the next field is the first of the new data.
  f.Data(Quibbet("x,y,z"));
  EXPECT_EQ(f.Count(), 0);
  EXPECT_EQ(f.NextField(), "x");
  // The separator "y" restarts the walk over "x,y,z", giving "x," and then ",z".
  f.Separator(Quibbet("y"));
  EXPECT_EQ(f.NextField(), "x,");
  EXPECT_EQ(f.NextField(), ",z");
}

}  // namespace
