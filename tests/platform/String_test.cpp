/*
 * Checks how String pairs bytes with an encoding tag: literals are tagged UTF-8, raw bytes stay
 * untagged, and ConvertEncoding rewrites the bytes into the target encoding while counting
 * replaced characters. Further tests cover the Unicode forms in each byte order, encoding identity
 * and locale codeset lookup, case folding and case mapping, and line-ending replacement. The rest
 * covers round trips with Quibbet and the lenient Base64 and quoted-printable decoders.
 */
#include "platform/String.h"

#include <gtest/gtest.h>

#include "quibbet/Quibbet.h"

namespace {

TEST(String, LiteralsAreUTF8AndBytesKeepTheirTag) {
  // "Grüße" takes 7 bytes in UTF-8: five characters, with ü and ß two bytes each.
  String s = "Grüße";
  EXPECT_EQ(s.Encoding(), Encodings::UTF8());
  EXPECT_EQ(s.LenB(), 7);
  // The explicit length of 2 keeps the embedded NUL byte, and with no encoding given the tag is
  // null.
  String raw(std::string("\xFF\x00", 2));
  EXPECT_EQ(raw.Encoding(), nullptr);
  EXPECT_EQ(raw.LenB(), 2);
  // DefineEncoding only retags; the bytes stay as they were.
  EXPECT_EQ(s.DefineEncoding(Encodings::ISOLatin1()).Bytes(), s.Bytes());
}

TEST(String, ConvertEncodingConvertsAndTags) {
  String s = "Grüße €";
  int64_t replaced = 0;
  // ü and ß each map to a single Latin-1 byte, but the euro sign has none, so it becomes ? and the
  // counter ends at 1.
  String latin1 = s.ConvertEncoding(Encodings::ISOLatin1(), &replaced);
  EXPECT_EQ(latin1.Bytes(), "Gr\xFC\xDF" "e ?");
  EXPECT_EQ(latin1.Encoding(), Encodings::ISOLatin1());
  EXPECT_EQ(replaced, 1);
  // Going back to UTF-8 keeps the ?, since the euro was already lost on the way out.
  EXPECT_EQ(latin1.ConvertEncoding(Encodings::UTF8()).Bytes(), "Grüße ?");
  EXPECT_EQ(latin1.ToUTF8(), "Grüße ?");
  // Untagged bytes are taken as UTF-8.
  EXPECT_EQ(String(std::string("\xC3\xA9")).ConvertEncoding(Encodings::DOSLatinUS()).Bytes(), "\x82");
  // No converter: the text stays as it was.
  String mac = s.ConvertEncoding(Encodings::MacArmenian());
  // MacArmenian has no converter, so the bytes and the UTF-8 tag come back unchanged instead of
  // failing.
  EXPECT_EQ(mac.Bytes(), s.Bytes());
  EXPECT_EQ(mac.Encoding(), Encodings::UTF8());
}

TEST(String, UnicodeFormsConvertInTheirByteOrder) {
  // U+1F600 lies beyond the BMP, so UTF-16 needs the surrogate pair D83D DE00, while UTF-32 writes
  // it as 0001F600.
  String s = "A\xF0\x9F\x98\x80";  // A and U+1F600
  EXPECT_EQ(s.ConvertEncoding(Encodings::UTF16BE()).Bytes(), std::string("\x00\x41\xD8\x3D\xDE\x00", 6));
  EXPECT_EQ(s.ConvertEncoding(Encodings::UTF16LE()).Bytes(), std::string("\x41\x00\x3D\xD8\x00\xDE", 6));
  // The unmarked UTF16 and UCS4 forms come out in little-endian order here, with no byte-order
  // mark in front.
  EXPECT_EQ(s.ConvertEncoding(Encodings::UTF16()).Bytes(), std::string("\x41\x00\x3D\xD8\x00\xDE", 6));
  EXPECT_EQ(s.ConvertEncoding(Encodings::UTF32BE()).Bytes(), std::string("\0\0\0\x41\0\x01\xF6\x00", 8));
  EXPECT_EQ(s.ConvertEncoding(Encodings::UCS4()).Bytes(), std::string("\x41\0\0\0\x00\xF6\x01\0", 8));
  // A round trip through UTF-32LE must give back the original UTF-8 bytes.
  EXPECT_EQ(s.ConvertEncoding(Encodings::UTF32LE()).ConvertEncoding(Encodings::UTF8()).Bytes(), s.Bytes());
}

TEST(String, UnicodeEncodingsAreDistinctAndNamed) {
  const TextEncoding* all[] = {Encodings::UTF8(),    Encodings::UTF16(),   Encodings::UCS4(),   Encodings::UTF16BE(),
                               Encodings::UTF16LE(), Encodings::UTF32BE(), Encodings::UTF32LE()};
  for (size_t i = 0; i < std::size(all); ++i) {
    ASSERT_NE(all[i], nullptr);
    EXPECT_FALSE(all[i]->internetName.empty());
    EXPECT_TRUE(all[i]->CanConvert());
    // The inner loop compares each pair once, so all seven encodings must differ from one another.
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(SameEncoding(all[i], all[j]));
  }
  // Two null encodings count as the same, but null and a real encoding do not.
  EXPECT_TRUE(SameEncoding(nullptr, nullptr));
  EXPECT_FALSE(SameEncoding(Encodings::UTF8(), nullptr));
  EXPECT_EQ(Encodings::UTF8()->internetName, "UTF-8");
  // An unknown base number gives null rather than a fallback.
  EXPECT_EQ(GetTextEncoding(0x12345), nullptr);
}

TEST(String, SystemDefaultFollowsTheLocaleCodeset) {
  EXPECT_EQ(Encodings::ForCodeset("UTF-8"), Encodings::UTF8());
  EXPECT_EQ(Encodings::ForCodeset("ANSI_X3.4-1968"), Encodings::ASCII());
  EXPECT_EQ(Encodings::ForCodeset("ISO-8859-15"), Encodings::ISOLatin9());
  EXPECT_EQ(Encodings::ForCodeset("KOI8-R"), Encodings::KOI8_R());
  // Both the empty codeset and an unknown one fall back to MacRoman.
  EXPECT_EQ(Encodings::ForCodeset(""), Encodings::MacRoman());
  EXPECT_EQ(Encodings::ForCodeset("no-such-codeset"), Encodings::MacRoman());
  // A codeset outside the offered list still gives a working encoding of its own.
  const TextEncoding* hk = Encodings::ForCodeset("BIG5-HKSCS");
  ASSERT_NE(hk, nullptr);
  EXPECT_TRUE(hk->CanConvert());
  // A second lookup of the same codeset must give the same pointer, so the extra encoding is made
  // once and kept.
  EXPECT_EQ(hk, Encodings::ForCodeset("BIG5-HKSCS"));
  EXPECT_EQ(String("中").ConvertEncoding(hk).Bytes(), "\xA4\xA4");
  ASSERT_NE(Encodings::SystemDefault(), nullptr);
  EXPECT_TRUE(Encodings::SystemDefault()->CanConvert());
}

TEST(String, EqualsIgnoreCaseComparesAsTheReaderSeesIt) {
  struct Case {
    String a, b;
    bool equal;
  } cases[] = {
      {"UTF-8", "utf-8", true},
      {"Straße", "STRASSE", true},
      {"Ärger", "ärger", true},
      {"ÄRGER", "arger", false},
      {"abc", "abcd", false},
      {"", "", true},
      {String("\xC4rger", Encodings::ISOLatin1()), "äRGER", true},
      // Kelvin sign, long s, the ff ligature and final sigma fold onto letters of other texts.
      {"\u212A to \u017F", "k TO S", true},
      {"\uFB00", "FF", true},
      {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2", true},
      {"\u0130", "i\u0307", true},
      {"\u0130", "i", false},
      {"\u00E4", "a\u0308", false},
      {"K\xC3", "k\xC3", true},
      {"K\xC3", "k\xEF\xBF\xBD", true},
  };
  // Each case is checked two ways, EqualsIgnoreCase on the Strings and FoldCase on their UTF-8,
  // and both must agree. Folding is full, so ß matches SS. İ folds to i plus a combining dot, so
  // it matches that pair but not a plain i. There is no normalization, so ä does not match a with
  // a combining diaeresis. A stray byte compares like the replacement character.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.ToUTF8() + " / " + c.b.ToUTF8());
    // The Latin-1 case shows that each side is read through its own tag before folding.
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal);
    EXPECT_EQ(FoldCase(c.a.ToUTF8()) == FoldCase(c.b.ToUTF8()), c.equal);
  }
  // FoldCase lowers the letters, turns ß into ss and Ä into ä.
  EXPECT_EQ(FoldCase("Stra\u00DFe \u00C4RGER"), "strasse \u00E4rger");
  // Plain == compares exactly, case included.
  EXPECT_FALSE(String("A") == String("a"));
}

TEST(String, CaseMapping) {
  EXPECT_EQ(Lowercase("UTF-16 ÄÖ").Bytes(), "utf-16 äö");
  // Uppercasing grows ß into SS, as the full case mapping does.
  EXPECT_EQ(Uppercase("iso-8859-1 straße").Bytes(), "ISO-8859-1 STRASSE");
}

// Every CR LF, lone CR and lone LF becomes eol, and CR LF counts as one break while LF then CR
// counts as two. So "\n\r\r\n\r" holds four breaks (LF, CR, CR LF, CR) and becomes four CRs, and a
// CR at the very end is still a break.
TEST(String, ReplaceLineEndings) {
  struct Case {
    const char* in;
    const char* eol;
    const char* out;
  } cases[] = {
      {"a\r\nb\rc\nd", "\n", "a\nb\nc\nd"},
      {"a\r\nb\rc\nd", "\r\n", "a\r\nb\r\nc\r\nd"},
      {"\n\r\r\n\r", "\r", "\r\r\r\r"},
      {"\r\n\r\n", "\n", "\n\n"},
      {"no breaks", "\r", "no breaks"},
      {"", "\n", ""},
      {"end\r", "\n", "end\n"},
  };
  for (const Case& c : cases) {
    String out = ReplaceLineEndings(String(std::string(c.in), Encodings::ISOLatin1()), c.eol);
    EXPECT_EQ(out.Bytes(), c.out) << c.in;
    // The output keeps the input's Latin-1 tag.
    EXPECT_EQ(out.Encoding(), Encodings::ISOLatin1());
  }
}

TEST(String, QuibbetConversionKeepsBytesAndTags) {
  // A width of 8 yields UTF-8, 16 with the flag true yields UTF-16BE, and 0 yields no tag at all.
  Quibbet q(std::string("h\xC3\xA9"), 8, true);
  String s = StringFromQuibbet(q);
  EXPECT_EQ(s.Encoding(), Encodings::UTF8());
  EXPECT_EQ(s.Bytes(), "h\xC3\xA9");
  EXPECT_EQ(StringFromQuibbet(Quibbet(std::string("\0a", 2), 16, true)).Encoding(), Encodings::UTF16BE());
  EXPECT_EQ(StringFromQuibbet(Quibbet(std::string("\xFF"), 0, true)).Encoding(), nullptr);
  Quibbet back = QuibbetFromString(s);
  EXPECT_EQ(back.UTF(), 8);
  EXPECT_EQ(back.Str(), s.Bytes());
  // Going back, UTF-16LE gives width 16 with BigEndian false, while Latin-1, which is no Unicode
  // form, gives width 0.
  Quibbet le = QuibbetFromString(String(std::string("a\0", 2), Encodings::UTF16LE()));
  EXPECT_EQ(le.UTF(), 16);
  EXPECT_FALSE(le.BigEndian());
  EXPECT_EQ(QuibbetFromString(String(std::string("\xE9"), Encodings::ISOLatin1())).UTF(), 0);
}

TEST(Base64, Rfc4648Vectors) {
  const char* pairs[][2] = {{"", ""},         {"Zg==", "f"},         {"Zm8=", "fo"},         {"Zm9v", "foo"},
                            {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"}};
  for (auto& p : pairs) {
    String out = DecodeBase64(p[0]);
    EXPECT_EQ(out.Bytes(), p[1]) << p[0];
    // Decoded bytes carry no encoding.
    EXPECT_EQ(out.Encoding(), nullptr);
  }
}

// Characters outside the alphabet are skipped, padding ends a group and decoding goes on after it,
// and missing padding is accepted. "Zm9vYg" is four characters for foo plus two (12 bits) for b.
// "Zm9vY" leaves one character of 6 bits, less than a byte, so it is dropped.
TEST(Base64, LenientOnWhatMailCarries) {
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"Zm9v\r\nYmFy\r\n", "foobar"},     // line breaks of a mail body
      {" Zm9v YmFy !*", "foobar"},        // stray characters are ignored
      {"Zg==Zm8=", "ffo"},                // pieces one after the other
      {"Zm9vYg", "foob"},                 // padding left off
      {"Zm9vY", "foo"},                   // a lone sixth of a group holds no byte
      {"/+/+", "\xFF\xEF\xFE"},
      {"AAEC", std::string("\x00\x01\x02", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeBase64(c.in).Bytes(), c.out) << c.in;
}

// Soft breaks (= before CR LF or a bare LF) vanish, together with spaces between the = and the
// break. Padding before a real line end is dropped, but inner spaces stay. Hex escapes take either
// case, an escape with a non-hex digit is kept as written, and a lone = at the end is dropped as a
// soft break.
TEST(QuotedPrintable, Rfc2045Rules) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // The soft line breaks of the RFC's own example.
      {"Now's the time =\r\nfor all folk to come=\r\n to the aid of their country.",
       "Now's the time for all folk to come to the aid of their country."},
      {"caf=C3=A9", "caf\xC3\xA9"},
      {"a=3Db", "a=b"},
      {"a=3db", "a=b"},                // lower-case hex, as mail readers accept
      {"trailing   \r\nnext", "trailing\r\nnext"},  // padding before a line end goes
      {"tab\t\nx", "tab\nx"},
      {"soft =  \r\nbreak", "soft break"},          // padding after the = of a soft break
      {"lf=\nonly", "lfonly"},
      {"keep a=G1 and a=", "keep a=G1 and a"},      // a bad escape stays; a final = is a soft break
      {"inner  space", "inner  space"},
      {"=0D=0A", "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeQuotedPrintable(c.in).Bytes(), c.out) << c.in;
}

}  // namespace
