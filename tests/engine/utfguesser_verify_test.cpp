// The per-file report of the verifier and the check of XML encoding declarations: at most one
// message per file, written to the feedback window.
#include <gtest/gtest.h>

#include <string>

#include "engine/BetterEncodingStuff.h"
#include "engine/UTFGuesser.h"
#include "platform/Reporter.h"
#include "support/registry_fill.h"
#include "utfguesser_fixtures.h"

using namespace guesser_test;

namespace {

// One case: the bytes, whether the XML declaration check applies, and the exact text of the single
// message expected.
struct VerifyCase {
  const char* name;
  std::string bytes;
  bool xml;
  std::string message;  // "" when the file is fine
};

// Names a failing case instead of dumping its bytes.
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class Verify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(Verify, WritesAtMostOneMessage) {
  const VerifyCase& c = GetParam();
  // A fresh recorder for each case, installed by ScopedReporter, so only this Verify's calls are
  // counted.
  RecordingReporter rec;
  ScopedReporter scoped(rec);
  UTFGuesser g(Quibbet(c.bytes), c.xml, true);
  // f.txt is the name that every expected message quotes.
  g.Verify(String("f.txt"));
  if (c.message.empty()) {
    // Shows the first message when one was written.
    EXPECT_EQ(rec.calls.size(), 0u) << (rec.calls.empty() ? "" : rec.calls[0].text);
  } else {
    // ASSERT, so calls[0] below is read only when exactly one message exists.
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, RecordingReporter::Kind::Log);
    EXPECT_EQ(rec.calls[0].text, c.message);
  }
  // In every case, Verify leaves no form tagged in g.e.
  EXPECT_TRUE(g.e.IsNil());
}

// Message pieces joined per row. A marked file gets kBOMBad + form + kBOMBadTail + position; an
// unmarked one with no valid form gets kNone + form + kNoneTail + position. Positions are 1-based,
// so latin1, which is caf followed by E9, fails at byte 4.
const std::string kBOMBad = "The file 'f.txt' is supposed to be in ";
const std::string kBOMBadTail = " (because of a Unicode BOM in this file), but there is a bad data at byte position: ";
const std::string kAcceptable = "The file 'f.txt' is acceptable if it is encoded in ";
const std::string kNone =
    "The file 'f.txt' appears to be in no acceptable Unicode encoding. It is possible that the file is in ";
const std::string kNoneTail = ", but there is bad data at byte position: ";
// Appended only in the zeros_utf32_fails_last row, where the form named is UTF-32-LE.
const std::string kUnlikely = ". However, it is unlikely to be in that encoding, more likely it is not Unicode at all.";

// Bytes designed so that every form fails, UTF-32-LE last (at byte 5): DC DC is a lone low surrogate
// in both UTF-16 orders and too big a value in UTF-32 big-endian; 0001DCDC is fine in UTF-32-LE,
// 00110000 is not.
const std::string kFailsUTF32Last = Hex("DC DC 01 00 00 00 11 00");

// Traced rows without a mark: U16LE of Hi is 48 00 69 00, valid as the big-endian units 4800 6900,
// so UTF-16 is named. U32BE of U+1D800 U+00D8 is 00 01 D8 00 00 00 00 D8; big-endian UTF-16 meets
// D800 followed by 0000, and little-endian ends on a lone D800, leaving UTF-32.
INSTANTIATE_TEST_SUITE_P(
    Plain, Verify,
    ::testing::Values(
        VerifyCase{"empty", "", false, ""},
        VerifyCase{"ascii", "plain text\n", false, ""},
        VerifyCase{"utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80", false, ""},
        VerifyCase{"utf8_bom", Hex("EF BB BF") + "caf\xC3\xA9", false, ""},
        VerifyCase{"utf16le_bom", Hex("FF FE") + U16LE(U"Hi \U0001F600"), false, ""},
        VerifyCase{"utf32be_bom", Hex("00 00 FE FF") + U32BE(U"Hi \U0001F600"), false, ""},
        // Positions count from the first byte after the mark.
        VerifyCase{"utf8_bom_bad_byte", Hex("EF BB BF") + "ab\xFF", false, kBOMBad + "UTF-8" + kBOMBadTail + "3"},
        VerifyCase{"utf16be_bom_unpaired_surrogate", Hex("FE FF 00 41 D8 00 00 42"), false,
                   kBOMBad + "UTF-16" + kBOMBadTail + "3"},
        VerifyCase{"utf16le_bom_odd_length", Hex("FF FE 41 00 42"), false, kBOMBad + "UTF-16-LE" + kBOMBadTail + "3"},
        VerifyCase{"utf32le_bom_above_10FFFF", Hex("FF FE 00 00 41 00 00 00 00 00 11 00"), false,
                   kBOMBad + "UTF-32-LE" + kBOMBadTail + "5"},
        // Without a mark: the first form, in a fixed order, that the bytes are valid in.
        VerifyCase{"utf16le_latin_passes_as_utf16be", U16LE(U"Hi"), false, kAcceptable + "UTF-16."},
        VerifyCase{"utf16le_not_valid_big_endian", U16LE(U"ØA"), false, kAcceptable + "UTF-16-LE."},
        VerifyCase{"utf32be_latin_passes_as_utf16be", U32BE(U"AB"), false, kAcceptable + "UTF-16."},
        VerifyCase{"utf32be_only", U32BE(U"\U0001D800\u00D8"), false, kAcceptable + "UTF-32."},
        VerifyCase{"latin1", "caf\xE9", false, kNone + "UTF-8" + kNoneTail + "4"},
        VerifyCase{"utf8_overlong", "ab\xC0\xAF", false, kNone + "UTF-8" + kNoneTail + "3"},
        VerifyCase{"zeros_utf16_fails_last", Hex("41 00 DC DC"), false, kNone + "UTF-16" + kNoneTail + "3"},
        VerifyCase{"zeros_utf32_fails_last", kFailsUTF32Last, false, kNone + "UTF-32-LE" + kNoneTail + "5" + kUnlikely}),
    [](const ::testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

// 38 bytes long, which sets the positions below: in utf8_declared_bad_byte the E9 after <a>caf is
// byte 45, and in utf8_bom_bad_byte the FF is byte 39, counted after the mark.
const std::string kDeclUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Expected for data that does not open as an XML declaration: plain text, <?xml?> with no blank
// after xml, a ?> that comes only after 200 blanks, or empty data.
const std::string kNotXML = "The file 'f.txt' appears to not be an XML file.";

// ASCII declaration naming the given encoding; Decl("UTF-16") is 39 characters long.
std::string Decl(const char* name) { return std::string("<?xml version=\"1.0\" encoding=\"") + name + "\"?>"; }
std::u32string Decl32(const char* name) {
  std::string d = Decl(name);
  // Widens each byte to one code point, which keeps the text right only because each name passed
  // here is ASCII.
  return std::u32string(d.begin(), d.end());
}

// UTF-16-LE, declared UTF-16, whose 200th byte ends in the middle of a surrogate pair.
std::string PairAtByte200() {
  // 39 declaration units, 3 for <a> and 57 x's make 99 units, which is 198 bytes after the mark.
  // The high surrogate of U+1F600 therefore takes bytes 199 and 200 and the low one starts at 201;
  // the row expects no message.
  std::u32string text = Decl32("UTF-16") + U"<a>" + std::u32string(57, U'x') + U"\U0001F600</a>";
  return Hex("FF FE") + U16LE(text);
}

// Declaration rows: UTF-16 and UTF-32 name either byte order, but UTF-16BE does not fit
// little-endian data. The unpaired surrogate reports byte 85, the 00 D8 that follows 39+3 units.
// An encoding attribute after the <?xml?> tag is not read as a declaration. A lower-case utf-8
// name is treated as not Unicode, and its message depends on whether the bytes could pass as
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    XML, Verify,
    ::testing::Values(
        VerifyCase{"no_declaration", "<?xml version=\"1.0\"?><a>caf\xC3\xA9</a>", true, ""},
        VerifyCase{"utf8_declared_valid", kDeclUTF8 + "<a>caf\xC3\xA9</a>", true, ""},
        VerifyCase{"utf8_bom_declared_valid", Hex("EF BB BF") + kDeclUTF8 + "<a>caf\xC3\xA9</a>", true, ""},
        VerifyCase{"utf8_declared_bad_byte", kDeclUTF8 + "<a>caf\xE9</a>", true,
                   "The XML file 'f.txt' is supposed to be in 'UTF-8' but it contains a bad byte at: 45"},
        VerifyCase{"utf8_bom_bad_byte", Hex("EF BB BF") + kDeclUTF8 + "\xFF", true,
                   kBOMBad + "UTF-8" + kBOMBadTail + "39"},
        VerifyCase{"utf8_declared_utf16", Decl("UTF-16") + "<a/>", true,
                   "The XML file 'f.txt' has an encoding declared in it's <?xml?> tag of 'UTF-16', which doesn't "
                   "match the file's true encoding of 'UTF-8'."},
        VerifyCase{"utf16le_declared_utf8", U16LE(Decl32("UTF-8") + U"<a/>"), true,
                   "The XML file 'f.txt' has an encoding declared in it's <?xml?> tag of 'UTF-8', which doesn't "
                   "match the file's true encoding of 'UTF-16-LE'."},
        // "UTF-16" and "UTF-32" name either byte order, as XML files use them.
        VerifyCase{"utf16le_bom_declared_utf16", Hex("FF FE") + U16LE(Decl32("UTF-16") + U"<a>é</a>"), true, ""},
        VerifyCase{"utf16be_bom_declared_utf16", Hex("FE FF") + U16BE(Decl32("UTF-16") + U"<a>é</a>"), true, ""},
        VerifyCase{"utf16le_declared_utf16le", U16LE(Decl32("UTF-16LE") + U"<a/>"), true, ""},
        VerifyCase{"utf16le_declared_utf16be", U16LE(Decl32("UTF-16BE") + U"<a/>"), true,
                   "The XML file 'f.txt' has an encoding declared in it's <?xml?> tag of 'UTF-16BE', which "
                   "doesn't match the file's true encoding of 'UTF-16-LE'."},
        VerifyCase{"utf32be_declared_utf32", U32BE(Decl32("UTF-32") + U"<a>\U0001F600</a>"), true, ""},
        VerifyCase{"utf16le_declared_unpaired_surrogate",
                   U16LE(Decl32("UTF-16") + U"<a>") + Hex("00 D8") + U16LE(U"</a>"), true,
                   "The XML file 'f.txt' is supposed to be in 'UTF-16-LE' but it contains a bad byte at: 85"},
        VerifyCase{"utf16_pair_cut_at_byte_200", PairAtByte200(), true, ""},
        VerifyCase{"bom_disagrees_with_content", Hex("FF FE") + "<?xml version=\"1.0\"?><a></a>", true,
                   "The XML file 'f.txt' has a BOM saying it is 'UTF-16-LE' but its content suggests that it is "
                   "'UTF-8'."},
        // A lower-case name does not count as Unicode.
        VerifyCase{"lower_case_utf8_non_ascii", Decl("utf-8") + "<a>caf\xC3\xA9</a>", true,
                   "The XML file 'f.txt' could pass as valid UTF-8. But the file could also be what it is declared "
                   "as. Which is: utf-8"},
        VerifyCase{"lower_case_utf8_ascii", Decl("utf-8") + "<a/>", true,
                   "The XML file 'f.txt' is not Unicode. It is: utf-8"},
        VerifyCase{"latin1_declared_latin1", Decl("ISO-8859-1") + "<a>caf\xE9</a>", true,
                   "The XML file 'f.txt' is not Unicode. It is: ISO-8859-1"},
        VerifyCase{"latin1_declared_but_utf8", Decl("ISO-8859-1") + "<a>caf\xC3\xA9</a>", true,
                   "The XML file 'f.txt' could pass as valid UTF-8. But the file could also be what it is declared "
                   "as. Which is: ISO-8859-1"},
        VerifyCase{"declaration_after_the_xml_tag", "<?xml version=\"1.0\"?><a encoding=\"UTF-16\"/>", true, ""},
        VerifyCase{"high_bytes_near_start", "\xE9t\xE9<?xml version=\"1.0\"?>", true,
                   "The file 'f.txt' cannot be a valid Unicode XML file, because it has high bytes near the start."},
        VerifyCase{"plain_text", "hello", true, kNotXML},
        VerifyCase{"xml_without_blank", "<?xml?><a/>", true, kNotXML},
        VerifyCase{"no_closing_bracket_in_200_bytes", "<?xml version=\"1.0\"" + std::string(200, ' ') + "?>", true,
                   kNotXML},
        VerifyCase{"empty_xml", "", true, kNotXML}),
    [](const ::testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

// Two files through one guesser: a.txt's bytes fail every form, UTF-32-LE last, and Reset must
// clear that so that b.txt's report names UTF-8 at byte 4.
TEST(VerifyThenReset, SecondFileStartsFresh) {
  RecordingReporter rec;
  ScopedReporter scoped(rec);
  UTFGuesser g(Quibbet(kFailsUTF32Last), false, true);
  g.Verify(String("a.txt"));
  g.Reset(Quibbet("caf\xE9"));
  // Reset puts BestPos back to 0.
  EXPECT_EQ(g.BestPos, 0);
  g.Verify(String("b.txt"));
  // One message per file; the second is checked in full.
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[1].text,
            "The file 'b.txt' appears to be in no acceptable Unicode encoding. It is possible that the file is in "
            "UTF-8, but there is bad data at byte position: 4");
}

TEST(VerifyThenReset, FileNameIsShownAsGiven) {
  RecordingReporter rec;
  ScopedReporter scoped(rec);
  UTFGuesser g(Quibbet("caf\xE9"), false, true);
  // A path with a non-ASCII letter, a blank and quotes, which the message must quote unchanged.
  g.Verify(String("/home/ü/a 'b'.txt"));
  ASSERT_EQ(rec.calls.size(), 1u);
  // rfind from position 0 can match only at the start, so this checks that the message begins with
  // the name exactly as given.
  EXPECT_EQ(rec.calls[0].text.rfind("The file '/home/ü/a 'b'.txt' appears", 0), 0u);
}

}  // namespace
