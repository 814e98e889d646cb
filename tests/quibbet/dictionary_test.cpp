/*
 * QuibbetDictionary maps byte-string keys to values and supports exact lookup, removal by a nil
 * value, and a search. From a 1-based start, within a length, the search finds the first position
 * where any key begins and takes the longest key there. These tests check exact access, that
 * stored value objects keep their identity, a table of search cases, agreement with a brute-force
 * scan, a 300000-byte key, navigation in byte order while the dictionary changes, and moves and
 * copies.
 */
#include "quibbet/QuibbetDictionary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QuibbetDictionary<Quibbet> Table(std::initializer_list<std::pair<const char*, const char*>> rows) {
  QuibbetDictionary<Quibbet> d;
  for (auto [k, v] : rows) d.Set(k, Quibbet(v));
  return d;
}

TEST(QuibbetDictionary, ExactAccessAndNilRemoves) {
  QuibbetDictionary<Quibbet> d;
  EXPECT_TRUE(d.Value("k").IsNil());
  // An empty Quibbet counts as a value, while a default-constructed one is nil and removes the
  // key. HasKey with a bool adds or drops the key.
  d.ValueStr("k", Quibbet(""));  // empty but present: stored
  EXPECT_TRUE(d.HasKey("k"));
  EXPECT_FALSE(d.Value("k").IsNil());
  d.ValueTarn(Quibbet("k"), Quibbet("v"));
  EXPECT_EQ(d.Value("k"), "v");
  d.ValueStr("k", Quibbet());  // nil removes
  EXPECT_FALSE(d.HasKey("k"));
  d.HasKey("p", true);
  EXPECT_TRUE(d.HasKey("p"));
  EXPECT_EQ(d.Count(), 1);
  d.HasKey("p", false);
  EXPECT_EQ(d.Count(), 0);
  // Keys are bytes: case and NUL bytes count.
  d.Set(std::string_view("a\0b", 3), Quibbet("1"));
  EXPECT_FALSE(d.HasKey("a"));
  EXPECT_FALSE(d.HasKey("A\0b"));
  EXPECT_TRUE(d.HasKey(std::string_view("a\0b", 3)));
}

// Set on an existing key writes into the stored object, so a pointer from Find stays valid across
// other inserts and replacements. SetIfAbsent returns false and changes nothing when the key
// exists.
TEST(QuibbetDictionary, ReplacingKeepsTheValueObject) {
  QuibbetDictionary<Quibbet> d;
  d.Set("x", Quibbet("1"));
  const Quibbet* before = d.Find("x");
  d.Set("y", Quibbet("2"));
  d.Set("x", Quibbet("3"));
  EXPECT_EQ(d.Find("x"), before);
  EXPECT_EQ(*before, "3");
  EXPECT_FALSE(d.SetIfAbsent("x", Quibbet("4")));
  EXPECT_EQ(*before, "3");
}

// start and length are the 1-based search window. pos and len are the expected hit and match
// length, where pos 0 means no hit and value is then nullptr.
struct SearchCase {
  const char* name;
  const char* data;
  int64_t start, length;
  int64_t pos, len;
  const char* value;
};

class DictionarySearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(DictionarySearch, LongestKeyAtFirstPosition) {
  auto d = Table({{"a", "A"}, {"ab", "AB"}, {"abc", "ABC"}, {"b", "B"}, {"\r\n", "CRLF"}, {"\r", "CR"},
                  {"\xC3\xA9", "e-acute"}});
  const SearchCase& c = GetParam();
  int64_t len = -1;
  const Quibbet* found = nullptr;
  // SearchObj returns the hit position, writes the match length to len and the value's address to
  // found. The second argument names a value object to skip.
  EXPECT_EQ(d.SearchObj(Quibbet(c.data), nullptr, c.start, c.length, len, found), c.pos);
  EXPECT_EQ(len, c.len);
  if (c.value) {
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, c.value);
  } else {
    EXPECT_EQ(found, nullptr);
  }
}

// For example, in "xxabcd" the keys a, ab and abc all start at 3, and abc is taken with length 3.
// In "abd", abc does not fit, so ab wins. A length of 2 cuts the window to "ab". A lone UTF-8 lead
// byte matches nothing. A start of 0 acts as 1, and a start past the end finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictionarySearch,
    ::testing::Values(SearchCase{"longest", "xxabcd", 1, Quibbet::kToEnd, 3, 3, "ABC"},
                      SearchCase{"partial_longer_key", "abd", 1, Quibbet::kToEnd, 1, 2, "AB"},
                      SearchCase{"from_start", "abab", 2, Quibbet::kToEnd, 2, 1, "B"},
                      SearchCase{"length_cuts_key", "abc", 1, 2, 1, 2, "AB"},
                      SearchCase{"length_excludes_hit", "xxa", 1, 2, 0, 0, nullptr},
                      SearchCase{"crlf_one_token", "x\r\ny", 1, Quibbet::kToEnd, 2, 2, "CRLF"},
                      SearchCase{"cr_at_end", "x\r", 1, Quibbet::kToEnd, 2, 1, "CR"},
                      SearchCase{"utf8_key", "xy\xC3\xA9", 1, Quibbet::kToEnd, 3, 2, "e-acute"},
                      SearchCase{"cut_utf8", "xy\xC3", 1, Quibbet::kToEnd, 0, 0, nullptr},
                      SearchCase{"none", "xyz", 1, Quibbet::kToEnd, 0, 0, nullptr},
                      SearchCase{"start_past_end", "ab", 3, Quibbet::kToEnd, 0, 0, nullptr},
                      SearchCase{"start_below_one", "ab", 0, Quibbet::kToEnd, 1, 2, "AB"},
                      SearchCase{"empty_data", "", 1, Quibbet::kToEnd, 0, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuibbetDictionary, SearchAfterChangesAndIgnore) {
  auto d = Table({{"ab", "1"}});
  EXPECT_EQ(d.Search(Quibbet("xabc"), 1), 2);
  d.Set("abc", Quibbet("2"));
  int64_t len = 0;
  EXPECT_EQ(d.Search(Quibbet("xabc"), 1, Quibbet::kToEnd, len), 2);
  EXPECT_EQ(len, 3);
  const Quibbet* found = nullptr;
  // Ignoring the longest key's object falls back to the next longest.
  EXPECT_EQ(d.SearchObj(Quibbet("xabc"), d.Find("abc"), 1, Quibbet::kToEnd, len, found), 2);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(found, d.Find("ab"));
  d.Remove("ab");
  d.Remove("abc");
  // After both keys are removed, the search reflects the change and finds nothing.
  EXPECT_EQ(d.Search(Quibbet("xabc"), 1), 0);
}

// An empty key can be stored and looked up exactly, but a search never reports it. The first real
// hit is "c" at 3.
TEST(QuibbetDictionary, EmptyKeyIsStoredButNeverFound) {
  auto d = Table({{"", "E"}});
  EXPECT_TRUE(d.HasKey(""));
  EXPECT_EQ(d.Search(Quibbet("abc"), 1), 0);
  d.Set("c", Quibbet("C"));
  EXPECT_EQ(d.Search(Quibbet("abc"), 1), 3);
}

TEST(QuibbetDictionary, LastSpaceOrLineBreakByRepeatedSearch) {
  // Repeated searches from one past the last hit find the last blank, CR or LF of a text.
  auto d = Table({{" ", ""}, {"\r", ""}, {"\n", ""}, {"\r\n", ""}});
  auto last = [&](const char* text) {
    Quibbet q(text);
    int64_t hit = 0;
    // Each pass searches from one past the previous hit until it returns 0. In "one two\r\nthree"
    // the hits are the blank at 4, CR LF at 8, then the lone LF at 9, so the result is 9. Text
    // without any of these keys gives 0.
    for (int64_t h; (h = d.Search(q, hit + 1, Quibbet::kToEnd)) != 0;) hit = h;
    return hit;
  };
  EXPECT_EQ(last("one two\r\nthree"), 9);  // the LF of CR LF
  EXPECT_EQ(last("a b\n"), 4);
  EXPECT_EQ(last("word"), 0);
  EXPECT_EQ(last(""), 0);
}

TEST(QuibbetDictionary, SharedObjectsKeepIdentity) {
  struct Entry {
    std::string name;
  };
  // With shared_ptr values, two keys hold the same object. A missing key gives an empty pointer,
  // and storing an empty pointer removes the key.
  QuibbetDictionary<std::shared_ptr<Entry>> d;
  auto e = std::make_shared<Entry>(Entry{"utf-8"});
  d.Set("utf-8", e);
  d.Set("utf8", e);
  EXPECT_EQ(d.Value("utf8").get(), e.get());
  EXPECT_EQ(d.Value("none"), nullptr);
  d.ValueStr("utf8", nullptr);
  EXPECT_FALSE(d.HasKey("utf8"));
}

// Byte order puts 'B' (0x42) before 'a', 'b', 'c' and 0xC3. While the walk is at "a", removing "b"
// skips it and adding "c" after the current key makes it visited. Name is nil before the first
// MoveNext, and ValuePtr is null after the end.
TEST(QuibbetNavigator, VisitsKeysInByteOrderAndToleratesChanges) {
  auto d = Table({{"b", "2"}, {"a", "1"}, {"\xC3\xA9", "3"}, {"B", "0"}});
  std::vector<std::string> seen;
  auto nav = d.Navigate();
  EXPECT_TRUE(nav.Name().IsNil());
  while (nav.MoveNext()) {
    seen.push_back(nav.Name().Str() + "=" + nav.Value().Str());
    if (nav.Key() == "a") {
      d.Remove("b");  // removing the next key while walking
      d.Set("c", Quibbet("4"));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"B=0", "a=1", "c=4", "\xC3\xA9=3"}));
  EXPECT_FALSE(nav.MoveNext());
  EXPECT_EQ(nav.ValuePtr(), nullptr);
  QuibbetDictionary<Quibbet> empty;
  auto n2 = empty.Navigate();
  EXPECT_FALSE(n2.MoveNext());
}

TEST(QuibbetDictionary, ManyKeysMatchLikeABruteForceSearch) {
  // Keys sharing prefixes, with bytes spread over the whole range, against a plain scan.
  QuibbetDictionary<Quibbet> d;
  std::vector<std::string> keys;
  uint32_t seed = 7;
  // A fixed-seed linear congruential generator makes the keys and text the same on every run.
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 500; ++i) {
    std::string k;
    int n = 1 + rnd() % 4;
    // Keys are 1 to 4 bytes long, about a third of them above 0x7F, otherwise 'a' to 'd'. The text
    // also uses 'e', which no key contains.
    for (int j = 0; j < n; ++j) k += static_cast<char>(rnd() % 3 == 0 ? 0x80 + rnd() % 128 : 'a' + rnd() % 4);
    keys.push_back(k);
    d.Set(k, Quibbet(k));
  }
  std::string text;
  for (int i = 0; i < 3000; ++i) text += static_cast<char>(rnd() % 3 == 0 ? 0x80 + rnd() % 128 : 'a' + rnd() % 5);
  Quibbet q(text);
  for (int64_t start = 1; start <= static_cast<int64_t>(text.size()); start += 37) {
    int64_t wantPos = 0, wantLen = 0;
    // The reference scan takes the earliest position holding any key. The strict > keeps the
    // longest key at that position.
    for (size_t p = start - 1; p < text.size() && !wantPos; ++p)
      for (const std::string& k : keys)
        if (text.compare(p, k.size(), k) == 0 && static_cast<int64_t>(k.size()) > wantLen)
          wantPos = p + 1, wantLen = k.size();
    int64_t len = 0;
    const Quibbet* found = nullptr;
    ASSERT_EQ(d.SearchObj(q, nullptr, start, Quibbet::kToEnd, len, found), wantPos) << start;
    EXPECT_EQ(len, wantLen);
    // Each value is its own key, so the found value's length must equal the match length.
    if (found) EXPECT_EQ(found->Length(), wantLen);
  }
}

}  // namespace

namespace {

TEST(QuibbetDictionary, MovedDictionarySearchesAndMovedFromIsEmpty) {
  auto a = Table({{"ab", "1"}});
  EXPECT_EQ(a.Search(Quibbet("xab"), 1), 2);  // builds the search structure
  QuibbetDictionary<Quibbet> b = std::move(a);
  EXPECT_EQ(b.Search(Quibbet("xab"), 1), 2);
  EXPECT_EQ(a.Count(), 0);  // NOLINT(bugprone-use-after-move): left empty
  EXPECT_EQ(a.Search(Quibbet("xab"), 1), 0);
  QuibbetDictionary<Quibbet> c;
  // Copy assignment gives c its own search structure. Adding "x" to c moves c's hit to 1 and
  // leaves b's at 2.
  c = b;
  c.Set("x", Quibbet("2"));
  EXPECT_EQ(c.Search(Quibbet("xab"), 1), 1);
  EXPECT_EQ(b.Search(Quibbet("xab"), 1), 2);
}

}  // namespace

namespace {

TEST(QuibbetDictionary, VeryLongKeyBuildsAndMatches) {
  // Building and walking the search structure is iterative: key length costs no stack.
  std::string key(300000, 'k');
  QuibbetDictionary<Quibbet> d;
  d.Set(key, Quibbet("long"));
  d.Set("k", Quibbet("short"));
  int64_t len = 0;
  const Quibbet* found = nullptr;
  // At position 2 both keys start, and the 300000-byte key wins over "k".
  EXPECT_EQ(d.SearchObj(Quibbet("x" + key + "k"), nullptr, 1, Quibbet::kToEnd, len, found), 2);
  EXPECT_EQ(len, static_cast<int64_t>(key.size()));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, "long");
  // With one byte less the long key cannot fit, so "k" matches at 1 with length 1.
  EXPECT_EQ(d.SearchObj(Quibbet(key.substr(1)), nullptr, 1, Quibbet::kToEnd, len, found), 1);
  EXPECT_EQ(len, 1);
}

}  // namespace
