// AVX-512 kernels of the Unicode operations: the UTF-8 check 64 bytes a step; UTF-8 to UTF-16 or
// UTF-32 a block of 64 bytes at a time, whose characters are found by their leads, gathered with
// byte permutes and decoded side by side; UTF-16 and UTF-32 to UTF-8 with every unit's bytes in a
// lane of its own, closed up by a byte mask. Compiled for AVX-512 function by function, as the AVX2
// kernels are; the table is only used where the processor runs it (QuibbetKernels.cpp). The UTF-16
// and UTF-32 checks run at the speed of memory already and stay the AVX2 ones.
#include "quibbet/QuibbetUnicodeKernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// GCC 12 warns inside its own AVX-512 headers, whose masked forms start from a register left
// undefined on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#if defined(__clang__)
#pragma clang attribute push(                                                                                  \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt,lzcnt"))), \
    apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt,lzcnt")
#endif

namespace quibbet_kernels::avx512 {

inline __m512i B64(uint8_t b) { return _mm512_set1_epi8(static_cast<char>(b)); }
inline __m512i Load64(const uint8_t* p) { return _mm512_loadu_si512(p); }
inline void Store64(uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }
inline bool IsCont(uint8_t b) { return (b & 0xC0) == 0x80; }

// The bytes 0, 1, ..., 63.
inline __m512i Iota() {
  return _mm512_set_epi64(0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928, 0x2726252423222120,
                          0x1F1E1D1C1B1A1918, 0x1716151413121110, 0x0F0E0D0C0B0A0908, 0x0706050403020100);
}

// The first `count` bytes of s, zeros after them; nothing past them is read.
inline __m512i LoadFirst(const uint8_t* s, size_t count) {
  return count >= 64 ? Load64(s) : _mm512_maskz_loadu_epi8((uint64_t{1} << count) - 1, s);
}

// --- Validity ------------------------------------------------------------------------------------

// The bytes N places back: the last N bytes of prev, then in.
template <int N>
inline __m512i Back(__m512i in, __m512i prev) {
  return _mm512_alignr_epi8(in, _mm512_alignr_epi64(in, prev, 6), 16 - N);
}

inline __m512i Nibbles(uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3, uint8_t a4, uint8_t a5, uint8_t a6, uint8_t a7,
                       uint8_t a8, uint8_t a9, uint8_t a10, uint8_t a11, uint8_t a12, uint8_t a13, uint8_t a14,
                       uint8_t a15) {
  return _mm512_broadcast_i32x4(_mm_setr_epi8(
      static_cast<char>(a0), static_cast<char>(a1), static_cast<char>(a2), static_cast<char>(a3), static_cast<char>(a4),
      static_cast<char>(a5), static_cast<char>(a6), static_cast<char>(a7), static_cast<char>(a8), static_cast<char>(a9),
      static_cast<char>(a10), static_cast<char>(a11), static_cast<char>(a12), static_cast<char>(a13),
      static_cast<char>(a14), static_cast<char>(a15)));
}

// What a pair of bytes can break, one bit per fault; a pair is wrong where all three lookups (the
// high and low half of the byte before, the high half of the byte) share a bit.
enum : uint8_t {
  kShort = 1,         // a lead not followed by a continuation
  kLong = 2,          // a continuation after ASCII
  kLarge = 4,         // above 10FFFF: F4 90.., F5..
  kSurrogate = 8,     // ED A0..
  kOverlong3 = 16,    // E0 80..9F
  kOverlong2 = 32,    // C0, C1
  kLarge1000 = 64,    // F5.. 80..8F; shares the bit with F0 80..8F, overlong of four bytes
  kTwoConts = 128,    // a continuation after a continuation: right only as a third or fourth byte
  kCarry = kShort | kLong | kTwoConts,
};

struct CheckTables {
  __m512i high1, low1, high2;
};

inline CheckTables MakeCheckTables() {
  constexpr uint8_t L = kLong, T = kTwoConts;
  constexpr uint8_t C = kCarry, Lg = kLarge | kLarge1000;
  CheckTables t;
  t.high1 = Nibbles(L, L, L, L, L, L, L, L, T, T, T, T, kShort | kOverlong2, kShort,
                    kShort | kOverlong3 | kSurrogate, kShort | kLarge | kLarge1000);
  t.low1 = Nibbles(C | kOverlong3 | kOverlong2 | kLarge1000, C | kOverlong2, C, C, C | kLarge, C | Lg, C | Lg, C | Lg,
                   C | Lg, C | Lg, C | Lg, C | Lg, C | Lg, C | Lg | kSurrogate, C | Lg, C | Lg);
  constexpr uint8_t S = kShort;
  constexpr uint8_t c8 = kLong | kOverlong2 | kTwoConts | kOverlong3 | kLarge1000;
  constexpr uint8_t c9 = kLong | kOverlong2 | kTwoConts | kOverlong3 | kLarge;
  constexpr uint8_t cAB = kLong | kOverlong2 | kTwoConts | kSurrogate | kLarge;
  t.high2 = Nibbles(S, S, S, S, S, S, S, S, c8, c9, cAB, cAB, S, S, S, S);
  return t;
}

// One bit per byte of in (after prev) that breaks a rule of UTF-8.
inline uint64_t UTF8Errors(const CheckTables& t, __m512i in, __m512i prev) {
  const __m512i low4 = B64(0x0F);
  __m512i p1 = Back<1>(in, prev);
  __m512i special = _mm512_and_si512(
      _mm512_and_si512(_mm512_shuffle_epi8(t.high1, _mm512_and_si512(_mm512_srli_epi16(p1, 4), low4)),
                       _mm512_shuffle_epi8(t.low1, _mm512_and_si512(p1, low4))),
      _mm512_shuffle_epi8(t.high2, _mm512_and_si512(_mm512_srli_epi16(in, 4), low4)));
  // Continuations must follow continuations exactly as the third and fourth bytes of a sequence.
  uint64_t must = _mm512_cmpge_epu8_mask(Back<2>(in, prev), B64(0xE0)) |
                  _mm512_cmpge_epu8_mask(Back<3>(in, prev), B64(0xF0));
  return _mm512_test_epi8_mask(special, B64(0x7F)) | (_mm512_movepi8_mask(special) ^ must);
}

// The same for a block with no byte from E0 on, after bytes that began no sequence of three or
// four: every continuation, and no other byte, must follow a lead, and C0 and C1 lead nothing.
// before: the byte before the block. A C0 or C1 there counts against the block: the full check
// above finds it only by the byte after it, which may be the first of this block.
inline uint64_t UTF8ErrorsUpToTwo(__m512i in, uint8_t before) {
  uint64_t leads = _mm512_cmpge_epu8_mask(in, B64(0xC0));
  uint64_t cont = _mm512_cmplt_epi8_mask(in, B64(0xC0));  // 80..BF, as signed bytes
  uint64_t overlong = _mm512_cmpeq_epi8_mask(_mm512_and_si512(in, B64(0xFE)), B64(0xC0));
  return (cont ^ (leads << 1 | (before >= 0xC0))) | overlong | ((before & 0xFE) == 0xC0);
}

// The length of a sequence by its lead.
inline size_t LeadLength(uint8_t b) { return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

size_t ValidUTF8Prefix(const uint8_t* s, size_t n) {
  const CheckTables t = MakeCheckTables();
  // Lanes of a lead among the last three bytes that needs bytes beyond them.
  const __m512i openMax = _mm512_mask_blend_epi8(uint64_t{7} << 61, _mm512_set1_epi8(-1),
                                                 _mm512_set_epi64(0xBFDFEF0000000000, 0, 0, 0, 0, 0, 0, 0));
  __m512i prev = _mm512_setzero_si512();
  bool open = false;
  size_t i = 0;
  // Two blocks a step while they last: long runs of ASCII pass at one test per 128 bytes.
  bool wideBefore = false;  // a lead of three or four bytes among the last three before i
  for (; i + 128 <= n; i += 128) {
    __m512i a = Load64(s + i), b = Load64(s + i + 64);
    if (!_mm512_movepi8_mask(_mm512_or_si512(a, b))) {
      if (open) break;
    } else if (!wideBefore && !_mm512_cmpge_epu8_mask(_mm512_max_epu8(a, b), B64(0xE0))) {
      // Most blocks of Latin, Greek, Cyrillic, Hebrew or Arabic text: a cheaper check.
      if (UTF8ErrorsUpToTwo(a, i ? s[i - 1] : 0) | UTF8ErrorsUpToTwo(b, s[i + 63])) break;
      open = s[i + 127] >= 0xC0;
    } else {
      if (UTF8Errors(t, a, prev) | UTF8Errors(t, b, a)) break;
      open = _mm512_cmpgt_epu8_mask(b, openMax) != 0;
      wideBefore = _mm512_cmpge_epu8_mask(b, B64(0xE0)) >> 61;
    }
    prev = b;
  }
  while (i + 128 > n && i < n) {
    // The last block is read as far as the text goes; the zeros after it end any open sequence,
    // so a cut one shows as a fault there.
    size_t count = n - i < 64 ? n - i : 64;
    __m512i in = LoadFirst(s + i, count);
    if (!_mm512_movepi8_mask(in)) {
      if (open) break;
    } else {
      if (UTF8Errors(t, in, prev)) break;
      open = _mm512_cmpgt_epu8_mask(in, openMax) != 0;
    }
    prev = in;
    i += count;
  }
  if (i == n && !open) return n;
  // Back to the lead of a sequence that the bytes from i may still finish.
  for (size_t k = 1; k <= 3 && k <= i; ++k)
    if (!IsCont(s[i - k])) return k >= LeadLength(s[i - k]) ? i : i - k;
  return i;
}

// --- UTF-8 to UTF-16 and UTF-32 ------------------------------------------------------------------

// Byte orders of the output: UTF-16 or UTF-32, little or big end first.
enum class Out { U16LE, U16BE, U32LE, U32BE };
constexpr bool Wide32(Out d) { return d == Out::U32LE || d == Out::U32BE; }

template <Out D>
inline __m512i Order(__m512i v) {
  if constexpr (D == Out::U16BE)
    return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(_mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)));
  if constexpr (D == Out::U32BE)
    return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(_mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12)));
  return v;
}
template <Out D>
inline __m256i Order(__m256i v) {
  if constexpr (D == Out::U16BE)
    return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(_mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)));
  return v;
}

// The first `count` bytes of v, all ASCII, widened: whole registers, at most 64 bytes past the
// last unit.
template <Out D>
inline void PutASCII(uint8_t* o, __m512i v, size_t count) {
  if constexpr (Wide32(D)) {
    Store64(o, Order<D>(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(v))));
    if (count > 16) Store64(o + 64, Order<D>(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(v, 1))));
    if (count > 32) Store64(o + 128, Order<D>(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(v, 2))));
    if (count > 48) Store64(o + 192, Order<D>(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(v, 3))));
  } else {
    Store64(o, Order<D>(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(v))));
    if (count > 32) Store64(o + 64, Order<D>(_mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(v, 1))));
  }
}

// Up to 32 units in 16-bit lanes, the first `count` of them real.
template <Out D>
inline void PutUnits16(uint8_t* o, __m512i u, size_t count) {
  if constexpr (Wide32(D)) {
    Store64(o, Order<D>(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(u))));
    if (count > 16) Store64(o + 64, Order<D>(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(u, 1))));
  } else {
    Store64(o, Order<D>(u));
  }
}

// 64 bytes of text and the (up to) 64 after them, where the characters that begin near the end
// of the block end; zeros past the end of the text.
struct Block {
  __m512i bytes, next;
};

// Per start, bytes of the block from it: `Width` bytes a lane (2 or 4), the byte `step` holds in
// each place of the lane. starts holds the positions, one a byte; first is the index of the start
// of lane 0.
template <int Width>
inline __m512i Gather(const Block& block, __m512i starts, size_t first, __m512i step) {
  // Each lane repeats its start's position, then adds the steps to it.
  const __m512i spread = _mm512_and_si512(_mm512_srli_epi16(Iota(), Width == 2 ? 1 : 2), B64(Width == 2 ? 0x7F : 0x3F));
  __m512i at = _mm512_permutexvar_epi8(_mm512_add_epi8(spread, _mm512_set1_epi8(static_cast<char>(first))), starts);
  return _mm512_permutex2var_epi8(block.bytes, _mm512_add_epi8(at, step), block.next);
}

// Words of the byte at a start (high) and the one after it.
inline __m512i Pairs01() { return _mm512_set1_epi16(0x0001); }
// Words of the two bytes after a start.
inline __m512i Pairs12() { return _mm512_set1_epi16(0x0102); }
// A start and the three bytes after it, the start highest.
inline __m512i Quads() { return _mm512_set1_epi32(0x00010203); }

// Characters of one or two bytes, 32 at a time, in 16-bit lanes.
// The group of 32 from lane G: a constant, so the indexes of the gather are constants too.
template <Out D, size_t G>
inline void OneOrTwoGroup(const Block& block, __m512i leads, size_t count, uint8_t*& o) {
  constexpr size_t unit = Wide32(D) ? 4 : 2;
  __m512i w = Gather<2>(block, leads, G, Pairs01());  // lead << 8 | next
  __m512i two = _mm512_maddubs_epi16(_mm512_and_si512(w, _mm512_set1_epi16(0x1F3F)), _mm512_set1_epi16(0x4001));
  __m512i u = _mm512_mask_mov_epi16(_mm512_srli_epi16(w, 8), _mm512_movepi16_mask(w), two);
  size_t k = count - G < 32 ? count - G : 32;
  PutUnits16<D>(o, u, k);
  o += k * unit;
}

template <Out D>
inline void OneOrTwo(const Block& block, __m512i leads, size_t count, uint8_t*& o) {
  OneOrTwoGroup<D, 0>(block, leads, count, o);
  if (count > 32) OneOrTwoGroup<D, 32>(block, leads, count, o);
}

// UTF-16 units of characters up to three bytes long, 32 at a time, in 16-bit lanes. With Pairs a
// character of four bytes starts two units: its lead the high surrogate, its third byte the low.
template <Out D, bool Pairs, size_t G>
inline void Units16Group(const Block& block, __m512i starts, size_t count, uint8_t*& o) {
  constexpr size_t unit = Wide32(D) ? 4 : 2;
  const __m512i joinSix = _mm512_set1_epi16(0x4001);  // the high byte of a word times 64, plus the low
  __m512i w01 = Gather<2>(block, starts, G, Pairs01());  // first << 8 | second
  __m512i w12 = Gather<2>(block, starts, G, Pairs12());  // second << 8 | third
  __m512i last12 = _mm512_maddubs_epi16(_mm512_and_si512(w12, _mm512_set1_epi16(0x3F3F)), joinSix);
  // The lead's low four bits on top; its marks drop off.
  __m512i three =
      _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(w01, 4), _mm512_set1_epi16(static_cast<short>(0xF000))), last12);
  __m512i two = _mm512_maddubs_epi16(_mm512_and_si512(w01, _mm512_set1_epi16(0x1F3F)), joinSix);
  __m512i u = _mm512_mask_mov_epi16(two, _mm512_cmpge_epu16_mask(w01, _mm512_set1_epi16(static_cast<short>(0xE000))),
                                    three);
  if constexpr (Pairs) {
    // (code point >> 10) - 40, plus D800: the bits of a lead F0..F4 fit in the four that
    // `three` takes from a lead.
    u = _mm512_mask_add_epi16(u, _mm512_cmpge_epu16_mask(w01, _mm512_set1_epi16(static_cast<short>(0xF000))),
                              _mm512_srli_epi16(three, 4), _mm512_set1_epi16(static_cast<short>(0xD7C0)));
    // The third byte and the fourth give the low ten bits, as a character of two bytes would.
    __m512i low = _mm512_ternarylogic_epi32(two, _mm512_set1_epi16(0x03FF), _mm512_set1_epi16(static_cast<short>(0xDC00)),
                                            0xEA);  // two & 3FF | DC00
    u = _mm512_mask_mov_epi16(u, _mm512_cmplt_epu16_mask(w01, _mm512_set1_epi16(static_cast<short>(0xC000))), low);
  }
  u = _mm512_mask_mov_epi16(u, _mm512_cmplt_epu16_mask(w01, _mm512_set1_epi16(static_cast<short>(0x8000))),
                            _mm512_srli_epi16(w01, 8));
  size_t k = count - G < 32 ? count - G : 32;
  PutUnits16<D>(o, u, k);
  o += k * unit;
}

template <Out D, bool Pairs>
inline void Units16(const Block& block, __m512i starts, size_t count, uint8_t*& o) {
  Units16Group<D, Pairs, 0>(block, starts, count, o);
  if (count > 32) Units16Group<D, Pairs, 32>(block, starts, count, o);
}

// UTF-32 of characters of any length, 16 at a time.
template <Out D>
inline void AnyLength(const Block& block, __m512i leads, size_t count, uint8_t*& o) {
  // By the high half of the lead: the shift that drops the bytes past the character, and the bits
  // of the code point.
  const __m512i shifts = _mm512_setr_epi32(18, 18, 18, 18, 18, 18, 18, 18, 0, 0, 0, 0, 12, 12, 6, 0);
  const __m512i bits = _mm512_setr_epi32(0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 0, 0, 0x7FF, 0x7FF,
                                         0xFFFF, 0x1FFFFF);
  for (size_t g = 0; g < count; g += 16) {
    __m512i w = Gather<4>(block, leads, g, Quads());  // lead << 24 | ... | fourth byte
    __m512i high = _mm512_srli_epi32(w, 28);
    // Six bits from each continuation and the whole lead, joined as if the character had four
    // bytes; the lead's marks fall above the code point's bits and are cut off.
    __m512i c = _mm512_and_si512(w, _mm512_set1_epi32(static_cast<int>(0xFF3F3F3Fu)));
    c = _mm512_madd_epi16(_mm512_maddubs_epi16(c, _mm512_set1_epi16(0x4001)), _mm512_set1_epi32(0x10000001));
    __m512i cp = _mm512_and_si512(_mm512_srlv_epi32(c, _mm512_permutexvar_epi32(high, shifts)),
                                  _mm512_permutexvar_epi32(high, bits));
    Store64(o, Order<D>(cp));
    o += (count - g < 16 ? count - g : 16) * 4;
  }
}

template <Out D>
size_t UTF8To(const uint8_t* s, size_t n, uint8_t*& out) {
  constexpr size_t unit = Wide32(D) ? 4 : 2;
  uint8_t* o = out;  // a local, so stores through it need not reload it
  // Blocks of 64 bytes, one after the other, so no block waits for the one before to find where
  // it ends. A block converts the characters whose leads it holds, reading the continuations past
  // its end from the next block, and skips the continuations at its start.
  uint64_t carried = 0;  // low surrogates of characters begun in the block before, which start here
  for (size_t i = 0; i < n; i += 64) {
    size_t rest = n - i;
    Block b{LoadFirst(s + i, rest), _mm512_setzero_si512()};
    uint64_t high = _mm512_movepi8_mask(b.bytes);
    if (!high) {
      size_t k = rest < 64 ? rest : 64;
      PutASCII<D>(o, b.bytes, k);
      o += k * unit;
      continue;
    }
    if (rest > 64) b.next = LoadFirst(s + i + 64, rest - 64);
    uint64_t leads = ~_mm512_cmplt_epi8_mask(b.bytes, B64(0xC0));  // no continuation: 80..BF as signed bytes
    if (rest < 64) leads &= (uint64_t{1} << rest) - 1;
    // By the longest character of the block: the blocks of most texts are all of one kind, so
    // the branch rarely guesses wrong, and the ways for shorter characters cost less.
    uint64_t four = _mm512_cmpge_epu8_mask(b.bytes, B64(0xF0)) & leads;
    if constexpr (!Wide32(D)) {
      if (four | carried) {
        // The low surrogate starts at the third byte of its character, which may lie in the next
        // block.
        uint64_t starts = leads | four << 2 | carried;
        carried = four >> 62;
        Units16<D, true>(b, _mm512_maskz_compress_epi8(starts, Iota()), static_cast<size_t>(_mm_popcnt_u64(starts)), o);
        continue;
      }
    }
    __m512i at = _mm512_maskz_compress_epi8(leads, Iota());
    size_t count = static_cast<size_t>(_mm_popcnt_u64(leads));
    if (!_mm512_cmpge_epu8_mask(b.bytes, B64(0xE0)))
      OneOrTwo<D>(b, at, count, o);
    else if (!four)
      Units16<D, false>(b, at, count, o);
    else if constexpr (Wide32(D))
      AnyLength<D>(b, at, count, o);
  }
  out = o;
  return n;
}

// --- UTF-16 to UTF-8 -----------------------------------------------------------------------------

// Code points in 32-bit lanes, none a surrogate or above 10FFFF, to UTF-8: each lane's bytes in
// the lane, first byte lowest, closed up and stored at o (a whole register). two, three and four
// mark the lanes of at least that many bytes.
template <bool Four>
inline void PutUTF8(__m512i d, __mmask16 two, __mmask16 three, __mmask16 four, uint8_t*& o) {
  __m512i b2 = _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(d, 6), _mm512_set1_epi32(0x80C0)),
                               _mm512_and_si512(_mm512_slli_epi32(d, 8), _mm512_set1_epi32(0x3F00)));
  __m512i b3 = _mm512_or_si512(
      _mm512_or_si512(_mm512_srli_epi32(d, 12), _mm512_set1_epi32(0x8080E0)),
      _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi32(d, 2), _mm512_set1_epi32(0x3F00)),
                      _mm512_and_si512(_mm512_slli_epi32(d, 16), _mm512_set1_epi32(0x3F0000))));
  __m512i b = _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(d, two, b2), three, b3);
  uint64_t keep = 0x1111111111111111u | _pdep_u64(two, 0x2222222222222222u) | _pdep_u64(three, 0x4444444444444444u);
  if constexpr (Four) {
    __m512i b4 = _mm512_or_si512(
        _mm512_or_si512(_mm512_srli_epi32(d, 18), _mm512_set1_epi32(static_cast<int>(0x808080F0u))),
        _mm512_or_si512(_mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(d, 4), _mm512_set1_epi32(0x3F00)),
                                        _mm512_and_si512(_mm512_slli_epi32(d, 10), _mm512_set1_epi32(0x3F0000))),
                        _mm512_and_si512(_mm512_slli_epi32(d, 24), _mm512_set1_epi32(0x3F000000))));
    b = _mm512_mask_mov_epi32(b, four, b4);
    keep |= _pdep_u64(four, 0x8888888888888888u);
  }
  Store64(o, _mm512_maskz_compress_epi8(keep, b));
  o += _mm_popcnt_u64(keep);
}

// 32 units a step while there is no surrogate among them: every unit gives its bytes in a lane of
// its own, and the bytes close up by a mask. From the first block with a surrogate on, the AVX2
// kernel, which takes pairs in its blocks, goes on.
template <bool BE>
size_t UTF16ToUTF8(const uint8_t* s, size_t n, uint8_t*& out) {
  uint8_t* o = out;
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i u = Load64(s + i);
    if constexpr (BE) u = Order<Out::U16BE>(u);
    __mmask32 two = _mm512_test_epi16_mask(u, _mm512_set1_epi16(static_cast<short>(0xFF80)));
    if (!two) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_cvtepi16_epi8(u));
      o += 32;
      continue;
    }
    __mmask32 three = _mm512_test_epi16_mask(u, _mm512_set1_epi16(static_cast<short>(0xF800)));
    if (!three) {
      // C0 | u >> 6, then 80 | u & 3F; ASCII as it is.
      __m512i b = _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi16(u, 6), _mm512_set1_epi16(static_cast<short>(0x80C0))),
                                  _mm512_and_si512(_mm512_slli_epi16(u, 8), _mm512_set1_epi16(0x3F00)));
      b = _mm512_mask_mov_epi16(u, two, b);
      uint64_t keep = 0x5555555555555555u | _pdep_u64(two, 0xAAAAAAAAAAAAAAAAu);
      Store64(o, _mm512_maskz_compress_epi8(keep, b));
      o += _mm_popcnt_u64(keep);
      continue;
    }
    if (_mm512_cmpeq_epi16_mask(_mm512_and_si512(u, _mm512_set1_epi16(static_cast<short>(0xF800))),
                                _mm512_set1_epi16(static_cast<short>(0xD800))))
      break;
    PutUTF8<false>(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(u)), static_cast<__mmask16>(two),
                   static_cast<__mmask16>(three), 0, o);
    PutUTF8<false>(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(u, 1)), static_cast<__mmask16>(two >> 16),
                   static_cast<__mmask16>(three >> 16), 0, o);
  }
  out = o;
  return i + (BE ? kAVX2.utf16BEToUTF8 : kAVX2.utf16LEToUTF8)(s + i, n - i, out);
}

// --- UTF-32 to UTF-8 -----------------------------------------------------------------------------

// 16 units a step, each giving its one to four bytes in its own lane, closed up by a mask. A block
// with a unit that is no character ends the step; the AVX2 kernel goes on from it and stops at
// that unit.
template <bool BE>
size_t UTF32ToUTF8(const uint8_t* s, size_t n, uint8_t*& out) {
  uint8_t* o = out;
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i d = Load64(s + i);
    if constexpr (BE) d = Order<Out::U32BE>(d);
    __mmask16 two = _mm512_test_epi32_mask(d, _mm512_set1_epi32(static_cast<int>(0xFFFFFF80u)));
    if (!two) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm512_cvtepi32_epi8(d));
      o += 16;
      continue;
    }
    __mmask16 bad = _mm512_cmpgt_epu32_mask(d, _mm512_set1_epi32(0x10FFFF)) |
                    _mm512_cmpeq_epi32_mask(_mm512_and_si512(d, _mm512_set1_epi32(static_cast<int>(0xFFFFF800u))),
                                            _mm512_set1_epi32(0xD800));
    if (bad) break;
    __mmask16 three = _mm512_test_epi32_mask(d, _mm512_set1_epi32(static_cast<int>(0xFFFFF800u)));
    __mmask16 four = _mm512_test_epi32_mask(d, _mm512_set1_epi32(static_cast<int>(0xFFFF0000u)));
    PutUTF8<true>(d, two, three, four, o);
  }
  out = o;
  return i + (BE ? kAVX2.utf32BEToUTF8 : kAVX2.utf32LEToUTF8)(s + i, n - i, out);
}

// --- The UTF-16 and UTF-32 checks: the AVX2 ones, which wider registers do not speed up -----------

size_t ValidUTF16LEPrefix(const uint8_t* s, size_t n) { return kAVX2.validUTF16LEPrefix(s, n); }
size_t ValidUTF16BEPrefix(const uint8_t* s, size_t n) { return kAVX2.validUTF16BEPrefix(s, n); }
size_t ValidUTF32LEPrefix(const uint8_t* s, size_t n) { return kAVX2.validUTF32LEPrefix(s, n); }
size_t ValidUTF32BEPrefix(const uint8_t* s, size_t n) { return kAVX2.validUTF32BEPrefix(s, n); }

}  // namespace quibbet_kernels::avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace quibbet_kernels {
namespace a = avx512;
const UnicodeKernels kAVX512 = {
    a::ValidUTF8Prefix,
    a::ValidUTF16LEPrefix,
    a::ValidUTF16BEPrefix,
    a::ValidUTF32LEPrefix,
    a::ValidUTF32BEPrefix,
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
const UnicodeKernels kAVX512 = {};
}  // namespace quibbet_kernels

#endif
