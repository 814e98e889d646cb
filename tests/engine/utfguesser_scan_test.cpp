// The guesser's fast scans against plain references: the zero-byte count against a loop, and the
// validity check of each UTF form, Quibbet::Verify, against a plain decoder on valid, damaged and
// random texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/UTFGuesser.h"
#include "utfguesser_fixtures.h"

using namespace guesser_test;

namespace {

// The one-pass zero count against a plain loop, at every alignment and around the block sizes.
TEST(ScanZeros, MatchesAPlainCount) {
  std::mt19937 rng(7);
  std::vector<uint8_t> buf(5000);
  for (size_t len : {0, 1, 2, 15, 16, 17, 31, 33, 255, 4095, 4096, 4097, 4111}) {
    for (size_t offset = 0; offset < 3; ++offset) {
      for (int density : {0, 3, 50}) {
        for (size_t i = 0; i < buf.size(); ++i) {
          uint32_t r = rng() % 100;
          buf[i] = r < static_cast<uint32_t>(density) ? 0 : static_cast<uint8_t>(1 + rng() % 126);
          if (buf[i] == '=' && rng() % 64) buf[i] = '-';  // few, so the first one falls anywhere
        }
        if (density == 3 && len > 0) buf[offset + len - 1] = 0x80;  // a high byte only at the very end
        const uint8_t* p = buf.data() + offset;
        UTFGuesser::ZeroScan want;
        want.firstEquals = len;
        for (size_t i = 0; i < len; ++i) {
          if (p[i] == '=' && want.firstEquals == len) want.firstEquals = i;
          if (p[i] == 0) ++((i % 2 == 0) ? want.first : want.second);
          if (p[i] > 127) want.ascii = false;
        }
        UTFGuesser::ZeroScan got = UTFGuesser::ScanZeros(p, len);
        SCOPED_TRACE(testing::Message() << "len " << len << " offset " << offset << " density " << density);
        EXPECT_EQ(got.first, want.first);
        EXPECT_EQ(got.second, want.second);
        EXPECT_EQ(got.ascii, want.ascii);
        EXPECT_EQ(got.firstEquals, want.firstEquals);
      }
    }
  }
}

// Counts past 255 per lane must not wrap.
TEST(ScanZeros, AllZeroMegabyte) {
  std::vector<uint8_t> zeros((1 << 20) + 3, 0);
  UTFGuesser::ZeroScan s = UTFGuesser::ScanZeros(zeros.data(), zeros.size());
  EXPECT_EQ(s.first, (zeros.size() + 1) / 2);
  EXPECT_EQ(s.second, zeros.size() / 2);
  EXPECT_TRUE(s.ascii);
}

struct Form {
  int utf;
  bool bigEndian;
};
const Form kForms[] = {{8, true}, {16, true}, {16, false}, {32, true}, {32, false}};

std::string InForm(const std::u32string& text, const Form& f) {
  if (f.utf != 8) return Encode(text, f.utf, f.bigEndian);
  return Quibbet(U32LE(text), 32, false).ConvertTo(8, true).ToString();
}

// Characters from the edges that validators get wrong, and ordinary ones.
char32_t RandomChar(std::mt19937& rng) {
  static const char32_t kEdges[] = {0x00,   0x7F,   0x80,   0x7FF,  0x800,   0xFFF,    0x1000,  0xD7FF,
                                    0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x3FFFF, 0x40000, 0xFFFFF, 0x10FFFF};
  switch (rng() % 6) {
    case 0: return kEdges[rng() % std::size(kEdges)];
    case 1: return 0x4E00 + rng() % 0x5000;
    case 2: return 0x1F300 + rng() % 0x300;
    case 3: return 0xA0 + rng() % 0x200;
    default: return 0x20 + rng() % 0x5F;
  }
}

// A special byte at a random place, a random byte, a cut, or a lone byte put in.
void Damage(std::string& s, std::mt19937& rng) {
  static const uint8_t kBytes[] = {0x00, 0x10, 0x11, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xD8,
                                   0xDB, 0xDC, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF};
  if (s.empty()) return;
  size_t at = rng() % s.size();
  switch (rng() % 4) {
    case 0: s[at] = static_cast<char>(kBytes[rng() % std::size(kBytes)]); break;
    case 1: s[at] = static_cast<char>(rng()); break;
    case 2: s.resize(at); break;
    default: s.insert(at, 1, static_cast<char>(kBytes[rng() % std::size(kBytes)])); break;
  }
}

// The 1-based position of the first bad byte in the form, 0 when there is none, one unit at a time.
int64_t PlainFirstBad(const std::string& bytes, const Form& f) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size(), i = 0;
  auto unit16 = [&](size_t k) { return f.bigEndian ? (p[k] << 8) | p[k + 1] : (p[k + 1] << 8) | p[k]; };
  while (i < n) {
    size_t len = 0;
    if (f.utf == 8) {
      uint8_t c = p[i];
      uint8_t lo = 0x80, hi = 0xBF;
      if (c < 0x80) len = 1;
      else if (c >= 0xC2 && c <= 0xDF) len = 2;
      else if (c >= 0xE0 && c <= 0xEF) len = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      else if (c >= 0xF0 && c <= 0xF4) len = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      if (len == 0 || i + len > n) return static_cast<int64_t>(i) + 1;
      for (size_t k = 1; k < len; ++k)
        if (p[i + k] < (k == 1 ? lo : 0x80) || p[i + k] > (k == 1 ? hi : 0xBF)) return static_cast<int64_t>(i) + 1;
    } else if (f.utf == 16) {
      if (i + 2 > n) return static_cast<int64_t>(i) + 1;
      unsigned u = unit16(i);
      len = 2;
      if (u >= 0xDC00 && u <= 0xDFFF) return static_cast<int64_t>(i) + 1;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 4 > n || (unit16(i + 2) & 0xFC00) != 0xDC00) return static_cast<int64_t>(i) + 1;
        len = 4;
      }
    } else {
      if (i + 4 > n) return static_cast<int64_t>(i) + 1;
      uint32_t v = f.bigEndian ? (uint32_t{p[i]} << 24) | (p[i + 1] << 16) | (p[i + 2] << 8) | p[i + 3]
                               : (uint32_t{p[i + 3]} << 24) | (p[i + 2] << 16) | (p[i + 1] << 8) | p[i];
      if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return static_cast<int64_t>(i) + 1;
      len = 4;
    }
    i += len;
  }
  return 0;
}

void ExpectSameAsVerify(const std::string& bytes, const Form& f) {
  // A fresh buffer of exactly the size, so a read past the end shows under the sanitizer.
  Quibbet q(std::string(bytes.data(), bytes.size()), f.utf, f.bigEndian);
  int64_t want = PlainFirstBad(bytes, f);
  int64_t got = q.Verify();
  if (got != want || UTFGuesser::IsValid(q) != (want == 0)) {
    std::string hex;
    for (unsigned char c : bytes) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15], hex += ' ';
    ADD_FAILURE() << "UTF-" << f.utf << (f.bigEndian ? "" : "-LE") << " expected " << want << ", got " << got
                  << ": " << hex;
  }
}

TEST(Verify, AgreesWithAPlainDecoderOnValidAndDamagedTexts) {
  std::mt19937 rng(11);
  for (int round = 0; round < 4000; ++round) {
    std::u32string text;
    size_t chars = round % 10 == 0 ? 500 + rng() % 500 : rng() % 80;
    for (size_t k = 0; k < chars; ++k) text += RandomChar(rng);
    for (const Form& f : kForms) {
      std::string s = InForm(text, f);
      ExpectSameAsVerify(s, f);
      for (int d = 0; d < 3; ++d) {
        std::string bad = s;
        for (int k = 0; k <= d; ++k) Damage(bad, rng);
        ExpectSameAsVerify(bad, f);
      }
    }
    if (HasFailure()) return;
  }
}

TEST(Verify, AgreesWithAPlainDecoderOnRandomBytes) {
  std::mt19937 rng(12);
  for (int round = 0; round < 20000; ++round) {
    std::string s(rng() % 200, '\0');
    for (char& c : s) c = static_cast<char>(rng() % 3 == 0 ? rng() : 0x20 + rng() % 0x5F);
    for (const Form& f : kForms) ExpectSameAsVerify(s, f);
    if (HasFailure()) return;
  }
}

// Every sequence of two or three bytes after a lead byte: inside a register, across registers and
// blocks of them, and at the very end.
TEST(Verify, AgreesWithAPlainDecoderOnEveryShortUTF8Sequence) {
  const Form utf8{8, true};
  for (size_t offset : {3, 14, 30, 37, 61, 62, 63, 77, 126}) {
    std::string s(130, 'a');
    for (int lead = 0x80; lead < 0x100; ++lead) {
      for (int second = 0; second < 0x100; ++second) {
        s[offset] = static_cast<char>(lead);
        s[offset + 1] = static_cast<char>(second);
        for (int third : {0x41, 0x80, 0xBF, 0xC0}) {
          if (offset + 2 < s.size()) s[offset + 2] = static_cast<char>(third);
          for (int fourth : {0x41, 0x80}) {
            if (offset + 3 < s.size()) s[offset + 3] = static_cast<char>(fourth);
            ExpectSameAsVerify(s, utf8);
            ExpectSameAsVerify(s.substr(0, offset + 2), utf8);
          }
        }
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
