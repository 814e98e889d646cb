#include "platform/ByteTableDecode.h"

#include <cstring>

#include "quibbet/QuibbetKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_table {

namespace {

// Whole entries are stored and the output moves on by the length alone: the next store overwrites the rest.
inline void Put(const uint64_t* entries, uint8_t b, char*& o, int64_t& reps) {
  uint64_t e = entries[b];
  std::memcpy(o, &e, 8);
  o += (e >> 32) & 0xFF;
  reps += static_cast<int64_t>(e >> 40);
}

}  // namespace

size_t Decode(const uint64_t* entries, bool asciiIdentity, uint8_t other, bool latinTail, const uint8_t* in, size_t n,
              char* o, int64_t& reps) {
  char* start = o;
  size_t i = 0;
  if (asciiIdentity && other == 0x80 && latinTail && QuibbetKernels::Active() != QuibbetKernel::SSE2) {
    char* moved = o;
    i = DecodeLatinAVX2(entries, in, n, moved, reps);
    o = moved;
  }
  // Locals, so the loops below keep them in registers.
  int64_t count = 0;
#if defined(__SSE2__)
  if (asciiIdentity) {
    const __m128i stop = _mm_set1_epi8(static_cast<char>(other));
    while (i + 16 <= n) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      if (!_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, stop)))) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
        o += 16;
        i += 16;
        continue;
      }
#pragma GCC unroll 16
      for (int k = 0; k < 16; ++k) Put(entries, in[i + k], o, count);
      i += 16;
    }
  }
#else
  (void)asciiIdentity;
  (void)other;
#endif
  for (; i < n; ++i) Put(entries, in[i], o, count);
  reps += count;
  return static_cast<size_t>(o - start);
}

}  // namespace byte_table
