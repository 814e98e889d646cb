/*
 * Tests the names BetterConverter gives its settings and its reading of them back. The names cover
 * the kind names for each number, Name's "pre, from to to, line, post" form, and SetName's parsing
 * of loose, partial and malformed names. The fixture fills the built-in registry once per suite
 * and releases it afterwards, so every test looks entries up in the same registry. SetName
 * resolves names through it too, which is why entries read back compare by pointer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "platform/Reporter.h"
#include "platform/TextEncoding.h"
#include "support/registry_fill.h"

namespace {

namespace BES = BetterEncodingStuff;

class Names : public testing::Test {
 protected:
  static void SetUpTestSuite() { engine_test::FillBuiltInRegistry(); }
  static void TearDownTestSuite() { BES::Release(); }

  static BetterEncodingPtr Entry(const char* name) {
    // A missing name is flagged but null is still returned, so later comparisons fail visibly
    // instead of crashing here.
    BetterEncodingPtr e = BES::Get(String(name));
    EXPECT_NE(e, nullptr) << name;
    return e;
  }
  // Looked up by platform encoding, not by name, since its name carries the internet-name suffix.
  static BetterEncodingPtr Latin1() { return BES::Get(Encodings::ISOLatin1()); }

  // Sets the three kinds directly on a fresh converter; the entries are moved in.
  static BetterConverter Make(BetterEncodingPtr from, BetterEncodingPtr to, int32_t pre, int32_t line, int32_t post) {
    BetterConverter c(std::move(from), std::move(to));
    c.PreProcessType = pre;
    c.LineProcessType = line;
    c.PostProcessType = post;
    return c;
  }
};

TEST_F(Names, KindNames) {
  // Kinds 0 and 5 have no name, and only the post-processing list has a kind 4, "XML Entities".
  // Outside the listed range the name is empty, as -1 shows.
  const char* pre[] = {"", "Quoted Printable", "Base 64", "Default Bytes", "", ""};
  const char* line[] = {"", "CR (Mac)", "LF (Unix)", "CR LF (Windows)", "", ""};
  const char* post[] = {"", "Prepend UTF BOM", "NFD (Decompose)", "NFC (Compose)", "XML Entities", ""};
  for (int32_t k = 0; k <= 5; ++k) {
    EXPECT_EQ(BetterConverter::PreProcessName(k).ToUTF8(), pre[k]) << k;
    EXPECT_EQ(BetterConverter::LineProcessName(k).ToUTF8(), line[k]) << k;
    EXPECT_EQ(BetterConverter::PostProcessName(k).ToUTF8(), post[k]) << k;
  }
  EXPECT_EQ(BetterConverter::PreProcessName(-1).ToUTF8(), "");
}

TEST_F(Names, Grammar) {
  struct Case {
    const char* from;
    const char* to;
    int32_t pre, line, post;
    std::string name;
  };
  // Parts are joined with ", " and empty kinds are left out. Kinds 2, 2, 3 around UTF-16-LE to
  // UTF-8 give "Base 64, UTF-16-LE to UTF-8, LF (Unix), NFC (Compose)". The same entry on both
  // sides gives "No encoding conversion" in the middle.
  const Case cases[] = {
      {"UTF-16-LE", "UTF-8", 2, 2, 3, "Base 64, UTF-16-LE to UTF-8, LF (Unix), NFC (Compose)"},
      {"UTF-8", "UTF-16", 0, 0, 0, "UTF-8 to UTF-16"},
      {"UTF-8", "UTF-32-LE", 1, 0, 0, "Quoted Printable, UTF-8 to UTF-32-LE"},
      {"UTF-32", "UTF-8", 0, 3, 0, "UTF-32 to UTF-8, CR LF (Windows)"},
      {"UTF-8", "UTF-16", 3, 0, 1, "Default Bytes, UTF-8 to UTF-16, Prepend UTF BOM"},
      {"UTF-16", "UTF-8", 0, 1, 4, "UTF-16 to UTF-8, CR (Mac), XML Entities"},
      {"UTF-16", "UTF-16", 0, 0, 2, "No encoding conversion, NFD (Decompose)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Make(Entry(c.from), Entry(c.to), c.pre, c.line, c.post).Name().ToUTF8(), c.name);
  // Platform entries appear with their internet names.
  BetterConverter c(Latin1(), Entry("UTF-8"));
  EXPECT_EQ(c.Name().ToUTF8(), Latin1()->Name().ToUTF8() + " to UTF-8");
  EXPECT_EQ(Latin1()->Name().ToUTF8(), "ISO Latin1 (ISO-8859-1)");
}

TEST_F(Names, MiddlePartComparesIdentityNotEquality) {
  // An equal twin that is not the same object as the registry's UTF-8 entry still yields "UTF-8 to
  // UTF-8" instead of "No encoding conversion".
  auto twin = std::make_shared<BetterEncoding>(8, true);
  EXPECT_EQ(BetterConverter(Entry("UTF-8"), twin).Name().ToUTF8(), "UTF-8 to UTF-8");
}

// Every converter the settings window can build reads back from its name.
TEST_F(Names, EveryConverterRoundTrips) {
  std::vector<BetterEncodingPtr> entries;
  // Indices run from 0 to Count inclusive, and empty slots are skipped.
  for (int32_t i = 0; i <= BES::Count(); ++i)
    if (BES::Item(i)) entries.push_back(BES::Item(i));
  ASSERT_GT(entries.size(), 50u);
  BetterConverter back;
  size_t checked = 0;
  for (const BetterEncodingPtr& from : entries) {
    for (const BetterEncodingPtr& to : entries) {
      // The target list has no "(Automatic)".
      if (from == to || to->IsAutomatic()) continue;
      // Only kinds 0 to 3 are tried in each place, because kind 4 is not read back: 4 times 4
      // times 4 is 64 converters per pair.
      for (int32_t pre = 0; pre <= 3; ++pre)
        for (int32_t line = 0; line <= 3; ++line)
          for (int32_t post = 0; post <= 3; ++post) {
            BetterConverter c = Make(from, to, pre, line, post);
            back.SetName(c.Name());
            ++checked;
            if (back.pFrom != from || back.pTo != to || back.PreProcessType != pre || back.LineProcessType != line ||
                back.PostProcessType != post) {
              ADD_FAILURE() << "does not read back: " << c.Name().ToUTF8();
              // The test stops at the first mismatch so one bad name does not flood the output.
              return;
            }
          }
    }
  }
  // With n entries, the automatic one pairs with n-1 targets and each other entry with n-2, giving
  // (n-1) squared pairs. This holds only if exactly one entry is automatic.
  EXPECT_EQ(checked, (entries.size() - 1) * (entries.size() - 1) * 64);
}

TEST_F(Names, SameEntryReadsBackAsUTF8ToItself) {
  // The same entry on both sides loses its identity in the name, so reading back can only yield
  // UTF-8 on both sides.
  BetterConverter c = Make(Latin1(), Latin1(), 0, 2, 0);
  EXPECT_EQ(c.Name().ToUTF8(), "No encoding conversion, LF (Unix)");
  BetterConverter back;
  back.SetName(c.Name());
  EXPECT_EQ(back.pFrom, BES::UTF8());
  EXPECT_EQ(back.pTo, BES::UTF8());
  EXPECT_EQ(back.LineProcessType, 2);
  // Rebuilding the name from what was read back gives the same text.
  EXPECT_EQ(back.Name().ToUTF8(), c.Name().ToUTF8());
}

struct ParseCase {
  const char* label;
  const char* name;
  const char* from;
  const char* to;
  int32_t pre, line, post;
};

class SetNameParses : public Names, public testing::WithParamInterface<ParseCase> {};

TEST_P(SetNameParses, Reads) {
  const ParseCase& c = GetParam();
  RecordingReporter rec;
  ScopedReporter scope(rec);
  BetterConverter back;
  back.SetName(String(c.name));
  EXPECT_EQ(back.pFrom, Entry(c.from));
  EXPECT_EQ(back.pTo, Entry(c.to));
  EXPECT_EQ(back.PreProcessType, c.pre);
  EXPECT_EQ(back.LineProcessType, c.line);
  EXPECT_EQ(back.PostProcessType, c.post);
  // No part of any of these names raises a report.
  EXPECT_TRUE(rec.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetNameParses,
    testing::Values(
        // Kind 4 has a name but is not read back.
        ParseCase{"xml_entities_kind_ignored", "UTF-8 to UTF-16, XML Entities", "UTF-8", "UTF-16", 0, 0, 0},
        ParseCase{"then_separator", "Base 64, then UTF-16-LE to UTF-8, then LF (Unix), then NFC (Compose)",
                  "UTF-16-LE", "UTF-8", 2, 2, 3},
        ParseCase{"letter_case", "base 64, utf-16-le TO utf-8, lf (unix), nfc (compose)", "UTF-16-LE", "UTF-8", 2, 2, 3},
        ParseCase{"no_line_part", "UTF-8 to UTF-32, Prepend UTF BOM", "UTF-8", "UTF-32", 0, 0, 1},
        ParseCase{"no_pre_part", "UTF-32 to UTF-16, CR (Mac)", "UTF-32", "UTF-16", 0, 1, 0},
        ParseCase{"unknown_pre_is_middle", "Rot13, UTF-16", "UTF-8", "UTF-8", 0, 0, 0},
        ParseCase{"unknown_names_are_utf8", "Klingon to Elvish", "UTF-8", "UTF-8", 0, 0, 0},
        ParseCase{"no_to_gives_empty_target", "UTF-16", "UTF-16", "UTF-8", 0, 0, 0},
        ParseCase{"second_to_dropped", "UTF-16 to UTF-32 to UTF-16-LE", "UTF-16", "UTF-32", 0, 0, 0},
        ParseCase{"no_conversion_any_case", "no ENCODING conversion, NFD (Decompose)", "UTF-8", "UTF-8", 0, 0, 2},
        ParseCase{"trailing_parts_ignored", "UTF-8 to UTF-16, LF (Unix), NFC (Compose), extra, more", "UTF-8",
                  "UTF-16", 0, 2, 3},
        ParseCase{"post_in_line_place_then_line", "UTF-8 to UTF-16, NFC (Compose), LF (Unix)", "UTF-8", "UTF-16", 0,
                  0, 3}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.label; });

// Malformed names are reported; the kinds read so far stay, the entries stay as they were.
TEST_F(Names, MalformedNamesAreReported) {
  struct Case {
    const char* name;
    int32_t pre;
    const char* message;
  };
  // The empty name reports "Bad s", while a lone pre-processing name reports "Bad s(2)" and keeps
  // its kind. In every case the line and post kinds are reset to 0 and the entries are left as
  // they were.
  for (const Case& m : {Case{"", 0, "Bad s to .SetName"}, Case{"Quoted Printable", 1, "Bad s(2) to .SetName"},
                        Case{"default bytes", 3, "Bad s(2) to .SetName"}}) {
    RecordingReporter rec;
    ScopedReporter scope(rec);
    BetterConverter c = Make(Entry("UTF-16"), Entry("UTF-32"), 2, 2, 3);
    c.SetName(String(m.name));
    EXPECT_EQ(c.pFrom, Entry("UTF-16")) << m.name;
    EXPECT_EQ(c.pTo, Entry("UTF-32")) << m.name;
    EXPECT_EQ(c.PreProcessType, m.pre) << m.name;
    EXPECT_EQ(c.LineProcessType, 0) << m.name;
    EXPECT_EQ(c.PostProcessType, 0) << m.name;
    ASSERT_EQ(rec.Count(RecordingReporter::Kind::Note), 1) << m.name;
    // The note text is "Internal Error:" plus a blank line, then the message.
    EXPECT_EQ(rec.Texts(RecordingReporter::Kind::Note)[0], std::string("Internal Error:\n\n") + m.message);
  }
}

}  // namespace
