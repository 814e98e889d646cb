/*
 * Checks QuibbetScanner, which steps through Quibbet data and returns a pointer to the dictionary
 * value of the longest key found next, skipping bytes that match no key. The line-end dictionary
 * gives CR, LF and CR LF the one-byte values 2, 1 and 3, so Tokens prints a scan as digits. The
 * other tests check returned object identity, token positions, restarting on new data, Dispose,
 * and an ignored value.
 */
#include "quibbet/QuibbetScanner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The line-ending scanner: each key has its own value object.
std::shared_ptr<QuibbetDictionary<Quibbet>> LineEnds() {
  auto d = std::make_shared<QuibbetDictionary<Quibbet>>();
  d->ValueStr("\r", Quibbet::ChrB(2));
  d->ValueStr("\n", Quibbet::ChrB(1));
  d->ValueStr("\r\n", Quibbet::ChrB(3));
  return d;
}

std::string Tokens(QuibbetScanner<Quibbet>& s) {
  std::string out;
  while (const Quibbet* v = s.MoveNext()) out += static_cast<char>('0' + v->ByteValue(1));
  return out;
}

TEST(QuibbetScanner, LongestKeyPerToken) {
  // CR followed by LF joins into one token, but LF followed by CR stays two. That gives 3, 1, 2,
  // then 2 and 3 for the CR and CR LF at the end.
  QuibbetScanner<Quibbet> s(LineEnds(), Quibbet("a\r\nb\n\rc\r\r\n"));
  EXPECT_EQ(Tokens(s), "31223");
  EXPECT_EQ(s.MoveNext(), nullptr);  // stays at the end
}

TEST(QuibbetScanner, TokensAreTheStoredObjects) {
  auto dict = LineEnds();
  QuibbetScanner<Quibbet> s(dict, Quibbet("x\ny\nz\r\n"));
  const Quibbet* first = s.MoveNext();
  EXPECT_EQ(first, dict->Find("\n"));
  EXPECT_EQ(s.TokenStart(), 2);
  EXPECT_EQ(s.TokenLength(), 1);
  EXPECT_EQ(s.MoveNext(), first);
  const Quibbet* crlf = s.MoveNext();
  EXPECT_NE(crlf, first);
  EXPECT_EQ(s.TokenStart(), 6);
  EXPECT_EQ(s.TokenLength(), 2);
}

TEST(QuibbetScanner, SettingDataStartsOverAndDisposeLetsGo) {
  QuibbetScanner<Quibbet> s;
  EXPECT_EQ(s.MoveNext(), nullptr);  // no dictionary
  s.Dictionary(LineEnds());
  s.Data(Quibbet("\n\n"));
  EXPECT_EQ(Tokens(s), "11");
  s.Data(Quibbet("\r"));
  EXPECT_EQ(Tokens(s), "2");
  s.Data(Quibbet());
  EXPECT_EQ(s.MoveNext(), nullptr);
  s.Dispose();
  EXPECT_EQ(s.Dictionary(), nullptr);
  EXPECT_TRUE(s.Data().IsNil());
}

TEST(QuibbetScanner, IgnoredObjectIsSkipped) {
  auto dict = LineEnds();
  QuibbetScanner<Quibbet> s(dict, Quibbet("a\r\nb"));
  // Ignoring CR LF leaves its CR and then the LF.
  const Quibbet* v = s.MoveNext(dict->Find("\r\n"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ByteValue(1), 2);
  EXPECT_EQ(s.MoveNext()->ByteValue(1), 1);
}

}  // namespace
