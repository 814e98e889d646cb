// AVX2 kernels of the Unicode operations: the validity checks in 32-byte registers, and the
// conversions between UTF-8 and UTF-16 or UTF-32. Compiled for AVX2 function by function, so the
// rest of the program still runs on any x86-64; the kernel table is only used where the processor
// runs it (QuibbetKernels.cpp).
#include "quibbet/QuibbetUnicodeKernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt,lzcnt")
#endif

namespace quibbet_kernels::avx2 {

inline __m256i B32(uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
inline __m128i B16(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline bool IsCont(uint8_t b) { return (b & 0xC0) == 0x80; }

// --- Validity ----------------------------------------------------------------------------------

// The bytes N places back: the last N bytes of prev, then in.
template <int N>
inline __m256i Back(__m256i in, __m256i prev) {
  return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(prev, in, 0x21), 16 - N);
}

// Nonzero lanes where a byte of in, after prev, breaks a rule of UTF-8; the same rules, and the
// same narrower variants, as the SSE2 check of QuibbetUnicode.cpp.
template <bool Wide, bool Three, bool Four>
inline __m256i UTF8Errors(__m256i in, __m256i prev) {
  __m256i p1 = Back<1>(in, prev);
  __m256i must = _mm256_subs_epu8(p1, B32(0xBF));
  if constexpr (Wide)
    must = _mm256_or_si256(must, _mm256_or_si256(_mm256_subs_epu8(Back<2>(in, prev), B32(0xDF)),
                                                 _mm256_subs_epu8(Back<3>(in, prev), B32(0xEF))));
  __m256i free = _mm256_cmpeq_epi8(must, _mm256_setzero_si256());
  __m256i cont = _mm256_cmpgt_epi8(B32(0xC0), in);  // 80..BF, as signed bytes
  __m256i err = _mm256_cmpeq_epi8(cont, free);
  err = _mm256_or_si256(err, _mm256_cmpeq_epi8(_mm256_and_si256(in, B32(0xFE)), B32(0xC0)));
  if constexpr (Three) {
    err = _mm256_or_si256(err, _mm256_and_si256(_mm256_cmpeq_epi8(p1, B32(0xE0)), _mm256_cmpgt_epi8(B32(0xA0), in)));
    err = _mm256_or_si256(err, _mm256_and_si256(_mm256_cmpeq_epi8(p1, B32(0xED)), _mm256_cmpgt_epi8(in, B32(0x9F))));
  }
  if constexpr (Four) {
    err = _mm256_or_si256(err, _mm256_cmpeq_epi8(_mm256_max_epu8(in, B32(0xF5)), in));
    err = _mm256_or_si256(err, _mm256_and_si256(_mm256_cmpeq_epi8(p1, B32(0xF0)), _mm256_cmpgt_epi8(B32(0x90), in)));
    err = _mm256_or_si256(err, _mm256_and_si256(_mm256_cmpeq_epi8(p1, B32(0xF4)), _mm256_cmpgt_epi8(in, B32(0x8F))));
  }
  return err;
}

template <bool Wide, bool Three, bool Four>
inline bool UTF8BlocksBad(__m256i prev, __m256i a, __m256i b, __m256i c, __m256i d) {
  __m256i err = _mm256_or_si256(
      _mm256_or_si256(UTF8Errors<Wide, Three, Four>(a, prev), UTF8Errors<Wide, Three, Four>(b, a)),
      _mm256_or_si256(UTF8Errors<Wide, Three, Four>(c, b), UTF8Errors<Wide, Three, Four>(d, c)));
  return !_mm256_testz_si256(err, err);
}

inline bool AnyAbove(__m256i v, uint8_t max) {
  __m256i over = _mm256_subs_epu8(v, B32(max));
  return !_mm256_testz_si256(over, over);
}

inline __m256i Limiting(__m256i v) {
  return _mm256_or_si256(_mm256_cmpeq_epi8(v, B32(0xE0)), _mm256_cmpeq_epi8(v, B32(0xED)));
}

size_t ValidUTF8Prefix(const uint8_t* s, size_t n) {
  // Lanes of a lead among the last three bytes that needs bytes beyond them.
  const __m256i openMax = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                                           static_cast<char>(0xDF), static_cast<char>(0xBF));
  __m256i prev = _mm256_setzero_si256();
  bool open = false;
  bool wide = false;  // the block before had a lead of three or four bytes
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    __m256i a = Load32(s + i), b = Load32(s + i + 32), c = Load32(s + i + 64), d = Load32(s + i + 96);
    __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (!_mm256_movemask_epi8(any)) {
      if (open) break;
      wide = false;
    } else {
      __m256i top = _mm256_max_epu8(_mm256_max_epu8(a, b), _mm256_max_epu8(c, d));
      bool bad;
      if (!wide && !AnyAbove(top, 0xDF)) {
        bad = UTF8BlocksBad<false, false, false>(prev, a, b, c, d);
      } else {
        uint8_t last = i > 0 ? s[i - 1] : 0;
        __m256i lim = _mm256_or_si256(_mm256_or_si256(Limiting(a), Limiting(b)), _mm256_or_si256(Limiting(c), Limiting(d)));
        bool three = last == 0xE0 || last == 0xED || !_mm256_testz_si256(lim, lim);
        bool four = last == 0xF0 || last == 0xF4 || AnyAbove(top, 0xEF);
        if (three)
          bad = four ? UTF8BlocksBad<true, true, true>(prev, a, b, c, d)
                     : UTF8BlocksBad<true, true, false>(prev, a, b, c, d);
        else
          bad = four ? UTF8BlocksBad<true, false, true>(prev, a, b, c, d)
                     : UTF8BlocksBad<true, false, false>(prev, a, b, c, d);
      }
      wide = AnyAbove(top, 0xDF);
      if (bad) break;
      __m256i over = _mm256_subs_epu8(d, openMax);
      open = !_mm256_testz_si256(over, over);
    }
    prev = d;
  }
  // Back to the lead of a sequence that the bytes from i may still finish.
  for (size_t k = 1; k <= 3 && k <= i; ++k)
    if (!IsCont(s[i - k])) return i - k;
  return i;
}

// UTF-16: the high bytes of 32 units become two bit masks, high and low surrogates; the low mask
// must be the high mask moved on by one unit.
template <bool BE>
size_t ValidUTF16Prefix(const uint8_t* s, size_t n) {
  const __m256i top = B32(0xFC);
  uint32_t carry = 0;  // the unit before was a high surrogate
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m256i a = Load32(s + i), b = Load32(s + i + 32);
    __m256i ha = BE ? _mm256_and_si256(a, _mm256_set1_epi16(0x00FF)) : _mm256_srli_epi16(a, 8);
    __m256i hb = BE ? _mm256_and_si256(b, _mm256_set1_epi16(0x00FF)) : _mm256_srli_epi16(b, 8);
    __m256i h = _mm256_permute4x64_epi64(_mm256_packus_epi16(ha, hb), 0xD8);
    if (_mm256_testz_si256(_mm256_cmpeq_epi8(_mm256_and_si256(h, B32(0xF8)), B32(0xD8)), _mm256_set1_epi8(-1))) {
      if (carry) break;
      continue;
    }
    h = _mm256_and_si256(h, top);
    uint32_t hi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(h, B32(0xD8))));
    uint32_t lo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(h, B32(0xDC))));
    if (((hi << 1) | carry) != lo) break;
    carry = hi >> 31;
  }
  return carry ? i - 2 : i;
}

// UTF-32: no unit above 10FFFF, none a surrogate.
template <bool BE>
size_t ValidUTF32Prefix(const uint8_t* s, size_t n) {
  const __m256i max = _mm256_set1_epi32(0x10FFFF);
  const __m256i surrogateBits = _mm256_set1_epi32(static_cast<int>(0xFFFFF800u));
  const __m256i surrogate = _mm256_set1_epi32(0xD800);
  const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                        11, 10, 9, 8, 15, 14, 13, 12);
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    __m256i bad = _mm256_setzero_si256();
    for (size_t k = 0; k < 128; k += 32) {
      __m256i v = Load32(s + i + k);
      if constexpr (BE) v = _mm256_shuffle_epi8(v, swap);
      // Above 10FFFF exactly where the unsigned maximum of v and 10FFFF is not 10FFFF.
      bad = _mm256_or_si256(bad, _mm256_xor_si256(_mm256_max_epu32(v, max), max));
      bad = _mm256_or_si256(bad, _mm256_cmpeq_epi32(_mm256_and_si256(v, surrogateBits), surrogate));
    }
    if (!_mm256_testz_si256(bad, bad)) break;
  }
  return i;
}

// --- UTF-8 to UTF-16 and UTF-32 ------------------------------------------------------------------

struct Tables {
  std::array<uint8_t, 16> keep[256];  // gathers the 16-bit lanes whose bit is set
};

Tables MakeTables() {
  Tables t{};
  for (unsigned m = 0; m < 256; ++m) {
    t.keep[m].fill(0x80);
    int o = 0;
    for (int lane = 0; lane < 8; ++lane)
      if ((m >> lane) & 1) {
        t.keep[m][o++] = static_cast<uint8_t>(2 * lane);
        t.keep[m][o++] = static_cast<uint8_t>(2 * lane + 1);
      }
  }
  return t;
}

const Tables& TheTables() {
  static const Tables t = MakeTables();
  return t;
}

// Byte orders of the output: UTF-16 or UTF-32, little or big end first.
enum class Out { U16LE, U16BE, U32LE, U32BE };

template <Out D>
inline __m128i Order(__m128i v) {
  if constexpr (D == Out::U16BE) return _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
  if constexpr (D == Out::U32BE) return _mm_shuffle_epi8(v, _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
  return v;
}
template <Out D>
inline __m256i Order(__m256i v) {
  if constexpr (D == Out::U16BE)
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5,
                                                   4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
  if constexpr (D == Out::U32BE)
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7,
                                                   6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
  return v;
}

constexpr bool Wide32(Out d) { return d == Out::U32LE || d == Out::U32BE; }

// 16-bit units of eight lanes, stored in the output form.
template <Out D>
inline void PutUnits(uint8_t* o, __m128i units) {
  if constexpr (Wide32(D))
    Store32(o, Order<D>(_mm256_cvtepu16_epi32(units)));
  else
    Store16(o, Order<D>(units));
}

// 32 ASCII bytes, widened.
template <Out D>
inline void PutASCII(uint8_t* o, __m256i v) {
  __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
  if constexpr (Wide32(D)) {
    Store32(o, Order<D>(_mm256_cvtepu8_epi32(lo)));
    Store32(o + 32, Order<D>(_mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8))));
    Store32(o + 64, Order<D>(_mm256_cvtepu8_epi32(hi)));
    Store32(o + 96, Order<D>(_mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8))));
  } else {
    Store32(o, Order<D>(_mm256_cvtepu8_epi16(lo)));
    Store32(o + 32, Order<D>(_mm256_cvtepu8_epi16(hi)));
  }
}

// Sixteen bytes at s, none above EF (no character of four bytes begins there), 18 readable: for
// every byte that is no continuation, the UTF-16 unit of the character it begins, computed as if
// it began one of each length and chosen by its lead; the units then close up.
template <Out D>
inline void UpToThreeBytes(const Tables& t, const uint8_t* s, uint8_t*& o) {
  constexpr size_t unit = Wide32(D) ? 4 : 2;
  __m128i v = Load16(s);
  __m256i b0 = _mm256_cvtepu8_epi16(v);
  __m256i b1 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load16(s + 1)), _mm256_set1_epi16(0x3F));
  __m256i b2 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load16(s + 2)), _mm256_set1_epi16(0x3F));
  __m256i three = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(b0, 12), _mm256_slli_epi16(b1, 6)), b2);
  __m256i two = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(0x1F)), 6), b1);
  __m256i u = _mm256_blendv_epi8(two, three, _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xDF)));
  u = _mm256_blendv_epi8(u, b0, _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), b0));
  // ASCII and leads, as signed bytes above BF.
  unsigned keep = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, B16(0xBF))));
  unsigned lo = keep & 0xFF, hi = keep >> 8;
  PutUnits<D>(o, _mm_shuffle_epi8(_mm256_castsi256_si128(u), Load16(t.keep[lo].data())));
  o += static_cast<size_t>(__builtin_popcount(lo)) * unit;
  PutUnits<D>(o, _mm_shuffle_epi8(_mm256_extracti128_si256(u, 1), Load16(t.keep[hi].data())));
  o += static_cast<size_t>(__builtin_popcount(hi)) * unit;
}

// The same for UTF-16 with characters of four bytes among them: a lead of four bytes gives the
// high surrogate, and the continuation after it, kept too, the low one. prev holds the bytes from
// one before s, so a block that starts just after such a lead still writes the low surrogate.
template <Out D>
inline void UpToFourBytes(const Tables& t, const uint8_t* s, __m128i prev, uint8_t*& o) {
  __m128i v = Load16(s);
  const __m256i six = _mm256_set1_epi16(0x3F);
  __m256i b0 = _mm256_cvtepu8_epi16(v);
  __m256i b1 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load16(s + 1)), six);
  __m256i b2 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load16(s + 2)), six);
  __m256i three = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(b0, 12), _mm256_slli_epi16(b1, 6)), b2);
  __m256i two = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(0x1F)), 6), b1);
  // (code point >> 10) - 40, plus D800.
  __m256i high = _mm256_add_epi16(
      _mm256_set1_epi16(static_cast<short>(0xD7C0)),
      _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(7)), 8),
                                      _mm256_slli_epi16(b1, 2)),
                      _mm256_srli_epi16(b2, 4)));
  __m256i low = _mm256_or_si256(
      _mm256_set1_epi16(static_cast<short>(0xDC00)),
      _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b1, _mm256_set1_epi16(0x0F)), 6), b2));
  __m256i u = _mm256_blendv_epi8(two, three, _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xDF)));
  u = _mm256_blendv_epi8(u, high, _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xEF)));
  u = _mm256_blendv_epi8(u, b0, _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), b0));
  u = _mm256_blendv_epi8(u, low, _mm256_cmpgt_epi16(_mm256_cvtepu8_epi16(prev), _mm256_set1_epi16(0xEF)));
  __m128i afterFour = _mm_cmpeq_epi8(_mm_max_epu8(prev, B16(0xF0)), prev);
  unsigned keep = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi8(v, B16(0xBF)), afterFour)));
  unsigned lo = keep & 0xFF, hi = keep >> 8;
  PutUnits<D>(o, _mm_shuffle_epi8(_mm256_castsi256_si128(u), Load16(t.keep[lo].data())));
  o += static_cast<size_t>(__builtin_popcount(lo)) * 2;
  PutUnits<D>(o, _mm_shuffle_epi8(_mm256_extracti128_si256(u, 1), Load16(t.keep[hi].data())));
  o += static_cast<size_t>(__builtin_popcount(hi)) * 2;
}

// The same for UTF-32 with characters of four bytes among them: the low 16 bits of each code point
// and the bits above them close up apart, then join into 32-bit lanes.
template <Out D>
inline void UpToFourBytes32(const Tables& t, const uint8_t* s, uint8_t*& o) {
  __m128i v = Load16(s);
  const __m256i six = _mm256_set1_epi16(0x3F);
  __m256i b0 = _mm256_cvtepu8_epi16(v);
  __m256i b1 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load16(s + 1)), six);
  __m256i b2 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load16(s + 2)), six);
  __m256i b3 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load16(s + 3)), six);
  __m256i three = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(b0, 12), _mm256_slli_epi16(b1, 6)), b2);
  __m256i two = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(0x1F)), 6), b1);
  __m256i four = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(b1, 12), _mm256_slli_epi16(b2, 6)), b3);
  __m256i isFour = _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xEF));
  __m256i u = _mm256_blendv_epi8(two, three, _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xDF)));
  u = _mm256_blendv_epi8(u, four, isFour);
  u = _mm256_blendv_epi8(u, b0, _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), b0));
  __m256i plane = _mm256_and_si256(
      isFour, _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(7)), 2), _mm256_srli_epi16(b1, 4)));
  unsigned keep = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, B16(0xBF))));
  for (int half = 0; half < 2; ++half) {
    unsigned m = half ? keep >> 8 : keep & 0xFF;
    __m128i k = Load16(t.keep[m].data());
    __m128i lo = _mm_shuffle_epi8(half ? _mm256_extracti128_si256(u, 1) : _mm256_castsi256_si128(u), k);
    __m128i hi = _mm_shuffle_epi8(half ? _mm256_extracti128_si256(plane, 1) : _mm256_castsi256_si128(plane), k);
    Store32(o, Order<D>(_mm256_set_m128i(_mm_unpackhi_epi16(lo, hi), _mm_unpacklo_epi16(lo, hi))));
    o += static_cast<size_t>(__builtin_popcount(m)) * 4;
  }
}

template <Out D>
size_t UTF8To(const uint8_t* s, size_t n, uint8_t*& out) {
  constexpr size_t unit = Wide32(D) ? 4 : 2;
  const Tables& t = TheTables();
  uint8_t* o = out;  // a local, so stores through it need not reload it
  size_t i = 0;
  // Blocks of 16 bytes may start on a continuation of a character already taken; the block
  // skips it.
  while (i + 48 <= n) {
    __m256i v = Load32(s + i);
    uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(v));
    if (!high) {
      PutASCII<D>(o, v);
      i += 32;
      o += 32 * unit;
      continue;
    }
    // ASCII up to the next lead goes as it is; the block then starts at that lead.
    if (size_t k = static_cast<size_t>(__builtin_ctz(high))) {
      PutASCII<D>(o, v);
      i += k;
      o += k * unit;
      continue;
    }
    __m128i h = _mm256_castsi256_si128(v);
    if constexpr (!Wide32(D)) {
      __m128i prev = i ? Load16(s + i - 1) : _mm_slli_si128(h, 1);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(prev, B16(0xF0)), prev)) |
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(h, B16(0xF0)), h)))
        UpToFourBytes<D>(t, s + i, prev, o);
      else
        UpToThreeBytes<D>(t, s + i, o);
      i += 16;
      continue;
    }
    if (!_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(h, B16(0xF0)), h)))
      UpToThreeBytes<D>(t, s + i, o);
    else
      UpToFourBytes32<D>(t, s + i, o);
    i += 16;
  }
  if (!Wide32(D) && i > 0 && s[i - 1] >= 0xF0) {
    // The block before ended with the lead of four bytes: its high surrogate is out, the low not.
    uint32_t low = 0xDC00 | ((s[i + 1] & 0x0Fu) << 6) | (s[i + 2] & 0x3Fu);
    o[D == Out::U16BE ? 1 : 0] = static_cast<uint8_t>(low);
    o[D == Out::U16BE ? 0 : 1] = static_cast<uint8_t>(low >> 8);
    o += 2;
    i += 3;
  }
  while (i < n && IsCont(s[i])) ++i;
  out = o;
  return i;
}

// --- UTF-16 to UTF-8 -----------------------------------------------------------------------------

struct Packing {
  __m128i two[256];    // eight units of one or two bytes: bit k set when unit k is ASCII
  uint8_t twoLen[256];
  __m128i three[256];  // four units of one to three bytes: 2 bits each, the byte count
  uint8_t threeLen[256];
};

Packing MakePacking() {
  Packing p{};
  for (unsigned m = 0; m < 256; ++m) {
    uint8_t shuf[16];
    std::memset(shuf, 0x80, sizeof shuf);
    int o = 0;
    for (int k = 0; k < 8; ++k) {
      shuf[o++] = static_cast<uint8_t>(2 * k);
      if (!((m >> k) & 1)) shuf[o++] = static_cast<uint8_t>(2 * k + 1);
    }
    p.two[m] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuf));
    p.twoLen[m] = static_cast<uint8_t>(o);
    std::memset(shuf, 0x80, sizeof shuf);
    o = 0;
    for (int k = 0; k < 4; ++k) {
      int len = (m >> (2 * k)) & 3;
      for (int b = 0; b < len; ++b) shuf[o++] = static_cast<uint8_t>(4 * k + b);
    }
    p.three[m] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuf));
    p.threeLen[m] = static_cast<uint8_t>(o);
  }
  return p;
}

const Packing& ThePacking() {
  static const Packing p = MakePacking();
  return p;
}

template <bool BE>
inline __m256i LoadUnits(const uint8_t* p) {
  __m256i v = Load32(p);
  if constexpr (BE) v = _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8));
  return v;
}

// Sixteen units below 800 (as 16-bit lanes) to UTF-8: the bytes of both halves are made in one
// register, then each half closes up on its own.
inline void SixteenTwoBytes(const Packing& p, __m256i u, uint8_t*& o) {
  __m256i ascii = _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), u);
  __m256i two =
      _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(u, 6), _mm256_set1_epi16(static_cast<short>(0x80C0))),
                      _mm256_and_si256(_mm256_slli_epi16(u, 8), _mm256_set1_epi16(0x3F00)));
  __m256i bytes = _mm256_blendv_epi8(two, u, ascii);
  uint32_t m = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(ascii, ascii)));
  unsigned lo = m & 0xFF, hi = (m >> 16) & 0xFF;
  Store16(o, _mm_shuffle_epi8(_mm256_castsi256_si128(bytes), p.two[lo]));
  o += p.twoLen[lo];
  Store16(o, _mm_shuffle_epi8(_mm256_extracti128_si256(bytes, 1), p.two[hi]));
  o += p.twoLen[hi];
}

// Four units, none a surrogate (as 32-bit lanes), to UTF-8.
inline void ThreeBytes(const Packing& p, __m128i u, uint8_t*& o) {
  __m128i one = _mm_cmpgt_epi32(_mm_set1_epi32(0x80), u);
  __m128i upTo2 = _mm_cmpgt_epi32(_mm_set1_epi32(0x800), u);
  __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(u, 6), _mm_set1_epi32(0x80C0)),
                             _mm_and_si128(_mm_slli_epi32(u, 8), _mm_set1_epi32(0x3F00)));
  __m128i three = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(u, 12), _mm_set1_epi32(0x8080E0)),
                               _mm_or_si128(_mm_and_si128(_mm_slli_epi32(u, 2), _mm_set1_epi32(0x3F00)),
                                            _mm_and_si128(_mm_slli_epi32(u, 16), _mm_set1_epi32(0x3F0000))));
  __m128i bytes = _mm_blendv_epi8(_mm_blendv_epi8(three, two, upTo2), u, one);
  // Byte counts 1, 2 or 3 in two bits per lane: 3 - (one ? 2 : 0) - (upTo2 and not one ? 1 : 0).
  __m128i len = _mm_add_epi32(_mm_set1_epi32(3), _mm_add_epi32(upTo2, one));
  uint32_t key = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(len, _mm_setr_epi8(0, 4, 8, 12, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128))));
  key = _pext_u32(key, 0x03030303u);
  Store16(o, _mm_shuffle_epi8(bytes, p.three[key]));
  o += p.threeLen[key];
}

// Eight units (as 16-bit lanes) to UTF-8, surrogates among them in pairs, which may cross into
// the next eight: the high surrogate of a pair gives the first two bytes of the character and the
// low one the last two, so every lane still gives one to three bytes. before holds the unit before
// each; high and surrogate mark the lanes; keepLast false drops the last lane.
__attribute__((always_inline)) inline void EightWithPairs(const Packing& p, __m128i units, __m128i before,
                                                          __m128i high16, __m128i surrogate16, bool keepLast,
                                                          uint8_t*& o) {
  __m256i u = _mm256_cvtepu16_epi32(units);
  __m256i one = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), u);
  __m256i upTo2 = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x800), u);
  __m256i surrogate = _mm256_cvtepi16_epi32(surrogate16);
  __m256i high = _mm256_cvtepi16_epi32(high16);
  __m256i two = _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 6), _mm256_set1_epi32(0x80C0)),
                                _mm256_and_si256(_mm256_slli_epi32(u, 8), _mm256_set1_epi32(0x3F00)));
  __m256i three = _mm256_or_si256(
      _mm256_or_si256(_mm256_srli_epi32(u, 12), _mm256_set1_epi32(0x8080E0)),
      _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(u, 2), _mm256_set1_epi32(0x3F00)),
                      _mm256_and_si256(_mm256_slli_epi32(u, 16), _mm256_set1_epi32(0x3F0000))));
  // w = code point >> 10: F0 | w >> 8, 80 | (w >> 2 & 3F) from the high surrogate; 80 | (w & 3) << 4
  // | (low >> 6 & F), 80 | (low & 3F) from the low one, whose w & 3 is the high unit's last two bits.
  __m256i ten = _mm256_and_si256(u, _mm256_set1_epi32(0x3FF));
  __m256i w = _mm256_add_epi32(ten, _mm256_set1_epi32(0x40));
  __m256i first = _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(w, 8), _mm256_set1_epi32(0x80F0)),
                                  _mm256_and_si256(_mm256_slli_epi32(w, 6), _mm256_set1_epi32(0x3F00)));
  __m256i last = _mm256_or_si256(
      _mm256_or_si256(_mm256_set1_epi32(0x8080),
                      _mm256_slli_epi32(_mm256_and_si256(_mm256_cvtepu16_epi32(before), _mm256_set1_epi32(3)), 4)),
      _mm256_or_si256(_mm256_srli_epi32(ten, 6), _mm256_and_si256(_mm256_slli_epi32(u, 8), _mm256_set1_epi32(0x3F00))));
  __m256i bytes = _mm256_blendv_epi8(_mm256_blendv_epi8(three, two, upTo2), u, one);
  bytes = _mm256_blendv_epi8(bytes, _mm256_blendv_epi8(last, first, high), surrogate);
  // Byte counts in two bits per lane: 3, less 2 for ASCII, 1 for two bytes or a surrogate.
  __m256i len = _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(3), surrogate), _mm256_add_epi32(upTo2, one));
  len = _mm256_shuffle_epi8(len, _mm256_setr_epi8(0, 4, 8, 12, -128, -128, -128, -128, -128, -128, -128, -128, -128,
                                                  -128, -128, -128, 0, 4, 8, 12, -128, -128, -128, -128, -128, -128,
                                                  -128, -128, -128, -128, -128, -128));
  uint32_t keyLo = _pext_u32(static_cast<uint32_t>(_mm256_cvtsi256_si32(len)), 0x03030303u);
  uint32_t keyHi = _pext_u32(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(len, 1))), 0x03030303u);
  if (!keepLast) keyHi &= 0x3F;
  Store16(o, _mm_shuffle_epi8(_mm256_castsi256_si128(bytes), p.three[keyLo]));
  o += p.threeLen[keyLo];
  Store16(o, _mm_shuffle_epi8(_mm256_extracti128_si256(bytes, 1), p.three[keyHi]));
  o += p.threeLen[keyHi];
}

// The same for sixteen units none of which takes three bytes: every lane gives one or two bytes.
__attribute__((always_inline)) inline void SixteenShortWithPairs(const Packing& p, __m256i u, __m256i high,
                                                                 __m256i surrogate, bool keepLast, uint8_t*& o) {
  // The unit before each: the lanes move up by one unit across the halves.
  __m256i before = _mm256_alignr_epi8(u, _mm256_permute2x128_si256(u, u, 0x08), 14);
  __m256i ascii =
      _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xFF80))), _mm256_setzero_si256());
  __m256i sixLow = _mm256_and_si256(_mm256_slli_epi16(u, 8), _mm256_set1_epi16(0x3F00));
  __m256i two =
      _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(u, 6), _mm256_set1_epi16(static_cast<short>(0x80C0))), sixLow);
  __m256i ten = _mm256_and_si256(u, _mm256_set1_epi16(0x3FF));
  __m256i w = _mm256_add_epi16(ten, _mm256_set1_epi16(0x40));
  __m256i first =
      _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(w, 8), _mm256_set1_epi16(static_cast<short>(0x80F0))),
                      _mm256_and_si256(_mm256_slli_epi16(w, 6), _mm256_set1_epi16(0x3F00)));
  __m256i last = _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi16(static_cast<short>(0x8080)),
                                                 _mm256_slli_epi16(_mm256_and_si256(before, _mm256_set1_epi16(3)), 4)),
                                 _mm256_or_si256(_mm256_srli_epi16(ten, 6), sixLow));
  __m256i bytes = _mm256_blendv_epi8(two, u, ascii);
  bytes = _mm256_blendv_epi8(bytes, _mm256_blendv_epi8(last, first, high), surrogate);
  uint32_t m = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(ascii, ascii)));
  unsigned lo = m & 0xFF, hi = (m >> 16) & 0xFF;
  Store16(o, _mm_shuffle_epi8(_mm256_castsi256_si128(bytes), p.two[lo]));
  o += p.twoLen[lo];
  Store16(o, _mm_shuffle_epi8(_mm256_extracti128_si256(bytes, 1), p.two[hi]));
  // A high surrogate left for the next block is last, and gave two bytes.
  o += p.twoLen[hi] - (keepLast ? 0 : 2);
}

// Sixteen units (as 16-bit lanes) with surrogates among them to UTF-8. Answers the units taken:
// 16, or 15 when the last is a high surrogate whose low one comes next; 0, with nothing written,
// when a surrogate is unpaired.
__attribute__((always_inline)) inline size_t SixteenWithPairs(const Packing& p, __m256i u, uint8_t*& o) {
  __m256i top = _mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800)));
  __m256i surrogate = _mm256_cmpeq_epi16(top, _mm256_set1_epi16(static_cast<short>(0xD800)));
  // Units of three bytes: neither below 800 nor a surrogate.
  __m256i wide = _mm256_xor_si256(_mm256_or_si256(surrogate, _mm256_cmpeq_epi16(top, _mm256_setzero_si256())),
                                  _mm256_set1_epi8(-1));
  __m256i high = _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xFC00))),
                                    _mm256_set1_epi16(static_cast<short>(0xD800)));
  // Two bits a unit: each low surrogate must follow a high one, and each high one lead a low one.
  uint32_t highBits = static_cast<uint32_t>(_mm256_movemask_epi8(high));
  uint32_t lowBits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(high, surrogate)));
  if (lowBits != highBits << 2) return 0;
  bool keepLast = !(highBits >> 31);
  __m128i lo = _mm256_castsi256_si128(u), hi = _mm256_extracti128_si256(u, 1);
  if (_mm256_testz_si256(wide, wide)) {
    // ASCII, two-byte characters and pairs, as in emoji between words of a Latin script.
    SixteenShortWithPairs(p, u, high, surrogate, keepLast, o);
  } else {
    EightWithPairs(p, lo, _mm_slli_si128(lo, 2), _mm256_castsi256_si128(high), _mm256_castsi256_si128(surrogate), true,
                   o);
    EightWithPairs(p, hi, _mm_alignr_epi8(hi, lo, 14), _mm256_extracti128_si256(high, 1),
                   _mm256_extracti128_si256(surrogate, 1), keepLast, o);
  }
  return keepLast ? 16 : 15;
}

constexpr int kMixedBlocks = 8;

template <bool BE>
size_t UTF16ToUTF8(const uint8_t* s, size_t n, uint8_t*& out) {
  const Packing& p = ThePacking();
  uint8_t* o = out;
  size_t i = 0;
  // Blocks to go: while two-byte characters turn up among ASCII every few blocks (as in most
  // European text), blocks of both kinds go the two-byte way, rather than through a branch that
  // guesses wrong at each change.
  int mixed = 0;
  while (i + 32 <= n) {
    __m256i u = LoadUnits<BE>(s + i);
    if (mixed > 0 && _mm256_testz_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800)))) {
      bool ascii = _mm256_testz_si256(u, _mm256_set1_epi16(static_cast<short>(0xFF80)));
      mixed = ascii ? mixed - 1 : kMixedBlocks;
      SixteenTwoBytes(p, u, o);
      i += 32;
      continue;
    }
    if (_mm256_testz_si256(u, _mm256_set1_epi16(static_cast<short>(0xFF80)))) {
      Store16(o, _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(u, u), 0xD8)));
      o += 16;
      i += 32;
      continue;
    }
    if (_mm256_testz_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800)))) {
      mixed = kMixedBlocks;
      SixteenTwoBytes(p, u, o);
      i += 32;
      continue;
    }
    __m256i top = _mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800)));
    __m256i surrogates = _mm256_cmpeq_epi16(top, _mm256_set1_epi16(static_cast<short>(0xD800)));
    if (_mm256_testz_si256(surrogates, surrogates)) {
      __m128i lo = _mm256_castsi256_si128(u), hi = _mm256_extracti128_si256(u, 1);
      ThreeBytes(p, _mm_cvtepu16_epi32(lo), o);
      ThreeBytes(p, _mm_cvtepu16_epi32(_mm_srli_si128(lo, 8)), o);
      ThreeBytes(p, _mm_cvtepu16_epi32(hi), o);
      ThreeBytes(p, _mm_cvtepu16_epi32(_mm_srli_si128(hi, 8)), o);
      i += 32;
      continue;
    }
    // Surrogates in pairs. An unpaired one goes unit by unit below, and stops the kernel where
    // it is.
    if (size_t taken = SixteenWithPairs(p, u, o)) {
      i += 2 * taken;
      continue;
    }
    // Groups of four units before the first surrogate go as above; the surrogate and what is
    // before it in its group go unit by unit, pairs checked; a fault stops the kernel.
    size_t first = static_cast<size_t>(__builtin_ctz(static_cast<uint32_t>(_mm256_movemask_epi8(surrogates)))) / 2;
    if (first >= 4) {
      __m128i lo = _mm256_castsi256_si128(u), hi = _mm256_extracti128_si256(u, 1);
      __m128i groups[4] = {lo, _mm_srli_si128(lo, 8), hi, _mm_srli_si128(hi, 8)};
      for (size_t g = 0; g < first / 4; ++g) ThreeBytes(p, _mm_cvtepu16_epi32(groups[g]), o);
      i += first / 4 * 8;
      continue;
    }
    size_t stop = i + 2 * (first + 1);
    while (i < stop) {
      uint32_t a = BE ? (uint32_t{s[i]} << 8) | s[i + 1] : (uint32_t{s[i + 1]} << 8) | s[i];
      uint32_t cp = a;
      if ((a & 0xF800) == 0xD800) {
        if (a >= 0xDC00 || i + 4 > n) {
          out = o;
          return i;
        }
        uint32_t b = BE ? (uint32_t{s[i + 2]} << 8) | s[i + 3] : (uint32_t{s[i + 3]} << 8) | s[i + 2];
        if ((b & 0xFC00) != 0xDC00) {
          out = o;
          return i;
        }
        cp = 0x10000 + ((a - 0xD800) << 10) + (b - 0xDC00);
        o[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
        o[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        o[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        o += 4;
        i += 4;
      } else if (cp < 0x80) {
        *o++ = static_cast<uint8_t>(cp);
        i += 2;
      } else if (cp < 0x800) {
        o[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        o[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        o += 2;
        i += 2;
      } else {
        o[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
        o[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        o += 3;
        i += 2;
      }
    }
  }
  out = o;
  return i;
}

// --- UTF-32 to UTF-8 -----------------------------------------------------------------------------

template <bool BE>
size_t UTF32ToUTF8(const uint8_t* s, size_t n, uint8_t*& out) {
  const Packing& p = ThePacking();
  const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                        11, 10, 9, 8, 15, 14, 13, 12);
  const __m256i max = _mm256_set1_epi32(0x10FFFF);
  uint8_t* o = out;
  size_t i = 0;
  while (i + 32 <= n) {
    __m256i u = Load32(s + i);
    if constexpr (BE) u = _mm256_shuffle_epi8(u, swap);
    if (_mm256_testz_si256(u, _mm256_set1_epi32(static_cast<int>(0xFFFFFF80u)))) {
      __m256i w = _mm256_packus_epi32(u, u);  // units 0-3 and 4-7, each twice
      __m128i b = _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi32(b, _mm_srli_si128(b, 8)));
      o += 8;
      i += 32;
      continue;
    }
    __m256i surrogate = _mm256_cmpeq_epi32(_mm256_and_si256(u, _mm256_set1_epi32(static_cast<int>(0xFFFFF800u))),
                                           _mm256_set1_epi32(0xD800));
    __m256i plane0 = _mm256_cmpeq_epi32(_mm256_and_si256(u, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u))),
                                        _mm256_setzero_si256());
    if (_mm256_testz_si256(surrogate, surrogate) && _mm256_movemask_epi8(plane0) == -1) {
      ThreeBytes(p, _mm256_castsi256_si128(u), o);
      ThreeBytes(p, _mm256_extracti128_si256(u, 1), o);
      i += 32;
      continue;
    }
    // Characters beyond the first plane, or a fault: unit by unit through these eight.
    __m256i over = _mm256_xor_si256(_mm256_max_epu32(u, max), max);  // nonzero above 10FFFF
    __m256i good = _mm256_cmpeq_epi32(_mm256_or_si256(over, surrogate), _mm256_setzero_si256());
    uint32_t badMask = ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(good))) & 0xFF;
    uint32_t units[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(units), u);
    for (int k = 0; k < 8; ++k, i += 4) {
      if ((badMask >> k) & 1) {
        out = o;
        return i;
      }
      uint32_t c = units[k];
      if (c < 0x80) {
        *o++ = static_cast<uint8_t>(c);
      } else if (c < 0x800) {
        o[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
        o[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        o += 2;
      } else if (c < 0x10000) {
        o[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
        o[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        o += 3;
      } else {
        o[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
        o[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        o[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        o += 4;
      }
    }
  }
  out = o;
  return i;
}

}  // namespace quibbet_kernels::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace quibbet_kernels {
namespace a = avx2;
const UnicodeKernels kAVX2 = {
    a::ValidUTF8Prefix,
    a::ValidUTF16Prefix<false>,
    a::ValidUTF16Prefix<true>,
    a::ValidUTF32Prefix<false>,
    a::ValidUTF32Prefix<true>,
    a::UTF8To<a::Out::U16LE>,
    a::UTF8To<a::Out::U16BE>,
    a::UTF8To<a::Out::U32LE>,
    a::UTF8To<a::Out::U32BE>,
    a::UTF16ToUTF8<false>,
    a::UTF16ToUTF8<true>,
    a::UTF32ToUTF8<false>,
    a::UTF32ToUTF8<true>,
};
}  // namespace quibbet_kernels

#else

namespace quibbet_kernels {
// Never chosen away from x86 (QuibbetKernels.cpp).
const UnicodeKernels kAVX2 = {};
}  // namespace quibbet_kernels

#endif

namespace quibbet_kernels {
// No AVX-512 kernels yet: an empty table is never chosen.
const UnicodeKernels kAVX512 = {};
}  // namespace quibbet_kernels
