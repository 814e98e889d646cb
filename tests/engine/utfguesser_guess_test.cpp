// The one-line verdict of the guesser, the form it leaves in its data and the entry it answers.
#include <gtest/gtest.h>

#include <string>

#include "engine/BetterEncodingStuff.h"
#include "engine/UTFGuesser.h"
#include "support/registry_fill.h"
#include "utfguesser_fixtures.h"

using namespace guesser_test;

namespace {

// Fills the built-in encoding registry once before any test of the binary and releases it after
// the last one, not per test.
class Registry : public ::testing::Environment {
 public:
  void SetUp() override { engine_test::FillBuiltInRegistry(); }
  void TearDown() override { BetterEncodingStuff::Release(); }
};
// Registration happens at static initialisation; gtest owns the environment, and the pointer is
// kept only so that the call runs.
const auto* const kRegistry = ::testing::AddGlobalTestEnvironment(new Registry);

// Entry names the rows expect; in this table kLatin1 is where every row ends that has an empty
// verdict and no usable declaration.
constexpr const char* kLatin1 = "ISO Latin1 (ISO-8859-1)";
constexpr const char* kCP1252 = "Windows Latin1 (WINDOWS-1252)";

struct GuessCase {
  const char* name;
  std::string bytes;
  bool xml;
  // True when the bytes are the whole file; false marks a cut preview, where a character cut at
  // the end is allowed. For example, caf followed by C3 passes as UTF-8 only when whole is false.
  bool whole;
  const char* verdict;
  const char* form;   // form left in the tags of e ("" for none)
  const char* entry;  // Name of the entry Encoding answers
};

// Lets gtest print a failing parameter by its name rather than by its raw bytes.
void PrintTo(const GuessCase& c, std::ostream* os) { *os << c.name; }

class Guess : public ::testing::TestWithParam<GuessCase> {};

TEST_P(Guess, VerdictFormAndEntry) {
  const GuessCase& c = GetParam();
  UTFGuesser g(Quibbet(c.bytes), c.xml, c.whole);
  EXPECT_EQ(g.Guess().ToUTF8(), c.verdict);
  // The form left in g.e, as EncodingName gives it; rows with no form expect the empty string.
  EXPECT_EQ(BetterEncodingStuff::EncodingName(g.e).ToUTF8(), c.form);
  BetterEncodingPtr entry = g.Encoding();
  // Every row names an entry, so a null one stops the test before it is dereferenced.
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Name().ToUTF8(), c.entry);
  // Encoding must hand back the same pointer it left in Result.
  EXPECT_EQ(g.Result, entry);
}

// Declaration used by the declared_utf8 rows: the valid one gets both verdict and entry UTF-8, the
// invalid one only the entry.
const std::string kUTF8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Rows worth reading together: declared_latin1_in_utf8_xml leaves the form UTF-8 yet answers the
// Latin-1 entry, so a found declaration decides the entry over the form. The unquoted, unclosed,
// unknown and first-byte declarations fall back to kLatin1 as if none were there.
// utf16le_odd_whole differs from its preview twin only by whole, and the trailing lone byte then
// rules out UTF-16.
INSTANTIATE_TEST_SUITE_P(
    Rows, Guess,
    ::testing::Values(
        // Plain ASCII, with and without a mark.
        GuessCase{"empty", "", false, true, "The text is ASCII.", "UTF-8", "UTF-8"},
        GuessCase{"ascii_odd_length", "abc", false, true, "The text is ASCII.", "UTF-8", "UTF-8"},
        GuessCase{"ascii_xml_cut", "<?xml version=\"1.0\"?><a>", true, false, "The text is ASCII.", "UTF-8",
                  "UTF-8"},
        GuessCase{"utf8_bom", Hex("EF BB BF") + "hi", false, true, "The BOM says this is: UTF-8", "UTF-8", "UTF-8"},
        // The mark is believed without looking at what follows.
        GuessCase{"utf8_bom_then_bad_bytes", Hex("EF BB BF FF FE"), false, true, "The BOM says this is: UTF-8",
                  "UTF-8", "UTF-8"},
        GuessCase{"utf16be_bom", Hex("FE FF") + U16BE(U"hi"), false, true, "The BOM says this is: UTF-16", "UTF-16",
                  "UTF-16"},
        GuessCase{"utf16le_bom", Hex("FF FE") + U16LE(U"hi"), false, true, "The BOM says this is: UTF-16-LE",
                  "UTF-16-LE", "UTF-16-LE"},
        GuessCase{"utf32be_bom", Hex("00 00 FE FF") + U32BE(U"hi"), false, true, "The BOM says this is: UTF-32",
                  "UTF-32", "UTF-32"},
        GuessCase{"utf32le_bom", Hex("FF FE 00 00") + U32LE(U"hi"), false, true, "The BOM says this is: UTF-32-LE",
                  "UTF-32-LE", "UTF-32-LE"},
        // Each form without a mark, with and without zero bytes.
        GuessCase{"utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80", false, true, "The text looks like: UTF-8", "UTF-8",
                  "UTF-8"},
        GuessCase{"utf16le_latin", U16LE(U"Hi there"), false, true, "The text looks like: UTF-16-LE", "UTF-16-LE",
                  "UTF-16-LE"},
        GuessCase{"utf16be_latin", U16BE(U"Hi there"), false, true, "The text looks like: UTF-16", "UTF-16",
                  "UTF-16"},
        GuessCase{"utf16le_latin_with_pair", U16LE(U"Hi \U0001F600 there"), false, true,
                  "The text looks like: UTF-16-LE", "UTF-16-LE", "UTF-16-LE"},
        // Without zero bytes UTF-16 is taken for 8-bit text.
        GuessCase{"utf16be_cjk_no_zeros", U16BE(U"日本語"), false, true, "", "", kLatin1},
        GuessCase{"utf16le_cjk_no_zeros", U16LE(U"日本語"), false, true, "", "", kLatin1},
        // UTF-32 of Latin letters reads as valid UTF-16 by its zero pattern; the XML start tells better.
        GuessCase{"utf32be_latin", U32BE(U"AB"), false, true, "The text looks like: UTF-16", "UTF-16", "UTF-16"},
        GuessCase{"utf32le_latin", U32LE(U"AB"), false, true, "The text looks like: UTF-16-LE", "UTF-16-LE",
                  "UTF-16-LE"},
        GuessCase{"utf32be_xml", U32BE(U"<?xml version=\"1.0\"?><a>é</a>"), true, true, "The text looks like: UTF-32",
                  "UTF-32", "UTF-32"},
        GuessCase{"utf32le_xml", U32LE(U"<a>é</a>"), true, true, "The text looks like: UTF-32-LE", "UTF-32-LE",
                  "UTF-32-LE"},
        GuessCase{"utf16le_xml", U16LE(U"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"), true, true,
                  "The text looks like: UTF-16-LE", "UTF-16-LE", "UTF-16-LE"},
        GuessCase{"zeros_in_both_places", Hex("00 41 41 00"), false, true, "", "", kLatin1},
        // Not Unicode at all.
        GuessCase{"latin1", "caf\xE9", false, true, "", "", kLatin1},
        GuessCase{"latin1_xml_high_bytes_first", "\xE9t\xE9 <a/>", true, true, "", "", kLatin1},
        // Cut previews: the character cut at the end is left out, but only when the data is not whole.
        GuessCase{"utf8_cut_2byte_preview", "caf\xC3", false, false, "The text looks like: UTF-8", "UTF-8", "UTF-8"},
        GuessCase{"utf8_cut_2byte_whole", "caf\xC3", false, true, "", "", kLatin1},
        GuessCase{"utf8_cut_4byte_preview", "ok \xF0\x9F\x98", false, false, "The text looks like: UTF-8", "UTF-8",
                  "UTF-8"},
        GuessCase{"utf8_bad_before_cut_preview", "\xE9t\xC3", false, false, "", "", kLatin1},
        GuessCase{"utf16le_odd_preview", U16LE(U"Hij") + "k", false, false, "The text looks like: UTF-16-LE",
                  "UTF-16-LE", "UTF-16-LE"},
        GuessCase{"utf16le_odd_whole", U16LE(U"Hij") + "k", false, true, "", "", kLatin1},
        GuessCase{"utf16le_pair_cut_preview", U16LE(U"Hi \U0001F600").substr(0, 8), false, false,
                  "The text looks like: UTF-16-LE", "UTF-16-LE", "UTF-16-LE"},
        GuessCase{"utf16be_pair_cut_preview", U16BE(U"Hi \U0001F600").substr(0, 8), false, false,
                  "The text looks like: UTF-16", "UTF-16", "UTF-16"},
        GuessCase{"utf16le_pair_cut_whole", U16LE(U"Hi \U0001F600").substr(0, 8), false, true, "", "", kLatin1},
        GuessCase{"utf32be_cut_preview", U32BE(U"<a>").substr(0, 10), true, false, "The text looks like: UTF-32",
                  "UTF-32", "UTF-32"},
        // A declared encoding anywhere in 8-bit text names the entry.
        GuessCase{"declared_cp1252_double_quotes", "caf\x80 encoding=\"windows-1252\"", false, true, "", "",
                  kCP1252},
        GuessCase{"declared_cp1252_single_quotes", "caf\x80 encoding='windows-1252'", false, true, "", "",
                  kCP1252},
        GuessCase{"declared_latin1_in_utf8_xml",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xC3\xA9</a>", true, true, "", "UTF-8",
                  kLatin1},
        GuessCase{"declared_name_unquoted", "caf\x80 encoding=windows-1252", false, true, "", "", kLatin1},
        GuessCase{"declared_at_first_byte", "encoding=\"windows-1252\" caf\x80", false, true, "", "", kLatin1},
        GuessCase{"declared_without_closing_quote", "caf\x80 encoding=\"windows-1252", false, true, "", "", kLatin1},
        GuessCase{"declared_unknown_name", "caf\x80 encoding=\"x-nothing\"", false, true, "", "", kLatin1},
        GuessCase{"declared_utf8_valid", kUTF8Decl + "<a>caf\xC3\xA9</a>", true, true, "The text looks like: UTF-8",
                  "UTF-8", "UTF-8"},
        GuessCase{"declared_utf8_invalid", kUTF8Decl + "<a>caf\xE9</a>", true, true, "", "", "UTF-8"},
        GuessCase{"declared_lower_case_utf8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>caf\xC3\xA9</a>", true,
                  true, "The text looks like: UTF-8", "UTF-8", "UTF-8"}),
    [](const ::testing::TestParamInfo<GuessCase>& info) { return std::string(info.param.name); });

// Empties the registry, so even Latin-1 has no entry to answer. EXPECT rather than ASSERT keeps
// the refill at the end running when a check fails, which the later tests of the binary need.
TEST(GuessEncoding, NoEntryWhenTheRegistryLacksIt) {
  BetterEncodingStuff::Release();
  UTFGuesser g(Quibbet("caf\xE9"));
  // The verdict is empty for these 8-bit bytes, as in the latin1 row.
  EXPECT_EQ(g.Guess().ToUTF8(), "");
  EXPECT_EQ(g.Encoding(), nullptr);
  engine_test::FillBuiltInRegistry();
}

TEST(GuessEncoding, ResetForgetsEverything) {
  // 8-bit text declaring windows-1252, so Guess sets a non-null Result before the Reset.
  UTFGuesser g(Quibbet("caf\x80 encoding=\"windows-1252\""));
  g.Guess();
  ASSERT_NE(g.Result, nullptr);
  // Reset with new bytes clears Result. The next Guess answers for the new data only, with nothing
  // left of the windows-1252 declaration.
  g.Reset(Quibbet(U16LE(U"Hi")));
  EXPECT_EQ(g.Result, nullptr);
  EXPECT_EQ(g.Guess().ToUTF8(), "The text looks like: UTF-16-LE");
  EXPECT_EQ(g.Encoding()->Name().ToUTF8(), "UTF-16-LE");
}

TEST(GuessEncoding, CallersValueKeepsItsBytesAndTags) {
  // Marked UTF-16-LE bytes in a value whose form is 0: 2 mark bytes plus 2 units of 2 bytes, 6
  // bytes in all.
  Quibbet data(Hex("FF FE") + U16LE(U"Hi"), 0, true);
  UTFGuesser g(data);
  g.Guess();
  // After Guess, the caller's value still has all 6 bytes, the mark included, and form 0, even
  // though the guesser finds UTF-16-LE.
  EXPECT_EQ(data.Length(), 6);
  EXPECT_EQ(data.UTF(), 0);
}

}  // namespace
