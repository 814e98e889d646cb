// ConvertTo with line endings made on the way gives what replacing the line endings of the UTF-8
// text first and converting afterwards gives, with every vector kernel this processor runs; the
// mark and the start it may take come out as a mark put in front and a text cut at the start would.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <utility>
#include <string>

#include "quibbet/Quibbet.h"
#include "support/EveryKernel.h"

namespace {

// The plain reference: every CR LF, CR and LF of UTF-8 text becomes `ending`.
std::string ReplaceEndings(const std::string& in, const std::string& ending) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\r' && in[i] != '\n') {
      out += in[i];
      continue;
    }
    out += ending;
    if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
  }
  return out;
}

struct Tag {
  int utf;
  bool be;
};
const Tag kTags[] = {{0, true}, {8, true}, {16, true}, {16, false}, {32, true}, {32, false}};
const char* const kEndings[] = {"\r", "\n", "\r\n"};

class LineEndsOnTheWay : public EveryKernel {
 protected:
  // Checks the text, given as UTF-8, from and to every form with every ending.
  static void Check(const std::string& utf8, const std::string& label) {
    for (const char* ending : kEndings) {
      std::string replaced = ReplaceEndings(utf8, ending);
      for (const Tag& from : kTags) {
        if (from.utf == 0) continue;  // single bytes hold no more than Latin-1
        Quibbet source = Quibbet(utf8).ConvertTo(from.utf, from.be);
        for (const Tag& to : kTags) {
          int64_t bad = -1;
          Quibbet got = source.ConvertTo(to.utf, to.be, ending, &bad);
          ASSERT_EQ(bad, 0) << label;
          Quibbet want = Quibbet(replaced).ConvertTo(to.utf, to.be);
          ASSERT_EQ(got.ToString(), want.ToString())
              << label << ", " << from.utf << (from.be ? "BE" : "LE") << " to " << to.utf << (to.be ? "BE" : "LE");
          ASSERT_EQ(got.UTF(), to.utf);
          ASSERT_EQ(got.BigEndian(), to.be);
        }
      }
    }
  }

  // The same for one ending between the forms of `pairs`, the text given as UTF-8; a text that is
  // not valid must come back unchanged with its first bad byte named.
  static void CheckPairs(const std::string& utf8, const std::string& ending, const std::string& label,
                         std::initializer_list<std::pair<Tag, Tag>> pairs = kMainPairs) {
    for (const auto& [from, to] : pairs) {
      if (from.utf != 8 && Quibbet(utf8).Verify() != 0) continue;  // no other form of bad UTF-8
      Quibbet source = from.utf == 8 ? Quibbet(utf8) : Quibbet(utf8).ConvertTo(from.utf, from.be);
      int64_t valid = Quibbet(utf8).Verify();
      int64_t bad = -1;
      Quibbet got = source.ConvertTo(to.utf, to.be, ending, &bad);
      std::string where = label + ", " + std::to_string(from.utf) + (from.be ? "BE" : "LE") + " to " +
                          std::to_string(to.utf) + (to.be ? "BE" : "LE");
      if (valid != 0) {
        // Only UTF-8 sources carry the fault through.
        ASSERT_EQ(bad, source.Verify()) << where;
        ASSERT_EQ(got.ToString(), source.ToString()) << where;
        ASSERT_EQ(got.UTF(), from.utf) << where;
        continue;
      }
      ASSERT_EQ(bad, 0) << where;
      ASSERT_EQ(got.ToString(), Quibbet(ReplaceEndings(utf8, ending)).ConvertTo(to.utf, to.be).ToString()) << where;
    }
  }

  static constexpr std::initializer_list<std::pair<Tag, Tag>> kMainPairs = {
      {{8, true}, {16, false}}, {{8, true}, {16, true}},  {{8, true}, {32, false}},
      {{8, true}, {32, true}},  {{16, false}, {8, true}}, {{32, true}, {8, true}}};
};

TALLOWBY_EVERY_KERNEL(LineEndsOnTheWay);

TEST_P(LineEndsOnTheWay, ShortTexts) {
  const char* texts[] = {"", "\r", "\n", "\r\n", "\n\r", "\r\r\n\n", "a\rb\nc\r\nd", "\xC3\xA9\r\n\xE4\xB8\xAD\r",
                         "\xF0\x9F\x98\x80\n", "\r\n\r\n\r", "no ending"};
  for (const char* t : texts) Check(t, std::string("short: ") + t);
}

// Units whose bytes hold 0A or 0D without being line endings: U+0A0D, U+0D0A, U+010A, U+2028.
TEST_P(LineEndsOnTheWay, BytesOfOtherCharactersAreNoLineEndings) {
  Check("\xE0\xA8\x8D\xE0\xB4\x8A\xC4\x8A\xE2\x80\xA8\xF0\x9F\x98\x8A\r\n\xE0\xA8\x8D", "lookalikes");
}

// Long mixed text with CR LF pairs at every offset around the converter's pieces, so a pair may be
// cut between two pieces.
TEST_P(LineEndsOnTheWay, LongTextAcrossPieces) {
  std::mt19937 rng(16);
  const char* words[] = {"word ", "\xC3\xA9t\xC3\xA9 ", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80", "\r\n", "\n",
                         "\r", "\r\r\n"};
  std::string base;
  while (base.size() < 70000) base += words[rng() % std::size(words)];
  Check(base, "long");
  for (size_t at : {16383, 16384, 32767, 32768}) {
    for (size_t shift = 0; shift < 6; ++shift) {
      std::string t = std::string(at - shift, 'a') + "\r\n" + base.substr(0, 20000);
      Check(t, "CR LF at " + std::to_string(at - shift));
    }
  }
}

TEST_P(LineEndsOnTheWay, BadInputComesBackUnchanged) {
  std::string bad = "line\r\nbad \xC3 here\n";
  Quibbet q(bad);
  int64_t pos = -1;
  Quibbet r = q.ConvertTo(16, false, "\r\n", &pos);
  EXPECT_EQ(pos, q.Verify());
  EXPECT_EQ(pos, 11);
  EXPECT_EQ(r.ToString(), bad);
  EXPECT_EQ(r.UTF(), 8);
}

// From a start past the first bytes, with the target's mark in front; a fault is named at its
// place in the whole value.
TEST_P(LineEndsOnTheWay, StartAndMark) {
  std::string text = "\xEF\xBB\xBF" "a\nb\xC3\xA9\r\n";
  for (const Tag& to : kTags) {
    if (to.utf == 0) continue;
    for (int64_t start : {1, 4, 5, 10, 11}) {
      for (bool mark : {false, true}) {
        int64_t bad = -1;
        Quibbet got = Quibbet(text).ConvertTo(to.utf, to.be, "\r", &bad, mark, start);
        ASSERT_EQ(bad, 0);
        std::string rest = ReplaceEndings(text.substr(static_cast<size_t>(start - 1)), "\r");
        std::string want = (mark ? Quibbet::Empty(to.utf, to.be).BOM().ToString() : std::string()) +
                           Quibbet(rest).ConvertTo(to.utf, to.be).ToString();
        EXPECT_EQ(got.ToString(), want) << to.utf << " from " << start << (mark ? " with mark" : "");
      }
    }
  }
  int64_t bad = -1;
  Quibbet q(std::string("\xEF\xBB\xBF" "a\n\xFF"));
  EXPECT_EQ(q.ConvertTo(16, false, "\r\n", &bad, true, 4).ToString(), q.ToString());
  EXPECT_EQ(bad, 6);
}

// A line break at every offset of a text long enough for the vector kernels, past the blocks of
// 16 and 32 bytes they take, after characters of every length; each break kind and ending.
TEST_P(LineEndsOnTheWay, BreakAtEveryOffsetAcrossBlocks) {
  const char* fills[] = {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"};
  const char* breaks[] = {"\n", "\r", "\r\n", "\r\r\n", "\n\r"};
  for (const char* fill : fills) {
    std::string base;
    while (base.size() < 400) base += fill;
    for (const char* brk : breaks) {
      for (size_t at = 0; at <= 200; ++at) {
        size_t cut = at;
        while (cut < base.size() && (static_cast<uint8_t>(base[cut]) & 0xC0) == 0x80) ++cut;
        if (cut != at) continue;
        std::string text = base.substr(0, at) + brk + base.substr(at);
        for (const char* ending : {"\r\n", "\n"})
          CheckPairs(text, ending, std::string("fill ") + fill + ", break at " + std::to_string(at));
      }
    }
  }
}

// A CR last in what the kernel takes of a piece, whose LF opens the next: CR LF and lone CR at
// every position around the pieces of 16 KiB, after text of each character length, so the kernel
// stops at different places before the end of the piece.
TEST_P(LineEndsOnTheWay, CRAtTheEndOfAPiece) {
  const char* fills[] = {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"};
  for (const char* fill : fills) {
    std::string base;
    while (base.size() < 16384 + 200) base += fill;
    for (size_t at = 16384 - 80; at <= 16384 + 8; ++at) {
      if ((static_cast<uint8_t>(base[at]) & 0xC0) == 0x80) continue;
      for (const char* brk : {"\r\n", "\r", "\r\r\n"}) {
        std::string text = base.substr(0, at) + brk + base.substr(at, 300);
        CheckPairs(text, "\r\n", std::string("fill ") + fill + ", CR at " + std::to_string(at),
                   {{{8, true}, {16, false}}, {{8, true}, {32, true}}, {{8, true}, {8, true}}});
        CheckPairs(text, "\n", std::string("fill ") + fill + ", CR at " + std::to_string(at),
                   {{{8, true}, {16, true}}, {{16, false}, {8, true}}});
      }
    }
  }
}

// A bad byte at every position near a line break, before and after it, in text long enough for
// the kernels: nothing converted, the fault named where Verify names it.
TEST_P(LineEndsOnTheWay, FaultNearABreak) {
  std::string base;
  while (base.size() < 600) base += "line \xC3\xA9\xE4\xB8\xAD\r\n";
  const char* faults[] = {"\xFF", "\xC3", "\xE4\xB8", "\x80", "\xED\xA0\x80"};
  for (const char* fault : faults) {
    for (size_t at = 120; at < 240; ++at) {
      std::string text = base.substr(0, at) + fault + base.substr(at);
      CheckPairs(text, "\r\n", "fault at " + std::to_string(at));
      CheckPairs(text, "\n", "fault at " + std::to_string(at));
    }
  }
  // Lone surrogates and a cut unit in UTF-16 near a break.
  std::string wide = Quibbet(base).ConvertTo(16, false).ToString();
  const char* units[] = {"\x00\xD8", "\x00\xDC", "\x3D"};
  for (const char* unit : units) {
    for (size_t at = 240; at < 480; at += 2) {
      Quibbet text(wide.substr(0, at) + std::string(unit, unit[0] == '\x3D' ? 1 : 2) + wide.substr(at), 16, false);
      int64_t bad = -1;
      Quibbet got = text.ConvertTo(8, true, "\r\n", &bad);
      ASSERT_EQ(bad, text.Verify()) << at;
      ASSERT_GT(bad, 0) << at;
      ASSERT_EQ(got.ToString(), text.ToString()) << at;
    }
  }
}

// Texts where every character is a line break grow the most: a lone CR or LF to the longest
// ending, also an ending longer than two characters or none at all. The output reaches the room
// sized beforehand (a sanitizer build catches any write beyond it).
TEST_P(LineEndsOnTheWay, TextsOfLineBreaksOnly) {
  const char* endings[] = {"\r\n", "\r", "", "\r\n\xE2\x80\xA8\r\n"};
  for (size_t size : {1, 15, 16, 17, 127, 128, 129, 16383, 16384, 16385, 40000}) {
    for (const char* unit : {"\n", "\r", "\r\n", "\n\r"}) {
      std::string text;
      while (text.size() < size) text += unit;
      for (const char* ending : endings)
        CheckPairs(text, ending, std::to_string(size) + " breaks",
                   {{{8, true}, {16, false}}, {{8, true}, {32, true}}, {{8, true}, {8, true}}, {{8, true}, {0, true}},
                    {{16, false}, {8, true}}, {{16, true}, {32, false}}, {{32, false}, {8, true}}});
    }
  }
}

}  // namespace
