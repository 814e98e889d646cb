// The table-driven conversions against the platform converters they are made from: the same bytes and
// the same count of replaced characters for every encoding of the list.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/LegacyTables.h"
#include "platform/TextEncoding.h"
#include "quibbet/QuibbetKernels.h"
#include "support/LegacyText.h"

namespace {

struct Converted {
  std::string bytes;
  int64_t replaced = 0;
  bool operator==(const Converted&) const = default;
};

void PrintTo(const Converted& c, std::ostream* os) {
  *os << testing::PrintToString(c.bytes) << " with " << c.replaced << " replaced";
}

Converted Convert(TextConverter& conv, const std::string& in) {
  Converted c;
  c.bytes = conv.ConvertBytes(in, &c.replaced);
  return c;
}

class FastConv : public testing::TestWithParam<const TextEncoding*> {};

TEST_P(FastConv, DecodesEveryOneAndTwoByteTextAsThePlatformDoes) {
  const TextEncoding* e = GetParam();
  auto fast = GetTextConverter(e, Encodings::UTF8());
  auto plain = GetTableFreeTextConverter(e, Encodings::UTF8());
  ASSERT_TRUE(fast && plain);
  std::string all;
  for (int a = 0; a < 256; ++a) {
    std::string one(1, static_cast<char>(a));
    all += one;
    ASSERT_EQ(Convert(*fast, one), Convert(*plain, one)) << "byte " << a;
    for (int b = 0; b < 256; ++b) {
      std::string two = one + static_cast<char>(b);
      ASSERT_EQ(Convert(*fast, two), Convert(*plain, two)) << "bytes " << a << " " << b;
    }
  }
  EXPECT_EQ(Convert(*fast, all), Convert(*plain, all));
}

TEST_P(FastConv, DecodesRandomTextsAsThePlatformDoes) {
  const TextEncoding* e = GetParam();
  auto fast = GetTextConverter(e, Encodings::UTF8());
  auto plain = GetTableFreeTextConverter(e, Encodings::UTF8());
  ASSERT_TRUE(fast && plain);
  std::mt19937 rng(e->base);
  for (int round = 0; round < 200; ++round) {
    // Mostly high bytes, so that lead and trail bytes meet in every order; some texts long enough
    // for the word-at-a-time path and the output pieces.
    size_t n = round < 190 ? rng() % 64 : 100000 + rng() % 1000;
    std::string text;
    for (size_t i = 0; i < n; ++i) {
      uint32_t r = rng();
      text += static_cast<char>(r % 4 == 0 ? 'a' + r % 26 : 0x80 | (r >> 8) % 128);
      if (r % 7 == 0) text += static_cast<char>(r >> 16);
    }
    ASSERT_EQ(Convert(*fast, text), Convert(*plain, text)) << "round " << round;
  }
}

// Text as Latin scripts give it: ASCII words with bytes from A0 up among them, sparse and dense, and now
// and then a byte below A0; long enough for the vector blocks and the output pieces.
TEST_P(FastConv, DecodesMostlyAsciiTextsAsThePlatformDoes) {
  const TextEncoding* e = GetParam();
  auto fast = GetTextConverter(e, Encodings::UTF8());
  auto plain = GetTableFreeTextConverter(e, Encodings::UTF8());
  ASSERT_TRUE(fast && plain);
  std::mt19937 rng(e->base + 1);
  for (int round = 0; round < 40; ++round) {
    size_t n = round < 30 ? rng() % 300 : 9000 + rng() % 100;
    uint32_t density = 2 + static_cast<uint32_t>(round % 5) * 6;
    std::string text;
    for (size_t i = 0; i < n; ++i) {
      uint32_t r = rng();
      if (r % density == 0)
        text += static_cast<char>(r % 61 == 0 ? 0x80 | (r >> 8) % 32 : 0xA0 + (r >> 8) % 96);
      else
        text += static_cast<char>(r % 9 == 0 ? ' ' : 'a' + (r >> 8) % 26);
    }
    ASSERT_EQ(Convert(*fast, text), Convert(*plain, text)) << "round " << round;
  }
}

// The other way: ASCII words with characters U+00A0-U+00FF among them, sparse and dense, now and then one
// of U+0080-U+009F, another character or a broken sequence, at every place of the vector blocks.
TEST_P(FastConv, EncodesMostlyAsciiTextsAsThePlatformDoes) {
  const TextEncoding* e = GetParam();
  auto fast = GetTextConverter(Encodings::UTF8(), e);
  auto plain = GetTableFreeTextConverter(Encodings::UTF8(), e);
  ASSERT_TRUE(fast && plain);
  std::mt19937 rng(e->base + 2);
  const char* odd[] = {"\xC2\x85", "\xC2\x9F", "\xE2\x82\xAC", "\xC5\x93", "\xC3", "\xC2", "\xA9", "\xF0\x9F\x98\x80"};
  for (int round = 0; round < 40; ++round) {
    size_t n = round < 30 ? rng() % 300 : 9000 + rng() % 100;
    uint32_t density = 2 + static_cast<uint32_t>(round % 5) * 6;
    std::string text;
    while (text.size() < n) {
      uint32_t r = rng();
      if (r % density != 0) {
        text += static_cast<char>(r % 9 == 0 ? ' ' : 'a' + (r >> 8) % 26);
      } else if (r % 53 == 0) {
        text += odd[(r >> 8) % std::size(odd)];
      } else {
        uint32_t c = 0xA0 + (r >> 8) % 96;
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    ASSERT_EQ(Convert(*fast, text), Convert(*plain, text)) << "round " << round;
  }
}

TEST_P(FastConv, EncodesEveryCharacterAndBrokenUtf8AsThePlatformDoes) {
  const TextEncoding* e = GetParam();
  auto fast = GetTextConverter(Encodings::UTF8(), e);
  auto plain = GetTableFreeTextConverter(Encodings::UTF8(), e);
  ASSERT_TRUE(fast && plain);
  std::string all;
  for (uint32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    std::string one = Utf8Of(c);
    all += one;
    ASSERT_EQ(Convert(*fast, one), Convert(*plain, one)) << "U+" << std::hex << c;
  }
  EXPECT_EQ(Convert(*fast, all), Convert(*plain, all));
  const std::string texts[] = {
      "abc\xF0\x9F\x98\x80" "def",  // beyond the BMP
      "a\x80" "b", "\xC3", "x\xC3", "\xE2\x82", "\xED\xA0\x80z", "\xC0\xAF", "\xF4\x90\x80\x80", "\xF0\x9F\x98",
      "caf\xC3\xA9\xFF\xC3\xA9", "e\xCC\x81" "A\xCC\x80" "o\xCC\x83",  // combining marks after base letters
  };
  for (const std::string& t : texts) EXPECT_EQ(Convert(*fast, t), Convert(*plain, t)) << testing::PrintToString(t);
  std::mt19937 rng(e->base + 1);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    size_t n = rng() % 40;
    for (size_t i = 0; i < n; ++i) {
      uint32_t r = rng();
      // ASCII, European letters, combining marks, CJK, half- and full-width forms.
      static const uint32_t kRanges[][2] = {{0x20, 0x60}, {0xA0, 0x460}, {0x300, 0x70}, {0x3000, 0x7000}, {0xFF00, 0xF0}};
      const auto& range = kRanges[r % 5];
      uint32_t c = range[0] + (r >> 3) % range[1];
      text += Utf8Of(c);
      if (r % 53 == 0) text += static_cast<char>(0x80 | (r >> 20));  // a stray byte now and then
    }
    ASSERT_EQ(Convert(*fast, text), Convert(*plain, text)) << "round " << round;
  }
}

// The bytes of an encoding that decode alone without a replacement, in two kinds: those that make two
// bytes of UTF-8 (most letters of most tables) and the rest (three bytes, or one).
struct ByteKinds {
  std::vector<char> two, other, replaced;
};

ByteKinds KindsOf(TextConverter& plain) {
  ByteKinds k;
  for (int b = 0x80; b < 0x100; ++b) {
    Converted c = Convert(plain, std::string(1, static_cast<char>(b)));
    (c.replaced ? k.replaced : c.bytes.size() == 2 ? k.two : k.other).push_back(static_cast<char>(b));
  }
  return k;
}

// Runs check once on every kernel the processor has.
template <class Check>
void OnEveryKernel(Check check) {
  const QuibbetKernel own = QuibbetKernels::Active();
  for (QuibbetKernel k : QuibbetKernels::Available()) {
    ASSERT_TRUE(QuibbetKernels::Use(k));
    SCOPED_TRACE(std::string(QuibbetKernels::Name(k)));
    check();
  }
  QuibbetKernels::Use(own);
}

// Text as the table's own script gives it (ASCII words and letters of two bytes of UTF-8), with one odd
// byte put at every place in turn, across the vector blocks: one of three bytes of UTF-8, one the table
// replaces, NUL, a byte of one.
TEST_P(FastConv, DecodesAnOddByteAtEveryPlaceOnEveryKernel) {
  const TextEncoding* e = GetParam();
  auto fast = GetTextConverter(e, Encodings::UTF8());
  auto plain = GetTableFreeTextConverter(e, Encodings::UTF8());
  ASSERT_TRUE(fast && plain);
  ByteKinds kinds = KindsOf(*plain);
  std::mt19937 rng(e->base + 3);
  std::string base;
  while (base.size() < 200) {
    uint32_t r = rng();
    if (r % 3 == 0 && !kinds.two.empty()) base += kinds.two[(r >> 8) % kinds.two.size()];
    else base += static_cast<char>(r % 7 == 0 ? ' ' : 'a' + (r >> 8) % 26);
  }
  std::vector<char> odd = {'\0'};
  for (const std::vector<char>* v : {&kinds.other, &kinds.replaced})
    if (!v->empty()) odd.push_back((*v)[rng() % v->size()]);
  OnEveryKernel([&] {
    ASSERT_EQ(Convert(*fast, base), Convert(*plain, base));
    for (char b : odd) {
      for (size_t at = 0; at < base.size(); ++at) {
        std::string text = base;
        text[at] = b;
        ASSERT_EQ(Convert(*fast, text), Convert(*plain, text)) << "byte " << HexOf(std::string(1, b)) << " at " << at;
      }
    }
  });
}

// The other way: ASCII words and the letters that the table holds, with one odd piece put at every place
// in turn: a character of three bytes the table holds, one it lacks, one beyond the BMP, a cut sequence, a
// stray continuation byte, a character of two bytes whose lead the vector kernel does not look up.
TEST_P(FastConv, EncodesAnOddCharacterAtEveryPlaceOnEveryKernel) {
  const TextEncoding* e = GetParam();
  auto fast = GetTextConverter(Encodings::UTF8(), e);
  auto plain = GetTableFreeTextConverter(Encodings::UTF8(), e);
  auto plainDec = GetTableFreeTextConverter(e, Encodings::UTF8());
  ASSERT_TRUE(fast && plain && plainDec);
  ByteKinds kinds = KindsOf(*plainDec);
  std::vector<std::string> letters, three;
  for (char b : kinds.two) letters.push_back(Convert(*plainDec, std::string(1, b)).bytes);
  for (char b : kinds.other) {
    std::string u = Convert(*plainDec, std::string(1, b)).bytes;
    if (u.size() == 3) three.push_back(u);
  }
  std::mt19937 rng(e->base + 4);
  std::vector<std::string> base;  // characters
  size_t bytes = 0;
  while (bytes < 300) {
    uint32_t r = rng();
    std::string c = r % 3 == 0 && !letters.empty() ? letters[(r >> 8) % letters.size()]
                                                   : std::string(1, r % 7 == 0 ? ' ' : static_cast<char>('a' + (r >> 8) % 26));
    bytes += c.size();
    base.push_back(c);
  }
  std::vector<std::string> odd = {"\xE4\xB8\x80", "\xF0\x9F\x98\x80", "\xC3", "\xA9", "\xD5\xA1", "\xC0\xAF"};
  if (!three.empty()) odd.push_back(three[rng() % three.size()]);
  // A character the table replaces that shares its lead with a letter, and a replaced punctuation mark.
  auto replaced = [&](uint32_t from, uint32_t to, auto fits) {
    for (uint32_t c = from; c < to; ++c)
      if (std::string u = Utf8Of(c); fits(u) && Convert(*plain, u).replaced) {
        odd.push_back(u);
        return;
      }
  };
  replaced(0x80, 0x800, [&](const std::string& u) {
    return std::any_of(letters.begin(), letters.end(), [&](const std::string& l) { return l[0] == u[0]; });
  });
  replaced(0x2000, 0x2040, [](const std::string&) { return true; });
  // Characters written as a look-alike that counts (the micro sign as mu, a full-width letter as ASCII), of
  // two and of three bytes of UTF-8.
  const std::string substitute = Convert(*plain, "\xF0\x9F\x98\x80").bytes;
  for (auto [from, to] : {std::pair<uint32_t, uint32_t>{0x80, 0x800}, {0x800, 0x10000}}) {
    for (uint32_t c = from; c < to; ++c) {
      if (c >= 0xD800 && c < 0xE000) continue;
      Converted w = Convert(*plain, Utf8Of(c));
      if (w.replaced == 1 && w.bytes != substitute) {
        odd.push_back(Utf8Of(c));
        break;
      }
    }
  }
  auto join = [&](size_t at, const std::string& piece) {
    std::string t;
    for (size_t i = 0; i < base.size(); ++i) t += i == at ? piece : base[i];
    return t;
  };
  OnEveryKernel([&] {
    std::string whole = join(base.size(), "");
    ASSERT_EQ(Convert(*fast, whole), Convert(*plain, whole));
    for (const std::string& piece : odd) {
      for (size_t at = 0; at < base.size(); ++at) {
        std::string text = join(at, piece);
        ASSERT_EQ(Convert(*fast, text), Convert(*plain, text)) << HexOf(piece) << " at character " << at;
      }
    }
  });
}

// The two-byte characters of the encoding: pairs whose first byte alone is no character.
std::vector<std::string> ValidPairs(TextConverter& plain) {
  std::vector<std::string> pairs;
  for (int a = 0; a < 256; ++a) {
    std::string lead(1, static_cast<char>(a));
    if (Convert(plain, lead).replaced == 0) continue;
    for (int b = 0; b < 256; ++b) {
      std::string two = lead + static_cast<char>(b);
      if (Convert(plain, two).replaced == 0) pairs.push_back(two);
    }
  }
  return pairs;
}

// Long texts for the block decoder: every pair of the encoding at every place of a 64-byte block (shifted
// by the bytes before it), packed and among ASCII.
// The decoders of a double-byte encoding and its two-byte characters; skipped for other encodings.
class FastPairs : public FastConv {
 protected:
  void SetUp() override {
    fast_ = GetTextConverter(GetParam(), Encodings::UTF8());
    plain_ = GetTableFreeTextConverter(GetParam(), Encodings::UTF8());
    ASSERT_TRUE(fast_ && plain_);
    pairs_ = ValidPairs(*plain_);
    if (pairs_.empty()) GTEST_SKIP() << "no two-byte characters";
  }
  testing::AssertionResult Same(const std::string& text) {
    Converted got = Convert(*fast_, text), want = Convert(*plain_, text);
    if (got == want) return testing::AssertionSuccess();
    // Long texts: the place where the outputs part, a few bytes of each from there.
    size_t at = 0;
    while (at < got.bytes.size() && at < want.bytes.size() && got.bytes[at] == want.bytes[at]) ++at;
    return testing::AssertionFailure() << "output byte " << at << ": " << HexOf(got.bytes.substr(at, 12)) << " instead of "
                                       << HexOf(want.bytes.substr(at, 12)) << "; " << got.replaced << " replaced instead of "
                                       << want.replaced;
  }
  std::unique_ptr<TextConverter> fast_, plain_;
  std::vector<std::string> pairs_;
};

TEST_P(FastPairs, DecodesEveryPairAtEveryPlaceOfABlockAsThePlatformDoes) {
  const TextEncoding* e = GetParam();
  const std::vector<std::string>& pairs = pairs_;
  std::string packed, mixed;
  std::mt19937 rng(e->base + 3);
  for (const std::string& pair : pairs) {
    packed += pair;
    mixed += pair;
    for (uint32_t r = rng() % 4; r < 2; ++r) mixed += static_cast<char>(r == 0 ? ' ' : 'a' + rng() % 26);
  }
  for (size_t shift = 0; shift < 64; ++shift) {
    std::string before(shift, 'x');
    ASSERT_TRUE(Same(before + packed)) << "packed, shift " << shift;
    ASSERT_TRUE(Same(before + mixed)) << "mixed, shift " << shift;
  }
}

// Encodings with characters of three bytes (EUC-JP: 8F and two more): every such lead with every two
// bytes after it, alone, before ASCII, before a pair, and cut short, in long texts too.
class FastTriples : public FastPairs {};

TEST_P(FastTriples, DecodesEveryThreeByteSequenceAsThePlatformDoes) {
  std::vector<int> leads;
  for (int a = 0x80; a < 0x100; ++a) {
    for (int b : {0xA1, 0xB0, 0xC0, 0xE0}) {
      const std::string three = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(0xA1)};
      const Converted c = Convert(*plain_, three);
      if (c.replaced == 0 && c.bytes.size() == Utf8Of(0x3000).size()) {
        leads.push_back(a);
        break;
      }
    }
  }
  if (leads.empty()) GTEST_SKIP() << "no three-byte characters";
  const std::string pair = pairs_[pairs_.size() / 2];
  for (int a : leads) {
    for (int b = 0; b < 256; ++b) {
      std::string row;
      for (int c = 0; c < 256; ++c) {
        const std::string three = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
        row += three;
        for (const std::string& t : {three, three + "a", three + pair, three.substr(0, 2), "x" + three})
          ASSERT_TRUE(Same(t)) << HexOf(t);
      }
      ASSERT_TRUE(Same(row)) << "every third byte after " << HexOf(row.substr(0, 2));
      ASSERT_TRUE(Same(pair + row)) << "every third byte after " << HexOf(row.substr(0, 2)) << ", shifted";
    }
  }
}

// Long stretches of stray bytes between long stretches of good text, as the block decoder hands the first
// to the steps for longer and longer and takes the text up again.
TEST_P(FastPairs, DecodesFaultyStretchesBetweenGoodTextAsThePlatformDoes) {
  std::mt19937 rng(GetParam()->base + 5);
  for (int round = 0; round < 8; ++round) {
    std::string text;
    for (int stretch = 0; stretch < 12; ++stretch) {
      const size_t n = rng() % 12000;
      const size_t start = text.size();
      if (stretch % 2)
        while (text.size() - start < n) text += static_cast<char>(rng());
      else
        while (text.size() - start < n) text += rng() % 4 ? pairs_[rng() % pairs_.size()] : std::string(1, 'a' + rng() % 26);
    }
    ASSERT_TRUE(Same(text)) << "round " << round;
  }
}

// A broken or cut sequence at every place of the first blocks of a text of pairs and ASCII.
TEST_P(FastPairs, DecodesBrokenPairsAtEveryPlaceAsThePlatformDoes) {
  const TextEncoding* e = GetParam();
  const std::vector<std::string>& pairs = pairs_;
  std::string text;
  std::mt19937 rng(e->base + 4);
  while (text.size() < 300) {
    text += pairs[rng() % pairs.size()];
    if (rng() % 5 == 0) text += "ab\n"[rng() % 3];
  }
  const std::string lead = pairs[pairs.size() / 2].substr(0, 1);
  const std::string trail = pairs[pairs.size() / 2].substr(1);
  const std::string odd[] = {
      lead,                    // a lead alone, cut by the end where it is last
      lead + "a",              // a lead before ASCII
      lead + "\n",             // before a control
      lead + "\x7F", lead + lead + lead, lead + "\xFF", lead + "\x80",
      trail,                   // a second byte alone
      "\x80", "\xA0", "\xFD", "\xFF", "\r\n",
  };
  for (const std::string& piece : odd) {
    for (size_t at = 0; at <= 200; ++at) {
      std::string t = text.substr(0, at) + piece + text.substr(at);
      ASSERT_TRUE(Same(t)) << HexOf(piece) << " at " << at;
    }
    ASSERT_TRUE(Same(text + piece)) << HexOf(piece) << " at the end";
  }
}

std::string NameOf(const testing::TestParamInfo<const TextEncoding*>& i) {
  std::string name;
  for (char c : i.param->internetName) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "_" + std::to_string(i.param->base);
}

INSTANTIATE_TEST_SUITE_P(Registry, FastConv, testing::ValuesIn(Legacy(true)), NameOf);
// The encodings of the list with characters of `bytes` bytes or more (built-in tables have two at most).
std::vector<const TextEncoding*> LegacyWithCharactersOf(int bytes) {
  std::vector<const TextEncoding*> out;
  for (const TextEncoding* e : Legacy(true)) {
    int most = 1;
    if (const LegacyTables::Table* table = LegacyTables::Find(e)) {
      for (const LegacyTables::Table::Entry& entry : table->Entries())
        if (entry.code >= 0x100) most = 2;
    } else {
      UErrorCode err = U_ZERO_ERROR;
      UConverter* cnv = ucnv_open(e->icuName.c_str(), &err);
      if (U_SUCCESS(err) && (ucnv_getType(cnv) == UCNV_MBCS || ucnv_getType(cnv) == UCNV_DBCS))
        most = ucnv_getMaxCharSize(cnv);
      ucnv_close(cnv);
    }
    if (most >= bytes) out.push_back(e);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Registry, FastPairs, testing::ValuesIn(LegacyWithCharactersOf(2)), NameOf);
INSTANTIATE_TEST_SUITE_P(Registry, FastTriples, testing::ValuesIn(LegacyWithCharactersOf(3)), NameOf);

}  // namespace
