// The AVX2 kernel of PairTableDecode.h: the byte classes of a block come from two nibble look-ups in
// registers instead of a table look-up per byte. Compiled for AVX2 function by function, and only called
// where the processor runs it.
#include "platform/PairTableDecode.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,popcnt")
#endif

#include "platform/PairTableBlock.h"

namespace pair_table {

namespace {

struct Classes {
  __m256i low, high;  // by high nibble: bits for low nibbles 0-7, 8-15
};

Classes Load(const std::array<uint8_t, 16>& low, const std::array<uint8_t, 16>& high) {
  return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low.data()))),
          _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(high.data())))};
}

// Per byte of v: FF when it is in the class.
inline __m256i In(const Classes& c, __m256i v, __m256i bits) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  __m256i lo = _mm256_and_si256(v, nibble);
  __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(c.low, hi), _mm256_shuffle_epi8(c.high, hi), _mm256_slli_epi16(lo, 4));
  __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(row, _mm256_shuffle_epi8(bits, lo)), _mm256_setzero_si256());
  return _mm256_xor_si256(none, _mm256_set1_epi8(-1));
}

inline uint64_t Bits(__m256i lo, __m256i hi) {
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(lo))} |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hi))} << 32;
}


// The entries' indexes for the 32 places of v, whose next bytes are in next: b0 << 8 | b1 where b0 is a
// lead, else b0.
inline void Keys(__m256i v, __m256i next, __m256i lead, uint16_t* keys) {
  __m256i high = _mm256_and_si256(v, lead);
  __m256i low = _mm256_blendv_epi8(v, next, lead);
  __m256i lo = _mm256_unpacklo_epi8(low, high);  // places 0-7 and 16-23
  __m256i hi = _mm256_unpackhi_epi8(low, high);  // 8-15 and 24-31
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys), _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
}

}  // namespace

size_t DecodeAVX2(const Table& t, const uint8_t* in, size_t n, char*& out) {
  const uint32_t* entries = t.entries.data();
  const Classes leadClass = Load(t.leadLow, t.leadHigh);
  const Classes trailClass = Load(t.trailLow, t.trailHigh);
  const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,  //
                                        1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i stop = _mm256_set1_epi8(static_cast<char>(t.asciiCopy ? t.other : 0x80));
  char* o = out;  // a local, kept in a register
  size_t i = 0;
  uint64_t carried = 0;
  while (i + 65 <= n) {
    const uint8_t* b = in + i;
    __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32));
    if (!carried && t.asciiCopy) {
      __m256i any = _mm256_or_si256(_mm256_or_si256(v0, v1),
                                    _mm256_or_si256(_mm256_cmpeq_epi8(v0, stop), _mm256_cmpeq_epi8(v1, stop)));
      if (!_mm256_movemask_epi8(any)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), v0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), v1);
        o += 64;
        i += 64;
        continue;
      }
    }
    __m256i n0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 1));
    __m256i n1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 33));
    const __m256i lead0 = In(leadClass, v0, bits), lead1 = In(leadClass, v1, bits);
    const uint64_t pairs = Bits(lead0, lead1) & Bits(In(trailClass, n0, bits), In(trailClass, n1, bits));
    const uint64_t seconds = Seconds(pairs, carried);
    alignas(32) uint16_t keys[64];
    Keys(v0, n0, lead0, keys);
    Keys(v1, n1, lead1, keys + 32);
    if (!Characters(entries, keys, ~seconds, o)) break;
    carried = CarriedOut(pairs, carried, seconds);
    i += 64;
  }
  out = o;
  return i + carried;
}

}  // namespace pair_table

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace pair_table {
size_t DecodeAVX2(const Table&, const uint8_t*, size_t, char*&) { return 0; }
}  // namespace pair_table

#endif
