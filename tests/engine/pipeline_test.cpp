#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/BetterConvResult.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "engine/TextEncodeByScript.h"
#include "engine/UTFGuesser.h"
#include "engine/XMLEntitiesConverter.h"
#include "platform/TextEncoding.h"
#include "quibbet/Quibbet.h"
#include "../platform/support/LegacyText.h"
#include "support/registry_fill.h"
#include "support/scripts.h"

namespace {

namespace BES = BetterEncodingStuff;

// Bytes of a literal, embedded NULs included.
template <size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// Registry entries by short key: the UTF names, or a few platform encodings.
BetterEncodingPtr E(const std::string& key) {
  if (key == "latin1") return BES::Get(Encodings::ISOLatin1());
  if (key == "cp1252") return BES::Get(Encodings::WindowsLatin1());
  if (key == "macroman") return BES::Get(Encodings::MacRoman());
  if (key == "sjis") return BES::Item(BES::IndexOfBase(0xA01));
  if (key == "cp1258") return BES::Get(Encodings::WindowsVietnamese());
  return BES::Get(String(key.c_str()));
}

class Pipeline : public testing::Test {
 protected:
  static void SetUpTestSuite() { engine_test::FillBuiltInRegistry(); }
  static void TearDownTestSuite() { BES::Release(); }
};

// A conversion between two entries with its line and post processing: the bytes it gives and its count.
struct Counted {
  const char* label;
  BetterEncodingPtr from, to;
  int32_t line, post;
  std::string input, expected;
  int64_t replacements;
};

void ExpectConverts(const Counted& c) {
  BetterConverter conv(c.from, c.to);
  conv.LineProcessType = c.line;
  conv.PostProcessType = c.post;
  BetterConvResult result;
  result.Data = String(c.input);
  conv.Convert(result);
  EXPECT_FALSE(result.HasError()) << c.label << ": " << result.ErrMsg.ToUTF8();
  EXPECT_EQ(HexOf(result.Data.Bytes()), HexOf(c.expected)) << c.label;
  EXPECT_EQ(result.Replacements, c.replacements) << c.label;
}

struct Row {
  const char* label;
  const char* from;
  const char* to;
  int32_t pre, line, post;
  std::string input;
  std::string expected;
  std::string error;  // the exact message; empty for success
  int64_t replacements;
};

class Conversions : public Pipeline, public testing::WithParamInterface<Row> {};

TEST_P(Conversions, ByteExact) {
  const Row& r = GetParam();
  BetterConverter c(E(r.from), E(r.to));
  ASSERT_NE(c.pFrom, nullptr) << r.from;
  ASSERT_NE(c.pTo, nullptr) << r.to;
  c.PreProcessType = r.pre;
  c.LineProcessType = r.line;
  c.PostProcessType = r.post;
  BetterConvResult result;
  result.Data = String(r.input);
  c.Convert(result);
  EXPECT_EQ(HexOf(result.Data.Bytes()), HexOf(r.expected));
  EXPECT_EQ(result.ErrMsg.ToUTF8(), r.error);
  EXPECT_EQ(result.HasError(), !r.error.empty());
  EXPECT_EQ(result.Replacements, r.replacements);
  EXPECT_EQ(result.Encodingg, c.pTo);
}

const char kBadUTF8At2[] = "The text is not valid UTF-8: there is bad data at byte position 2.";
const char kBadUTF32At1[] = "The text is not valid UTF-32: there is bad data at byte position 1.";
const char kBadUTF32LEAt1[] = "The text is not valid UTF-32-LE: there is bad data at byte position 1.";

// The shortcut between UTF forms: no Unicode and no line processing.
INSTANTIATE_TEST_SUITE_P(
    Shortcut, Conversions,
    testing::Values(
        Row{"same_entry_keeps_mark_and_bytes", "UTF-8", "UTF-8", 0, 0, 0, B("\xEF\xBB\xBF" "a\xC3\xA9"),
            B("\xEF\xBB\xBF" "a\xC3\xA9"), "", 0},
        Row{"same_entry_empty", "UTF-8", "UTF-8", 0, 0, 0, "", "", "", 0},
        Row{"empty_between_forms", "UTF-16-LE", "UTF-8", 0, 0, 0, "", "", "", 0},
        Row{"utf16le_mark_dropped", "UTF-16-LE", "UTF-8", 0, 0, 0, B("\xFF\xFE" "a\0\xE9\0"), "a\xC3\xA9", "", 0},
        // The entry decides the byte order, whatever the mark says.
        Row{"utf16le_with_big_endian_mark", "UTF-16-LE", "UTF-8", 0, 0, 0, B("\xFE\xFF" "a\0b\0"), "ab", "", 0},
        Row{"utf8_mark_dropped", "UTF-8", "UTF-16-LE", 0, 0, 0, B("\xEF\xBB\xBF" "a"), B("a\0"), "", 0},
        Row{"utf8_to_utf16_with_mark", "UTF-8", "UTF-16", 0, 0, 1, "a\xC3\xA9", B("\xFE\xFF\0a\0\xE9"), "", 0},
        Row{"utf8_to_utf32le_with_mark", "UTF-8", "UTF-32-LE", 0, 0, 1, "a", B("\xFF\xFE\0\0" "a\0\0\0"), "", 0},
        Row{"utf16be_to_utf16le", "UTF-16", "UTF-16-LE", 0, 0, 0, B("\0a\xD8\x3D\xDE\0"), B("a\0\x3D\xD8\0\xDE"), "", 0},
        Row{"utf32le_to_utf16", "UTF-32-LE", "UTF-16", 0, 0, 0, B("\0\xF6\x01\0"), B("\xD8\x3D\xDE\0"), "", 0},
        Row{"utf32_to_utf8", "UTF-32", "UTF-8", 0, 0, 0, B("\0\0\0a\0\x01\xF6\0"), "a\xF0\x9F\x98\x80", "", 0},
        Row{"quoted_printable", "UTF-8", "UTF-16-LE", 1, 0, 0, "caf=C3=A9", B("c\0a\0f\0\xE9\0"), "", 0},
        Row{"base64", "UTF-8", "UTF-16", 2, 0, 0, "YcOp", B("\0a\0\xE9"), "", 0},
        Row{"bad_utf8", "UTF-8", "UTF-16", 0, 0, 0, "a\xFF", "", kBadUTF8At2, 0},
        // Positions count from the start of the text as given, mark included.
        Row{"bad_utf8_after_mark", "UTF-8", "UTF-16", 0, 0, 0, B("\xEF\xBB\xBF" "a\xC3"), "",
            "The text is not valid UTF-8: there is bad data at byte position 5.", 0},
        Row{"cut_utf16_unit", "UTF-16-LE", "UTF-8", 0, 0, 0, B("a\0b"), "",
            "The text is not valid UTF-16-LE: there is bad data at byte position 3.", 0},
        Row{"unpaired_surrogate", "UTF-16", "UTF-32", 0, 0, 0, B("\0a\xD8\0\0b"), "",
            "The text is not valid UTF-16: there is bad data at byte position 3.", 0},
        Row{"utf32_above_unicode", "UTF-32-LE", "UTF-8", 0, 0, 0, B("\0\0\x11\0"), "",
            "The text is not valid UTF-32-LE: there is bad data at byte position 1.", 0},
        Row{"mark_of_other_order_replaced", "UTF-16-LE", "UTF-8", 0, 0, 1, B("\xFE\xFF" "a\0"), "\xEF\xBB\xBF" "a", "", 0},
        Row{"utf32_mark_to_utf16_mark", "UTF-32", "UTF-16-LE", 0, 0, 1, B("\0\0\xFE\xFF\0\0\0a"), B("\xFF\xFE" "a\0"), "", 0},
        Row{"same_form_with_mark", "UTF-16", "UTF-16", 0, 0, 1, B("\0a"), B("\xFE\xFF\0a"), "", 0},
        Row{"empty_between_forms_with_mark", "UTF-16-LE", "UTF-8", 0, 0, 1, "", "\xEF\xBB\xBF", "", 0},
        Row{"bad_utf8_after_mark_with_mark", "UTF-8", "UTF-16", 0, 0, 1, B("\xEF\xBB\xBF" "a\xC3"), "",
            "The text is not valid UTF-8: there is bad data at byte position 5.", 0},
        // Only a mark of the source's own width is a mark; any other start is text and is checked.
        Row{"utf8_source_with_utf16_mark_is_invalid", "UTF-8", "UTF-16-LE", 0, 0, 0, "\xFF\xFE" "A", "",
            "The text is not valid UTF-8: there is bad data at byte position 1.", 0},
        Row{"utf16le_text_read_as_utf8_fails", "UTF-8", "UTF-16", 0, 0, 0, B("\xFF\xFE" "a\0"), "",
            "The text is not valid UTF-8: there is bad data at byte position 1.", 0},
        Row{"utf16le_mark_then_nul_keeps_the_nul", "UTF-16-LE", "UTF-8", 0, 0, 0, B("\xFF\xFE\0\0" "A\0"),
            B("\0" "A"), "", 0},
        Row{"utf16be_mark_then_nul_keeps_the_nul", "UTF-16", "UTF-32", 0, 0, 0, B("\xFE\xFF\0\0"), B("\0\0\0\0"),
            "", 0},
        Row{"utf16_source_with_utf8_mark_is_text", "UTF-16", "UTF-8", 0, 0, 0, B("\xEF\xBB\xBF\0"),
            "\xEE\xBE\xBB\xEB\xBC\x80", "", 0},
        // A UTF-32 mark in the other byte order is the unit 0xFFFE0000, which is no character.
        Row{"utf32be_with_little_endian_mark", "UTF-32", "UTF-8", 0, 0, 0, B("\xFF\xFE\0\0\0\0\0a"), "",
            kBadUTF32At1, 0},
        Row{"utf32le_with_big_endian_mark", "UTF-32-LE", "UTF-8", 0, 0, 0, B("\0\0\xFE\xFF" "A\0\0\0"), "",
            kBadUTF32LEAt1, 0},
        Row{"utf32le_with_big_endian_mark_then_bad_unit", "UTF-32-LE", "UTF-8", 0, 0, 0,
            B("\0\0\xFE\xFF\0\0\x11\0"), "", kBadUTF32LEAt1, 0},
        Row{"utf32le_with_big_endian_mark_with_mark", "UTF-32-LE", "UTF-16", 0, 0, 1, B("\0\0\xFE\xFF" "A\0\0\0"),
            "", kBadUTF32LEAt1, 0},
        Row{"utf32be_with_little_endian_mark_to_utf32le", "UTF-32", "UTF-32-LE", 0, 0, 0,
            B("\xFF\xFE\0\0\0\0\0A"), "", kBadUTF32At1, 0},
        Row{"utf32le_with_utf16_mark_is_text", "UTF-32-LE", "UTF-8", 0, 0, 0, B("\xFF\xFE\x01\0"),
            "\xF0\x9F\xBB\xBF", "", 0},  // U+1FEFF
        Row{"utf32le_with_utf16_mark_above_unicode", "UTF-32-LE", "UTF-8", 0, 0, 0, B("\xFF\xFE\x11\0"), "",
            "The text is not valid UTF-32-LE: there is bad data at byte position 1.", 0},
        Row{"utf8_second_mark_is_text", "UTF-8", "UTF-16-LE", 0, 0, 0, "\xEF\xBB\xBF\xEF\xBB\xBF" "a",
            B("\xFF\xFE" "a\0"), "", 0},
        // A failed text gets no mark either: a caller could write whatever Data holds.
        Row{"bad_text_leaves_no_mark", "UTF-16-LE", "UTF-8", 0, 0, 1, B("a\0b"), "",
            "The text is not valid UTF-16-LE: there is bad data at byte position 3.", 0},
        Row{"utf8_source_with_utf16_mark_with_mark", "UTF-8", "UTF-16-LE", 0, 0, 1, "\xFF\xFE" "A", "",
            "The text is not valid UTF-8: there is bad data at byte position 1.", 0}),
    [](const testing::TestParamInfo<Row>& info) { return info.param.label; });

// The full road through UTF-8.
INSTANTIATE_TEST_SUITE_P(
    FullRoad, Conversions,
    testing::Values(
        Row{"latin1_to_utf8", "latin1", "UTF-8", 0, 0, 0, "caf\xE9", "caf\xC3\xA9", "", 0},
        Row{"cp1252_euro", "cp1252", "UTF-8", 0, 0, 0, "\x80", "\xE2\x82\xAC", "", 0},
        Row{"utf8_to_latin1", "UTF-8", "latin1", 0, 0, 0, "caf\xC3\xA9", "caf\xE9", "", 0},
        Row{"unmappable_is_replaced_and_counted", "UTF-8", "cp1252", 0, 0, 0, "a\xE2\x9C\x93z\xE2\x9C\x93", "a?z?", "", 2},
        Row{"shift_jis_to_utf8", "sjis", "UTF-8", 0, 0, 0, "\x82\xA0" "a", "\xE3\x81\x82" "a", "", 0},
        Row{"utf8_to_shift_jis", "UTF-8", "sjis", 0, 0, 0, "\xE3\x81\x82", "\x82\xA0", "", 0},
        Row{"macroman_to_utf16le_mark", "macroman", "UTF-16-LE", 0, 2, 1, "\x8E\r", B("\xFF\xFE\xE9\0\n\0"), "", 0},
        Row{"mark_not_for_platform_target", "latin1", "cp1252", 0, 0, 1, "\xE9", "\xE9", "", 0},
        Row{"quoted_printable", "latin1", "UTF-8", 1, 0, 0, "caf=E9=\r\n!", "caf\xC3\xA9!", "", 0},
        Row{"base64", "cp1252", "UTF-8", 2, 0, 0, "gA==", "\xE2\x82\xAC", "", 0},
        Row{"line_cr", "UTF-16-LE", "UTF-8", 0, 1, 0, B("a\0\r\0\n\0b\0\n\0c\0"), "a\rb\rc", "", 0},
        Row{"line_lf_same_entry", "UTF-8", "UTF-8", 0, 2, 0, "a\r\nb\rc\nd", "a\nb\nc\nd", "", 0},
        Row{"line_crlf_with_mark", "latin1", "UTF-16", 0, 3, 1, "a\nb", B("\xFE\xFF\0a\0\r\0\n\0b"), "", 0},
        // A UTF target makes the line endings during its own conversion.
        Row{"line_crlf_utf8_mark_to_utf16le_mark", "UTF-8", "UTF-16-LE", 0, 3, 1, "\xEF\xBB\xBF" "a\r\nb\rc\n",
            B("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0c\0\r\0\n\0"), "", 0},
        Row{"line_cr_utf8_mark_to_utf32", "UTF-8", "UTF-32", 0, 1, 0, "\xEF\xBB\xBF" "\xC3\xA9\r\n\n",
            B("\0\0\0\xE9\0\0\0\r\0\0\0\r"), "", 0},
        Row{"nfd", "latin1", "UTF-8", 0, 0, 2, "\xE9", "e\xCC\x81", "", 0},
        // Decomposition first, then the line endings.
        Row{"nfd_then_crlf", "latin1", "UTF-8", 0, 3, 2, "\xE9\n\xE8", "e\xCC\x81\r\ne\xCC\x80", "", 0},
        Row{"nfc", "UTF-8", "UTF-16-LE", 0, 0, 3, "e\xCC\x81", B("\xE9\0"), "", 0},
        Row{"nfc_to_platform", "UTF-16", "latin1", 0, 0, 3, B("\0e\x03\x01"), "\xE9", "", 0},
        Row{"xml_references", "UTF-8", "UTF-16", 0, 0, 4, "&#xE9;&amp;&#65;", B("\0\xE9\0&\0A"), "", 0},
        // A platform target cannot carry a mark: the source's own mark goes, as it does from the other forms;
        // a second one is text, which the target cannot hold.
        // An invisible character the target cannot hold is replaced like any other.
        Row{"zero_width_space_to_platform", "UTF-8", "cp1252", 0, 0, 0, "a\xE2\x80\x8B" "b", "a?b", "", 1},
        // Decomposed first, the tone marks of Windows Vietnamese still follow a vowel it holds.
        Row{"nfd_to_windows_vietnamese", "UTF-8", "cp1258", 0, 0, 2, "Vi\xE1\xBB\x87t", "Vi\xEA\xF2t", "", 0},
        Row{"utf8_mark_to_platform", "UTF-8", "latin1", 0, 2, 0, "\xEF\xBB\xBF" "a", "a", "", 0},
        Row{"utf8_second_mark_to_platform", "UTF-8", "latin1", 0, 0, 0, "\xEF\xBB\xBF\xEF\xBB\xBF" "a", "?a", "", 1},
        Row{"utf16_second_mark_to_platform", "UTF-16-LE", "cp1252", 0, 0, 0, B("\xFF\xFE\xFF\xFE" "a\0"), "?a", "", 1},
        Row{"utf8_only_a_mark_to_platform", "UTF-8", "latin1", 0, 0, 0, "\xEF\xBB\xBF", "", "Conversion to UTF-8 failed", 0},
        Row{"utf8_mark_kept_for_same_entry", "UTF-8", "UTF-8", 0, 2, 0, "\xEF\xBB\xBF" "a\r", "\xEF\xBB\xBF" "a\n", "", 0},
        Row{"utf16le_mark_then_nul_to_platform", "UTF-16-LE", "latin1", 0, 2, 0, B("\xFF\xFE\0\0" "A\0"),
            B("\0" "A"), "", 0},
        Row{"utf8_with_utf16_mark_to_platform", "UTF-8", "latin1", 0, 2, 0, "\xFF\xFE" "A", "",
            "The text is not valid UTF-8: there is bad data at byte position 1.", 0},
        Row{"empty_platform_source", "latin1", "UTF-8", 0, 0, 0, "", "", "Conversion to UTF-8 failed", 0},
        Row{"empty_utf8_source", "UTF-8", "cp1252", 0, 0, 0, "", "", "Conversion to UTF-8 failed", 0},
        Row{"only_a_mark_after_utf16", "UTF-16-LE", "UTF-8", 0, 2, 0, "\xFF\xFE", "", "Conversion to UTF-8 failed", 0},
        Row{"nothing_left_for_target", "UTF-8", "UTF-16", 0, 2, 1, "\xEF\xBB\xBF", "",
            "Conversion from UTF-8 failed", 0},
        // No failure leaves the mark behind: nothing after pre-processing, nothing from the source.
        Row{"nothing_decoded_with_mark", "latin1", "UTF-8", 2, 0, 1, "!!!", "", "Conversion to UTF-8 failed", 0},
        Row{"empty_platform_source_with_mark", "cp1252", "UTF-32-LE", 0, 3, 1, "", "",
            "Conversion to UTF-8 failed", 0},
        Row{"bad_utf16_with_lines_and_mark", "UTF-16-LE", "UTF-32", 0, 2, 1, B("a\0\xDC"), "",
            "The text is not valid UTF-16-LE: there is bad data at byte position 3.", 0},
        Row{"bad_utf8_to_platform", "UTF-8", "latin1", 0, 0, 0, "a\xFF", "", kBadUTF8At2, 0},
        Row{"bad_utf8_same_entry_with_lines", "UTF-8", "UTF-8", 0, 2, 0, "a\xFF\r\n", "", kBadUTF8At2, 0},
        Row{"bad_utf16_to_platform", "UTF-16", "latin1", 0, 0, 2, B("\xDC\0"), "",
            "The text is not valid UTF-16: there is bad data at byte position 1.", 0},
        // A UTF-32 mark in the other byte order fails here as on the shortcut.
        Row{"utf32le_with_big_endian_mark_to_platform", "UTF-32-LE", "latin1", 0, 0, 0,
            B("\0\0\xFE\xFF" "A\0\0\0"), "", kBadUTF32LEAt1, 0},
        Row{"utf32le_with_big_endian_mark_nfd", "UTF-32-LE", "UTF-8", 0, 0, 2, B("\0\0\xFE\xFF" "A\0\0\0"), "",
            kBadUTF32LEAt1, 0},
        Row{"utf32be_with_little_endian_mark_lines_and_mark", "UTF-32", "UTF-16-LE", 0, 3, 1,
            B("\xFF\xFE\0\0\0\0\0\n"), "", kBadUTF32At1, 0}),
    [](const testing::TestParamInfo<Row>& info) { return info.param.label; });

const char kBadUTF8At1[] = "The text is not valid UTF-8: there is bad data at byte position 1.";

// Every UTF form to itself is checked as a conversion between two forms is, on both roads.
INSTANTIATE_TEST_SUITE_P(
    SameForm, Conversions,
    testing::Values(
        // Valid text keeps its bytes and its mark; a line or mark choice changes only those.
        Row{"utf16be_keeps_mark_and_pair", "UTF-16", "UTF-16", 0, 0, 0, B("\xFE\xFF\0a\xD8\x3D\xDE\0"),
            B("\xFE\xFF\0a\xD8\x3D\xDE\0"), "", 0},
        Row{"utf16le_keeps_mark", "UTF-16-LE", "UTF-16-LE", 0, 0, 0, B("\xFF\xFE" "a\0\xE9\0"),
            B("\xFF\xFE" "a\0\xE9\0"), "", 0},
        Row{"utf32be_keeps_bytes", "UTF-32", "UTF-32", 0, 0, 0, B("\0\0\0a\0\x01\xF6\0"),
            B("\0\0\0a\0\x01\xF6\0"), "", 0},
        Row{"utf32le_keeps_mark", "UTF-32-LE", "UTF-32-LE", 0, 0, 0, B("\xFF\xFE\0\0" "a\0\0\0"),
            B("\xFF\xFE\0\0" "a\0\0\0"), "", 0},
        Row{"utf8_gets_mark", "UTF-8", "UTF-8", 0, 0, 1, "a\xC3\xA9", "\xEF\xBB\xBF" "a\xC3\xA9", "", 0},
        Row{"utf16le_gets_mark", "UTF-16-LE", "UTF-16-LE", 0, 0, 1, B("a\0"), B("\xFF\xFE" "a\0"), "", 0},
        Row{"utf32le_gets_mark", "UTF-32-LE", "UTF-32-LE", 0, 0, 1, B("a\0\0\0"), B("\xFF\xFE\0\0" "a\0\0\0"),
            "", 0},
        Row{"utf8_crlf_and_mark", "UTF-8", "UTF-8", 0, 3, 1, "a\nb\r", "\xEF\xBB\xBF" "a\r\nb\r\n", "", 0},
        Row{"utf16le_lf", "UTF-16-LE", "UTF-16-LE", 0, 2, 0, B("a\0\r\0\n\0b\0\r\0"), B("a\0\n\0b\0\n\0"), "", 0},
        // Through UTF-8 the source's mark goes and the target writes its own.
        Row{"utf16be_cr_and_mark", "UTF-16", "UTF-16", 0, 1, 1, B("\xFE\xFF\0a\0\n"), B("\xFE\xFF\0a\0\r"), "", 0},
        Row{"utf32be_crlf", "UTF-32", "UTF-32", 0, 3, 0, B("\0\0\0\n"), B("\0\0\0\r\0\0\0\n"), "", 0},
        // Text that is not in the form fails as it would on its way to another form, and leaves no data.
        Row{"utf8_broken", "UTF-8", "UTF-8", 0, 0, 0, "a\xFF", "", kBadUTF8At2, 0},
        Row{"utf8_given_shift_jis", "UTF-8", "UTF-8", 0, 0, 0, "\x82\xA0" "a", "", kBadUTF8At1, 0},
        Row{"utf8_given_utf16le_with_mark", "UTF-8", "UTF-8", 0, 0, 0, B("\xFF\xFE" "a\0"), "", kBadUTF8At1, 0},
        Row{"utf8_cut_after_mark_with_mark", "UTF-8", "UTF-8", 0, 0, 1, B("\xEF\xBB\xBF" "a\xC3"), "",
            "The text is not valid UTF-8: there is bad data at byte position 5.", 0},
        Row{"utf8_overlong_with_lines_and_mark", "UTF-8", "UTF-8", 0, 2, 1, "a\r\n\xC0\x80", "",
            "The text is not valid UTF-8: there is bad data at byte position 4.", 0},
        Row{"utf16le_cut_unit", "UTF-16-LE", "UTF-16-LE", 0, 0, 0, B("a\0b"), "",
            "The text is not valid UTF-16-LE: there is bad data at byte position 3.", 0},
        Row{"utf16be_unpaired_surrogate", "UTF-16", "UTF-16", 0, 0, 0, B("\0a\xD8\0\0b"), "",
            "The text is not valid UTF-16: there is bad data at byte position 3.", 0},
        Row{"utf16le_lone_low_half_after_mark_with_mark", "UTF-16-LE", "UTF-16-LE", 0, 0, 1, B("\xFF\xFE\0\xDC"), "",
            "The text is not valid UTF-16-LE: there is bad data at byte position 3.", 0},
        Row{"utf16le_lone_low_half_with_lines", "UTF-16-LE", "UTF-16-LE", 0, 2, 0, B("a\0\r\0\0\xDC"), "",
            "The text is not valid UTF-16-LE: there is bad data at byte position 5.", 0},
        Row{"utf32be_above_unicode", "UTF-32", "UTF-32", 0, 0, 0, B("\0\0\0a\0\x11\0\0"), "",
            "The text is not valid UTF-32: there is bad data at byte position 5.", 0},
        Row{"utf32le_surrogate_with_mark", "UTF-32-LE", "UTF-32-LE", 0, 0, 1, B("\0\xD8\0\0"), "",
            "The text is not valid UTF-32-LE: there is bad data at byte position 1.", 0},
        Row{"utf32le_cut_unit", "UTF-32-LE", "UTF-32-LE", 0, 0, 0, B("a\0\0\0b\0"), "",
            "The text is not valid UTF-32-LE: there is bad data at byte position 5.", 0},
        Row{"utf32le_big_endian_mark", "UTF-32-LE", "UTF-32-LE", 0, 0, 0, B("\0\0\xFE\xFF" "A\0\0\0"), "",
            kBadUTF32LEAt1, 0},
        Row{"utf32le_big_endian_mark_with_lines", "UTF-32-LE", "UTF-32-LE", 0, 2, 0, B("\0\0\xFE\xFF" "A\0\0\0"),
            "", kBadUTF32LEAt1, 0}),
    [](const testing::TestParamInfo<Row>& info) { return info.param.label; });

TEST_F(Pipeline, DefaultBytesOnBothRoads) {
  BetterEncodingPtr def = BES::Get(BES::SystemDefault());
  ASSERT_NE(def, nullptr);
  // ASCII reads the same in the default encoding, whichever the locale's is.
  struct Case {
    BetterEncodingPtr from, to;
    int32_t line;
    std::string expected;
  };
  for (const Case& c : {Case{E("UTF-8"), E("UTF-16"), 0, B("\0p\0l\0a\0i\0n")},
                        Case{def, E("UTF-16-LE"), 2, B("p\0l\0\n\0")}}) {
    BetterConverter conv(c.from, c.to);
    conv.PreProcessType = 3;
    conv.LineProcessType = c.line;
    BetterConvResult result;
    result.Data = String(c.line ? "pl\r\n" : "plain");
    conv.Convert(result);
    EXPECT_FALSE(result.HasError()) << result.ErrMsg.ToUTF8();
    EXPECT_EQ(HexOf(result.Data.Bytes()), HexOf(c.expected)) << conv.Name().ToUTF8();
  }
  // Tagged text is converted from its own encoding.
  BetterConverter fromTagged(E("UTF-8"), E("UTF-16"));
  fromTagged.PreProcessType = 3;
  BetterConvResult tagged;
  tagged.Data = String(B("\0p\0l"), Encodings::UTF16BE());
  fromTagged.Convert(tagged);
  EXPECT_EQ(HexOf(tagged.Data.Bytes()), HexOf(B("\0p\0l")));
  // What the default encoding cannot hold is replaced, and counted.
  if (BES::SystemDefault() == Encodings::ASCII()) {
    BetterConverter conv(E("UTF-8"), E("UTF-16"));
    conv.PreProcessType = 3;
    BetterConvResult result;
    result.Data = String("\xC3\xA9");
    conv.Convert(result);
    EXPECT_EQ(result.Replacements, 1);
  }
}

TEST_F(Pipeline, MissingPlatformConverterNamesBothEntries) {
  const TextEncoding* none = nullptr;
  for (const TextEncoding* e : {Encodings::MacArmenian(), Encodings::MacVietnamese(), GetTextEncoding(0x624, 0, 0)})
    if (e && !e->CanConvert()) none = e;
  if (!none) GTEST_SKIP() << "every candidate encoding converts here";
  auto from = std::make_shared<BetterEncoding>(none, String("Unconvertible"));
  for (bool asSource : {true, false}) {
    BetterConverter c = asSource ? BetterConverter(from, E("UTF-16")) : BetterConverter(E("UTF-16"), from);
    BetterConvResult result;
    result.Data = String(std::string(asSource ? "abc" : B("\0a")));
    c.Convert(result);
    EXPECT_EQ(result.ErrMsg.ToUTF8(),
              "Your operating system does not have the encoding converters required to convert from '" +
                  c.pFrom->Name().ToUTF8() + "' to '" + c.pTo->Name().ToUTF8() + "'.");
    EXPECT_TRUE(result.Data.IsEmpty());
    EXPECT_EQ(result.Encodingg, c.pTo);
  }
}

// A conversion of a character the target lacks, then of "ok": the count is the last conversion's.
void ExpectTheCountOfTheLastConversion(const BetterConverter& c, const char* lacking) {
  BetterConvResult result;
  result.Data = String(lacking);
  c.Convert(result);
  EXPECT_EQ(result.Replacements, 1);
  result.Data = String("ok");
  c.Convert(result);
  EXPECT_EQ(result.Replacements, 0);
  EXPECT_EQ(result.Data.Bytes(), "ok");
}

TEST_F(Pipeline, ReplacementsCountOnlyTheLastConversion) {
  ExpectTheCountOfTheLastConversion(BetterConverter(E("UTF-8"), E("latin1")), "\xE2\x9C\x93");
}

TEST_F(Pipeline, ResultTagsFollowTheTarget) {
  BetterConvResult result;
  result.Data = String("a");
  BetterConverter(E("UTF-8"), E("UTF-16-LE")).Convert(result);
  EXPECT_EQ(result.Data.Encoding(), Encodings::UTF16LE());
  BetterConverter(E("UTF-16-LE"), E("cp1252")).Convert(result);
  EXPECT_EQ(result.Data.Encoding(), Encodings::WindowsLatin1());
  EXPECT_EQ(result.Data.Bytes(), "a");
}

TEST_F(Pipeline, XMLEntitiesAsSourceAndTarget) {
  auto script = std::make_shared<XMLEntitiesConverter>(Quibbet(""), String("XML Entities"));
  auto xml = std::make_shared<BetterEncoding>(std::static_pointer_cast<TextEncodeByScript>(script));
  BetterConvResult result;
  result.Data = String("&#xE9;&lt;");
  BetterConverter(xml, E("UTF-16")).Convert(result);
  EXPECT_FALSE(result.HasError());
  EXPECT_EQ(HexOf(result.Data.Bytes()), HexOf(B("\0\xE9\0<")));
  BetterConverter(E("UTF-16"), xml).Convert(result);
  EXPECT_EQ(result.Data.Bytes(), "&#xE9;&#x3C;");
  EXPECT_EQ(result.Encodingg, xml);
}

// A script passes bytes it does not map through unchanged; broken UTF-8 from it fails for UTF-8 as it does
// for the other forms, and no failure leaves the mark behind.
TEST_F(Pipeline, XMLEntitiesSourceIsCheckedForEveryUTFTarget) {
  auto script = std::make_shared<XMLEntitiesConverter>(Quibbet(""), String("XML Entities"));
  auto xml = std::make_shared<BetterEncoding>(std::static_pointer_cast<TextEncodeByScript>(script));
  for (const char* target : {"UTF-8", "UTF-16", "UTF-32-LE"}) {
    for (int32_t post : {0, 1}) {
      for (int32_t line : {0, 2}) {
        BetterConverter c(xml, E(target));
        c.PostProcessType = post;
        c.LineProcessType = line;
        BetterConvResult result;
        result.Data = String(std::string("&#xE9;\xFF" "a"));
        c.Convert(result);
        EXPECT_EQ(result.ErrMsg.ToUTF8(), "The text is not valid UTF-8: there is bad data at byte position 3.")
            << c.Name().ToUTF8();
        EXPECT_EQ(HexOf(result.Data.Bytes()), "") << c.Name().ToUTF8();
        result.Data = String();
        result.ErrMsg = String();
        c.Convert(result);
        EXPECT_EQ(result.ErrMsg.ToUTF8(), "Conversion to UTF-8 failed") << c.Name().ToUTF8();
        EXPECT_EQ(HexOf(result.Data.Bytes()), "") << c.Name().ToUTF8();
      }
    }
  }
}

// A custom target writes what its script gives and counts, once each, the characters it could not write
// as themselves, whatever the road to UTF-8 was; "XML Entities" writes every character and counts none.
TEST_F(Pipeline, CustomTargetsCountWhatTheyCouldNotWrite) {
  auto letters = std::make_shared<BetterEncoding>(
      std::make_shared<TextEncodeByScript>(Quibbet(engine_test::LettersOnlyScript()), String("Letters")));
  auto xml = std::make_shared<BetterEncoding>(
      std::make_shared<XMLEntitiesConverter>(Quibbet(""), String("XML Entities")));
  const std::string kLost = "\xEF\xBF\xBD\xEF\xBF\xBD";  // the two bytes of a combining mark
  for (const Counted& c : {
           Counted{"utf8", E("UTF-8"), letters, 0, 0, "h\xC3\xA9llo w\xC3\xB6rld",
                "he" + kLost + "llo wo" + kLost + "rld", 2},
           Counted{"utf16le_with_mark", E("UTF-16-LE"), letters, 0, 1,
                B("\xFF\xFE" "h\0\xE9\0l\0l\0o\0 \0w\0\xF6\0r\0l\0d\0"),
                "he" + kLost + "llo wo" + kLost + "rld", 2},
           Counted{"latin1_with_lines", E("latin1"), letters, 2, 0, "h\xE9llo\r\nw\xF6rld",
                "he" + kLost + "llo\nwo" + kLost + "rld", 2},
           Counted{"composed_first", E("UTF-8"), letters, 0, 3, "he\xCC\x81llo", "he" + kLost + "llo", 1},
           Counted{"emoji_and_euro", E("UTF-16"), letters, 0, 0, B("\xD8\x3D\xDE\0\x20\xAC\0a"),
                "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "a", 2},
           Counted{"xml_entities", E("UTF-8"), xml, 0, 0, "h\xC3\xA9\xF0\x9F\x98\x80", "&#x68;&#xE9;&#x1F600;", 0},
       }) {
    ExpectConverts(c);
  }
  ExpectTheCountOfTheLastConversion(BetterConverter(E("UTF-8"), letters), "\xC3\xA9");
}

// A source counts each byte it reads as U+FFFD or as the substitute marker where nothing gives the byte that
// meaning, and a target that cannot write that again does not count it twice: a file says the same
// whatever it is converted to.
TEST_F(Pipeline, SourcesCountTheSameForEveryTarget) {
  auto custom = [](const char* script) {
    return std::make_shared<BetterEncoding>(std::make_shared<TextEncodeByScript>(Quibbet(script), String("Script")));
  };
  auto letters = custom(engine_test::LettersOnlyScript().c_str());
  struct Case {
    const char* label;
    BetterEncodingPtr from;
    std::string input;
    int64_t replacements;
  };
  for (const Case& c : {
           // A and y are some line's Unicode side and no line's custom side: each reads as U+FFFD.
           Case{"unicode_sides", custom("A=B\nB=A\nC=C\nx=y"), "xAy", 2},
           Case{"byte_left_to_the_marker", custom("?=&#xFFFD;"), "a\x99", 1},
           Case{"marker_in_text_form", custom("&#xA4;=&#xFFFD;\n&#x81;=z"), "\x81\x82", 1},
           Case{"legacy_undefined_byte", E("sjis"), "a\xFF" "z", 1},
       }) {
    for (const BetterEncodingPtr& to : {E("UTF-8"), E("UTF-16-LE"), E("cp1252"), E("latin1"), letters}) {
      BetterConverter conv(c.from, to);
      BetterConvResult result;
      result.Data = String(c.input);
      conv.Convert(result);
      EXPECT_FALSE(result.HasError()) << c.label << " to " << to->Name().ToUTF8() << ": " << result.ErrMsg.ToUTF8();
      EXPECT_EQ(result.Replacements, c.replacements) << c.label << " to " << to->Name().ToUTF8();
    }
  }
  // A U+FFFD that a line means is text like any other: only a target that cannot write it counts it.
  for (const auto& [to, replacements] : {std::pair{E("UTF-8"), 0}, std::pair{E("cp1252"), 1}}) {
    BetterConvResult result;
    result.Data = String("a?");
    BetterConverter(custom("?=&#xFFFD;"), to).Convert(result);
    EXPECT_EQ(result.Replacements, replacements) << to->Name().ToUTF8();
  }
  // What the source made is taken off only once: a character the target lacks still counts.
  BetterConvResult result;
  result.Data = String("xAy");
  BetterConverter(custom("A=B\nB=A\nC=C\nx=y\n&#x80;=&#x2713;"), E("cp1252")).Convert(result);
  EXPECT_EQ(result.Replacements, 2);
  result.Data = String("x\x80" "A");
  BetterConverter(custom("A=B\nB=A\nC=C\nx=y\n&#x80;=&#x2713;"), E("cp1252")).Convert(result);
  EXPECT_EQ(HexOf(result.Data.Bytes()), HexOf("y??"));
  EXPECT_EQ(result.Replacements, 2);
}

// A custom target judges what the source read as replaced where it stands, with the user's characters around
// it, and counts only the user's characters it could not write: what the source made counted once already,
// written well or not, and a character the target lost beside it still counts.
TEST_F(Pipeline, CustomTargetsLeaveOutWhatTheSourceCounted) {
  auto custom = [](const char* script) {
    return std::make_shared<BetterEncoding>(std::make_shared<TextEncodeByScript>(Quibbet(script), String("Script")));
  };
  // b reads as U+FFFD, a as b, c as alpha.
  auto alphaSource = custom("a=b\nc=&#x3B1;");
  // The byte 0x99 reads as the marker "?".
  auto markerSource = custom("?=&#xFFFD;");
  // b and U+FFFD are written together as q, which reads back as them; alpha is lost.
  auto pairTarget = custom("q=b&#xFFFD;");
  // U+FFFD is written as ?, which reads back as it alone but as beta after b.
  auto betaTarget = custom("?=&#xFFFD;\nb?=&#x3B2;");
  // x and ? are written as themselves and read back together as Q.
  auto qTarget = custom("x?=Q");
  auto xml = std::make_shared<BetterEncoding>(
      std::make_shared<XMLEntitiesConverter>(Quibbet(""), String("XML Entities")));
  const std::string kFFFD = "\xEF\xBF\xBD";
  const std::string kLostAlpha = kFFFD + kFFFD;  // the two bytes of alpha
  for (const Counted& c : {
           Counted{"fffd_in_context_and_a_lost_alpha", alphaSource, pairTarget, 0, 0, "abc", "q" + kLostAlpha, 2},
           Counted{"fffd_in_context", alphaSource, pairTarget, 0, 0, "ab", "q", 1},
           Counted{"fffd_alone_not_written", alphaSource, pairTarget, 0, 0, "b", kFFFD + kFFFD + kFFFD, 1},
           Counted{"letter_lost_with_the_fffd", alphaSource, betaTarget, 0, 0, "ab", "b?", 2},
           Counted{"fffd_written_alone", alphaSource, betaTarget, 0, 0, "bc", "?" + kLostAlpha, 2},
           Counted{"marker_lost_with_a_letter", markerSource, qTarget, 0, 0, "x\x99", "x?", 2},
           Counted{"marker_in_context", markerSource, qTarget, 0, 0, "\x99x", "?x", 1},
           // Shift_JIS 0xFF is undefined and 83 BF is alpha.
           Counted{"legacy_source", E("sjis"), pairTarget, 0, 0, "b\xFF\x83\xBF", "q" + kLostAlpha, 2},
           Counted{"run_of_undefined_bytes", E("sjis"), pairTarget, 0, 0, "b\xFF\xFF" "c", "q" + kFFFD + kFFFD + kFFFD + "c",
                2},
           Counted{"legacy_target", alphaSource, E("cp1252"), 0, 0, "abc", "b??", 2},
           Counted{"xml_entities_target", E("sjis"), xml, 0, 0, "b\xFF", "&#x62;&#xFFFD;", 1},
           // The line endings made before the target move the U+FFFD.
           Counted{"fffd_after_line_endings", alphaSource, pairTarget, 2, 0, "\r\nbc",
                "\n" + kFFFD + kFFFD + kFFFD + kLostAlpha, 2},
           // Composing moves it too; the accent of e is lost.
           Counted{"fffd_after_composing", custom("a=b\nc=&#x3B1;\ne=&#xE9;"), pairTarget, 0, 3, "ebc",
                "e\xEF\xBF\xBD\xEF\xBF\xBD" + kFFFD + kFFFD + kFFFD + kLostAlpha, 3},
       }) {
    ExpectConverts(c);
  }
}

TEST_F(Pipeline, AutomaticSourceSettlesOnTheTextsForm) {
  auto automatic = std::make_shared<BetterEncoding>(std::make_shared<UTFGuesser>(Quibbet::Empty(), false, true));
  BetterConverter c(automatic, E("UTF-8"));
  BetterConvResult result;
  result.Data = String(B("\xFF\xFE" "a\0\xE9\0"));
  c.Convert(result);
  EXPECT_FALSE(result.HasError()) << result.ErrMsg.ToUTF8();
  EXPECT_EQ(result.Data.Bytes(), "a\xC3\xA9");
  EXPECT_EQ(automatic->Name().ToUTF8(), "(Automatic)");
  EXPECT_EQ(automatic->UTF, 16);
  EXPECT_FALSE(automatic->BE);
}

TEST_F(Pipeline, ConvertToUTF8) {
  EXPECT_EQ(E("latin1")->ConvertToUTF8(String(std::string("\xE9"))).Bytes(), "\xC3\xA9");
  EXPECT_EQ(E("UTF-16")->ConvertToUTF8(String(B("\xFE\xFF\0a"))).Bytes(), "a");
  // Not itself held by a shared pointer.
  BetterEncoding utf16le(16, false);
  EXPECT_EQ(utf16le.ConvertToUTF8(String(B("a\0"))).Bytes(), "a");
  // A failure gives the empty text.
  EXPECT_EQ(E("UTF-16")->ConvertToUTF8(String(B("\0"))).Bytes(), "");
}

TEST(PipelineWithoutRegistry, ConvertToUTF8StillWorks) {
  BES::Release();
  EXPECT_EQ(BetterEncoding(16, true).ConvertToUTF8(String(B("\0a"))).Bytes(), "a");
  EXPECT_EQ(BetterEncoding(Encodings::ISOLatin1(), String("ISO Latin1")).ConvertToUTF8(String(std::string("\xE9"))).Bytes(),
            "\xC3\xA9");
}

TEST_F(Pipeline, CloneLeavesMessageAndSourceBehind) {
  BetterConvResult result;
  result.Data = String("x");
  result.Encodingg = E("UTF-8");
  result.SourceData = FolderItem("/tmp/a.txt");
  result.ErrMsg = String("old");
  BetterConvResult copy = result.Clone();
  EXPECT_EQ(copy.Data.Bytes(), "x");
  EXPECT_EQ(copy.Encodingg, E("UTF-8"));
  EXPECT_FALSE(copy.HasError());
  EXPECT_FALSE(copy.File().has_value());
  ASSERT_TRUE(result.File().has_value());
  EXPECT_EQ(result.File()->Path(), "/tmp/a.txt");
}

TEST_F(Pipeline, SetErrEmptiesTheText) {
  BetterConvResult result;
  result.Data = String("x");
  result.SetErr(String("broken"));
  EXPECT_TRUE(result.HasError());
  EXPECT_EQ(result.ErrMsg.ToUTF8(), "broken");
  EXPECT_TRUE(result.Data.IsEmpty());
}

TEST_F(Pipeline, ToUTF8LeavesTheResultAlone) {
  BetterConvResult result;
  result.Data = String(std::string("\xE9"));
  result.Encodingg = E("latin1");
  BetterConvResult utf8 = result.ToUTF8();
  EXPECT_EQ(utf8.Data.Bytes(), "\xC3\xA9");
  EXPECT_EQ(utf8.Encodingg->Name().ToUTF8(), "UTF-8");
  EXPECT_NE(utf8.Encodingg, E("UTF-8"));
  EXPECT_EQ(result.Data.Bytes(), "\xE9");
}

TEST_F(Pipeline, SetDataAndEncoding) {
  BetterConvResult result;
  result.SetDataAndEncoding(String(std::string("\xE9"), Encodings::ISOLatin1()));
  EXPECT_EQ(result.Encodingg, E("latin1"));
  result.SetDataAndEncoding(String(std::string("x")));
  EXPECT_EQ(result.Encodingg, nullptr);
  EXPECT_EQ(result.Data.Bytes(), "x");
}

TEST_F(Pipeline, ForceEncoding) {
  struct Case {
    const char* target;
    const TextEncoding* expected;
  };
  for (const Case& c : {Case{"UTF-8", Encodings::UTF8()}, Case{"UTF-16", Encodings::UTF16BE()},
                        Case{"cp1252", Encodings::WindowsLatin1()}, Case{"UTF-16-LE", nullptr},
                        Case{"UTF-32", nullptr}}) {
    BetterConvResult result;
    result.Data = String(std::string("ab"), nullptr);
    result.Encodingg = E(c.target);
    result.ForceEncoding();
    EXPECT_EQ(result.Data.Encoding(), c.expected) << c.target;
    EXPECT_EQ(result.Data.Bytes(), "ab");
  }
  BetterConvResult none;
  none.Data = String(std::string("ab"), Encodings::ISOLatin1());
  none.ForceEncoding();
  EXPECT_EQ(none.Data.Encoding(), Encodings::ISOLatin1());
}

}  // namespace

