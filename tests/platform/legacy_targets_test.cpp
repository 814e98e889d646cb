// Writing into legacy encodings: what becomes of characters the target does not hold (the substitute,
// counted once, for every one of them; the same character under another code where the target has
// one), the shift sequences of HZ, and the tone marks of Windows Vietnamese. Bytes are exact.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unicode/uset.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "platform/TextEncoding.h"
#include "support/LegacyText.h"

namespace {

const TextEncoding* ShiftJIS() { return GetTextEncoding(0xA01); }
const TextEncoding* EucJP() { return GetTextEncoding(0x920); }
const TextEncoding* Iso2022JP() { return GetTextEncoding(0x820); }
const TextEncoding* Hz() { return GetTextEncoding(0xA05); }
const TextEncoding* GBK() { return GetTextEncoding(0x631); }
const TextEncoding* EucKR() { return GetTextEncoding(0x940); }
const TextEncoding* Big5() { return Encodings::DOSChineseTrad(); }
const TextEncoding* Ebcdic037() { return GetTextEncoding(0xC02); }
const TextEncoding* EbcdicUS() { return GetTextEncoding(0xC01); }
const TextEncoding* Ksc92Johab() { return GetTextEncoding(0x641); }
const TextEncoding* JisX0208() { return GetTextEncoding(0x622); }
const TextEncoding* JisX0212() { return GetTextEncoding(0x623); }
const TextEncoding* Gb2312GL() { return GetTextEncoding(0x630); }
const TextEncoding* Ksc87() { return GetTextEncoding(0x640); }
const TextEncoding* CnsPlane2() { return GetTextEncoding(0x652); }
const TextEncoding* CnsPlane3() { return GetTextEncoding(0x653); }

struct Case {
  const char* name;
  const TextEncoding* (*target)();
  std::string utf8;
  std::string bytes;  // hex
  int64_t replaced;
};

std::string CaseName(const testing::TestParamInfo<Case>& i) { return i.param.name; }

struct Encoded {
  std::string hex;
  int64_t replaced = 0;
};

Encoded Encode(const TextEncoding* from, const TextEncoding* to, const std::string& text, bool tables = true) {
  auto conv = tables ? GetTextConverter(from, to) : GetTableFreeTextConverter(from, to);
  if (!conv) return {"<no converter>", -1};
  Encoded e;
  e.hex = HexOf(conv->ConvertBytes(text, &e.replaced));
  return e;
}

std::string Decode(const TextEncoding* e, const std::string& bytes) {
  return GetTextConverter(e, Encodings::UTF8())->ConvertBytes(bytes);
}

// The UTF-8 text normalised by n, as UTF-16.
std::u16string Normalized(const UNormalizer2* n, const std::string& utf8) {
  std::u16string u;
  for (size_t i = 0; i < utf8.size();) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), i, utf8.size(), c);
    if (c < 0x10000) u += static_cast<char16_t>(c);
    else u += {static_cast<char16_t>(U16_LEAD(c)), static_cast<char16_t>(U16_TRAIL(c))};
  }
  std::u16string out(u.size() * 18 + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = unorm2_normalize(n, reinterpret_cast<const UChar*>(u.data()), static_cast<int32_t>(u.size()),
                                 reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &err);
  out.resize(U_SUCCESS(err) ? static_cast<size_t>(len) : 0);
  return out;
}

class Written : public testing::TestWithParam<Case> {};

// Both roads, the tables and ICU alone, give the same bytes and count.
TEST_P(Written, ExactBytesAndCount) {
  const Case& c = GetParam();
  for (bool tables : {true, false}) {
    SCOPED_TRACE(tables ? "tables" : "ICU alone");
    Encoded e = Encode(Encodings::UTF8(), c.target(), c.utf8, tables);
    EXPECT_EQ(e.hex, c.bytes);
    EXPECT_EQ(e.replaced, c.replaced);
  }
}

// Invisible characters that ICU's own substitute callback skips.
INSTANTIATE_TEST_SUITE_P(
    DefaultIgnorable, Written,
    testing::Values(
        Case{"zero_width_space", Encodings::WindowsLatin1, "a\u200Bb", "61 3F 62", 1},
        Case{"zero_width_joiners", Encodings::ISOLatin1, "\u200C\u200D", "3F 3F", 2},
        Case{"direction_marks", Encodings::ISOLatin1, "\u200E\u200F", "3F 3F", 2},
        Case{"embeddings_and_overrides", Encodings::ISOLatinArabic, "\u202A\u202B\u202C\u202D\u202E",
             "3F 3F 3F 3F 3F", 5},
        Case{"word_joiner_and_isolates", Encodings::WindowsLatin1, "\u2060\u2064\u2066\u2069", "3F 3F 3F 3F", 4},
        Case{"byte_order_mark_in_the_text", Encodings::MacRoman, "a\uFEFFb", "61 3F 62", 1},
        Case{"variation_selectors", Encodings::WindowsLatin1, "x\uFE0Fy\U000E0100", "78 3F 79 3F", 2},
        // Windows Arabic holds the marks of its own script, not the isolates.
        Case{"arabic_with_isolates", Encodings::WindowsArabic, "\u2067\u0628\u200F\u0629\u2069",
             "3F C8 FE C9 3F", 2},
        Case{"hebrew_with_embedding", Encodings::ISOLatinHebrew, "\u202B\u05D0\u200F\u202C", "3F E0 FE 3F", 2},
        Case{"double_byte_target", ShiftJIS, "\u65E5\u200B", "93 FA 3F", 1},
        Case{"shifting_target", Iso2022JP, "\u65E5\u200B", "1B 24 42 46 7C 1B 28 42 3F", 1},
        Case{"ebcdic", Ebcdic037, "\u200B", "6F", 1},
        Case{"through_iconv", Encodings::WindowsKoreanJohab, "a\u200Bb", "61 3F 62", 1},
        // glibc's iconv writes nothing for the tag characters and says nothing.
        Case{"tags_through_iconv", Encodings::WindowsKoreanJohab, "a\U000E0041b\u200Bc\U000E0001d",
             "61 3F 62 3F 63 3F 64", 3},
        Case{"subdivision_flag_in_johab", Ksc92Johab, "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F",
             "3F 3F 3F 3F 3F 3F 3F", 7},
        Case{"tags_in_ebcdic_us", EbcdicUS, "a\U000E0020\U000E007Fb", "81 6F 6F 82", 2}),
    CaseName);

// The same character under the other code the target holds it by: nothing is replaced.
INSTANTIATE_TEST_SUITE_P(
    SameCharacter, Written,
    testing::Values(
        // Wave dash, double vertical line, minus, cent, pound and not sign.
        Case{"shift_jis", ShiftJIS, "\u301C\u2016\u2212\u00A2\u00A3\u00AC", "81 60 81 61 81 7C 81 91 81 92 81 CA", 0},
        Case{"dos_japanese", Encodings::DOSJapanese, "\u301C\u2016\u2212\u00A2\u00A3\u00AC",
             "81 60 81 61 81 7C 81 91 81 92 81 CA", 0},
        Case{"euc_jp", EucJP, "\u301C\u2016\u2212\u00A2\u00A3\u00AC", "A1 C1 A1 C2 A1 DD A1 F1 A1 F2 A2 CC", 0},
        Case{"iso_2022_jp", Iso2022JP, "a\u301C\u2016\u2212\u00A2\u00A3\u00ACb",
             "61 1B 24 42 21 41 21 42 21 5D 21 71 21 72 22 4C 1B 28 42 62", 0},
        Case{"em_dash_in_shift_jis", ShiftJIS, "\u2014", "81 5C", 0},
        // The built-in JIS sets hold the same symbols under the other code points.
        Case{"jis_x0208", JisX0208, "\u00A2\u00A3\u00AC\u301C\u2016\u2212\u2014\uFF5E",
             "21 71 21 72 22 4C 21 41 21 42 21 5D 21 3D 21 41", 0},
        Case{"mac_japanese", Encodings::MacJapanese, "\u00A2\u00A3\u00AC\u301C\u2016\u2212\u2014\uFF5E",
             "81 91 81 92 81 CA 81 60 81 61 81 7C 81 5C 81 60", 0},
        Case{"ohm_sign_as_omega", Encodings::WindowsGreek, "\u2126", "D9", 0},
        Case{"angstrom_sign_as_a_ring", Encodings::ISOLatin1, "\u212B", "C5", 0},
        Case{"ano_teleia_as_middle_dot", Encodings::ISOLatinGreek, "\u0387", "B7", 0},
        Case{"middle_dot_as_ano_teleia", Encodings::DOSGreek2, "\u00B7", "88", 0},
        Case{"compatibility_ideograph", GBK, "\uF900", "D8 4D", 0}),
    CaseName);

// A look-alike in another width, or a compatibility twin, is written but counts: it reads back as another
// character.
INSTANTIATE_TEST_SUITE_P(
    LookAlike, Written,
    testing::Values(
        Case{"ideographic_space", Encodings::WindowsLatin1, "a\u3000b", "61 20 62", 1},
        Case{"full_width_a_b", Encodings::WindowsLatin1, "\uFF21\uFF22", "41 42", 2},
        Case{"full_width_letters", Encodings::WindowsLatin1, "\uFF21\uFF42\uFF13", "41 62 33", 3},
        Case{"combining_semi_voiced_mark", EucJP, "\u309A", "8E DF", 1},
        Case{"half_width_katakana_in_euc_kr", EucKR, "\uFF76", "AB AB", 1},
        Case{"yen_sign_in_shift_jis", ShiftJIS, "\u00A5", "81 8F", 1},
        Case{"micro_dos_us", Encodings::DOSLatinUS, "\u00B5", "E6", 1},
        Case{"micro_dos_portuguese", Encodings::DOSPortuguese, "\u00B5", "E6", 1},
        Case{"micro_dos_icelandic", Encodings::DOSIcelandic, "\u00B5", "E6", 1},
        Case{"micro_dos_hebrew", Encodings::DOSHebrew, "\u00B5", "E6", 1},
        Case{"micro_dos_canadian_french", Encodings::DOSCanadianFrench, "\u00B5", "E6", 1},
        Case{"micro_dos_nordic", Encodings::DOSNordic, "\u00B5", "E6", 1},
        Case{"backslash_in_johab", Encodings::WindowsKoreanJohab, "\\", "D9 3C", 1},
        Case{"full_width_a_in_ebcdic_us", EbcdicUS, "\uFF41", "81", 1},
        Case{"ascii_in_gb_2312_80", Gb2312GL, "A", "23 41", 1},
        Case{"ascii_in_jis_x0208", JisX0208, "A1", "23 41 23 31", 2},
        // ICU takes these fallbacks for private use without asking.
        Case{"private_use_in_mac_greek", Encodings::MacGreek, "\uF8A0", "9C", 1},
        Case{"private_use_in_shift_jis", ShiftJIS, "\uF86F", "87 82", 1},
        Case{"private_use_in_iso_2022_jp", Iso2022JP, "\uF86F", "1B 24 42 2D 62 1B 28 42", 1}),
    CaseName);

// Sets without single bytes write a substitute of two bytes, counted once.
INSTANTIATE_TEST_SUITE_P(
    TwoByteSubstitute, Written,
    testing::Values(
        Case{"cns_plane_2", CnsPlane2, "\u4E42A\u4E42\u4E42", "21 21 72 7E 21 21 21 21", 1},
        Case{"cns_plane_2_four_missing", CnsPlane2, "\u20AC\u20AC\u20AC\u20AC", "72 7E 72 7E 72 7E 72 7E", 4},
        Case{"cns_plane_3", CnsPlane3, "\u20AC", "67 7E", 1},
        Case{"gb_2312_80", Gb2312GL, "\u20AC\u4E2D", "23 3F 56 50", 1},
        Case{"jis_x0212", JisX0212, "\u20AC\u4E02", "21 21 30 21", 1},
        Case{"jis_x0208", JisX0208, "\u20AC", "21 29", 1},
        Case{"ksc_87", Ksc87, "\u20AC", "23 3F", 1}),
    CaseName);

// Best fits to another character stay replacements.
INSTANTIATE_TEST_SUITE_P(
    OtherCharacter, Written,
    testing::Values(Case{"a_grave_is_not_a", Big5, "\u00C0", "3F", 1},
                    Case{"a_grave_is_not_small_a_grave", GBK, "\u00C0", "3F", 1},
                    Case{"superscript_two_is_not_two", Encodings::MacRoman, "\u00B2", "3F", 1},
                    Case{"en_quad_is_not_a_space", Encodings::MacRoman, "\u2000", "3F", 1},
                    Case{"horizontal_bar_is_not_em_dash_outside_jis", Encodings::MacRoman, "\u2015", "3F", 1},
                    Case{"wave_dash_is_not_tilde_operator", EucKR, "\u301C", "3F", 1},
                    Case{"double_vertical_line_outside_jis", Big5, "\u2016", "3F", 1},
                    Case{"lateral_click_is_not_parallel", GBK, "\u01C1", "3F", 1},
                    // DOS Latin2's table has no code for the not sign at all, either way.
                    Case{"not_sign_dos_latin2", Encodings::DOSLatin2, "\u00AC", "3F", 1}),
    CaseName);

// HZ shifts exactly where the mode changes: never before ASCII at the start, always back at the end.
INSTANTIATE_TEST_SUITE_P(
    HzShifts, Written,
    testing::Values(Case{"ascii_only", Hz, "ab", "61 62", 0},
                    Case{"chinese_only", Hz, "\u4E2D\u6587", "7E 7B 56 50 4E 44 7E 7D", 0},
                    Case{"ascii_then_chinese", Hz, "a\u4E2D", "61 7E 7B 56 50 7E 7D", 0},
                    Case{"chinese_then_ascii", Hz, "\u4E2Da", "7E 7B 56 50 7E 7D 61", 0},
                    Case{"ascii_chinese_ascii", Hz, "a\u4E2Da", "61 7E 7B 56 50 7E 7D 61", 0},
                    Case{"line_break_between", Hz, "\u4E2D\n\u4E2D", "7E 7B 56 50 7E 7D 0A 7E 7B 56 50 7E 7D", 0},
                    Case{"tilde_and_brace", Hz, "~}", "7E 7E 7D", 0},
                    Case{"starts_with_tilde", Hz, "~\u4E2D", "7E 7E 7E 7B 56 50 7E 7D", 0},
                    Case{"tilde_after_chinese", Hz, "\u4E2D~", "7E 7B 56 50 7E 7D 7E 7E", 0},
                    Case{"tilde_between_ascii", Hz, "a~b", "61 7E 7E 62", 0},
                    Case{"empty", Hz, "", "", 0},
                    // GBK holds it, GB 2312 does not.
                    Case{"outside_gb_2312", Hz, "\u4E2D\u4E02", "7E 7B 56 50 7E 7D 3F", 1},
                    Case{"replaced_after_chinese", Hz, "\u4E2D\u20AC", "7E 7B 56 50 7E 7D 3F", 1},
                    Case{"replaced_before_chinese", Hz, "\u20AC\u4E2D", "3F 7E 7B 56 50 7E 7D", 1},
                    // GBK's twin of the broken bar lies outside GB 2312: replaced twice, counted once.
                    Case{"twin_outside_gb_2312", Hz, "\u00A6", "3F", 1}),
    CaseName);

// Windows Vietnamese writes a letter it lacks as a letter it holds and the combining tone marks.
INSTANTIATE_TEST_SUITE_P(
    Vietnamese, Written,
    testing::Values(
        Case{"words", Encodings::WindowsVietnamese, "Ti\u1EBFng Vi\u1EC7t", "54 69 EA EC 6E 67 20 56 69 EA F2 74", 0},
        Case{"dot_below", Encodings::WindowsVietnamese, "\u1EA1", "61 F2", 0},
        Case{"hook_above", Encodings::WindowsVietnamese, "\u1EA3", "61 D2", 0},
        Case{"tilde_on_a", Encodings::WindowsVietnamese, "\u00E3\u00C3\u00F5", "61 DE 41 DE 6F DE", 0},
        Case{"held_as_they_are", Encodings::WindowsVietnamese, "\u00E1\u00E0\u0111\u01B0", "E1 E0 F0 FD", 0},
        Case{"circumflex_and_dot", Encodings::WindowsVietnamese, "\u1EAD", "E2 F2", 0},
        Case{"breve_and_acute", Encodings::WindowsVietnamese, "\u1EAF", "E3 EC", 0},
        Case{"horn_and_grave", Encodings::WindowsVietnamese, "\u1EDD", "F5 CC", 0},
        Case{"horn_and_dot", Encodings::WindowsVietnamese, "\u1EF1", "FD F2", 0},
        Case{"capital_y_tilde", Encodings::WindowsVietnamese, "\u1EF8", "59 DE", 0},
        Case{"decomposed_input", Encodings::WindowsVietnamese, "e\u0302\u0301", "EA EC", 0},
        Case{"decomposed_in_canonical_order", Encodings::WindowsVietnamese, "a\u0323\u0302", "E2 F2", 0},
        Case{"letter_and_tone_kept", Encodings::WindowsVietnamese, "a\u0301", "61 EC", 0},
        // Two marks that cannot be reordered: the tilde stays apart, before the acute.
        Case{"o_tilde_acute", Encodings::WindowsVietnamese, "\u1E4C", "4F DE EC", 0},
        Case{"angstrom", Encodings::WindowsVietnamese, "\u212B", "C5", 0},
        Case{"macron_not_held", Encodings::WindowsVietnamese, "\u01D5", "3F", 1},
        Case{"mark_not_held_after_letter", Encodings::WindowsVietnamese, "x\u0302", "78 3F", 1},
        Case{"mark_at_the_start", Encodings::WindowsVietnamese, "\u0301a", "EC 61", 0},
        Case{"other_script", Encodings::WindowsVietnamese, "\u4E2D", "3F", 1}),
    CaseName);

TEST(WrittenText, VietnameseFromALegacySource) {
  Encoded e = Encode(Encodings::ISOLatin1(), Encodings::WindowsVietnamese(), "\xE3z\xF5");
  EXPECT_EQ(e.hex, "61 DE 7A 6F DE");
  EXPECT_EQ(e.replaced, 0);
  // A byte the source does not define is one replaced character, not two.
  e = Encode(Encodings::ASCII(), Encodings::WindowsVietnamese(), "a\x80" "b");
  EXPECT_EQ(e.hex, "61 3F 62");
  EXPECT_EQ(e.replaced, 1);
}

TEST(WrittenText, VietnameseReadsBackAsTheSameText) {
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
  ASSERT_TRUE(U_SUCCESS(err));
  // Every precomposed Vietnamese vowel with its tone.
  std::string text;
  for (uint32_t c = 0x1EA0; c <= 0x1EF9; ++c) text += Utf8Of(c);
  auto conv = GetTextConverter(Encodings::UTF8(), Encodings::WindowsVietnamese());
  std::string bytes = conv->ConvertBytes(text);
  EXPECT_EQ(conv->replacements(), 0);
  EXPECT_EQ(Normalized(nfc, Decode(Encodings::WindowsVietnamese(), bytes)), Normalized(nfc, text));
}

TEST(WrittenText, HzReadsBackAsTheSameText) {
  const std::string texts[] = {"a\u4E2Db", "\u4E2D", "~\u6587~", "\u4E2D\n\u6587\r\nx", "~}~{", "\u4E2D~}"};
  for (const std::string& t : texts) {
    auto conv = GetTextConverter(Encodings::UTF8(), Hz());
    EXPECT_EQ(Decode(Hz(), conv->ConvertBytes(t)), t);
  }
  // From a legacy source too; the broken bar, whose twin in GBK lies outside GB 2312, counts once.
  EXPECT_EQ(Encode(GBK(), Hz(), "\xD6\xD0").hex, "7E 7B 56 50 7E 7D");
  Encoded bar = Encode(Encodings::ISOLatin1(), Hz(), "\xA6");
  EXPECT_EQ(bar.hex, "3F");
  EXPECT_EQ(bar.replaced, 1);
}

// ICU writes the private-use fallbacks without calling back: counted from any source.
TEST(WrittenText, PrivateUseFallbackCountsFromEverySource) {
  Encoded e = Encode(Encodings::UTF16LE(), ShiftJIS(), std::string("\x6F\xF8" "a\x00", 4));
  EXPECT_EQ(e.hex, "87 82 61");
  EXPECT_EQ(e.replaced, 1);
  e = Encode(Encodings::UTF16LE(), Encodings::MacGreek(), std::string("\xA0\xF8", 2));
  EXPECT_EQ(e.hex, "9C");
  EXPECT_EQ(e.replaced, 1);
}

// Reading stays as it was: the other codes still read as the characters the tables give them.
TEST(WrittenText, ReadingIsUnchanged) {
  EXPECT_EQ(Decode(ShiftJIS(), "\x81\x60\x81\x91"), "\uFF5E\uFFE0");
  EXPECT_EQ(Decode(Encodings::DOSLatinUS(), "\xE6"), "\u03BC");
  EXPECT_EQ(Decode(Encodings::WindowsVietnamese(), "a\xF2"), "a\u0323");
}

// What turning on ICU's fallbacks would change, measured over every offered encoding: where the
// converter writes more than the substitute for such a character, what it writes reads back as the
// same character (equal under compatibility normalisation, or one of the JIS pairs in a Japanese
// encoding), never a best fit to another.
TEST(WrittenText, FallbacksKeptAreTheSameCharacter) {
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&err);
  ASSERT_TRUE(U_SUCCESS(err));
  const std::map<std::string, std::string> jisPairs = {
      {"\u301C", "\uFF5E"}, {"\u2016", "\u2225"}, {"\u2212", "\uFF0D"}, {"\u2014", "\u2015"}};
  int keptTotal = 0, otherTotal = 0, rejectedTotal = 0;
  for (const TextEncoding* e : Legacy()) {
    SCOPED_TRACE(e->internetName);
    UErrorCode openErr = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> icu(ucnv_open(e->icuName.c_str(), &openErr), ucnv_close);
    ASSERT_TRUE(U_SUCCESS(openErr));
    UErrorCode cbErr = U_ZERO_ERROR;
    ucnv_setFromUCallBack(icu.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &cbErr);
    ucnv_setFallback(icu.get(), true);
    // The characters ICU writes only with its fallbacks on.
    std::unique_ptr<USet, void (*)(USet*)> withFallbacks(uset_openEmpty(), uset_close), roundTrip(uset_openEmpty(), uset_close);
    UErrorCode setErr = U_ZERO_ERROR;
    ucnv_getUnicodeSet(icu.get(), withFallbacks.get(), UCNV_ROUNDTRIP_AND_FALLBACK_SET, &setErr);
    ucnv_getUnicodeSet(icu.get(), roundTrip.get(), UCNV_ROUNDTRIP_SET, &setErr);
    ASSERT_TRUE(U_SUCCESS(setErr));
    uset_removeAll(withFallbacks.get(), roundTrip.get());
    auto conv = GetTextConverter(Encodings::UTF8(), e);
    const bool japanese = e->base == 0x420 || e->base == 0xA01 || e->base == 0x920 || e->base == 0x820 || e->base == 0x821;
    int kept = 0, otherTwin = 0, rejected = 0;
    for (int32_t r = 0; r < uset_getItemCount(withFallbacks.get()); ++r) {
      UChar32 lo, hi;
      UErrorCode itemErr = U_ZERO_ERROR;
      uset_getItem(withFallbacks.get(), r, &lo, &hi, nullptr, 0, &itemErr);
      for (UChar32 c = lo; c <= hi; ++c) {
        if (c >= 0xE000 && c <= 0xF8FF) continue;  // private use: ICU takes those fallbacks always
        UChar units[2];
        int32_t len = 0;
        U16_APPEND_UNSAFE(units, len, c);
        char fb[32];
        UErrorCode fbErr = U_ZERO_ERROR;
        ucnv_resetFromUnicode(icu.get());
        int32_t fbLen = ucnv_fromUChars(icu.get(), fb, sizeof fb, units, len, &fbErr);
        if (U_FAILURE(fbErr)) continue;
        const std::string ch = Utf8Of(static_cast<uint32_t>(c));
        int64_t replaced = 0;
        std::string ours = conv->ConvertBytes(ch, &replaced);
        if (replaced == 1) {
          ++rejected;
          continue;
        }
        ASSERT_EQ(replaced, 0) << "U+" << std::hex << c;
        // Where ICU's fallback is a best fit (the yen sign as a backslash), the same character may still
        // be there in another width.
        if (ours == std::string(fb, static_cast<size_t>(fbLen))) ++kept;
        else ++otherTwin;
        std::string back = Decode(e, ours);
        bool jis = false;
        for (const auto& [a, b] : jisPairs) jis = jis || (japanese && ((ch == a && back == b) || (ch == b && back == a)));
        EXPECT_TRUE(jis || Normalized(nfkc, back) == Normalized(nfkc, ch)) << "U+" << std::hex << c << " reads back as " << back;
      }
    }
    keptTotal += kept;
    otherTotal += otherTwin;
    rejectedTotal += rejected;
    std::cout << e->internetName << " (" << e->icuName << "): fallbacks kept " << kept << ", same character in another form "
              << otherTwin << ", rejected " << rejected << "\n";
  }
  std::cout << "all: kept " << keptTotal << ", same character in another form " << otherTotal << ", rejected "
            << rejectedTotal << "\n";
  EXPECT_GT(keptTotal, 0);
}


// The sets that hold the JIS symbols as one character each, whichever of two code points a table gives it.
bool IsJapanese(const TextEncoding* e) {
  switch (e->base) {
    case 0x1: case 0x420: case 0xA01: case 0x920: case 0x820: case 0x821: case 0x621: case 0x622: case 0x624:
      return true;
    default:
      return false;
  }
}

// Whether `back` is the character c as read back: c itself, a canonical equivalent, or in a Japanese set
// the other code point of one JIS symbol.
bool SameCharacter(uint32_t c, const std::string& back, bool japanese) {
  static const std::map<uint32_t, uint32_t> jis = {
      {0xA2, 0xFFE0},   {0xA3, 0xFFE1},   {0xAC, 0xFFE2},   {0x301C, 0xFF5E}, {0x2016, 0x2225},
      {0x2212, 0xFF0D}, {0x2014, 0x2015}, {0xFFE0, 0xA2},   {0xFFE1, 0xA3},   {0xFFE2, 0xAC},
      {0xFF5E, 0x301C}, {0x2225, 0x2016}, {0xFF0D, 0x2212}, {0x2015, 0x2014}};
  const std::string ch = Utf8Of(c);
  if (back == ch) return true;
  auto it = jis.find(c);
  if (japanese && it != jis.end() && back == Utf8Of(it->second)) return true;
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
  return U_SUCCESS(err) && Normalized(nfd, back) == Normalized(nfd, ch);
}

// Every offered target, every character of the BMP and the compatibility ideographs beyond it, one at a
// time: it counts as replaced exactly when what is read back is not the same character.
TEST(WrittenText, CountsEveryCharacterThatReadsBackOtherwise) {
  int wrong = 0;
  for (const TextEncoding* e : Offered()) {
    SCOPED_TRACE(e->internetName);
    auto enc = GetTextConverter(Encodings::UTF8(), e);
    auto dec = GetTextConverter(e, Encodings::UTF8());
    ASSERT_TRUE(enc && dec);
    const bool japanese = IsJapanese(e);
    auto check = [&](uint32_t c) {
      int64_t replaced = 0;
      const std::string bytes = enc->ConvertBytes(Utf8Of(c), &replaced);
      const std::string back = dec->ConvertBytes(bytes);
      const int64_t want = SameCharacter(c, back, japanese) ? 0 : 1;
      if (replaced != want && ++wrong <= 40)
        ADD_FAILURE() << e->internetName << ": U+" << std::hex << std::uppercase << c << " written as " << HexOf(bytes)
                      << ", read back as " << back << ", counted " << replaced;
    };
    // U+FFFD marks a replacement itself: written as the substitute, it counts though it may read back as it is.
    for (uint32_t c = 0; c < 0x10000; ++c)
      if ((c < 0xD800 || c > 0xDFFF) && c != 0xFFFD) check(c);
    for (uint32_t c = 0x2F800; c < 0x2FA20; ++c) check(c);
  }
  EXPECT_EQ(wrong, 0);
}


// The characters of a UTF-8 text.
std::u32string Chars(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), i, utf8.size(), c);
    out += static_cast<char32_t>(c < 0 ? 0xFFFD : c);
  }
  return out;
}

// Sets of pairs alone: a character they lack, with or without a twin, at every place among characters they
// hold, takes one place on the way back and counts once.
TEST(WrittenText, SetsOfPairsKeepEveryPlace) {
  for (uint32_t base : {0x621u, 0x622u, 0x623u, 0x630u, 0x640u, 0x651u, 0x652u, 0x653u}) {
    const TextEncoding* e = GetTextEncoding(base);
    ASSERT_TRUE(e && e->CanConvert()) << std::hex << base;
    SCOPED_TRACE(e->internetName);
    auto enc = GetTextConverter(Encodings::UTF8(), e);
    auto dec = GetTextConverter(e, Encodings::UTF8());
    // The first ideograph the set holds both ways.
    std::string held;
    for (uint32_t c = 0x4E00; c < 0xA000 && held.empty(); ++c) {
      int64_t replaced = 0;
      if (dec->ConvertBytes(enc->ConvertBytes(Utf8Of(c), &replaced)) == Utf8Of(c) && replaced == 0) held = Utf8Of(c);
    }
    ASSERT_FALSE(held.empty());
    const std::string kinds[] = {held, "\u0E01", "A"};  // held; lacking; lacking, with a full-width twin
    for (int pattern = 0; pattern < 243; ++pattern) {
      std::string text;
      int64_t lacking = 0;
      for (int place = 0, p = pattern; place < 5; ++place, p /= 3) {
        text += kinds[p % 3];
        lacking += p % 3 != 0;
      }
      int64_t replaced = 0;
      const std::string bytes = enc->ConvertBytes(text, &replaced);
      EXPECT_EQ(replaced, lacking) << HexOf(bytes);
      const std::u32string back = Chars(dec->ConvertBytes(bytes));
      ASSERT_EQ(back.size(), 5u) << HexOf(bytes);
      for (int place = 0, p = pattern; place < 5; ++place, p /= 3) {
        if (p % 3 == 0) {
          EXPECT_EQ(Utf8Of(back[static_cast<size_t>(place)]), held) << HexOf(bytes) << " at " << place;
        }
      }
    }
  }
}

}  // namespace
