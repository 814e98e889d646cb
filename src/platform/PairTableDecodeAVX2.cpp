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

// One bit per byte of v: whether it is in the class.
inline uint32_t In(const Classes& c, __m256i v, __m256i bits) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  __m256i lo = _mm256_and_si256(v, nibble);
  __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(c.low, hi), _mm256_shuffle_epi8(c.high, hi), _mm256_slli_epi16(lo, 4));
  __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(row, _mm256_shuffle_epi8(bits, lo)), _mm256_setzero_si256());
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(none));
}

inline uint64_t In64(const Classes& c, const uint8_t* b, __m256i bits) {
  __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32));
  return uint64_t{In(c, v0, bits)} | uint64_t{In(c, v1, bits)} << 32;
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
    const uint64_t leads = uint64_t{In(leadClass, v0, bits)} | uint64_t{In(leadClass, v1, bits)} << 32;
    const uint64_t pairs = leads & In64(trailClass, b + 1, bits);
    const uint64_t seconds = Seconds(pairs, carried);
    if (!Characters(entries, b, ~seconds, o)) break;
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
