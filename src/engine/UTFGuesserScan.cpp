// The guesser's linear scans over whole texts: the zero-byte pattern and the validity checks of the
// UTF forms, in vector registers. Validity answers only yes or no; the position of a bad byte, when
// one is needed, comes from Quibbet::Verify, which runs only on texts already found bad.
#include <algorithm>
#include <cstring>

#include "engine/UTFGuesser.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define TALLOWBY_GUESSER_X86 1
#endif

UTFGuesser::ZeroScan UTFGuesser::ScanZeros(const uint8_t* p, size_t n) {
  // Per-lane byte counters, emptied before they can wrap; lanes keep the parity of the position
  // because every block starts at an even offset.
  typedef uint8_t Lanes __attribute__((vector_size(16)));
  constexpr size_t kLane = sizeof(Lanes);
  ZeroScan r;
  r.firstEquals = n;
  Lanes orAll = {};
  size_t i = 0;
  while (n - i >= kLane) {
    size_t start = i;
    size_t rounds = std::min<size_t>(255, (n - i) / kLane);
    Lanes zeros = {};
    Lanes equals = {};
    for (size_t k = 0; k < rounds; ++k, i += kLane) {
      Lanes v;
      std::memcpy(&v, p + i, kLane);
      zeros -= reinterpret_cast<Lanes>(v == 0);
      equals |= reinterpret_cast<Lanes>(v == '=');
      orAll |= v;
    }
    for (size_t j = 0; j < kLane; j += 2) {
      r.first += zeros[j];
      r.second += zeros[j + 1];
    }
    if (r.firstEquals == n) {
      uint8_t any = 0;
      for (size_t j = 0; j < kLane; ++j) any |= equals[j];
      if (any) r.firstEquals = static_cast<size_t>(static_cast<const uint8_t*>(std::memchr(p + start, '=', i - start)) - p);
    }
  }
  uint8_t high = 0;
  for (size_t j = 0; j < kLane; ++j) high |= orAll[j];
  for (; i < n; ++i) {
    if (p[i] == 0) ++((i & 1) ? r.second : r.first);
    if (p[i] == '=' && r.firstEquals == n) r.firstEquals = i;
    high |= p[i];
  }
  r.ascii = high < 0x80;
  return r;
}

#if TALLOWBY_GUESSER_X86
namespace {

// UTF-8 by the lookup method: three 16-entry tables, indexed by the high and low nibble of the
// previous byte and the high nibble of the current one, each give the errors a byte pair may show;
// a pair is bad when all three agree. Lengths of 3 and 4 bytes are checked from the bytes 2 and 3
// back. The bits name the errors.
constexpr int8_t kTooShort = 1 << 0, kTooLong = 1 << 1, kOverlong3 = 1 << 2, kTooLarge = 1 << 3,
                 kSurrogate = 1 << 4, kOverlong2 = 1 << 5, kTooLarge1000 = 1 << 6, kOverlong4 = 1 << 6,
                 kTwoConts = static_cast<int8_t>(1 << 7);
constexpr int8_t kCarry = kTooShort | kTooLong | kTwoConts;

#define TALLOWBY_AVX2 __attribute__((target("avx2")))

// The 16-entry tables, the same in both halves of a register.
TALLOWBY_AVX2 inline __m256i Table(__m128i t) { return _mm256_broadcastsi128_si256(t); }

// The register of bytes N places back: the last N bytes of prev, then in.
template <int N>
TALLOWBY_AVX2 inline __m256i Back(__m256i in, __m256i prev) {
  return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(prev, in, 0x21), 16 - N);
}

TALLOWBY_AVX2 inline __m256i CheckUTF8Block(__m256i in, __m256i prev) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i byte1High = Table(_mm_setr_epi8(
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  // ASCII first
      kTwoConts, kTwoConts, kTwoConts, kTwoConts,                                      // continuation
      kTooShort | kOverlong2, kTooShort,                                                // C_, D_
      kTooShort | kOverlong3 | kSurrogate,                                              // E_
      kTooShort | kTooLarge | kTooLarge1000 | kOverlong4));                             // F_
  const int8_t large = kCarry | kTooLarge | kTooLarge1000;
  const __m256i byte1Low = Table(_mm_setr_epi8(
      kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge,
      large, large, large, large, large, large, large, large, large | kSurrogate, large, large));
  const __m256i byte2High = Table(_mm_setr_epi8(
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,  // 80..8F
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,                   // 90..9F
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                   // A0..AF
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                   // B0..BF
      kTooShort, kTooShort, kTooShort, kTooShort));
  __m256i prev1 = Back<1>(in, prev);
  __m256i special = _mm256_and_si256(
      _mm256_and_si256(_mm256_shuffle_epi8(byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                       _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, nibble))),
      _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble)));
  // Only the third byte after E0..EF and the fourth after F0..FF must be continuations here.
  __m256i third = _mm256_subs_epu8(Back<2>(in, prev), _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  __m256i fourth = _mm256_subs_epu8(Back<3>(in, prev), _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(must, special);
}

// A lead byte among the last three of a block that needs more bytes than the block holds.
TALLOWBY_AVX2 inline __m256i IncompleteAtEnd(__m256i in) {
  const __m256i max = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                                       static_cast<char>(0xDF), static_cast<char>(0xBF));
  return _mm256_subs_epu8(in, max);
}

struct UTF8Scan {
  __m256i prev, error, incomplete;
};

TALLOWBY_AVX2 inline void UTF8Block(UTF8Scan& s, __m256i in) {
  if (_mm256_movemask_epi8(in) == 0) {
    s.error = _mm256_or_si256(s.error, s.incomplete);
    s.incomplete = _mm256_setzero_si256();
  } else {
    s.error = _mm256_or_si256(s.error, CheckUTF8Block(in, s.prev));
    s.incomplete = IncompleteAtEnd(in);
  }
  s.prev = in;
}

TALLOWBY_AVX2 bool ValidUTF8(const uint8_t* p, size_t n) {
  UTF8Scan s{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  size_t i = 0;
  while (i + 32 <= n) {
    // Checked once per 128 bytes, so a bad text stops soon.
    size_t stop = std::min(n & ~size_t{31}, i + 128);
    for (; i < stop; i += 32) UTF8Block(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
    if (!_mm256_testz_si256(s.error, s.error)) return false;
  }
  if (i < n) {
    // The zeros behind the last bytes read as ASCII, so a cut sequence shows as too short.
    alignas(32) uint8_t last[32] = {};
    std::memcpy(last, p + i, n - i);
    UTF8Block(s, _mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
  }
  __m256i error = _mm256_or_si256(s.error, s.incomplete);
  return _mm256_testz_si256(error, error);
}

// UTF-16: every low surrogate must follow a high one and every high one be followed by a low one.
// The high byte of 16 units at a time becomes two bit masks, high and low surrogates, and the low
// mask must be the high mask moved on by one unit.
bool ValidUTF16(const uint8_t* p, size_t n, bool bigEndian) {
  if (n % 2) return false;
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  const __m128i top = _mm_set1_epi8(static_cast<char>(0xFC));
  const __m128i high = _mm_set1_epi8(static_cast<char>(0xD8));
  const __m128i low = _mm_set1_epi8(static_cast<char>(0xDC));
  unsigned carry = 0;  // the unit before was a high surrogate
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    __m128i ha = bigEndian ? _mm_and_si128(a, lowBytes) : _mm_srli_epi16(a, 8);
    __m128i hb = bigEndian ? _mm_and_si128(b, lowBytes) : _mm_srli_epi16(b, 8);
    __m128i h = _mm_and_si128(_mm_packus_epi16(ha, hb), top);
    unsigned hi = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(h, high)));
    unsigned lo = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(h, low)));
    if ((((hi << 1) | carry) & 0xFFFF) != lo) return false;
    carry = hi >> 15;
  }
  for (; i < n; i += 2) {
    unsigned u = bigEndian ? (p[i] << 8) | p[i + 1] : (p[i + 1] << 8) | p[i];
    unsigned kind = u & 0xFC00;
    if ((kind == 0xDC00) != (carry != 0)) return false;
    carry = kind == 0xD800;
  }
  return carry == 0;
}

// UTF-32: no unit above 10FFFF, none a surrogate.
bool ValidUTF32(const uint8_t* p, size_t n, bool bigEndian) {
  if (n % 4) return false;
  const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i max = _mm_set1_epi32(static_cast<int>(0x10FFFFu ^ 0x80000000u));
  const __m128i surrogateBits = _mm_set1_epi32(static_cast<int>(0xFFFFF800u));
  const __m128i surrogate = _mm_set1_epi32(0xD800);
  size_t i = 0;
  while (i + 16 <= n) {
    __m128i bad = _mm_setzero_si128();
    size_t stop = std::min(n & ~size_t{15}, i + 64);
    for (; i < stop; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (bigEndian) {
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
      }
      bad = _mm_or_si128(bad, _mm_cmpgt_epi32(_mm_xor_si128(v, flip), max));
      bad = _mm_or_si128(bad, _mm_cmpeq_epi32(_mm_and_si128(v, surrogateBits), surrogate));
    }
    if (_mm_movemask_epi8(bad)) return false;
  }
  for (; i < n; i += 4) {
    uint32_t v = bigEndian ? (uint32_t{p[i]} << 24) | (uint32_t{p[i + 1]} << 16) | (uint32_t{p[i + 2]} << 8) | p[i + 3]
                           : (uint32_t{p[i + 3]} << 24) | (uint32_t{p[i + 2]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i];
    if (v > 0x10FFFF || (v & 0xFFFFF800) == 0xD800) return false;
  }
  return true;
}

bool HasAVX2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace
#endif

bool UTFGuesser::IsValid(const Quibbet& data) {
#if TALLOWBY_GUESSER_X86
  const uint8_t* p = data.Bytes();
  size_t n = static_cast<size_t>(data.Length());
  switch (data.UTF()) {
    case 8:
      if (HasAVX2()) return ValidUTF8(p, n);
      break;
    case 16: return ValidUTF16(p, n, data.BigEndian());
    case 32: return ValidUTF32(p, n, data.BigEndian());
    default: break;
  }
#endif
  return data.Verify() == 0;
}
