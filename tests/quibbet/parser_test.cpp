#include "quibbet/QuibbetParser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>

namespace {

// Records each call as "name(a,b,c)" and answers as the test sets up.
class Recorder : public QuibbetParser {
 public:
  Recorder() {
    DefineHandler("hOpen", &Recorder::hOpen);
    DefineHandler("hComment", &Recorder::hComment);
    DefineHandler("hKeep", &Recorder::hKeep);
    DefineHandler("hFail", &Recorder::hFail);
    DefineHandler("hStop", &Recorder::hStop);
    DefineHandler("hJump", &Recorder::hJump);
  }
  std::string log;
  int64_t jumpTo = 0;

 private:
  void Note(const char* name, int64_t a, int64_t b, int64_t c) {
    log += std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")";
  }
  int64_t hOpen(const Quibbet&, int64_t a, int64_t b, int64_t c, QuibbetParser&) { return Note("open", a, b, c), c; }
  int64_t hComment(const Quibbet&, int64_t a, int64_t b, int64_t c, QuibbetParser&) {
    return Note("comment", a, b, c), c;
  }
  // Leaves the token in the pending text, as an entity check does.
  int64_t hKeep(const Quibbet&, int64_t a, int64_t b, int64_t c, QuibbetParser&) { return Note("keep", a, b, c), a; }
  int64_t hFail(const Quibbet&, int64_t a, int64_t b, int64_t c, QuibbetParser& ctx) {
    Note("fail", a, b, c);
    ctx.Message = "bad";
    return 0;
  }
  int64_t hStop(const Quibbet&, int64_t a, int64_t b, int64_t c, QuibbetParser&) { return Note("stop", a, b, c), -c; }
  int64_t hJump(const Quibbet&, int64_t a, int64_t b, int64_t c, QuibbetParser&) {
    return Note("jump", a, b, c), jumpTo;
  }
};

TEST(QuibbetParser, LongestBoundTokenWins) {
  Recorder p;
  p.TokenHandler("<", "hOpen");
  p.TokenHandler("<!--", "hComment");
  Recorder ctx;
  // The "<!-" is no bound token: its "<" is.
  EXPECT_EQ(p.Parse(Quibbet("ab<!--x<!-y"), 1, Quibbet::kToEnd, ctx), 9);
  EXPECT_EQ(p.log, "comment(1,3,7)open(7,8,9)");
  EXPECT_EQ(ctx.Error, 0);
}

TEST(QuibbetParser, PendingTextAndScanPosition) {
  Recorder p;
  p.TokenHandler("&", "hKeep");
  p.TokenHandler(">", "hOpen");
  Recorder ctx;
  // hKeep answers the pending start: the text keeps the "&", and scanning goes on after the token.
  EXPECT_EQ(p.Parse(Quibbet("x&y&z>w"), 1, Quibbet::kToEnd, ctx), 7);
  EXPECT_EQ(p.log, "keep(1,2,3)keep(1,4,5)open(1,6,7)");
}

TEST(QuibbetParser, ResultAfterTheTokenSkipsAhead) {
  Recorder p;
  p.TokenHandler("#", "hJump");
  p.jumpTo = 6;
  Recorder ctx;
  EXPECT_EQ(p.Parse(Quibbet("a#b#cd#e"), 1, Quibbet::kToEnd, ctx), 6);
  // The second "#" at 4 lies before 6 and is skipped; the one at 7 is found.
  EXPECT_EQ(p.log, "jump(1,2,3)jump(6,7,8)");
}

TEST(QuibbetParser, FailureSetsContextErrorAndStops) {
  Recorder p;
  p.TokenHandler(">", "hFail");
  p.TokenHandler("<", "hOpen");
  Recorder ctx;
  EXPECT_EQ(p.Parse(Quibbet("a>b<"), 1, Quibbet::kToEnd, ctx), 0);
  EXPECT_EQ(p.log, "fail(1,2,3)");
  EXPECT_NE(ctx.Error, 0);
  EXPECT_EQ(ctx.Message, "bad");
  EXPECT_EQ(p.Error, 0);  // the parser object itself is not the context
}

TEST(QuibbetParser, NegativeResultEndsANestedParse) {
  Recorder p;
  p.TokenHandler("/>", "hStop");
  p.TokenHandler(" ", "hOpen");
  Recorder ctx;
  EXPECT_EQ(p.Parse(Quibbet("<a b/>tail"), 2, Quibbet::kToEnd, ctx), 7);
  EXPECT_EQ(p.log, "open(2,3,4)stop(4,5,7)");
}

TEST(QuibbetParser, RebindingAndBounds) {
  Recorder p;
  p.TokenHandler("<", "hFail");
  p.TokenHandler("<", "hOpen");
  EXPECT_EQ(p.TokenHandler("<"), "hOpen");
  EXPECT_EQ(p.TokenHandler(">"), "");
  EXPECT_THROW(p.TokenHandler("<", "noSuchHandler"), std::invalid_argument);
  EXPECT_THROW(p.TokenHandler("", "hOpen"), std::invalid_argument);
  Recorder ctx;
  // A token that would run past endPos is not taken; text without tokens answers the pending start.
  EXPECT_EQ(p.Parse(Quibbet("ab<cd<"), 1, 3, ctx), 1);
  EXPECT_EQ(p.log, "");
  EXPECT_EQ(p.Parse(Quibbet("ab<cd<"), 1, 4, ctx), 4);
  EXPECT_EQ(p.Parse(Quibbet(""), 1, Quibbet::kToEnd, ctx), 1);
  EXPECT_EQ(p.Parse(Quibbet(), 1, Quibbet::kToEnd, ctx), 1);
  p.Dispose();
  EXPECT_EQ(p.TokenHandler("<"), "");
}

TEST(QuibbetParser, EveryByteCanBeAToken) {
  // As a tag-interior tokenizer binds all bytes outside a name set.
  Recorder p;
  for (int b = 255; b >= 0; --b)
    if (!std::isalnum(b)) p.TokenHandler(std::string(1, static_cast<char>(b)), "hKeep");
  p.TokenHandler("=\"", "hOpen");
  Recorder ctx;
  EXPECT_EQ(p.Parse(Quibbet(std::string("ab=\"c\xFF", 6)), 1, Quibbet::kToEnd, ctx), 5);
  EXPECT_EQ(p.log, "open(1,3,5)keep(5,6,7)");
}

}  // namespace
