// Verify and ConvertTo against ICU's strict converters, on edge cases, exhaustive short inputs and
// random (partly corrupted) text, with every vector kernel this processor runs.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "quibbet/Quibbet.h"
#include "support/EveryKernel.h"

namespace {

struct Form {
  const char* icuName;
  int utf;
  bool be;
};

const Form kForms[] = {
    {"UTF-8", 8, true},     {"UTF-16BE", 16, true}, {"UTF-16LE", 16, false},
    {"UTF-32BE", 32, true}, {"UTF-32LE", 32, false},
};

// ICU's verdict: 0 when the whole input converts, else the 1-based position of the first byte of
// the first illegal or truncated sequence. Also gives the text as UTF-16 code units.
int64_t IcuVerify(const Form& f, const std::string& bytes, std::u16string* units = nullptr) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(f.icuName, &err);
  EXPECT_TRUE(U_SUCCESS(err)) << f.icuName;
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  std::u16string out(bytes.size() * 2 + 4, u'\0');
  const char* src = bytes.data();
  UChar* dst = reinterpret_cast<UChar*>(out.data());
  ucnv_toUnicode(cnv, &dst, dst + out.size(), &src, bytes.data() + bytes.size(), nullptr, true, &err);
  int64_t result = 0;
  if (U_FAILURE(err)) {
    char invalid[32];
    int8_t len = sizeof invalid;
    UErrorCode e2 = U_ZERO_ERROR;
    ucnv_getInvalidChars(cnv, invalid, &len, &e2);
    result = (src - bytes.data()) - len + 1;
  }
  if (units) units->assign(out.data(), static_cast<size_t>(dst - reinterpret_cast<UChar*>(out.data())));
  ucnv_close(cnv);
  return result;
}

std::string UnitsToBytes(const std::u16string& u, int utf, bool be) {
  std::string out;
  if (utf == 16) {
    for (char16_t c : u) {
      char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
      out += be ? hi : lo;
      out += be ? lo : hi;
    }
    return out;
  }
  UErrorCode err = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(utf == 8 ? "UTF-8" : be ? "UTF-32BE" : "UTF-32LE", &err);
  out.resize(u.size() * 4 + 8);
  int32_t n = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(u.data()), static_cast<int32_t>(u.size()), &err);
  EXPECT_TRUE(U_SUCCESS(err));
  out.resize(static_cast<size_t>(n));
  ucnv_close(cnv);
  return out;
}

// Checks Verify and every ConvertTo of the bytes read in form f against ICU.
void Compare(const Form& f, const std::string& bytes, const std::string& label) {
  std::u16string units;
  int64_t icu = IcuVerify(f, bytes, &units);
  Quibbet q(bytes, f.utf, f.be);
  ASSERT_EQ(q.Verify(), icu) << label << " as " << f.icuName;
  for (const Form& to : kForms) {
    int64_t bad = -1;
    Quibbet r = q.ConvertTo(to.utf, to.be, &bad);
    ASSERT_EQ(bad, icu) << label << " " << f.icuName << " to " << to.icuName;
    if (icu == 0) {
      ASSERT_EQ(r.ToString(), UnitsToBytes(units, to.utf, to.be)) << label << " " << f.icuName << " to " << to.icuName;
    } else {
      ASSERT_EQ(r.ToString(), bytes) << "bad input comes back unchanged";
    }
  }
}

std::string Hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : s) {
    h += d[c >> 4];
    h += d[c & 15];
    h += ' ';
  }
  return h;
}

class UnicodeAgainstICU : public EveryKernel {};

TALLOWBY_EVERY_KERNEL(UnicodeAgainstICU);

// The comparisons mean something only while the reference itself rejects these.
TEST_P(UnicodeAgainstICU, ReferenceIsStrict) {
  EXPECT_EQ(IcuVerify(kForms[0], "a\xC0\x80"), 2);
  EXPECT_EQ(IcuVerify(kForms[0], "\xED\xA0\x80"), 1);
  EXPECT_EQ(IcuVerify(kForms[0], "ab\xE2\x82"), 3);
  EXPECT_EQ(IcuVerify(kForms[1], std::string("\0A\xD8\x00\0B", 6)), 3);
  EXPECT_EQ(IcuVerify(kForms[1], std::string("\0A\0", 3)), 3);
  EXPECT_EQ(IcuVerify(kForms[3], std::string("\0\0\xD8\x00", 4)), 1);
  EXPECT_EQ(IcuVerify(kForms[3], std::string("\0\x11\0\0", 4)), 1);
}

TEST_P(UnicodeAgainstICU, AllOneAndTwoByteInputs) {
  for (int a = 0; a < 256; ++a) {
    std::string one(1, static_cast<char>(a));
    for (const Form& f : kForms) Compare(f, one, Hex(one));
    for (int b = 0; b < 256; ++b) {
      std::string two{static_cast<char>(a), static_cast<char>(b)};
      Compare(kForms[0], two, Hex(two));
      Compare(kForms[1], two, Hex(two));
      Compare(kForms[2], two, Hex(two));
    }
  }
}

TEST_P(UnicodeAgainstICU, ThreeAndFourByteUTF8Sequences) {
  const int tails[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xFF};
  for (int a = 0xC0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c : tails) {
        std::string three{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
        Compare(kForms[0], three, Hex(three));
        if (a >= 0xF0) {
          for (int d : {0x41, 0x80, 0xBF}) {
            std::string four = three + static_cast<char>(d);
            Compare(kForms[0], four, Hex(four));
          }
        }
      }
    }
  }
}

TEST_P(UnicodeAgainstICU, SurrogateUnitsInUTF16AndUTF32) {
  const uint32_t units[] = {0x0041, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
  for (uint32_t a : units) {
    for (uint32_t b : units) {
      std::string be{static_cast<char>(a >> 8), static_cast<char>(a), static_cast<char>(b >> 8), static_cast<char>(b)};
      Compare(kForms[1], be, Hex(be));
      Compare(kForms[1], be + "\x01", Hex(be) + "+odd");
    }
  }
  const uint32_t values[] = {0, 0x41, 0xD7FF, 0xD800, 0xDFFF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, 0xFFFFFFFF};
  for (uint32_t v : values) {
    std::string be{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    std::string le(be.rbegin(), be.rend());
    Compare(kForms[3], be, Hex(be));
    Compare(kForms[4], le, Hex(le));
    Compare(kForms[3], be + "\0\0", Hex(be) + "+cut");
  }
}

// Random text of every plane, in the form under test, then corrupted in a few places.
TEST_P(UnicodeAgainstICU, RandomTextWithCorruption) {
  std::mt19937 rng(20240607);
  auto codePoint = [&]() -> uint32_t {
    switch (rng() % 6) {
      case 0: case 1: return 0x20 + rng() % 0x5F;
      case 2: return 0x80 + rng() % 0x780;
      case 3: {
        uint32_t c = 0x800 + rng() % 0xF800;
        return (c >= 0xD800 && c <= 0xDFFF) ? c + 0x800 : c;
      }
      case 4: return 0x10000 + rng() % 0x100000;
      default: return 0x4E00 + rng() % 0x5000;
    }
  };
  for (int round = 0; round < 3000; ++round) {
    std::u32string text;
    size_t len = rng() % (round < 1500 ? 12 : 300);
    for (size_t i = 0; i < len; ++i) text += static_cast<char32_t>(codePoint());
    std::string utf32;
    for (char32_t c : text)
      for (int s = 24; s >= 0; s -= 8) utf32 += static_cast<char>(c >> s);
    for (const Form& f : kForms) {
      std::string bytes = Quibbet(utf32, 32, true).ConvertTo(f.utf, f.be).ToString();
      Compare(f, bytes, "clean round " + std::to_string(round));
      int edits = 1 + static_cast<int>(rng() % 3);
      for (int e = 0; e < edits && !bytes.empty(); ++e) {
        size_t at = rng() % bytes.size();
        switch (rng() % 4) {
          case 0: bytes[at] = static_cast<char>(rng()); break;
          case 1: bytes.insert(at, 1, static_cast<char>(0x80 + rng() % 0x80)); break;
          case 2: bytes.erase(at, 1); break;
          default: bytes.resize(at); break;
        }
      }
      Compare(f, bytes, "corrupted round " + std::to_string(round) + ": " + Hex(bytes.substr(0, 64)));
    }
  }
}

TEST_P(UnicodeAgainstICU, LongTextCrossesTheBlockPaths) {
  // ASCII runs long enough for the block paths, broken at every offset near a block edge.
  std::string base = std::string(40, 'a') + "\xC3\xA9" + std::string(33, 'b') + "\xE2\x82\xAC" + std::string(17, 'c');
  for (size_t at = 0; at < base.size(); ++at) {
    std::string bad = base;
    bad[at] = static_cast<char>(0xFF);
    Compare(kForms[0], bad, "FF at " + std::to_string(at));
  }
  std::string u16 = Quibbet(base).ConvertTo(16, false).ToString();
  for (size_t at = 0; at + 1 < u16.size(); at += 2) {
    std::string bad = u16;
    bad[at] = '\x00';
    bad[at + 1] = '\xDC';
    Compare(kForms[2], bad, "lone low at " + std::to_string(at));
  }
}

// UTF-32BE of count characters drawn at random from kinds.
std::string RandomUTF32BE(unsigned seed, size_t count, std::initializer_list<char32_t> kinds) {
  std::mt19937 rng(seed);
  std::string utf32;
  for (size_t i = 0; i < count; ++i) {
    char32_t c = kinds.begin()[rng() % kinds.size()];
    for (int sh = 24; sh >= 0; sh -= 8) utf32 += static_cast<char>(c >> sh);
  }
  return utf32;
}

// Long texts are converted in pieces: characters and bad bytes right at the seams must come out
// as in one piece.
TEST_P(UnicodeAgainstICU, LongTextAcrossPieceSeams) {
  std::string utf32 = RandomUTF32BE(7, 40000, {U'a', U'\u00E9', U'\u4E2D', U'\U0001F600'});
  for (const Form& f : kForms) {
    std::string bytes = Quibbet(utf32, 32, true).ConvertTo(f.utf, f.be).ToString();
    Compare(f, bytes, "long clean");
    for (size_t seam : {size_t{16384}, size_t{32768}, size_t{65536}}) {
      for (size_t at = seam - 5; at < seam + 5 && at < bytes.size(); ++at) {
        std::string bad = bytes;
        bad[at] = static_cast<char>(0xFF);
        bad[at ^ 1] = static_cast<char>(0xDB);
        Compare(f, bad, "long, broken at " + std::to_string(at));
      }
    }
  }
}

// Outputs of several MiB get their room in one piece, offered for huge pages, and are written in
// place: the whole text must come out, and a fault near the end must still leave the input as it was.
TEST_P(UnicodeAgainstICU, TextOfSeveralMegabytes) {
  std::string utf32 = RandomUTF32BE(11, size_t{3} << 19, {U'a', U'z', U'\n', U'\u00E9', U'\u4E2D', U'\U0001F600'});
  for (const Form& f : kForms) {
    std::string bytes = Quibbet(utf32, 32, true).ConvertTo(f.utf, f.be).ToString();
    Compare(f, bytes, "megabytes clean");
    std::string bad = bytes;
    size_t at = bytes.size() - 9;
    bad[at] = static_cast<char>(0xFF);
    bad[at ^ 1] = static_cast<char>(0xDB);
    Compare(f, bad, "megabytes, broken at " + std::to_string(at));
  }
}

// The vector kernels take blocks of 16 to 128 bytes: runs of characters of one length (ASCII, two,
// three and four bytes) of every length up to past a block, in every order, so each kind of block
// and each kind of seam between blocks and between runs occurs; then faults at every place of a
// few of them.
TEST_P(UnicodeAgainstICU, RunsOfEachLengthAcrossBlocks) {
  std::mt19937 rng(1612);
  const char32_t firsts[] = {U'a', U'\u00E0', U'\u4E00', U'\U0001F600'};
  for (int round = 0; round < 400; ++round) {
    std::u32string text;
    int runs = 1 + static_cast<int>(rng() % 8);
    for (int r = 0; r < runs; ++r) {
      size_t kind = rng() % 4, len = rng() % (round % 4 == 0 ? 140 : 40);
      for (size_t k = 0; k < len; ++k) text += static_cast<char32_t>(firsts[kind] + rng() % 64);
      if (rng() % 3 == 0) text += U'\uFFFF';
      if (rng() % 5 == 0) text += U'\uD7FF';
      if (rng() % 5 == 0) text += U'\uE000';
      if (rng() % 5 == 0) text += U'\U0010FFFF';
    }
    std::string utf32;
    for (char32_t c : text)
      for (int sh = 24; sh >= 0; sh -= 8) utf32 += static_cast<char>(c >> sh);
    for (const Form& f : kForms) {
      std::string bytes = Quibbet(utf32, 32, true).ConvertTo(f.utf, f.be).ToString();
      Compare(f, bytes, "runs, round " + std::to_string(round));
      if (round % 40 != 0) continue;
      const uint8_t faults[] = {0x80, 0xC0, 0xE0, 0xED, 0xF4, 0xFF, 0xD8, 0xDC, 0x00, 0x11};
      for (size_t at = 0; at < bytes.size(); ++at) {
        std::string bad = bytes;
        bad[at] = static_cast<char>(faults[rng() % std::size(faults)]);
        Compare(f, bad, "runs, round " + std::to_string(round) + ", fault at " + std::to_string(at));
      }
    }
  }
}

// The widest kernels read UTF-8 in blocks of 64 bytes, take the characters whose leads lie in the
// first 61 and read the last block only as far as the text goes. A pattern of characters of every
// length (10 bytes) after ASCII of every length puts each kind of character at every place of a
// block and across each seam; the text cut at every length ends in every kind of cut sequence; and
// a fault (a bad byte, a cut or a forbidden sequence) at every place of the first 130 bytes, in
// that text and in plain ASCII, lands in the first block, the second and the seam, also where the
// block after a cut sequence is all ASCII.
TEST_P(UnicodeAgainstICU, EveryLengthAtEveryPlaceOfTwoBlocks) {
  const std::string pattern = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
  std::string repeated;
  while (repeated.size() < 200) repeated += pattern;
  const char* faults[] = {"\x80", "\xBF", "\xC0", "\xC2", "\xE0", "\xED", "\xF0", "\xF4", "\xF5", "\xFF",
                          "\xE4\xB8", "\xF0\x9F\x98", "\xED\xA0\x80", "\xE0\x9F\xBF", "\xF4\x90\x80\x80"};
  for (size_t pad = 0; pad < 140; ++pad) {
    std::string text = std::string(pad, 'x') + repeated;
    Compare(kForms[0], text, "after " + std::to_string(pad) + " ASCII");
    if (pad >= pattern.size()) continue;
    for (size_t len = 0; len < text.size(); ++len)
      Compare(kForms[0], text.substr(0, len), "after " + std::to_string(pad) + " ASCII, cut at " + std::to_string(len));
    for (const std::string& base : {text, std::string(200, 'x')})
      for (size_t at = 0; at < 130; ++at)
        for (std::string fault : faults) {
          std::string bad = base;
          bad.replace(at, fault.size(), fault);
          Compare(kForms[0], bad, "after " + std::to_string(pad) + " ASCII, " + Hex(fault) + "at " + std::to_string(at));
        }
  }
}

// UTF-16 with surrogate pairs close together (emoji between a few other characters), starting at
// every offset of a vector block; then each unit in turn made a lone high or low surrogate, and
// each pair turned round, so every fault lands at every place of a block and of a pair.
TEST_P(UnicodeAgainstICU, DenseSurrogatePairsAcrossBlocks) {
  std::mt19937 rng(1616);
  const char32_t others[] = {U' ', U'a', U'\u00E9', U'\u4E2D', U'\uFFFD', U'\uD7FF', U'\uE000'};
  const char32_t supplementary[] = {U'\U00010000', U'\U0001F600', U'\U0001FAF6', U'\U000E0067', U'\U0010FFFF'};
  for (size_t lead = 0; lead < 18; ++lead) {
    std::u32string text(lead, U'x');
    while (text.size() < lead + 48) {
      // Odd leads: characters of one and two bytes only between the pairs; even ones: any.
      if (rng() % 4 == 0)
        text += others[rng() % (lead % 2 ? 3 : std::size(others))];
      else
        text += supplementary[rng() % std::size(supplementary)];
    }
    std::string utf32;
    for (char32_t c : text)
      for (int sh = 24; sh >= 0; sh -= 8) utf32 += static_cast<char>(c >> sh);
    for (const Form& f : {kForms[1], kForms[2]}) {
      std::string bytes = Quibbet(utf32, 32, true).ConvertTo(16, f.be).ToString();
      Compare(f, bytes, "dense pairs after " + std::to_string(lead));
      auto put = [&](std::string& b, size_t at, uint32_t unit) {
        b[at + (f.be ? 0 : 1)] = static_cast<char>(unit >> 8);
        b[at + (f.be ? 1 : 0)] = static_cast<char>(unit);
      };
      for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        for (uint32_t unit : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0x0041u}) {
          std::string bad = bytes;
          put(bad, at, unit);
          Compare(f, bad, "dense pairs after " + std::to_string(lead) + ", unit " + std::to_string(unit) + " at " +
                              std::to_string(at));
        }
        if (at + 3 < bytes.size()) {
          std::string turned = bytes;
          std::swap(turned[at], turned[at + 2]);
          std::swap(turned[at + 1], turned[at + 3]);
          Compare(f, turned, "dense pairs after " + std::to_string(lead) + ", turned at " + std::to_string(at));
        }
      }
      Compare(f, bytes.substr(0, bytes.size() - 2), "dense pairs, cut");
    }
  }
}

}  // namespace
