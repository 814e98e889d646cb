// The "XML Entities" pseudo-encoding.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/XMLEntitiesConverter.h"
#include "quibbet/Quibbet.h"
#include "unicode_test_util.h"

namespace {

using unicode_test::U;

// The references as Quibbet::Characters reads the text, written the slow and obvious way.
std::string ReferenceWriter(const std::string& utf8) {
  std::string out;
  // The longest reference, "&#x10FFFF;", is 10 characters plus the terminating NUL, so 16 bytes
  // are enough.
  char buf[16];
  for (uint32_t c : Quibbet(utf8).Characters()) {
    // "%02X" writes upper-case hex padded to at least two digits, so U+000A becomes "&#x0A;" while
    // U+10400 becomes "&#x10400;", which is the form the converter is expected to match.
    std::snprintf(buf, sizeof buf, "&#x%02X;", c);
    out += buf;
  }
  return out;
}

TEST(XMLEntitiesConverter, WritesEveryCharacterAsAReference) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"A", "&#x41;"},
      {"a b\n", "&#x61;&#x20;&#x62;&#x0A;"},
      {U({0x101}), "&#x101;"},
      {U({0xE9}), "&#xE9;"},
      {U({0xFFFD}), "&#xFFFD;"},
      {U({0x10400}), "&#x10400;"},
      {U({0x10FFFF}), "&#x10FFFF;"},
      {"&", "&#x26;"},
  };
  XMLEntitiesConverter xml(Quibbet(""), String("XML Entities"));
  for (const auto& c : cases) {
    // Every character is written as itself: nothing counts as replaced.
    int64_t replaced = 0;
    String out = xml.UTF8ToCustom(String::FromUTF8(c.in), &replaced);
    EXPECT_EQ(out.Bytes(), c.out) << c.in;
    EXPECT_EQ(replaced, 0) << c.in;
  }
}

TEST(XMLEntitiesConverter, BadBytesAreWrittenAsCharactersReadsThem) {
  const std::string cases[] = {
      "\xFF", "\x80", "a\xC3", "\xC3(", "\xE2\x82", "\xE2\x82" "A", "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\xC0\xAF", "\xF0\x8F\xBF\xBF", "\xE0\x9F\xBF", "\xF8\x88\x80\x80\x80",
  };
  // The fixed cases are truncated, overlong, surrogate and out-of-range sequences.
  // WriteCharacterReferences must decode each of them into exactly the characters
  // Quibbet::Characters yields.
  for (const std::string& c : cases) EXPECT_EQ(WriteCharacterReferences(c), ReferenceWriter(c)) << c;
  // A fixed seed makes every run build the same 2000 texts, so a failing round number can be
  // reproduced.
  std::mt19937 rng(3);
  // Lone lead and continuation bytes joined at random form both valid sequences (such as "\xC3"
  // then "\xA9") and broken ones.
  const std::string pieces[] = {"a", "\x80", "\xC3", "\xA9", "\xE2", "\x82", "\xAC", "\xF0", "\x9F", "\xED", "\xF4"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Each text has 0 to 11 pieces, so the empty text is among the rounds.
    for (int i = 0, n = static_cast<int>(rng() % 12); i < n; ++i) text += pieces[rng() % std::size(pieces)];
    ASSERT_EQ(WriteCharacterReferences(text), ReferenceWriter(text)) << round;
  }
}

TEST(XMLEntitiesConverter, DecodesEntitiesWithoutDecomposing) {
  XMLEntitiesConverter xml(Quibbet("ignored=script"), String("XML Entities"));
  EXPECT_EQ(xml.name, String("XML Entities"));
  // The converter is expected to report itself not Valid, yet still decode every case below.
  EXPECT_FALSE(xml.Valid());
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain text, no entities", "plain text, no entities"},
      {"&#x41;&amp;&#233;&lt;", "A&" + U({0xE9}) + "<"},
      {U({0xE9}) + "&#x10400;", U({0xE9, 0x10400})},
  };
  for (const auto& c : cases) {
    // Named and numeric references, in both decimal and hex, are decoded. Plain bytes pass
    // through, and é stays one precomposed character rather than becoming e plus U+0301.
    String out = xml.CustomToUTF8(String(c.in));
    EXPECT_EQ(out.Bytes(), c.out) << c.in;
    EXPECT_EQ(out.Encoding(), Encodings::UTF8());
  }
}

TEST(XMLEntitiesConverter, RoundTripsUTF8) {
  XMLEntitiesConverter xml(Quibbet(""), String("XML Entities"));
  const std::string text = "Caf" + U({0xE9, 0x20, 0xD55C, 0x1F600}) + " <&> \r\n\t\"'";
  // The text mixes two-, three- and four-byte characters with XML-special characters and CR, LF
  // and TAB. Writing every character as a reference and decoding the result must give back the
  // same bytes.
  EXPECT_EQ(xml.CustomToUTF8(xml.UTF8ToCustom(String::FromUTF8(text))).Bytes(), text);
}

}  // namespace
