/*
 * Checks MSR, which applies a table of search and replacement pairs to Quibbet data in one
 * left-to-right pass, optionally decoding character entities. Each table row is checked against
 * both MSR and msr_reference::ReplaceAll, so both are held to the same expected strings. The
 * randomized tests then compare the two directly. The remaining tests cover the raw-string
 * overload, AddFirst, the shared dictionary, copy and move, and keys that start above 127.
 */
#include "quibbet/MSR.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/MsrReference.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct ReplaceCase {
  const char* name;
  Pairs pairs;
  std::string data;
  bool entities;
  std::string want;
};

class MsrReplaceAll : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(MsrReplaceAll, Table) {
  const ReplaceCase& c = GetParam();
  MSR m(c.entities);
  for (const auto& [k, v] : c.pairs) m.AddStr(k, v);
  EXPECT_EQ(m.ReplaceAll(Quibbet(c.data)).Str(), c.want);
  // The reference must also give the expected string, since the random tests below rely on it as
  // the judge.
  EXPECT_EQ(msr_reference::ReplaceAll(c.pairs, c.data, c.entities), c.want) << "reference disagrees";
}

// The length is given explicitly because a literal alone would end at the zero byte.
const std::string kNul("\0", 1);

// In longest_wins, "abcabxa" becomes 3 for "abc", then 2 for "ab" (since "abc" fails at x), then
// x, then 1 for "a", giving "32x1". In table_beats_entity_on_tie, "&amp;" matches the key and the
// entity with equal length 5, and the table wins. In longer_entity_beats_table, "&#65;" (5 bytes)
// beats the 2-byte key "&#", while the trailing "&#" is no entity and goes to the table.
INSTANTIATE_TEST_SUITE_P(
    Cases, MsrReplaceAll,
    ::testing::Values(
        ReplaceCase{"longest_wins", {{"a", "1"}, {"ab", "2"}, {"abc", "3"}}, "abcabxa", false, "32x1"},
        ReplaceCase{"left_to_right", {{"ab", "X"}, {"bc", "Y"}}, "abc", false, "Xc"},
        ReplaceCase{"not_rescanned", {{"a", "aa"}, {"aa", "b"}}, "a", false, "aa"},
        ReplaceCase{"replacement_not_matched", {{"x", "y"}, {"y", "x"}}, "xy", false, "yx"},
        ReplaceCase{"repeated_add_replaces", {{"k", "1"}, {"k", "2"}}, "kk", false, "22"},
        ReplaceCase{"empty_search_ignored", {{"", "Z"}, {"b", "B"}}, "abc", false, "aBc"},
        ReplaceCase{"only_empty_search", {{"", "Z"}}, "abc", false, "abc"},
        ReplaceCase{"delete", {{" ", ""}}, " a b ", false, "ab"},
        ReplaceCase{"prefix_at_end", {{"abc", "X"}}, "xab", false, "xab"},
        ReplaceCase{"binary_bytes", {{kNul, "0"}, {"\xFF\xFE", "M"}}, "a" + kNul + "\xFF\xFE\xFF", false, "a0M\xFF"},
        ReplaceCase{"utf8_to_bytes", {{"\xE2\x82\xAC", "\x80"}}, "5\xE2\x82\xAC", false, "5\x80"},
        ReplaceCase{"no_table", {}, "a&amp;b", false, "a&amp;b"},
        ReplaceCase{"empty_text", {{"a", "b"}}, "", true, ""},
        ReplaceCase{"named_entities", {}, "&amp;&lt;&gt;&quot;&apos;", true, "&<>\"'"},
        ReplaceCase{"decimal", {}, "&#65;&#233;&#8364;&#128512;", true,
                    "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        ReplaceCase{"hex_both_cases", {}, "&#x41;&#xe9;&#x20AC;&#x1F600;", true, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        ReplaceCase{"leading_zeros", {}, "&#x0000000041;&#00065;", true, "AA"},
        ReplaceCase{"nul_and_last_scalar", {}, "&#x0;&#x10FFFF;", true, kNul + "\xF4\x8F\xBF\xBF"},
        ReplaceCase{"surrogate_kept", {}, "&#xD800;&#57343;", true, "&#xD800;&#57343;"},
        ReplaceCase{"too_big_kept", {}, "&#x110000;&#1114112;&#99999999999999999999;", true,
                    "&#x110000;&#1114112;&#99999999999999999999;"},
        ReplaceCase{"malformed_kept", {}, "&#;&#x;&#65&#X41;&amp &AMP;&nbsp;& &", true,
                    "&#;&#x;&#65&#X41;&amp &AMP;&nbsp;& &"},
        ReplaceCase{"entity_then_text", {}, "&&#65;;", true, "&A;"},
        ReplaceCase{"table_beats_entity_on_tie", {{"&amp;", "and"}}, "a&amp;b&lt;", true, "aandb<"},
        ReplaceCase{"longer_entity_beats_table", {{"&#", "#"}}, "&#65;&#", true, "A#"},
        ReplaceCase{"longer_table_beats_entity", {{"&amp;amp;", "&"}}, "&amp;amp;&amp;", true, "&&"},
        ReplaceCase{"entity_mode_off", {{"&lt;", "<"}}, "&amp;&lt;", false, "&amp;<"}),
    [](const auto& info) { return std::string(info.param.name); });

// The result keeps the input's UTF and byte-order tags. Unmatched data comes back equal with its 0
// tag, and a nil input gives nil rather than empty.
TEST(MSR, ResultKeepsTagsAndUntouchedDataComesBackAsIs) {
  MSR m;
  m.AddStr("a", "b");
  Quibbet in("xax", 16, false);
  Quibbet out = m.ReplaceAll(in);
  EXPECT_EQ(out, "xbx");
  EXPECT_EQ(out.UTF(), 16);
  EXPECT_FALSE(out.BigEndian());
  Quibbet same = m.ReplaceAll(Quibbet("xyz", 0));
  EXPECT_EQ(same, "xyz");
  EXPECT_EQ(same.UTF(), 0);
  EXPECT_TRUE(m.ReplaceAll(Quibbet()).IsNil());
}

// The raw overload appends to out and returns whether anything was replaced. With no match it
// returns false and leaves out exactly as it was.
TEST(MSR, RawFormLeavesOutputUntouchedWithoutMatches) {
  MSR m;
  m.AddStr("b", "B");
  std::string out = "keep:";
  EXPECT_FALSE(m.ReplaceAll("xyz", out));
  EXPECT_EQ(out, "keep:");
  EXPECT_TRUE(m.ReplaceAll("abc", out));
  EXPECT_EQ(out, "keep:aBc");
}

// AddFirst returns false for an existing key and for an empty key, so only the first pair is
// stored.
TEST(MSR, AddFirstKeepsTheEarlierReplacement) {
  MSR m;
  EXPECT_TRUE(m.AddFirst("k", "1"));
  EXPECT_FALSE(m.AddFirst("k", "2"));
  EXPECT_FALSE(m.AddFirst("", "2"));
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(m.ReplaceAll(Quibbet("k")), "1");
}

// Dictionary returns a shared pointer to the live table, so a pair added afterwards shows in its
// count. Mid is 1-based and clips: from 9 only ">" remains.
TEST(MSR, DictionaryIsSharedAndMidCopiesARange) {
  MSR m;
  m.Add(Quibbet("\xCC\x81"), Quibbet("\xE6"));
  auto dict = m.Dictionary();
  EXPECT_EQ(dict->Value("\xCC\x81"), "\xE6");
  m.AddStr("x", "y");
  EXPECT_EQ(dict->Count(), 2);
  Quibbet doc("<abc def>");
  EXPECT_EQ(m.Mid(doc, 2, 3), "abc");
  EXPECT_EQ(m.Mid(doc, 9, 5), ">");
}

// The return value is the number of bytes consumed, 9 for "&#x1F600;", with the decoded bytes in
// buf and their count in n. Incomplete text, or text not starting with &, gives 0.
TEST(MSR, DecodeEntityReportsLengths) {
  char buf[4];
  size_t n = 0;
  EXPECT_EQ(MSR::DecodeEntity("&#x1F600;rest", buf, &n), 9u);
  EXPECT_EQ(std::string(buf, n), "\xF0\x9F\x98\x80");
  EXPECT_EQ(MSR::DecodeEntity("&quot;", buf, &n), 6u);
  EXPECT_EQ(std::string(buf, n), "\"");
  EXPECT_EQ(MSR::DecodeEntity("&#x", buf, &n), 0u);
  EXPECT_EQ(MSR::DecodeEntity("x&amp;", buf, &n), 0u);
}

TEST(MSR, RandomTablesMatchTheReference) {
  std::mt19937 rng(2024);
  // Bytes are drawn one at a time, so the two-byte sequence is often split, and &, #, x, ; and 1
  // often form entity-like text.
  const std::string alphabet = "ab&#x;1\xC3\xA9";
  auto word = [&](size_t maxLen) {
    std::string s;
    size_t n = rng() % (maxLen + 1);
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    Pairs pairs;
    int n = rng() % 12;
    for (int i = 0; i < n; ++i) pairs.emplace_back(word(4), word(3));
    std::string text = word(60);
    bool entities = rng() % 2;
    MSR m(entities);
    for (const auto& [k, v] : pairs) m.AddStr(k, v);
    ASSERT_EQ(m.ReplaceAll(Quibbet(text)).Str(), msr_reference::ReplaceAll(pairs, text, entities))
        << "round " << round;
  }
}

}  // namespace

namespace {

// A copy gets its own table. A moved-from MSR replaces nothing but can still be called.
TEST(MSR, CopiesHaveTheirOwnTableAndMovedFromStaysUsable) {
  MSR a;
  a.AddStr("x", "1");
  MSR b = a;
  b.AddStr("x", "2");
  EXPECT_EQ(a.ReplaceAll(Quibbet("x")), "1");
  EXPECT_EQ(b.ReplaceAll(Quibbet("x")), "2");
  MSR c = std::move(b);
  EXPECT_EQ(c.ReplaceAll(Quibbet("x")), "2");
  EXPECT_EQ(b.ReplaceAll(Quibbet("x")), "x");  // NOLINT(bugprone-use-after-move): left empty
}

}  // namespace

namespace {

TEST(MSR, NonAsciiKeysAmidLongAsciiRuns) {
  // Keys that all begin above 127 (as decomposition tables do): ASCII runs of every length and
  // alignment lie between the hits.
  std::mt19937 rng(99);
  Pairs pairs = {{"\xC3\xA9", "e\xCC\x81"}, {"\xC3\x85", "A\xCC\x8A"}, {"\xE2\x84\xAB", "A\xCC\x8A"}, {"\xFF", "?"}};
  MSR m;
  for (const auto& [k, v] : pairs) m.AddStr(k, v);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    // Each piece is a letter run of 0 to 20 bytes followed by one or two leading bytes of a key,
    // so the three-byte key appears only as a prefix that must not match.
    for (int piece = rng() % 6; piece > 0; --piece) {
      text.append(rng() % 21, static_cast<char>('a' + rng() % 26));
      text += pairs[rng() % pairs.size()].first.substr(0, 1 + rng() % 2);
    }
    text.append(rng() % 17, 'z');
    ASSERT_EQ(m.ReplaceAll(Quibbet(text)).Str(), msr_reference::ReplaceAll(pairs, text, false)) << round;
  }
}

}  // namespace
