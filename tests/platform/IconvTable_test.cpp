// The encodings that only glibc's iconv converts, against iconv itself: every Unicode scalar value is
// written as iconv writes it, and every byte and byte pair read as iconv reads it (a byte it cannot read
// becomes U+FFFD, counted, and reading goes on at the next byte). What iconv cannot take, or drops
// without a word, becomes the same character under another code the encoding holds, else "?", counted.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "platform/EncodeSubstitute.h"
#include "platform/LegacyTables.h"
#include "platform/TextEncoding.h"
#include "support/LegacyText.h"

namespace {

struct IconvCase {
  const char* name;
  uint32_t base;
  const char* iconvName;
};

class Glibc {
 public:
  Glibc(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Glibc() {
    if (Opened()) iconv_close(cd_);
  }
  Glibc(const Glibc&) = delete;
  Glibc& operator=(const Glibc&) = delete;
  bool Opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // iconv on the input alone: what it wrote, and whether it took all of it.
  std::pair<bool, std::string> Whole(std::string_view in) {
    std::string out(in.size() * 4 + 16, '\0');
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* s = const_cast<char*>(in.data());
    size_t left = in.size();
    char* t = out.data();
    size_t room = out.size();
    bool whole = iconv(cd_, &s, &left, &t, &room) != static_cast<size_t>(-1) && left == 0;
    out.resize(static_cast<size_t>(t - out.data()));
    return {whole, out};
  }

  // iconv's reading of a text, each byte it cannot read from where it stopped replaced by U+FFFD.
  std::pair<std::string, int64_t> Read(std::string_view in) {
    std::string out;
    int64_t replaced = 0;
    while (!in.empty()) {
      std::string part(in.size() * 4 + 16, '\0');
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      char* s = const_cast<char*>(in.data());
      size_t left = in.size();
      char* t = part.data();
      size_t room = part.size();
      iconv(cd_, &s, &left, &t, &room);
      out.append(part.data(), static_cast<size_t>(t - part.data()));
      in.remove_prefix(in.size() - left);
      if (in.empty()) break;
      out += "\xEF\xBF\xBD";
      ++replaced;
      in.remove_prefix(1);
    }
    return {out, replaced};
  }

 private:
  iconv_t cd_;
};

class FromIconv : public testing::TestWithParam<IconvCase> {
 protected:
  void SetUp() override {
    e_ = GetTextEncoding(GetParam().base);
    ASSERT_NE(e_, nullptr);
    ASSERT_EQ(e_->iconvName, GetParam().iconvName);
    if (!writer_.Opened() || !reader_.Opened()) GTEST_SKIP() << "glibc has no " << GetParam().iconvName;
  }

  const TextEncoding* e_ = nullptr;
  Glibc writer_{GetParam().iconvName, "UTF-8"};
  Glibc reader_{"UTF-8", GetParam().iconvName};
};

std::u32string CharsOf(const std::string& utf8) {
  std::u32string out;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t n = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    out += static_cast<char32_t>(c < 0 ? 0xFFFD : c);
  }
  return out;
}

struct Written {
  std::string bytes;
  int64_t replaced = 0;
};

TEST_P(FromIconv, WritesEveryScalarValueAsIconvDoes) {
  ASSERT_NE(LegacyTables::Find(e_), nullptr) << "no table made from iconv";
  auto conv = GetTextConverter(Encodings::UTF8(), e_);
  ASSERT_NE(conv, nullptr);
  const std::string question = writer_.Whole("?").second;
  // What the character should become: iconv's bytes, counted only where they read back as another
  // character; else the first twin that iconv holds both ways, else "?".
  auto expected = [&](char32_t c) {
    const std::string utf8 = Utf8Of(c);
    auto [whole, bytes] = writer_.Whole(utf8);
    if (whole && !bytes.empty()) {
      const std::string back = reader_.Whole(bytes).second;
      return Written{bytes, back == utf8 || ReadsBackAsItself(static_cast<UChar32>(c), CharsOf(back), false) ? 0 : 1};
    }
    UChar32 twins[4];
    const int n = SameCharacterTwins(static_cast<UChar32>(c), false, twins);
    for (int i = 0; i < n; ++i) {
      auto [twinWhole, twinBytes] = writer_.Whole(Utf8Of(static_cast<uint32_t>(twins[i])));
      if (!twinWhole || twinBytes.empty() || reader_.Whole(twinBytes).second != Utf8Of(static_cast<uint32_t>(twins[i])))
        continue;
      const char32_t back = static_cast<char32_t>(twins[i]);
      return Written{twinBytes, ReadsBackAsItself(static_cast<UChar32>(c), std::u32string_view(&back, 1), false) ? 0 : 1};
    }
    return Written{question, 1};
  };
  std::string all, allExpected;
  int64_t allReplaced = 0;
  int failures = 0;
  for (char32_t c = 0; c < 0x110000 && failures < 20; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const Written want = expected(c);
    int64_t replaced = 0;
    const std::string got = conv->ConvertBytes(Utf8Of(c), &replaced);
    if (got != want.bytes || replaced != want.replaced) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c) << ": " << HexOf(got) << " with " << replaced
                    << " replaced, iconv's way " << HexOf(want.bytes) << " with " << want.replaced;
      ++failures;
    }
    all += Utf8Of(c);
    allExpected += want.bytes;
    allReplaced += want.replaced;
  }
  // The whole of Unicode as one text, through the fast road.
  int64_t replaced = 0;
  EXPECT_TRUE(conv->ConvertBytes(all, &replaced) == allExpected);
  EXPECT_EQ(replaced, allReplaced);
}

TEST_P(FromIconv, ReadsEveryByteAndPairAsIconvDoes) {
  ASSERT_NE(LegacyTables::Find(e_), nullptr) << "no table made from iconv";
  auto conv = GetTextConverter(e_, Encodings::UTF8());
  ASSERT_NE(conv, nullptr);
  std::string all;
  int failures = 0;
  for (int a = 0; a < 256 && failures < 20; ++a) {
    for (int b = -1; b < 256 && failures < 20; ++b) {
      std::string text(1, static_cast<char>(a));
      if (b >= 0) text += static_cast<char>(b);
      all += text;
      int64_t replaced = 0;
      const std::string got = conv->ConvertBytes(text, &replaced);
      const auto [want, wantReplaced] = reader_.Read(text);
      if (got != want || replaced != wantReplaced) {
        ADD_FAILURE() << HexOf(text) << ": " << HexOf(got) << " with " << replaced << " replaced, iconv's way "
                      << HexOf(want) << " with " << wantReplaced;
        ++failures;
      }
    }
  }
  // Every byte and pair in a row, as one text.
  int64_t replaced = 0;
  const auto [want, wantReplaced] = reader_.Read(all);
  EXPECT_TRUE(conv->ConvertBytes(all, &replaced) == want);
  EXPECT_EQ(replaced, wantReplaced);
}

INSTANTIATE_TEST_SUITE_P(Listed, FromIconv,
                         testing::Values(IconvCase{"WindowsKoreanJohab", 0x510, "JOHAB"},
                                         IconvCase{"KSC92Johab", 0x641, "JOHAB"},
                                         IconvCase{"EbcdicUS", 0xC01, "EBCDIC-US"}),
                         [](const testing::TestParamInfo<IconvCase>& i) { return std::string(i.param.name); });

// An encoding that iconv converts only with states keeps iconv's road, which counts the tag characters
// that glibc drops.
TEST(IconvRoad, TagCharactersAreReplacedAndCountedWhereIconvHasStates) {
  const TextEncoding* e = Encodings::ForCodeset("ISO-2022-JP-3");
  if (e->iconvName != "ISO-2022-JP-3") GTEST_SKIP() << "glibc has no ISO-2022-JP-3";
  ASSERT_EQ(LegacyTables::Find(e), nullptr);
  auto conv = GetTextConverter(Encodings::UTF8(), e);
  ASSERT_NE(conv, nullptr);
  int64_t replaced = 0;
  EXPECT_EQ(conv->ConvertBytes("a\U000E0041b\u65E5\U000E0001\U000E007F", &replaced),
            "a?b\x1B$B\x46\x7C\x1B(B??");
  EXPECT_EQ(replaced, 3);
}

}  // namespace
