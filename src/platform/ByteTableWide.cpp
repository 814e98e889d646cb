// The AVX-512 kernels of ByteTableDecode.h (VBMI and VBMI2): any table of one byte a character whose
// ASCII bytes stand for themselves. Decoding spreads thirty-two bytes over two lanes each (sixteen over
// four where one makes three bytes of UTF-8), looks up the bytes 80-FF in 128-entry tables in registers
// and closes up the lanes; encoding looks up the two-byte characters of four chosen leads, and the
// punctuation of U+2000-U+203F, the same way. Compiled for AVX-512 function by function, and only called
// where the processor runs it.
#include "platform/ByteTableDecode.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,popcnt"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,popcnt")
// GCC's own byte permutes leave their unused pass-through operand unset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace byte_table {

namespace {

// Lane k of every four.
constexpr __mmask64 kLane0 = 0x1111111111111111ull;
constexpr __mmask64 kLane1 = 0x2222222222222222ull;
constexpr __mmask64 kLane2 = 0x4444444444444444ull;
// The same for lanes of two.
constexpr __mmask64 kEven = 0x5555555555555555ull;
constexpr __mmask64 kOdd = 0xAAAAAAAAAAAAAAAAull;

inline __m512i Load64(const uint8_t* p) { return _mm512_loadu_si512(reinterpret_cast<const void*>(p)); }

}  // namespace

size_t DecodeWideAVX512(const WideDecode& wide, const uint64_t* entries, const uint8_t* in, size_t n, char*& out,
                        int64_t& count) {
  const __m512i p0a = Load64(wide.part[0]), p0b = Load64(wide.part[0] + 64);
  const __m512i p1a = Load64(wide.part[1]), p1b = Load64(wide.part[1] + 64);
  const __m512i p2a = Load64(wide.part[2]), p2b = Load64(wide.part[2] + 64);
  alignas(64) uint8_t spreadIndex[2][64];
  for (int k = 0; k < 64; ++k) {
    spreadIndex[0][k] = static_cast<uint8_t>(k / 4);
    spreadIndex[1][k] = static_cast<uint8_t>(k / 2);
  }
  const __m512i spread4 = Load64(spreadIndex[0]), spread2 = Load64(spreadIndex[1]);
  const __m512i zero = _mm512_setzero_si512();
  char* o = out;  // locals, kept in registers
  int64_t reps = 0;
  // Sixteen bytes at q, four lanes each: every byte of the table but those it counts.
  auto four = [&](size_t q) {
    __m512i s = _mm512_permutexvar_epi8(spread4, _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + q))));
    __mmask64 high = _mm512_movepi8_mask(s);
    __m512i r0 = _mm512_permutex2var_epi8(p0a, s, p0b);
    if (_mm512_mask_cmpeq_epi8_mask(high & kLane0, r0, zero)) {
      // A byte the table must count: these sixteen go through it.
      for (size_t k = q; k < q + 16; ++k) {
        uint64_t e = entries[in[k]];
        std::memcpy(o, &e, 8);
        o += (e >> 32) & 0xFF;
        reps += static_cast<int64_t>(e >> 40);
      }
      return;
    }
    __m512i r = _mm512_mask_blend_epi8(kLane1, r0, _mm512_permutex2var_epi8(p1a, s, p1b));
    r = _mm512_mask_blend_epi8(kLane2, r, _mm512_permutex2var_epi8(p2a, s, p2b));
    r = _mm512_mask_blend_epi8(~high & kLane0, r, s);
    __mmask64 keep = kLane0 | (_mm512_test_epi8_mask(r, r) & high & (kLane1 | kLane2));
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(keep, r));
    o += _mm_popcnt_u64(keep);
  };
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i v = Load64(in + i);
    if (!_mm512_movepi8_mask(v)) {
      _mm512_storeu_si512(o, v);
      o += 64;
      continue;
    }
    // Thirty-two bytes at a time, two lanes each, while no byte makes three bytes of UTF-8.
    for (size_t h = i; h < i + 64; h += 32) {
      __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + h));
      if (!_mm256_movemask_epi8(b)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), b);
        o += 32;
        continue;
      }
      __m512i s = _mm512_permutexvar_epi8(spread2, _mm512_zextsi256_si512(b));
      __mmask64 high = _mm512_movepi8_mask(s);
      __m512i r0 = _mm512_permutex2var_epi8(p0a, s, p0b);
      __m512i r2 = _mm512_permutex2var_epi8(p2a, s, p2b);
      if (_mm512_mask_test_epi8_mask(high & kEven, r2, r2) | _mm512_mask_cmpeq_epi8_mask(high & kEven, r0, zero)) {
        four(h);
        four(h + 16);
        continue;
      }
      __m512i r = _mm512_mask_blend_epi8(kOdd, r0, _mm512_permutex2var_epi8(p1a, s, p1b));
      r = _mm512_mask_blend_epi8(~high & kEven, r, s);
      __mmask64 keep = kEven | (_mm512_test_epi8_mask(r, r) & high & kOdd);
      _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(keep, r));
      o += _mm_popcnt_u64(keep);
    }
  }
  out = o;
  count += reps;
  return i;
}

size_t EncodeWideAVX512(const WideEncode& wide, const uint8_t* in, size_t n, char*& out, int64_t& count) {
  const __m512i slotOf = Load64(wide.slotOf), punctuation = Load64(wide.punctuation);
  const __m512i ta = Load64(wide.part), tb = Load64(wide.part + 64);
  const __m512i tc = Load64(wide.part + 128), td = Load64(wide.part + 192);
  const __m512i c0 = _mm512_set1_epi8(static_cast<char>(0xC0)), c3f = _mm512_set1_epi8(0x3F);
  const __m512i c80 = _mm512_set1_epi8(static_cast<char>(0x80)), ce0 = _mm512_set1_epi8(static_cast<char>(0xE0));
  const __m512i ce2 = _mm512_set1_epi8(static_cast<char>(0xE2));
  const __m512i substitute = _mm512_set1_epi8(static_cast<char>(wide.substitute));
  const bool counts = wide.substitute != 0;
  char* o = out;
  int64_t reps = 0;
  size_t i = 0;
  // Sixty-four bytes at a time, the two bytes after them read too.
  while (i + 66 <= n) {
    __m512i v = Load64(in + i);
    __mmask64 high = _mm512_movepi8_mask(v);
    if (!high) {
      _mm512_storeu_si512(o, v);
      o += 64;
      i += 64;
      continue;
    }
    __m512i next = Load64(in + i + 1);
    __m512i after = Load64(in + i + 2);
    __mmask64 lead = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, ce0), c0);
    __mmask64 cont = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, c0), c80);
    __mmask64 nextCont = _mm512_cmpeq_epi8_mask(_mm512_and_si512(next, c0), c80);
    __mmask64 afterCont = _mm512_cmpeq_epi8_mask(_mm512_and_si512(after, c0), c80);
    // The slot of each lead (by its low six bits), 0xFF for a lead without one.
    __m512i slot = _mm512_permutexvar_epi8(v, slotOf);
    __mmask64 noSlot = _mm512_cmpeq_epi8_mask(slot, _mm512_set1_epi8(-1));
    __m512i index = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(slot, _mm512_set1_epi8(3)), 6),
                                    _mm512_and_si512(next, c3f));
    __m512i mapped = _mm512_mask_blend_epi8(_mm512_test_epi8_mask(index, c80), _mm512_permutex2var_epi8(ta, index, tb),
                                            _mm512_permutex2var_epi8(tc, index, td));
    __mmask64 good = lead & nextCont & ~noSlot & _mm512_test_epi8_mask(mapped, mapped);
    // E2 80 xx: U+2000-U+203F.
    __m512i mappedP = _mm512_permutexvar_epi8(after, punctuation);
    __mmask64 goodP = _mm512_cmpeq_epi8_mask(v, ce2) & _mm512_cmpeq_epi8_mask(next, c80) & afterCont &
                      _mm512_test_epi8_mask(mappedP, mappedP);
    // A character that runs past the block is left for the next one.
    good &= ~(__mmask64{1} << 63);
    goodP &= ~(__mmask64{3} << 62);
    __mmask64 ok = ~high | good | ((good << 1) & cont) | goodP | (goodP << 1) | (goodP << 2);
    __mmask64 bad = ~ok;
    size_t take = bad ? static_cast<size_t>(_tzcnt_u64(bad)) : 64;
    __mmask64 within = take == 64 ? ~__mmask64{0} : (__mmask64{1} << take) - 1;
    __mmask64 keep = (~high | good | goodP) & within;
    __m512i bytes = _mm512_mask_blend_epi8(goodP, _mm512_mask_blend_epi8(good, v, mapped), mappedP);
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(keep, bytes));
    o += _mm_popcnt_u64(keep);
    if (counts) reps += static_cast<int64_t>(_mm_popcnt_u64(_mm512_cmpeq_epi8_mask(bytes, substitute) & (good | goodP) & within));
    i += take;
    // A block cut short goes on from where it stopped; one that stops at once leaves that character to the
    // caller.
    if (!take) break;
  }
  out = o;
  count += reps;
  return i;
}

}  // namespace byte_table

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#else

namespace byte_table {
size_t DecodeWideAVX512(const WideDecode&, const uint64_t*, const uint8_t*, size_t, char*&, int64_t&) { return 0; }
size_t EncodeWideAVX512(const WideEncode&, const uint8_t*, size_t, char*&, int64_t&) { return 0; }
}  // namespace byte_table

#endif
