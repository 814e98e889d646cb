// ConvertTo with line endings made on the way gives what replacing the line endings of the UTF-8
// text first and converting afterwards gives, with every vector kernel this processor runs; the
// mark and the start it may take come out as a mark put in front and a text cut at the start would.
#include <gtest/gtest.h>

#include <random>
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

}  // namespace
