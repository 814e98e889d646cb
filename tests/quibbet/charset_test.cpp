/*
 * Checks QuibbetCharSet as a set of byte values built from a string: its edits and complement, and
 * its use as the stop set of Quibbet's InCharSet and OutCharSet searches. Also checks
 * QuibbetByteMap, which pairs each byte of one string with the byte at the same place in another
 * and is applied to single bytes, to buffers and to a Quibbet.
 */
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetByteMap.h"
#include "quibbet/QuibbetCharSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuibbetCharSet, MembersFromBytes) {
  // Five bytes with '<' twice make four members, since a repeat counts once. HasChar is false
  // outside 0..255. ToString lists members in ascending byte order, so '"' (0x22) comes before '<'
  // (0x3C).
  QuibbetCharSet s(std::string("<\"\x80\xFF<", 5));
  EXPECT_EQ(s.Count(), 4);
  EXPECT_TRUE(s.HasChar(uint8_t{'<'}));
  EXPECT_TRUE(s.HasChar(uint8_t{0x80}));
  EXPECT_TRUE(s.HasChar(uint8_t{0xFF}));
  EXPECT_FALSE(s.HasChar(uint8_t{'>'}));
  EXPECT_FALSE(s.HasChar(256));
  EXPECT_FALSE(s.HasChar(-1));
  EXPECT_EQ(s.ToString(), std::string("\"<\x80\xFF", 4));
}

TEST(QuibbetCharSet, AddRemoveInvert) {
  QuibbetCharSet s("ab");
  s.Add('#');
  s.Remove('a');
  EXPECT_EQ(s.ToString(), "#b");
  QuibbetCharSet inv = s.Inverted();
  // The complement of a two-member set has 256 - 2 = 254 members.
  EXPECT_EQ(inv.Count(), 254);
  EXPECT_FALSE(inv.HasChar(uint8_t{'#'}));
  EXPECT_TRUE(inv.HasChar(uint8_t{0}));
  EXPECT_EQ(inv.Inverted(), s);
  // A set rebuilt from its own members is the same set.
  EXPECT_EQ(QuibbetCharSet(inv.ToString()), inv);
}

TEST(QuibbetCharSet, DrivesQuibbetSearches) {
  Quibbet q("ab<cd\"e");
  QuibbetCharSet stop("<\"");
  // Positions are 1-based: '<' is the third byte, and from the fourth byte the next stop is '"' at
  // the sixth. OutCharSet gives the first byte not in the set, here '<' after "ab".
  EXPECT_EQ(q.InCharSet(1, stop), 3);
  EXPECT_EQ(q.InCharSet(4, stop), 6);
  EXPECT_EQ(q.OutCharSet(1, QuibbetCharSet("ab")), 3);
}

TEST(QuibbetByteMap, MapsListedBytesAndKeepsTheRest) {
  // The preview's low-byte map: control bytes except TAB, LF and CR become blanks.
  std::string from, to;
  // Counting down from 31 to 0 and skipping three bytes leaves 32 - 3 = 29 sources, all mapped to
  // a blank.
  for (int b = 31; b >= 0; --b) {
    if (b == 13 || b == 10 || b == 9) continue;
    from += static_cast<char>(b);
    to += ' ';
  }
  ASSERT_EQ(from.size(), 29u);
  QuibbetByteMap m(from, to);
  for (int b = 0; b < 256; ++b) {
    bool blank = b < 32 && b != 9 && b != 10 && b != 13;
    EXPECT_EQ(m.Map(static_cast<uint8_t>(b)), blank ? 32 : b) << b;
  }
  Quibbet q(std::string("a\x01\tb\x1F\r\n\xC3\xA9", 9));
  EXPECT_EQ(q.MapBytes(m), std::string("a \tb \r\n\xC3\xA9", 9));
}

TEST(QuibbetByteMap, UnevenListsAndRepeats) {
  QuibbetByteMap m("abca", "xyz");  // the fourth pair has no target; 'a' keeps x
  EXPECT_EQ(m.Map('a'), 'x');
  EXPECT_EQ(m.Map('c'), 'z');
  // When a source byte repeats, the later pair wins. In "abca" the fourth 'a' has no target, so
  // the earlier x stays. An unlisted byte such as 'q' maps to itself.
  QuibbetByteMap later("aa", "12");
  EXPECT_EQ(later.Map('a'), '2');
  uint8_t buf[3] = {'c', 'b', 'q'};
  m.Apply(buf, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "zyq");
}

}  // namespace
