// The AVX2 kernel of ByteTableDecode.h, for tables whose bytes A0-FF are U+00A0-U+00FF (the ISO and
// Windows Latin1 family): blocks of ASCII and those bytes are widened to UTF-8 in registers; a block with
// any other byte goes through the table. Compiled for AVX2 function by function, and only called where the
// processor runs it.
#include "platform/ByteTableDecode.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <array>
#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,popcnt")
#endif

namespace byte_table {

namespace {

// Shuffles that close up eight 16-bit lanes of one or two bytes: bit k of the index set when lane k is
// ASCII (one byte); with the byte counts.
struct Closing {
  std::array<std::array<uint8_t, 16>, 256> shuffle;
  std::array<uint8_t, 256> len;
};

Closing MakeClosing() {
  Closing c{};
  for (unsigned m = 0; m < 256; ++m) {
    c.shuffle[m].fill(0x80);
    int o = 0;
    for (int k = 0; k < 8; ++k) {
      c.shuffle[m][o++] = static_cast<uint8_t>(2 * k);
      if (!((m >> k) & 1)) c.shuffle[m][o++] = static_cast<uint8_t>(2 * k + 1);
    }
    c.len[m] = static_cast<uint8_t>(o);
  }
  return c;
}

const Closing& TheClosing() {
  static const Closing c = MakeClosing();
  return c;
}

// Sixteen bytes, each ASCII or A0-FF, to UTF-8.
inline void Widen(const Closing& c, __m128i bytes, char*& o) {
  __m256i u = _mm256_cvtepu8_epi16(bytes);
  __m256i ascii = _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), u);
  __m256i two = _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(u, 6), _mm256_set1_epi16(static_cast<short>(0x80C0))),
                                _mm256_and_si256(_mm256_slli_epi16(u, 8), _mm256_set1_epi16(0x3F00)));
  __m256i out = _mm256_blendv_epi8(two, u, ascii);
  unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_setzero_si128(), bytes))) ^ 0xFFFF;
  unsigned lo = m & 0xFF, hi = m >> 8;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                   _mm_shuffle_epi8(_mm256_castsi256_si128(out),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.shuffle[lo].data()))));
  o += c.len[lo];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                   _mm_shuffle_epi8(_mm256_extracti128_si256(out, 1),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.shuffle[hi].data()))));
  o += c.len[hi];
}

}  // namespace

size_t DecodeLatinAVX2(const uint64_t* entries, const uint8_t* in, size_t n, char*& out, int64_t& count) {
  const Closing& c = TheClosing();
  char* o = out;  // locals, kept in registers
  int64_t reps = 0;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    if (!_mm256_movemask_epi8(v)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), v);
      o += 32;
      continue;
    }
    // Bytes 80-9F: signed, below A0 and not ASCII.
    __m256i c1 = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xA0)), v);
    c1 = _mm256_andnot_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-1)), c1);
    if (!_mm256_testz_si256(c1, c1)) {
      for (size_t k = 0; k < 32; ++k) {
        uint64_t e = entries[in[i + k]];
        std::memcpy(o, &e, 8);
        o += (e >> 32) & 0xFF;
        reps += static_cast<int64_t>(e >> 40);
      }
      continue;
    }
    Widen(c, _mm256_castsi256_si128(v), o);
    Widen(c, _mm256_extracti128_si256(v, 1), o);
  }
  out = o;
  count += reps;
  return i;
}

namespace {

// Shuffles that close up the bytes of eight whose bit is set, with their counts.
struct Keeping {
  std::array<std::array<uint8_t, 16>, 256> shuffle;
  std::array<uint8_t, 256> len;
};

Keeping MakeKeeping() {
  Keeping k{};
  for (unsigned m = 0; m < 256; ++m) {
    k.shuffle[m].fill(0x80);
    int o = 0;
    for (int b = 0; b < 8; ++b)
      if ((m >> b) & 1) k.shuffle[m][o++] = static_cast<uint8_t>(b);
    k.len[m] = static_cast<uint8_t>(o);
  }
  return k;
}

const Keeping& TheKeeping() {
  static const Keeping k = MakeKeeping();
  return k;
}

// The bytes of b whose bit of keep (sixteen bits) is set, closed up at o (16 bytes of room); o moved past.
inline void StoreKept(const Keeping& keeping, __m128i b, unsigned keep, char*& o) {
  unsigned lo = keep & 0xFF, hi = (keep >> 8) & 0xFF;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o),
                   _mm_shuffle_epi8(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(keeping.shuffle[lo].data()))));
  o += keeping.len[lo];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o),
                   _mm_shuffle_epi8(_mm_srli_si128(b, 8),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(keeping.shuffle[hi].data()))));
  o += keeping.len[hi];
}

}  // namespace

size_t EncodeLatinAVX2(const uint8_t* in, size_t n, char*& out) {
  const Keeping& keeping = TheKeeping();
  char* o = out;
  size_t i = 0;
  // Sixteen bytes at a time, the byte after them read too.
  while (i + 17 <= n) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (!high) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      o += 16;
      i += 16;
      continue;
    }
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
    unsigned lead = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))),
                                         _mm_set1_epi8(static_cast<char>(0xC2)))));
    unsigned cont = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))),
                                         _mm_set1_epi8(static_cast<char>(0x80)))));
    // C2 80-C2 9F: U+0080-U+009F, which these tables do not hold as themselves.
    unsigned low = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2))),
        _mm_cmpeq_epi8(_mm_and_si128(next, _mm_set1_epi8(static_cast<char>(0xE0))), _mm_set1_epi8(static_cast<char>(0x80))))));
    // A lead in the last place is left for the next block, whose first byte then is that lead.
    unsigned span = lead & 0x8000 ? 0x7FFF : 0xFFFF;
    lead &= span;
    cont &= span;
    if ((high & span) != (lead | cont) || cont != ((lead << 1) & 0xFFFF) || (low & span)) break;
    // Leads take the bits of their continuation; continuations are dropped.
    __m128i value = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi8(3)), 6),
                                 _mm_and_si128(next, _mm_set1_epi8(0x3F)));
    __m128i isLead = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))), _mm_set1_epi8(static_cast<char>(0xC2)));
    __m128i bytes = _mm_blendv_epi8(v, value, isLead);
    StoreKept(keeping, bytes, ~cont & span, o);
    i += span == 0xFFFF ? 16 : 15;
  }
  out = o;
  return i;
}

namespace {

// Entry x of a table of 256 bytes, sixteen at a time by pshufb: x ^ (k << 4) saturated up by 0x70 keeps
// its low four bits and sets bit 7 (a zero from pshufb) unless x lies in the k-th sixteen.
template <int kChunks>
inline __m256i Lookup(const uint8_t* table, __m256i x) {
  __m256i r = _mm256_setzero_si256();
#pragma GCC unroll 16
  for (int k = 0; k < kChunks; ++k) {
    __m256i part = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k)));
    __m256i t = _mm256_adds_epu8(_mm256_xor_si256(x, _mm256_set1_epi8(static_cast<char>(k << 4))), _mm256_set1_epi8(0x70));
    r = _mm256_or_si256(r, _mm256_shuffle_epi8(part, t));
  }
  return r;
}

inline unsigned Mask(__m256i v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }

}  // namespace

size_t EncodeWideAVX2(const WideEncode& wide, const uint8_t* in, size_t n, char*& out, int64_t& count) {
  const Keeping& keeping = TheKeeping();
  const __m256i slotLo = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wide.slotOf)));
  const __m256i slotHi = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wide.slotOf + 16)));
  const __m256i c0 = _mm256_set1_epi8(static_cast<char>(0xC0)), c3f = _mm256_set1_epi8(0x3F);
  const __m256i c80 = _mm256_set1_epi8(static_cast<char>(0x80)), ce0 = _mm256_set1_epi8(static_cast<char>(0xE0));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i substitute = _mm256_set1_epi8(static_cast<char>(wide.substitute));
  const bool counts = wide.substitute != 0;
  char* o = out;
  int64_t reps = 0;
  size_t i = 0;
  // Thirty-two bytes at a time, the two bytes after them read too.
  while (i + 34 <= n) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    unsigned high = Mask(v);
    if (!high) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), v);
      o += 32;
      i += 32;
      continue;
    }
    __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 1));
    __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 2));
    __m256i lead = _mm256_cmpeq_epi8(_mm256_and_si256(v, ce0), c0);
    __m256i nextCont = _mm256_cmpeq_epi8(_mm256_and_si256(next, c0), c80);
    unsigned cont = Mask(_mm256_cmpeq_epi8(_mm256_and_si256(v, c0), c80));
    // The slot of each lead by its low five bits, 0xFF for a lead without one.
    __m256i low4 = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
    __m256i slot = _mm256_blendv_epi8(_mm256_shuffle_epi8(slotLo, low4), _mm256_shuffle_epi8(slotHi, low4),
                                      _mm256_slli_epi16(v, 3));
    __m256i noSlot = _mm256_cmpeq_epi8(slot, _mm256_set1_epi8(-1));
    __m256i index = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(slot, 6), c0), _mm256_and_si256(next, c3f));
    __m256i mapped = Lookup<16>(wide.part, index);
    __m256i goodV = _mm256_andnot_si256(_mm256_or_si256(noSlot, _mm256_cmpeq_epi8(mapped, zero)),
                                        _mm256_and_si256(lead, nextCont));
    // E2 80 xx: U+2000-U+203F.
    __m256i mappedP = Lookup<4>(wide.punctuation, _mm256_and_si256(after, c3f));
    __m256i goodPV = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xE2))), _mm256_cmpeq_epi8(next, c80)),
        _mm256_andnot_si256(_mm256_cmpeq_epi8(mappedP, zero), _mm256_cmpeq_epi8(_mm256_and_si256(after, c0), c80)));
    // A character that runs past the block is left for the next one.
    unsigned good = Mask(goodV) & 0x7FFFFFFFu;
    unsigned goodP = Mask(goodPV) & 0x3FFFFFFFu;
    unsigned ok = ~high | good | ((good << 1) & cont) | goodP | (goodP << 1) | (goodP << 2);
    unsigned bad = ~ok;
    size_t take = bad ? static_cast<size_t>(__builtin_ctz(bad)) : 32;
    unsigned within = take == 32 ? ~0u : (1u << take) - 1;
    unsigned keep = (~high | good | goodP) & within;
    __m256i bytes = _mm256_blendv_epi8(_mm256_blendv_epi8(v, mapped, goodV), mappedP, goodPV);
    if (counts) reps += __builtin_popcount(Mask(_mm256_cmpeq_epi8(bytes, substitute)) & (good | goodP) & within);
    StoreKept(keeping, _mm256_castsi256_si128(bytes), keep & 0xFFFF, o);
    StoreKept(keeping, _mm256_extracti128_si256(bytes, 1), keep >> 16, o);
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
#pragma GCC pop_options
#endif

#else

namespace byte_table {
size_t DecodeLatinAVX2(const uint64_t*, const uint8_t*, size_t, char*&, int64_t&) { return 0; }
size_t EncodeLatinAVX2(const uint8_t*, size_t, char*&) { return 0; }
size_t EncodeWideAVX2(const WideEncode&, const uint8_t*, size_t, char*&, int64_t&) { return 0; }
}  // namespace byte_table

#endif
