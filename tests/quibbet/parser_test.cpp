#include "quibbet/QuibbetParser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

struct DispatchCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> bindings;  // token, handler name, in order
  std::string data;
  int64_t startPos, endPos;
  int64_t want;
  std::string log;
};

class QuibbetParserDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(QuibbetParserDispatch, Table) {
  const DispatchCase& c = GetParam();
  Recorder p;
  p.jumpTo = 6;
  for (auto [token, handler] : c.bindings) p.TokenHandler(token, handler);
  Recorder ctx;
  EXPECT_EQ(p.Parse(Quibbet(c.data), c.startPos, c.endPos, ctx), c.want);
  EXPECT_EQ(p.log, c.log);
  // Only a failed parse marks the context, and never the parser itself.
  EXPECT_EQ(ctx.Error != 0, c.want == 0);
  EXPECT_EQ(ctx.Message, c.want == 0 ? "bad" : "");
  EXPECT_EQ(p.Error, 0);
}

constexpr int64_t kEnd = Quibbet::kToEnd;

INSTANTIATE_TEST_SUITE_P(
    Cases, QuibbetParserDispatch,
    ::testing::Values(
        // "<!-" is no bound token, so its "<" is taken.
        DispatchCase{"longest_token", {{"<", "hOpen"}, {"<!--", "hComment"}}, "ab<!--x<!-y", 1, kEnd, 9,
                     "comment(1,3,7)open(7,8,9)"},
        // Answering the pending start keeps the token in the text; scanning goes on after it.
        DispatchCase{"pending_text", {{"&", "hKeep"}, {">", "hOpen"}}, "x&y&z>w", 1, kEnd, 7,
                     "keep(1,2,3)keep(1,4,5)open(1,6,7)"},
        // An answer of 6 skips the "#" at 4; at 7 the answer lies before the token's end.
        DispatchCase{"skip_ahead", {{"#", "hJump"}}, "a#b#cd#e", 1, kEnd, 6, "jump(1,2,3)jump(6,7,8)"},
        DispatchCase{"failure_stops", {{">", "hFail"}, {"<", "hOpen"}}, "a>b<", 1, kEnd, 0, "fail(1,2,3)"},
        DispatchCase{"negative_ends_nested_parse", {{"/>", "hStop"}, {" ", "hOpen"}}, "<a b/>tail", 2, kEnd, 7,
                     "open(2,3,4)stop(4,5,7)"},
        DispatchCase{"rebinding_replaces", {{"<", "hFail"}, {"<", "hOpen"}}, "a<", 1, kEnd, 3, "open(1,2,3)"},
        DispatchCase{"token_past_end_pos", {{"<", "hOpen"}}, "ab<cd<", 1, 3, 1, ""},
        DispatchCase{"end_pos_bounds_scan", {{"<", "hOpen"}}, "ab<cd<", 1, 4, 4, "open(1,3,4)"},
        DispatchCase{"no_tokens", {{"<", "hOpen"}}, "abc", 2, kEnd, 2, ""},
        DispatchCase{"empty_data", {{"<", "hOpen"}}, "", 1, kEnd, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuibbetParser, BindingByName) {
  Recorder p;
  p.TokenHandler("<", "hOpen");
  EXPECT_EQ(p.TokenHandler("<"), "hOpen");
  EXPECT_EQ(p.TokenHandler(">"), "");
  EXPECT_THROW(p.TokenHandler("<", "noSuchHandler"), std::invalid_argument);
  EXPECT_THROW(p.TokenHandler("", "hOpen"), std::invalid_argument);
  Recorder ctx;
  EXPECT_EQ(p.Parse(Quibbet(), 1, Quibbet::kToEnd, ctx), 1);  // nil data reads as empty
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
