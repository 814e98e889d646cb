// Edge cases of the Unicode operations, as named byte tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quibbet/Quibbet.h"

namespace {

// Tests Quibbet's Unicode operations against tables of named cases. Each row gives input bytes,
// their encoding tags and the expected result, and each TEST walks its table and reports a
// mismatch under the row's name. Q builds a value from bytes, a UTF width (0, 8, 16 or 32 here)
// and a big-endian flag, and defaults to big-endian UTF-8. The ConvertTo test for bad input reuses
// the failing rows of the Verify table, so a new bad row there is checked by both tests.
Quibbet Q(std::string bytes, int utf = 8, bool be = true) { return Quibbet(std::move(bytes), utf, be); }
// The explicit length keeps NUL bytes inside the literal: B("a\0b", 3) has three bytes, where
// std::string("a\0b") would have one.
std::string B(const char* s, size_t n) { return std::string(s, n); }

// One row of the Verify table: the bytes, read under the tags utf and be, and the position Verify
// must return for them.
struct VerifyCase {
  const char* name;
  std::string bytes;
  int utf;
  bool be;
  int64_t bad;  // 0 valid, else 1-based position of the first bad byte
};

// Positions count bytes, not characters or units. A bad UTF-16 or UTF-32 unit is named by its
// first byte, so "UTF-16BE lone low" gives 3 and "UTF-32BE surrogate" gives 5. A cut or malformed
// sequence is named by its lead byte, so "cut three-byte before ASCII" gives 1. The one row tagged
// 0 expects 0 for bytes that would be bad as UTF-8.
const VerifyCase kVerify[] = {
    {"empty", "", 8, true, 0},
    {"ASCII", "plain text", 8, true, 0},
    {"two-byte é", "caf\xC3\xA9", 8, true, 0},
    {"three-byte €", "\xE2\x82\xAC", 8, true, 0},
    {"four-byte 😀", "\xF0\x9F\x98\x80", 8, true, 0},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", 8, true, 0},
    {"U+FFFF noncharacter is valid", "\xEF\xBF\xBF", 8, true, 0},
    {"U+D7FF below surrogates", "\xED\x9F\xBF", 8, true, 0},
    {"U+E000 above surrogates", "\xEE\x80\x80", 8, true, 0},
    {"NUL byte is valid", B("a\0b", 3), 8, true, 0},
    {"stray continuation", "ab\x80", 8, true, 3},
    {"overlong C0 80", "a\xC0\x80", 8, true, 2},
    {"overlong C1 BF", "\xC1\xBF", 8, true, 1},
    {"overlong E0 80 80", "x\xE0\x80\x80", 8, true, 2},
    {"overlong E0 9F BF", "\xE0\x9F\xBF", 8, true, 1},
    {"overlong F0 8F BF BF", "\xF0\x8F\xBF\xBF", 8, true, 1},
    {"surrogate D800", "ok\xED\xA0\x80", 8, true, 3},
    {"surrogate DFFF", "\xED\xBF\xBF", 8, true, 1},
    {"CESU-8 pair", "\xED\xA0\xBD\xED\xB8\x80", 8, true, 1},
    {"above U+10FFFF F4 90", "\xF4\x90\x80\x80", 8, true, 1},
    {"F5 lead", "\xF5\x80\x80\x80", 8, true, 1},
    {"FF byte", "abc\xFF", 8, true, 4},
    {"cut two-byte at end", "ab\xC3", 8, true, 3},
    {"cut three-byte at end", "ab\xE2\x82", 8, true, 3},
    {"cut four-byte at end", "\xF0\x9F\x98", 8, true, 1},
    {"cut three-byte before ASCII", "\xE2\x82" "A", 8, true, 1},
    {"bad after long ASCII run", std::string(100, 'a') + "\xC3\xA9" + std::string(40, 'b') + "\xC3", 8, true, 143},
    {"plain bytes are always valid", "\xFF\xFE\x80", 0, true, 0},
    {"UTF-16BE A", B("\0A", 2), 16, true, 0},
    {"UTF-16LE A", B("A\0", 2), 16, false, 0},
    {"UTF-16BE pair", B("\xD8\x3D\xDE\x00", 4), 16, true, 0},
    {"UTF-16LE pair", B("\x3D\xD8\x00\xDE", 4), 16, false, 0},
    {"UTF-16BE lone high then A", B("\xD8\x00\0A", 4), 16, true, 1},
    {"UTF-16BE lone low", B("\0A\xDC\x00", 4), 16, true, 3},
    {"UTF-16BE high at end", B("\0A\xD8\x00", 4), 16, true, 3},
    {"UTF-16 odd length", B("\0A\0", 3), 16, true, 3},
    {"UTF-16LE lone low after A", B("A\0\x00\xDC", 4), 16, false, 3},
    {"UTF-32BE 😀", B("\0\x01\xF6\x00", 4), 32, true, 0},
    {"UTF-32LE 😀", B("\x00\xF6\x01\0", 4), 32, false, 0},
    {"UTF-32BE surrogate", B("\0\0\0A\0\0\xD8\x00", 8), 32, true, 5},
    {"UTF-32BE above U+10FFFF", B("\0\x11\0\0", 4), 32, true, 1},
    {"UTF-32LE FFFFFFFF", "\xFF\xFF\xFF\xFF", 32, false, 1},
    {"UTF-32 cut unit", B("\0\0\0A\0\0", 6), 32, true, 5},
};

TEST(UnicodeVerify, Table) {
  // Because Verify gives 0 or one byte position, each row compares a single number, and the row's
  // name says which row failed.
  for (const VerifyCase& c : kVerify) EXPECT_EQ(Q(c.bytes, c.utf, c.be).Verify(), c.bad) << c.name;
}

// One conversion: the source bytes under fromUtf and fromBe, the tags wanted, and the exact bytes
// to expect. Every row is valid input, so the test also expects bad to be 0.
struct ConvertCase {
  const char* name;
  std::string from;
  int fromUtf;
  bool fromBe;
  int toUtf;
  bool toBe;
  std::string to;
};

// The same four characters in each form, so each conversion row can be checked against one fixed
// text in its target form.
const std::string kMixedUTF8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A é € 😀
const std::string kMixed16BE = B("\0A\0\xE9\x20\xAC\xD8\x3D\xDE\x00", 10);
const std::string kMixed16LE = B("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10);
const std::string kMixed32BE = B("\0\0\0A\0\0\0\xE9\0\0\x20\xAC\0\x01\xF6\x00", 16);
const std::string kMixed32LE = B("A\0\0\0\xE9\0\0\0\xAC\x20\0\0\x00\xF6\x01\0", 16);

// In "8 to 8" the bytes stay the same, yet the test expects BigEndian to be false, so the flag is
// kept even for UTF-8. Rows with target 0 expect bad to stay 0 even where a character is above
// U+00FF. The row named for that case expects the UTF-8 bytes back unchanged, tagged 0.
const ConvertCase kConvert[] = {
    {"8 to 16BE", kMixedUTF8, 8, true, 16, true, kMixed16BE},
    {"8 to 16LE", kMixedUTF8, 8, true, 16, false, kMixed16LE},
    {"8 to 32BE", kMixedUTF8, 8, true, 32, true, kMixed32BE},
    {"8 to 32LE", kMixedUTF8, 8, true, 32, false, kMixed32LE},
    {"16BE to 8", kMixed16BE, 16, true, 8, true, kMixedUTF8},
    {"16LE to 8", kMixed16LE, 16, false, 8, true, kMixedUTF8},
    {"16LE to 16BE", kMixed16LE, 16, false, 16, true, kMixed16BE},
    {"16BE to 32LE", kMixed16BE, 16, true, 32, false, kMixed32LE},
    {"32BE to 16LE", kMixed32BE, 32, true, 16, false, kMixed16LE},
    {"32LE to 8", kMixed32LE, 32, false, 8, true, kMixedUTF8},
    {"32LE to 32BE", kMixed32LE, 32, false, 32, true, kMixed32BE},
    {"8 to 8", kMixedUTF8, 8, true, 8, false, kMixedUTF8},
    {"empty", "", 16, false, 8, true, ""},
    {"single bytes to 8", "caf\xE9\xFF", 0, true, 8, true, "caf\xC3\xA9\xC3\xBF"},
    {"single bytes to 16LE", "\xE9", 0, true, 16, false, B("\xE9\0", 2)},
    {"8 to single bytes", "caf\xC3\xA9 \xC3\xBF", 0 + 8, true, 0, true, "caf\xE9 \xFF"},
    {"8 above U+00FF to single bytes keeps UTF-8", "\xE2\x82\xAC" "A", 8, true, 0, true, "\xE2\x82\xAC" "A"},
    {"16BE to single bytes", B("\0\xE9\x01\x01", 4), 16, true, 0, true, "\xE9\xC4\x81"},
    {"long ASCII 8 to 16LE", std::string(70, 'x') + "\xC3\xA9", 8, true, 16, false, [] {
       std::string s;
       // The expected UTF-16LE is built by hand: each x becomes x followed by a zero byte, giving
       // 70 units or 140 bytes, then the unit for é.
       for (int i = 0; i < 70; ++i) s += B("x\0", 2);
       return s + B("\xE9\0", 2);
     }()},
    {"long ASCII 16BE to 8", [] {
       std::string s;
       // The UTF-16BE source is 40 units of a zero byte then y (80 bytes), then one unit above
       // ASCII. The expected UTF-8 is 40 y's followed by that character's three bytes.
       for (int i = 0; i < 40; ++i) s += B("\0y", 2);
       return s + "\x20\xAC";
     }(), 16, true, 8, true, std::string(40, 'y') + "\xE2\x82\xAC"},
};

TEST(UnicodeConvertTo, Table) {
  for (const ConvertCase& c : kConvert) {
    int64_t bad = -1;
    // This overload takes no line ending. bad is preset to -1, so a call that never writes it
    // fails the check for 0.
    Quibbet r = Q(c.from, c.fromUtf, c.fromBe).ConvertTo(c.toUtf, c.toBe, &bad);
    EXPECT_EQ(r.ToString(), c.to) << c.name;
    EXPECT_EQ(bad, 0) << c.name;
    EXPECT_EQ(r.UTF(), c.toUtf) << c.name;
    EXPECT_EQ(r.BigEndian(), c.toBe) << c.name;
  }
}

TEST(UnicodeConvertTo, BadInputIsNeverRepairedButReported) {
  // Every bad case of the Verify table: the result is the input with its own tags, and converting
  // it on (as the detector does) still fails at the same byte.
  for (const VerifyCase& c : kVerify) {
    // A valid row has no fault to report and is checked by the conversion table instead.
    if (c.bad == 0) continue;
    for (int to : {8, 16, 32}) {
      for (bool be : {true, false}) {
        Quibbet src = Q(c.bytes, c.utf, c.be);
        int64_t bad = -1;
        Quibbet r = src.ConvertTo(to, be, &bad);
        // The same byte position is reported whatever the target form, including a target equal to
        // the source tags.
        EXPECT_EQ(bad, c.bad) << c.name << " to " << to;
        EXPECT_EQ(r.ToString(), c.bytes) << c.name << " to " << to;
        // r keeps the input bytes, so Verify on r finds the same fault, and converting r again
        // fails at the same byte.
        EXPECT_EQ(r.Verify(), c.bad) << c.name << " to " << to;
      }
    }
  }
}

TEST(UnicodeConvertTo, ToUTF8Shortcut) {
  Quibbet q = Q(kMixed16LE, 16, false);
  // ConvertToUTF8 must give the same bytes as "16LE to 8" and tag the result 8.
  EXPECT_EQ(q.ConvertToUTF8().ToString(), kMixedUTF8);
  EXPECT_EQ(q.ConvertToUTF8().UTF(), 8);
}

TEST(UnicodeBOM, MarkInFrontOfTheText) {
  // BOM puts the mark of the value's own tags in front. On an empty value that gives the mark
  // alone, and tag 0 has no mark at all.
  EXPECT_EQ(Quibbet::Empty(8, true).BOM(), "\xEF\xBB\xBF");
  EXPECT_EQ(Quibbet::Empty(16, true).BOM(), "\xFE\xFF");
  EXPECT_EQ(Quibbet::Empty(16, false).BOM(), "\xFF\xFE");
  EXPECT_EQ(Quibbet::Empty(32, true).BOM(), B("\0\0\xFE\xFF", 4));
  EXPECT_EQ(Quibbet::Empty(32, false).BOM(), B("\xFF\xFE\0\0", 4));
  EXPECT_EQ(Quibbet::Empty(0, true).BOM(), "");
  // With text, the mark goes ahead of the existing bytes and the tags are kept.
  Quibbet withText = Q(B("A\0", 2), 16, false).BOM();
  EXPECT_EQ(withText, B("\xFF\xFE" "A\0", 4));
  EXPECT_EQ(withText.UTF(), 16);
  EXPECT_FALSE(withText.BigEndian());
}

// EncodingReadBOM returns the mark's length in bytes and sets the tags from it, leaving the bytes
// in place. With no mark it returns 0 and the starting tags stay. A four-byte mark whose first two
// bytes match the UTF-16LE mark is taken as UTF-32LE, and a cut UTF-8 mark counts as none.
TEST(UnicodeEncodingReadBOM, Table) {
  struct Case {
    const char* name;
    std::string bytes;
    int length, utf;
    bool be;
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBFx", 3, 8, true},
      {"UTF-16BE", "\xFE\xFFx", 2, 16, true},
      {"UTF-16LE", "\xFF\xFEx", 2, 16, false},
      {"UTF-32BE", B("\0\0\xFE\xFF", 4), 4, 32, true},
      {"UTF-32LE wins over UTF-16LE", B("\xFF\xFE\0\0", 4), 4, 32, false},
      {"none keeps the tags", "abc", 0, 0, false},
      {"cut UTF-8 mark", "\xEF\xBB", 0, 0, false},
      {"empty", "", 0, 0, false},
  };
  for (const Case& c : cases) {
    // Each row starts as 0 and little-endian, so a mark that was read shows up in the tags.
    Quibbet q = Q(c.bytes, 0, false);
    EXPECT_EQ(q.EncodingReadBOM(), c.length) << c.name;
    EXPECT_EQ(q.UTF(), c.utf) << c.name;
    EXPECT_EQ(q.BigEndian(), c.be) << c.name;
    EXPECT_EQ(q.ToString(), c.bytes) << c.name << ": the bytes stay";
  }
}

// EncodingXMLGuess sets the tags from the opening bytes of a document. The UCS-4 2143 and 3412
// orders, EBCDIC and high bytes near the start all give tag 0 with big-endian set. A high byte
// after the declaration leaves UTF-8.
TEST(UnicodeEncodingXMLGuess, Table) {
  struct Case {
    const char* name;
    std::string bytes;
    int utf;
    bool be;
  } cases[] = {
      {"UTF-8 declaration", "<?xml version=\"1.0\"?>", 8, true},
      {"UTF-8 mark", "\xEF\xBB\xBF<?xml", 8, true},
      {"UTF-16BE mark", "\xFE\xFF\0<", 16, true},
      {"UTF-16LE mark", B("\xFF\xFE<\0", 4), 16, false},
      {"UCS-4 BE", B("\0\0\0<\0\0\0?", 8), 32, true},
      {"UCS-4 LE", B("<\0\0\0?\0\0\0", 8), 32, false},
      {"UCS-4 2143", B("\0\0<\0", 4), 0, true},
      {"UCS-4 3412", B("\0<\0\0", 4), 0, true},
      {"UTF-16BE <?", B("\0<\0?", 4), 16, true},
      {"UTF-16LE <?", B("<\0?\0", 4), 16, false},
      {"UTF-16LE element without declaration", B("<\0a\0", 4), 16, false},
      {"EBCDIC", "\x4C\x6F\xA7\x94", 0, true},
      {"no declaration, ASCII", "<root/>", 8, true},
      {"UTF-8 element name at the start", "<\xC3\xA9l\xC3\xA9ment/>", 8, true},
      {"high bytes near the start", "<\xE9l>", 0, true},
      {"Latin-1 after the start stays UTF-8", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>", 8, true},
      {"short", "<a", 8, true},
  };
  for (const Case& c : cases) {
    Quibbet q = Q(c.bytes, 16, false);
    q.EncodingXMLGuess();
    EXPECT_EQ(q.UTF(), c.utf) << c.name;
    EXPECT_EQ(q.BigEndian(), c.be) << c.name;
  }
}

// Each byte that is not part of valid UTF-8 becomes one question mark. A cut sequence of two bytes
// gives two marks and a surrogate sequence of three bytes gives three. Valid sequences and ASCII
// next to them stay.
TEST(UnicodeCleanse, EveryBadByteBecomesAQuestionMark) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"valid stays", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"one Latin-1 byte", "caf\xE9!", "caf?!"},
      {"cut sequence at the end", "ab\xE2\x82", "ab??"},
      {"overlong", "\xC0\x80x", "??x"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"cut before ASCII", "\xE2\x82" "A\xC3\xA9", "??A\xC3\xA9"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    Quibbet r = Q(c.in).Cleanse(128);
    EXPECT_EQ(r.ToString(), c.out) << c.name;
    EXPECT_EQ(r.Verify(), 0) << c.name;
    EXPECT_EQ(r.UTF(), 8) << c.name;
  }
}

TEST(UnicodeCleanse, WorksInTheTaggedForm) {
  // In the tagged form, whole units are replaced. In these 7 UTF-16BE bytes, the lone low
  // surrogate and the odd last byte each become a ? unit, so the result has 8 bytes.
  Quibbet r = Q(B("\0A\xDC\x00\0B\0", 7), 16, true).Cleanse();
  EXPECT_EQ(r.ToString(), B("\0A\0?\0B\0?", 8));
  EXPECT_EQ(r.Verify(), 0);
}

// Scan_BadUTF8AtEnd counts the bytes at the end that begin a sequence still able to be completed,
// for example 2 for two of three bytes. A complete tail, a stray continuation, an impossible lead,
// or a start no continuation could make valid gives 0.
TEST(UnicodeScanBadUTF8AtEnd, Table) {
  struct Case {
    const char* name;
    std::string bytes;
    int length;
  } cases[] = {
      {"complete", "a\xC3\xA9", 0},
      {"empty", "", 0},
      {"ASCII", "abc", 0},
      {"lead of two", "a\xC3", 1},
      {"lead of three", "a\xE2", 1},
      {"two of three", "a\xE2\x82", 2},
      {"three of four", "\xF0\x9F\x98", 3},
      {"complete four", "\xF0\x9F\x98\x80", 0},
      {"stray continuation is not incomplete", "a\x80", 0},
      {"impossible lead", "a\xFF", 0},
      {"overlong start is not a valid beginning", "a\xE0\x80", 0},
      {"surrogate start is not a valid beginning", "a\xED\xA0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Q(c.bytes).Scan_BadUTF8AtEnd(), c.length) << c.name;
}

// IsASCII holds only for bytes below 0x80, NUL and 0x7F included. The long runs put the non-ASCII
// byte after or before 100 ASCII bytes.
TEST(UnicodeCounts, IsASCIIAndLengthUTF8) {
  EXPECT_TRUE(Quibbet("").IsASCII());
  EXPECT_TRUE(Q(std::string(100, 'a') + B("\0\x7F", 2)).IsASCII());
  EXPECT_FALSE(Q(std::string(100, 'a') + "\x80").IsASCII());
  EXPECT_FALSE(Q("\xFF" + std::string(100, 'a')).IsASCII());
  EXPECT_EQ(Q(kMixedUTF8).LengthUTF8(), 4);
  EXPECT_EQ(Q(std::string(50, 'z')).LengthUTF8(), 50);
  // The last text counts 5: a, the bad byte, the two-byte character, and each of the two bytes of
  // the cut sequence.
  EXPECT_EQ(Q("a\xFF\xC3\xA9\xE2\x82").LengthUTF8(), 5) << "each bad byte counts as one";
}

// Characters decodes by the tags, so every form of the mixed text gives the same code points. With
// tag 0, each byte is its own code point.
TEST(UnicodeCharacters, CodePointsInTheTaggedForm) {
  std::vector<uint32_t> expected{'A', 0xE9, 0x20AC, 0x1F600};
  EXPECT_EQ(Q(kMixedUTF8).Characters(), expected);
  EXPECT_EQ(Q(kMixed16LE, 16, false).Characters(), expected);
  EXPECT_EQ(Q(kMixed16BE, 16, true).Characters(), expected);
  EXPECT_EQ(Q(kMixed32LE, 32, false).Characters(), expected);
  EXPECT_EQ(Q("A\xE9", 0).Characters(), (std::vector<uint32_t>{'A', 0xE9}));
}

// A bad UTF-8 byte or a leftover byte of a cut unit comes back as 0xDC00 plus the byte, so 0xE9
// gives 0xDCE9 and each zero byte gives 0xDC00. A lone UTF-16 surrogate and a UTF-32 value above
// U+10FFFF come back as themselves.
TEST(UnicodeCharacters, BadUnitsGiveSurrogateValuesNeverCharacters) {
  EXPECT_EQ(Q("a\xE9z").Characters(), (std::vector<uint32_t>{'a', 0xDCE9, 'z'}));
  EXPECT_EQ(Q(B("\xD8\x00\0A\0", 5), 16, true).Characters(), (std::vector<uint32_t>{0xD800, 'A', 0xDC00}));
  EXPECT_EQ(Q(B("\0\x11\0\0\0\0", 6), 32, true).Characters(), (std::vector<uint32_t>{0x110000, 0xDC00, 0xDC00}));
}

}  // namespace
