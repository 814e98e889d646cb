// Unicode operations of Quibbet: validation, conversion between the UTF forms and single bytes,
// byte-order marks, the XML start guess and the repair of broken text.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "quibbet/FastString.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetLargeBuffer.h"
#include "quibbet/QuibbetUnicodeKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kOk = static_cast<size_t>(-1);

enum class Form { Bytes, UTF8, UTF16LE, UTF16BE, UTF32LE, UTF32BE };

Form FormOf(int utf, bool bigEndian) {
  switch (utf) {
    case 8: return Form::UTF8;
    case 16: return bigEndian ? Form::UTF16BE : Form::UTF16LE;
    case 32: return bigEndian ? Form::UTF32BE : Form::UTF32LE;
    default: return Form::Bytes;
  }
}

inline bool IsCont(uint8_t b) { return (b & 0xC0) == 0x80; }

template <bool BE>
inline uint32_t Load16(const uint8_t* p) {
  return BE ? (uint32_t{p[0]} << 8) | p[1] : (uint32_t{p[1]} << 8) | p[0];
}
template <bool BE>
inline uint32_t Load32(const uint8_t* p) {
  return BE ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
            : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}
template <bool BE>
inline void Store16(uint8_t* p, uint32_t u) {
  if (BE) {
    p[0] = static_cast<uint8_t>(u >> 8);
    p[1] = static_cast<uint8_t>(u);
  } else {
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
  }
}
template <bool BE>
inline void Store32(uint8_t* p, uint32_t u) {
  if (BE) {
    p[0] = static_cast<uint8_t>(u >> 24);
    p[1] = static_cast<uint8_t>(u >> 16);
    p[2] = static_cast<uint8_t>(u >> 8);
    p[3] = static_cast<uint8_t>(u);
  } else {
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
  }
}

// Skips a run of ASCII bytes from i; answers the index of the first byte above 127, or n.
inline size_t SkipASCII(const uint8_t* s, size_t n, size_t i) {
#if defined(__SSE2__)
  while (i + 32 <= n) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
    if (_mm_movemask_epi8(_mm_or_si128(a, b))) break;
    i += 32;
  }
  if (i + 16 <= n) {
    int m = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    if (m) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(m)));
    i += 16;
  }
#else
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    if (w & 0x8080808080808080ULL) break;
    i += 8;
  }
#endif
  while (i < n && s[i] < 0x80) ++i;
  return i;
}

// --- Decoders: one character from s[i..n), advancing i; false at a bad unit (i unchanged). ---

// UTF-8. The sequence rules are those of Unicode table 3-7: C0, C1 and F5..FF never start a
// sequence; E0 needs A0..BF next (no overlong), ED 80..9F (no surrogate), F0 90..BF (no overlong),
// F4 80..8F (nothing above U+10FFFF).
inline bool DecodeUTF8(const uint8_t* s, size_t n, size_t& i, uint32_t& cp) {
  uint8_t c = s[i];
  if (c < 0x80) {
    cp = c;
    i += 1;
    return true;
  }
  if (c < 0xC2) return false;
  if (c < 0xE0) {
    if (i + 1 >= n || !IsCont(s[i + 1])) return false;
    cp = (uint32_t{c & 0x1Fu} << 6) | (s[i + 1] & 0x3Fu);
    i += 2;
    return true;
  }
  if (c < 0xF0) {
    if (i + 2 >= n) return false;
    uint8_t c1 = s[i + 1];
    uint8_t lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    if (c1 < lo || c1 > hi || !IsCont(s[i + 2])) return false;
    cp = (uint32_t{c & 0x0Fu} << 12) | (uint32_t{c1 & 0x3Fu} << 6) | (s[i + 2] & 0x3Fu);
    i += 3;
    return true;
  }
  if (c < 0xF5) {
    if (i + 3 >= n) return false;
    uint8_t c1 = s[i + 1];
    uint8_t lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    if (c1 < lo || c1 > hi || !IsCont(s[i + 2]) || !IsCont(s[i + 3])) return false;
    cp = (uint32_t{c & 0x07u} << 18) | (uint32_t{c1 & 0x3Fu} << 12) | (uint32_t{s[i + 2] & 0x3Fu} << 6) |
         (s[i + 3] & 0x3Fu);
    i += 4;
    return true;
  }
  return false;
}

template <bool BE>
inline bool DecodeUTF16(const uint8_t* s, size_t n, size_t& i, uint32_t& cp) {
  if (i + 2 > n) return false;
  uint32_t u = Load16<BE>(s + i);
  if ((u & 0xF800) != 0xD800) {
    cp = u;
    i += 2;
    return true;
  }
  if (u >= 0xDC00 || i + 4 > n) return false;
  uint32_t v = Load16<BE>(s + i + 2);
  if ((v & 0xFC00) != 0xDC00) return false;
  cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
  i += 4;
  return true;
}

template <bool BE>
inline bool DecodeUTF32(const uint8_t* s, size_t n, size_t& i, uint32_t& cp) {
  if (i + 4 > n) return false;
  uint32_t v = Load32<BE>(s + i);
  if (v > 0x10FFFF || (v & 0xFFFFF800) == 0xD800) return false;
  cp = v;
  i += 4;
  return true;
}

template <Form F>
inline bool Decode(const uint8_t* s, size_t n, size_t& i, uint32_t& cp) {
  if constexpr (F == Form::Bytes) {
    cp = s[i++];
    return true;
  } else if constexpr (F == Form::UTF8) {
    return DecodeUTF8(s, n, i, cp);
  } else if constexpr (F == Form::UTF16LE || F == Form::UTF16BE) {
    return DecodeUTF16<F == Form::UTF16BE>(s, n, i, cp);
  } else {
    return DecodeUTF32<F == Form::UTF32BE>(s, n, i, cp);
  }
}

// --- Encoders -------------------------------------------------------------------------------

// Stores whole words: every output buffer has kSlack spare bytes at its end.
constexpr size_t kSlack = 16;

inline void StoreWordLE(uint8_t* o, uint32_t w) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap32(w);
#endif
  std::memcpy(o, &w, 4);
}

inline uint32_t LoadWordLE(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap32(w);
#endif
  return w;
}

inline uint8_t* PutUTF8(uint8_t* o, uint32_t c) {
  if (c < 0x80) {
    *o = static_cast<uint8_t>(c);
    return o + 1;
  }
  if (c < 0x800) {
    StoreWordLE(o, 0x80C0 | (c >> 6) | ((c & 0x3F) << 8));
    return o + 2;
  }
  if (c < 0x10000) {
    StoreWordLE(o, 0x8080E0 | (c >> 12) | ((c << 2) & 0x3F00) | ((c & 0x3F) << 16));
    return o + 3;
  }
  StoreWordLE(o, 0x808080F0 | (c >> 18) | ((c >> 4) & 0x3F00) | ((c << 10) & 0x3F0000) | ((c & 0x3F) << 24));
  return o + 4;
}

// One UTF-8 character from four readable bytes: its length, or 0 when no valid sequence starts at p.
inline int DecodeUTF8Word(const uint8_t* p, uint32_t& cp) {
  uint32_t w = LoadWordLE(p);
  if (!(w & 0x80)) {
    cp = w & 0x7F;
    return 1;
  }
  if ((w & 0xC0C0F0) == 0x8080E0) {
    cp = ((w & 0x0F) << 12) | ((w >> 2) & 0xFC0) | ((w >> 16) & 0x3F);
    return cp >= 0x800 && (cp & 0xF800) != 0xD800 ? 3 : 0;
  }
  if ((w & 0xC0E0) == 0x80C0) {
    cp = ((w & 0x1F) << 6) | ((w >> 8) & 0x3F);
    return cp >= 0x80 ? 2 : 0;
  }
  if ((w & 0xC0C0C0F8) == 0x808080F0) {
    cp = ((w & 0x07) << 18) | ((w << 4) & 0x3F000) | ((w >> 10) & 0xFC0) | ((w >> 24) & 0x3F);
    return cp - 0x10000 < 0x100000 ? 4 : 0;
  }
  return 0;
}

// Two three-byte characters in a row, the usual case of CJK text, from eight readable bytes.
// False when the bytes are anything else, valid or not.
inline bool DecodeTwo3(const uint8_t* p, uint32_t& a, uint32_t& b) {
  uint64_t w;
  std::memcpy(&w, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  if ((w & 0xC0C0F0C0C0F0ULL) != 0x8080E08080E0ULL) return false;
  a = static_cast<uint32_t>(((w & 0x0F) << 12) | ((w >> 2) & 0xFC0) | ((w >> 16) & 0x3F));
  uint64_t v = w >> 24;
  b = static_cast<uint32_t>(((v & 0x0F) << 12) | ((v >> 2) & 0xFC0) | ((v >> 16) & 0x3F));
  return a >= 0x800 && b >= 0x800 && (a & 0xF800) != 0xD800 && (b & 0xF800) != 0xD800;
}

inline bool IsThreeByteUnit(uint32_t u) { return u >= 0x800 && (u & 0xF800) != 0xD800; }

template <Form F>
inline uint8_t* Encode(uint8_t* o, uint32_t c) {
  if constexpr (F == Form::Bytes) {
    // A character beyond one byte keeps its UTF-8 bytes rather than being lost.
    if (c < 0x100) {
      *o++ = static_cast<uint8_t>(c);
      return o;
    }
    return PutUTF8(o, c);
  } else if constexpr (F == Form::UTF8) {
    return PutUTF8(o, c);
  } else if constexpr (F == Form::UTF16LE || F == Form::UTF16BE) {
    constexpr bool BE = F == Form::UTF16BE;
    if (c < 0x10000) {
      Store16<BE>(o, c);
      return o + 2;
    }
    c -= 0x10000;
    Store16<BE>(o, 0xD800 | (c >> 10));
    Store16<BE>(o + 2, 0xDC00 | (c & 0x3FF));
    return o + 4;
  } else {
    Store32<F == Form::UTF32BE>(o, c);
    return o + 4;
  }
}

constexpr bool Is16(Form f) { return f == Form::UTF16LE || f == Form::UTF16BE; }
constexpr bool Is32(Form f) { return f == Form::UTF32LE || f == Form::UTF32BE; }

// Upper bound of the output size, in bytes, for n input bytes.
template <Form S, Form D>
size_t MaxOut(size_t n) {
  if constexpr (S == Form::Bytes) {
    return Is32(D) ? n * 4 : (D == Form::Bytes ? n : n * 2);
  } else if constexpr (S == Form::UTF8) {
    return Is32(D) ? n * 4 : (Is16(D) ? n * 2 : n);
  } else if constexpr (Is16(S)) {
    return Is32(D) ? n * 2 : (Is16(D) ? n : n / 2 * 3 + 3);
  } else {
    return n;
  }
}

#if defined(__SSE2__)
// Eight UTF-16 units in the byte order BE, as native lanes.
template <bool BE>
inline __m128i LoadUnits(const uint8_t* p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  constexpr bool swap = !BE;
#else
  constexpr bool swap = BE;
#endif
  if constexpr (swap) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  return v;
}

inline bool HasSurrogate(__m128i units) {
  __m128i top = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800)));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800)))) != 0;
}
#endif

// A run of ASCII taken 16 bytes at a time, up to the first other character; answers the new
// input index and moves o. Whole blocks are stored even when only their start is ASCII: the index
// moves past the ASCII part only, and the rest is overwritten later.
template <Form S, Form D>
inline size_t ASCIIBlock(const uint8_t* s, size_t n, size_t i, uint8_t*& o) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  if constexpr (S == Form::UTF8 && (Is16(D) || D == Form::UTF32LE || D == Form::Bytes || D == Form::UTF8)) {
    constexpr size_t width = Is16(D) ? 2 : D == Form::UTF32LE ? 4 : 1;
    while (i + 16 <= n) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      unsigned m = static_cast<unsigned>(_mm_movemask_epi8(v));
      if constexpr (Is16(D)) {
        __m128i lo = D == Form::UTF16LE ? _mm_unpacklo_epi8(v, zero) : _mm_unpacklo_epi8(zero, v);
        __m128i hi = D == Form::UTF16LE ? _mm_unpackhi_epi8(v, zero) : _mm_unpackhi_epi8(zero, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), hi);
      } else if constexpr (D == Form::UTF32LE) {
        __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi16(lo, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_unpackhi_epi16(lo, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 32), _mm_unpacklo_epi16(hi, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 48), _mm_unpackhi_epi16(hi, zero));
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      }
      if (m) {
        size_t k = static_cast<size_t>(__builtin_ctz(m));
        o += k * width;
        return i + k;
      }
      i += 16;
      o += 16 * width;
    }
  } else if constexpr (Is16(S) && (D == Form::UTF8 || D == Form::Bytes)) {
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (i + 16 <= n) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      if constexpr (S == Form::UTF16BE) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero))) & 0xFFFF;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      if (other) {
        size_t k = static_cast<size_t>(__builtin_ctz(other)) / 2;
        o += k;
        return i + 2 * k;
      }
      i += 16;
      o += 8;
    }
  }
#else
  (void)s;
  (void)n;
  (void)o;
#endif
  return i;
}

template <Form S>
inline bool StartsASCII(const uint8_t* s, size_t n, size_t i) {
  if constexpr (S == Form::UTF16LE) return i + 1 < n && s[i] < 0x80 && s[i + 1] == 0;
  if constexpr (S == Form::UTF16BE) return i + 1 < n && s[i] == 0 && s[i + 1] < 0x80;
  if constexpr (Is32(S)) return false;
  return s[i] < 0x80;
}

// Converts valid text; answers kOk, or the index of the first bad byte (output then unusable).
template <Form S, Form D>
size_t ConvertRun(const uint8_t* s, size_t n, uint8_t* out, size_t& outLen) {
  uint8_t* o = out;
  size_t i = 0;
  uint32_t cp;
  if constexpr (S == Form::UTF8) {
    while (i < n) {
      if (s[i] < 0x80) {
        // A lone blank between words of another script is cheaper to take on its own.
        size_t j = i + 1 < n && s[i + 1] < 0x80 ? ASCIIBlock<S, D>(s, n, i, o) : i;
        if (j == i) {
          o = Encode<D>(o, s[i++]);
          continue;
        }
        i = j;
        if (i >= n) break;
      }
      uint32_t b;
      if (i + 8 <= n && DecodeTwo3(s + i, cp, b)) {
        if constexpr (Is16(D)) {
          Store16<D == Form::UTF16BE>(o, cp);
          Store16<D == Form::UTF16BE>(o + 2, b);
          o += 4;
        } else {
          o = Encode<D>(Encode<D>(o, cp), b);
        }
        i += 6;
        continue;
      }
      if (i + 4 <= n) {
        int len = DecodeUTF8Word(s + i, cp);
        if (!len) return i;
        i += static_cast<size_t>(len);
      } else if (!DecodeUTF8(s, n, i, cp)) {
        return i;
      }
      o = Encode<D>(o, cp);
    }
  } else if constexpr (Is16(S) && D == Form::UTF8) {
    constexpr bool BE = S == Form::UTF16BE;
    while (i + 2 <= n) {
      uint32_t u = Load16<BE>(s + i);
      if (IsThreeByteUnit(u)) {
        StoreWordLE(o, 0x8080E0 | (u >> 12) | ((u << 2) & 0x3F00) | ((u & 0x3F) << 16));
        uint32_t v;
        if (i + 4 <= n && IsThreeByteUnit(v = Load16<BE>(s + i + 2))) {
          StoreWordLE(o + 3, 0x8080E0 | (v >> 12) | ((v << 2) & 0x3F00) | ((v & 0x3F) << 16));
          o += 6;
          i += 4;
        } else {
          o += 3;
          i += 2;
        }
      } else if (u < 0x80) {
        size_t j = i + 4 <= n && Load16<BE>(s + i + 2) < 0x80 ? ASCIIBlock<S, D>(s, n, i, o) : i;
        if (j == i) {
          *o++ = static_cast<uint8_t>(u);
          i += 2;
        } else {
          i = j;
        }
      } else if (u < 0x800) {
        StoreWordLE(o, 0x80C0 | (u >> 6) | ((u & 0x3F) << 8));
        o += 2;
        i += 2;
      } else {
        if (!DecodeUTF16<BE>(s, n, i, cp)) return i;
        o = PutUTF8(o, cp);
      }
    }
    if (i < n) return i;
  } else if constexpr (Is16(S) && Is16(D)) {
    // The other byte order: eight units at a time while no surrogate is among them.
    while (i < n) {
#if defined(__SSE2__)
      if (i + 16 <= n) {
        __m128i v = LoadUnits<S == Form::UTF16BE>(s + i);
        if (!HasSurrogate(v)) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
          if constexpr (D == Form::UTF16LE) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
#else
          if constexpr (D == Form::UTF16BE) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
#endif
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
          i += 16;
          o += 16;
          continue;
        }
      }
#endif
      if (!Decode<S>(s, n, i, cp)) return i;
      o = Encode<D>(o, cp);
    }
  } else {
    while (i < n) {
      if (StartsASCII<S>(s, n, i)) {
        i = ASCIIBlock<S, D>(s, n, i, o);
        if (i >= n) break;
      }
      if (!Decode<S>(s, n, i, cp)) return i;
      o = Encode<D>(o, cp);
    }
  }
  outLen = static_cast<size_t>(o - out);
  return kOk;
}

// UTF-8 validation as a state machine in which each byte's row holds, for every state, the next
// state as a shift amount: one shift per byte and no branches. States are multiples of 6; 0 is the
// error state, which no byte leaves.
namespace dfa {
constexpr uint64_t kErr = 0, kAcc = 6, kNeed1 = 12, kNeed2 = 18, kE0 = 24, kED = 30, kF0 = 36, kF13 = 42, kF4 = 48;

constexpr uint64_t Next(uint64_t state, int b) {
  if (state == kAcc) {
    if (b < 0x80) return kAcc;
    if (b >= 0xC2 && b <= 0xDF) return kNeed1;
    if (b == 0xE0) return kE0;
    if (b == 0xED) return kED;
    if (b >= 0xE1 && b <= 0xEF) return kNeed2;
    if (b == 0xF0) return kF0;
    if (b >= 0xF1 && b <= 0xF3) return kF13;
    if (b == 0xF4) return kF4;
    return kErr;
  }
  bool cont = b >= 0x80 && b <= 0xBF;
  if (state == kNeed1) return cont ? kAcc : kErr;
  if (state == kNeed2) return cont ? kNeed1 : kErr;
  if (state == kE0) return b >= 0xA0 && b <= 0xBF ? kNeed1 : kErr;
  if (state == kED) return b >= 0x80 && b <= 0x9F ? kNeed1 : kErr;
  if (state == kF0) return b >= 0x90 && b <= 0xBF ? kNeed2 : kErr;
  if (state == kF13) return cont ? kNeed2 : kErr;
  if (state == kF4) return b >= 0x80 && b <= 0x8F ? kNeed2 : kErr;
  return kErr;
}

struct Table {
  uint64_t row[256];
};

constexpr Table Build() {
  Table t{};
  const uint64_t states[] = {kAcc, kNeed1, kNeed2, kE0, kED, kF0, kF13, kF4};
  for (int b = 0; b < 256; ++b)
    for (uint64_t st : states) t.row[b] |= Next(st, b) << st;
  return t;
}

constexpr Table kTable = Build();

inline uint64_t Step(uint64_t state, uint8_t b) { return kTable.row[b] >> (state & 63); }
}  // namespace dfa

size_t CheckUTF8Precise(const uint8_t* s, size_t n, size_t i) {
  uint32_t cp;
  while (i < n)
    if (!DecodeUTF8(s, n, i, cp)) return i;
  return kOk;
}

// --- Validity in vector registers ------------------------------------------------------------
// Each answers only how far the text is surely valid: an index at a character boundary up to which
// nothing is wrong. The scalar checks go on from there and find the exact place of a fault.

#if defined(__SSE2__)
inline __m128i Bytes16(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }

// The bytes N places back: the last N bytes of prev, then in.
template <int N>
inline __m128i Back(__m128i in, __m128i prev) {
  return _mm_or_si128(_mm_slli_si128(in, N), _mm_srli_si128(prev, 16 - N));
}

// Nonzero lanes where a byte of in, after prev, breaks a rule of UTF-8. A sequence still open at
// the end of in is not an error here. Narrower checks serve blocks without some lead bytes: Wide
// when leads of three or four bytes occur in them or the 3 bytes before, Three when E0 or ED may
// come before a byte, Four when F0 or F4 may, or F5..FF occur.
template <bool Wide, bool Three, bool Four>
inline __m128i UTF8Errors(__m128i in, __m128i prev) {
  __m128i p1 = Back<1>(in, prev);
  // A continuation byte exactly where a lead 1, 2 or 3 bytes back asks for one.
  __m128i must = _mm_subs_epu8(p1, Bytes16(0xBF));
  if constexpr (Wide)
    must = _mm_or_si128(must, _mm_or_si128(_mm_subs_epu8(Back<2>(in, prev), Bytes16(0xDF)),
                                           _mm_subs_epu8(Back<3>(in, prev), Bytes16(0xEF))));
  __m128i free = _mm_cmpeq_epi8(must, _mm_setzero_si128());
  __m128i cont = _mm_cmplt_epi8(in, Bytes16(0xC0));  // 80..BF, as signed bytes
  __m128i err = _mm_cmpeq_epi8(cont, free);
  // C0 and C1 never occur, nor F5..FF.
  err = _mm_or_si128(err, _mm_cmpeq_epi8(_mm_and_si128(in, Bytes16(0xFE)), Bytes16(0xC0)));
  // The second byte after E0 (overlong), ED (surrogate), F0 (overlong) and F4 (above 10FFFF).
  if constexpr (Three) {
    err = _mm_or_si128(err, _mm_and_si128(_mm_cmpeq_epi8(p1, Bytes16(0xE0)), _mm_cmplt_epi8(in, Bytes16(0xA0))));
    err = _mm_or_si128(err, _mm_and_si128(_mm_cmpeq_epi8(p1, Bytes16(0xED)), _mm_cmpgt_epi8(in, Bytes16(0x9F))));
  }
  if constexpr (Four) {
    err = _mm_or_si128(err, _mm_cmpeq_epi8(_mm_max_epu8(in, Bytes16(0xF5)), in));
    err = _mm_or_si128(err, _mm_and_si128(_mm_cmpeq_epi8(p1, Bytes16(0xF0)), _mm_cmplt_epi8(in, Bytes16(0x90))));
    err = _mm_or_si128(err, _mm_and_si128(_mm_cmpeq_epi8(p1, Bytes16(0xF4)), _mm_cmpgt_epi8(in, Bytes16(0x8F))));
  }
  return err;
}

template <bool Wide, bool Three, bool Four>
inline bool UTF8BlocksBad(__m128i prev, __m128i a, __m128i b, __m128i c, __m128i d) {
  auto e = UTF8Errors<Wide, Three, Four>;
  __m128i err = _mm_or_si128(_mm_or_si128(e(a, prev), e(b, a)), _mm_or_si128(e(c, b), e(d, c)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(err, _mm_setzero_si128())) != 0xFFFF;
}

inline bool AnyAbove(__m128i v, uint8_t max) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, Bytes16(max)), _mm_setzero_si128())) != 0xFFFF;
}

size_t ValidUTF8Prefix(const uint8_t* s, size_t n) {
  // Lanes of a lead among the last three bytes that needs bytes beyond them.
  const __m128i openMax = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                                        static_cast<char>(0xDF), static_cast<char>(0xBF));
  __m128i prev = _mm_setzero_si128();
  bool open = false;
  bool wide = false;  // the block before had a lead of three or four bytes
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    auto load = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k)); };
    __m128i a = load(0), b = load(16), c = load(32), d = load(48);
    if (!_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
      if (open) break;
      wide = false;
    } else {
      // Text of Latin, Greek or Cyrillic letters mostly has two-byte sequences only, and text of
      // Chinese or Japanese mostly no lead that limits the byte after it.
      __m128i top = _mm_max_epu8(_mm_max_epu8(a, b), _mm_max_epu8(c, d));
      bool bad;
      if (!wide && !AnyAbove(top, 0xDF)) {
        bad = UTF8BlocksBad<false, false, false>(prev, a, b, c, d);
        wide = false;
      } else {
        auto limiting = [](__m128i v) {
          return _mm_or_si128(_mm_cmpeq_epi8(v, Bytes16(0xE0)), _mm_cmpeq_epi8(v, Bytes16(0xED)));
        };
        uint8_t last = i > 0 ? s[i - 1] : 0;
        bool three = last == 0xE0 || last == 0xED ||
                     _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(limiting(a), limiting(b)),
                                                    _mm_or_si128(limiting(c), limiting(d))));
        bool four = last == 0xF0 || last == 0xF4 || AnyAbove(top, 0xEF);
        if (three)
          bad = four ? UTF8BlocksBad<true, true, true>(prev, a, b, c, d)
                     : UTF8BlocksBad<true, true, false>(prev, a, b, c, d);
        else
          bad = four ? UTF8BlocksBad<true, false, true>(prev, a, b, c, d)
                     : UTF8BlocksBad<true, false, false>(prev, a, b, c, d);
        wide = true;
      }
      if (bad) break;
      open = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(d, openMax), _mm_setzero_si128())) != 0xFFFF;
    }
    prev = d;
  }
  // Back to the lead of a sequence that the bytes from i may still finish.
  for (size_t k = 1; k <= 3 && k <= i; ++k)
    if (!IsCont(s[i - k])) return i - k;
  return i;
}

// UTF-16: every low surrogate follows a high one and every high one is followed by a low one. The
// high bytes of 16 units become two bit masks, high and low surrogates; the low mask must be the
// high mask moved on by one unit.
template <bool BE>
size_t ValidUTF16Prefix(const uint8_t* s, size_t n) {
  const __m128i top = Bytes16(0xFC);
  unsigned carry = 0;  // the unit before was a high surrogate
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
    __m128i ha = BE ? _mm_and_si128(a, _mm_set1_epi16(0x00FF)) : _mm_srli_epi16(a, 8);
    __m128i hb = BE ? _mm_and_si128(b, _mm_set1_epi16(0x00FF)) : _mm_srli_epi16(b, 8);
    __m128i h = _mm_and_si128(_mm_packus_epi16(ha, hb), top);
    unsigned hi = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(h, Bytes16(0xD8))));
    unsigned lo = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(h, Bytes16(0xDC))));
    if ((((hi << 1) | carry) & 0xFFFF) != lo) break;
    carry = hi >> 15;
  }
  return carry ? i - 2 : i;
}

// UTF-32: no unit above 10FFFF, none a surrogate.
template <bool BE>
size_t ValidUTF32Prefix(const uint8_t* s, size_t n) {
  const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i max = _mm_set1_epi32(static_cast<int>(0x10FFFFu ^ 0x80000000u));
  const __m128i surrogateBits = _mm_set1_epi32(static_cast<int>(0xFFFFF800u));
  const __m128i surrogate = _mm_set1_epi32(0xD800);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m128i bad = _mm_setzero_si128();
    for (size_t k = 0; k < 64; k += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k));
      if constexpr (BE) {
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
      }
      bad = _mm_or_si128(bad, _mm_cmpgt_epi32(_mm_xor_si128(v, flip), max));
      bad = _mm_or_si128(bad, _mm_cmpeq_epi32(_mm_and_si128(v, surrogateBits), surrogate));
    }
    if (_mm_movemask_epi8(bad)) break;
  }
  return i;
}
#else
size_t ValidUTF8Prefix(const uint8_t*, size_t) { return 0; }
template <bool BE>
size_t ValidUTF16Prefix(const uint8_t*, size_t) { return 0; }
template <bool BE>
size_t ValidUTF32Prefix(const uint8_t*, size_t) { return 0; }
#endif

// Index of the first bad byte, or kOk. After the vector check, blocks of 16 ASCII bytes are
// skipped; other blocks run through the state machine. Only when it fails is the place found, by
// decoding from the start of the sequence in which the block began.
size_t CheckUTF8(const uint8_t* s, size_t n) {
  uint64_t state = dfa::kAcc;
  size_t i = quibbet_kernels::Active().validUTF8Prefix(s, n);
  auto fail = [&](size_t blockStart) {
    // Mid-sequence at the block's start: its lead is the last byte before that is no continuation.
    size_t start = blockStart;
    if ((state & 63) != dfa::kAcc)
      while (start > 0 && IsCont(s[--start])) {
      }
    return CheckUTF8Precise(s, n, start);
  };
  while (i + 16 <= n) {
    if ((state & 63) == dfa::kAcc) {
#if defined(__SSE2__)
      if (!_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)))) {
        i += 16;
        continue;
      }
#else
      uint64_t a, b;
      std::memcpy(&a, s + i, 8);
      std::memcpy(&b, s + i + 8, 8);
      if (!((a | b) & 0x8080808080808080ULL)) {
        i += 16;
        continue;
      }
#endif
    }
    uint64_t before = state;
    for (int k = 0; k < 16; ++k) state = dfa::Step(state, s[i + k]);
    if ((state & 63) == dfa::kErr) {
      state = before;
      return fail(i);
    }
    i += 16;
  }
  uint64_t before = state;
  size_t tailStart = i;
  for (; i < n; ++i) state = dfa::Step(state, s[i]);
  if ((state & 63) != dfa::kAcc) {
    state = before;
    return fail(tailStart);
  }
  return kOk;
}

// Index of the first bad byte of s in form F, or kOk.
template <Form F>
size_t Check(const uint8_t* s, size_t n) {
  size_t i = 0;
  if constexpr (F == Form::Bytes) {
    return kOk;
  } else if constexpr (F == Form::UTF8) {
    return CheckUTF8(s, n);
  } else if constexpr (Is16(F)) {
    constexpr bool BE = F == Form::UTF16BE;
    size_t even = n & ~size_t{1};
    const auto& k = quibbet_kernels::Active();
    i = (BE ? k.validUTF16BEPrefix : k.validUTF16LEPrefix)(s, even);
    while (i < even) {
#if defined(__SSE2__)
      if (i + 16 <= even && !HasSurrogate(LoadUnits<BE>(s + i))) {
        i += 16;
        continue;
      }
#endif
      uint32_t u = Load16<BE>(s + i);
      if ((u & 0xF800) != 0xD800) {
        i += 2;
        continue;
      }
      if (u >= 0xDC00 || i + 4 > even || (Load16<BE>(s + i + 2) & 0xFC00) != 0xDC00) return i;
      i += 4;
    }
    return i < n ? i : kOk;
  } else {
    constexpr bool BE = F == Form::UTF32BE;
    size_t whole = n & ~size_t{3};
    const auto& k = quibbet_kernels::Active();
    i = (BE ? k.validUTF32BEPrefix : k.validUTF32LEPrefix)(s, whole);
    for (; i < whole; i += 4) {
      uint32_t v = Load32<BE>(s + i);
      if (v > 0x10FFFF || (v & 0xFFFFF800) == 0xD800) return i;
    }
    return i < n ? i : kOk;
  }
}

size_t CheckForm(Form f, const uint8_t* s, size_t n) {
  switch (f) {
    case Form::Bytes: return kOk;
    case Form::UTF8: return Check<Form::UTF8>(s, n);
    case Form::UTF16LE: return Check<Form::UTF16LE>(s, n);
    case Form::UTF16BE: return Check<Form::UTF16BE>(s, n);
    case Form::UTF32LE: return Check<Form::UTF32LE>(s, n);
    case Form::UTF32BE: return Check<Form::UTF32BE>(s, n);
  }
  return kOk;
}

// The vector kernel that converts from S to D, or null.
template <Form S, Form D>
auto FastKernel(const quibbet_kernels::UnicodeKernels& k) -> size_t (*)(const uint8_t*, size_t, uint8_t*&) {
  if constexpr (S == Form::UTF8 && D == Form::UTF16LE) return k.utf8ToUTF16LE;
  if constexpr (S == Form::UTF8 && D == Form::UTF16BE) return k.utf8ToUTF16BE;
  if constexpr (S == Form::UTF8 && D == Form::UTF32LE) return k.utf8ToUTF32LE;
  if constexpr (S == Form::UTF8 && D == Form::UTF32BE) return k.utf8ToUTF32BE;
  if constexpr (S == Form::UTF16LE && D == Form::UTF8) return k.utf16LEToUTF8;
  if constexpr (S == Form::UTF16BE && D == Form::UTF8) return k.utf16BEToUTF8;
  if constexpr (S == Form::UTF32LE && D == Form::UTF8) return k.utf32LEToUTF8;
  if constexpr (S == Form::UTF32BE && D == Form::UTF8) return k.utf32BEToUTF8;
  return nullptr;
}

// Room behind the output that the vector kernels may overwrite.
constexpr size_t kKernelSlack = 128;

// Input bytes converted at a time (at most four output bytes per input byte).
constexpr size_t kPiece = 16384;

// Line endings made on the way: every CR LF, CR and LF of the text becomes `ending`, written in
// the same pass as the conversion, so the text needs no pass of its own for them.
struct LineEnds {
  std::string ending;  // in the output form
  std::string head;    // put in front of the output
};

constexpr size_t UnitSize(Form f) { return Is16(f) ? 2 : Is32(f) ? 4 : 1; }

// The unit of form F at p, CR and LF as their code points.
template <Form F>
inline uint32_t UnitAt(const uint8_t* p) {
  if constexpr (Is16(F)) return Load16<F == Form::UTF16BE>(p);
  if constexpr (Is32(F)) return Load32<F == Form::UTF32BE>(p);
  return *p;
}

// Index of the first byte 0A or 0D from i, or n.
inline size_t FindEOLByte(const uint8_t* p, size_t n, size_t i) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
    if (m) return i + static_cast<size_t>(__builtin_ctz(m));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '\n' || p[i] == '\r') return i;
  return n;
}

// Index of the first CR or LF unit of form S from i (a unit boundary), or n. In UTF-16 and UTF-32
// the bytes 0A and 0D also occur in other units, which are passed over.
template <Form S>
inline size_t FindBreak(const uint8_t* s, size_t n, size_t i) {
  constexpr size_t unit = UnitSize(S);
  for (;;) {
    size_t j = FindEOLByte(s, n, i);
    if constexpr (unit == 1) {
      return j;
    } else {
      if (j >= n) return n;
      size_t u = j - j % unit;
      if (u + unit > n) return n;
      uint32_t c = UnitAt<S>(s + u);
      if (c == '\n' || c == '\r') return u;
      i = u + unit;
    }
  }
}

// Bytes 0A and 0D in p: at least as many as its CR and LF characters, in any form.
inline size_t CountEOLBytes(const uint8_t* p, size_t n) {
  size_t count = 0, i = 0;
#if defined(__SSE2__)
  // Each match subtracts -1 from its byte lane; the lanes are summed before one can overflow.
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  while (i + 16 <= n) {
    __m128i sum = _mm_setzero_si128();
    size_t stop = std::min(n & ~size_t{15}, i + 255 * 16);
    for (; i < stop; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      sum = _mm_sub_epi8(sum, _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    }
    __m128i total = _mm_sad_epu8(sum, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(total)) + static_cast<size_t>(_mm_extract_epi16(total, 4));
  }
#endif
  for (; i < n; ++i) count += p[i] == '\n' || p[i] == '\r';
  return count;
}

// Converts s[0..n) in pieces, writing at o; after each piece, flush(o) may hand the output on and
// move o back. o needs kSlack + kKernelSlack spare bytes beyond the output of a piece.
template <Form S, Form D, class Flush>
size_t ConvertPieces(const uint8_t* s, size_t n, uint8_t*& o, Flush flush) {
  const quibbet_kernels::UnicodeKernels& kernels = quibbet_kernels::Active();
  auto fast = FastKernel<S, D>(kernels);
  size_t pos = 0;
  while (pos < n) {
    if (fast) {
      // The kernel takes what it can of the piece, which then ends there, between characters; what
      // it leaves (a fault, the last few bytes) goes the scalar road below, which finds any fault.
      size_t len = n - pos <= kPiece ? n - pos : kPiece;
      if constexpr (S == Form::UTF8) len = kernels.validUTF8Prefix(s + pos, len);
      uint8_t* before = o;
      size_t taken = len ? fast(s + pos, len, o) : 0;
      if (taken) {
        flush(o);
        pos += taken;
        continue;
      }
      o = before;
    }
    size_t end = n - pos <= kPiece ? n : pos + kPiece;
    if (end < n) {
      // End the piece between characters.
      if constexpr (S == Form::UTF8) {
        while (end < n && IsCont(s[end])) ++end;
      } else if constexpr (Is16(S)) {
        if ((Load16<S == Form::UTF16BE>(s + end - 2) & 0xFC00) == 0xD800) end += 2;
      }
    }
    size_t len = 0;
    size_t bad = ConvertRun<S, D>(s + pos, end - pos, o, len);
    if (bad != kOk) return pos + bad;
    o += len;
    flush(o);
    pos = end;
  }
  return kOk;
}

// Writes the line ending of le at o; answers the end. Exactly its bytes are stored, as text that
// is still to be read may follow right behind.
inline uint8_t* PutEnding(uint8_t* o, const LineEnds& le) {
  const size_t len = le.ending.size();
  const char* e = le.ending.data();
  switch (len) {
    case 1: *o = static_cast<uint8_t>(*e); break;
    case 2: std::memcpy(o, e, 2); break;
    case 4: std::memcpy(o, e, 4); break;
    case 8: std::memcpy(o, e, 8); break;
    default: std::memcpy(o, e, len); break;
  }
  return o + len;
}

// Room kept between the output and the units still to be moved, so whole registers may be stored.
constexpr size_t kMoveGap = 64;

// Input bytes that the kernel converts at a time with line endings: small enough for the piece
// and its output to stay in the first-level cache until moved down.
constexpr size_t kLinesPiece = 4096;

#if defined(__SSE2__)
// Bits of the bytes of the CR and LF units of form D among 16 bytes.
template <Form D>
inline unsigned BreakBits(__m128i v) {
  __m128i hit;
  if constexpr (Is16(D)) {
    constexpr int shift = D == Form::UTF16BE ? 8 : 0;
    hit = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\n' << shift)), _mm_cmpeq_epi16(v, _mm_set1_epi16('\r' << shift)));
  } else if constexpr (Is32(D)) {
    constexpr int shift = D == Form::UTF32BE ? 24 : 0;
    hit = _mm_or_si128(_mm_cmpeq_epi32(v, _mm_set1_epi32('\n' << shift)), _mm_cmpeq_epi32(v, _mm_set1_epi32('\r' << shift)));
  } else {
    hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// Moves converted units of form D from [from, end) down to o, making each line break among them
// le.ending, 32 bytes at a time. o must lie kMoveGap bytes below from and more by the growth of
// every break, so whole registers can be stored without reaching units not yet read; the bytes
// after end must be readable. A CR last in the units takes the LF of the text after them when the
// unit at `next` (of the source form S, before `limit`) is one: next then moves past it. Answers
// the new end of the output.
template <Form S, Form D>
uint8_t* MoveLines(uint8_t* o, const uint8_t* from, const uint8_t* end, const LineEnds& le, const uint8_t* s,
                   size_t& next, size_t limit) {
  constexpr size_t unit = UnitSize(D);
  uint8_t word[8] = {};
  const size_t endLen = le.ending.size();
  std::memcpy(word, le.ending.data(), std::min(endLen, sizeof word));
  const uint8_t* p = from;
  while (p < end) {
    size_t left = static_cast<size_t>(end - p);
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), w);
    uint32_t bits = BreakBits<D>(v) | (uint32_t{BreakBits<D>(w)} << 16);
    if (left < 32) bits &= (uint32_t{1} << left) - 1;
    if (!bits) {
      size_t step = left < 32 ? left : 32;
      p += step;
      o += step;
      continue;
    }
    size_t k = static_cast<size_t>(__builtin_ctz(bits));
#else
    size_t k = FindBreak<D>(p, left, 0);
    std::memmove(o, p, k);
    if (k >= left) {
      o += k;
      break;
    }
#endif
    o += k;
    p += k;
    bool cr = UnitAt<D>(p) == '\r';
    p += unit;
    if (cr) {
      if (p + unit <= end) {
        if (UnitAt<D>(p) == '\n') p += unit;
      } else if (next + UnitSize(S) <= limit && UnitAt<S>(s + next) == '\n') {
        next += UnitSize(S);
      }
    }
    if (endLen <= sizeof word) {
      std::memcpy(o, word, sizeof word);
      o += endLen;
    } else {
      o = PutEnding(o, le);
    }
  }
  return o;
}

// Converts one run of s[0..n) from pos on the scalar road: up to the next line break and the break
// itself, or a piece of a longer line, ended between characters. Answers kOk or the index of a bad
// byte; moves pos and o on.
template <Form S, Form D>
size_t ConvertLineStep(const uint8_t* s, size_t n, size_t& pos, uint8_t*& o, const LineEnds& le) {
  constexpr size_t unit = UnitSize(S);
  size_t eol = FindBreak<S>(s, n, pos);
  size_t end = eol;
  if (end - pos > kPiece) {
    end = pos + kPiece;
    if constexpr (S == Form::UTF8) {
      while (end < n && IsCont(s[end])) ++end;
    } else if constexpr (Is16(S)) {
      if ((Load16<S == Form::UTF16BE>(s + end - 2) & 0xFC00) == 0xD800) end += 2;
    }
  }
  if (end > pos) {
    size_t len = 0;
    size_t bad = ConvertRun<S, D>(s + pos, end - pos, o, len);
    if (bad != kOk) return pos + bad;
    o += len;
  }
  pos = end;
  if (end != eol || eol >= n) return kOk;
  pos = eol + unit;
  if (UnitAt<S>(s + eol) == '\r' && pos + unit <= n && UnitAt<S>(s + pos) == '\n') pos += unit;
  o = PutEnding(o, le);
  return kOk;
}

// Converts s[0..n) making its line endings le.ending, writing at o, which needs room for the
// longest result (LinesRoom). Where a vector kernel converts, it converts a piece at a time with
// the line breaks in it; the piece is written far enough behind o for the breaks to grow, then
// moved down with the breaks made, while it is still in the cache. Elsewhere the scalar road
// converts up to each break and writes it. Answers kOk or the index of a bad byte.
template <Form S, Form D>
size_t ConvertLines(const uint8_t* s, size_t n, uint8_t*& o, const LineEnds& le) {
  const quibbet_kernels::UnicodeKernels& kernels = quibbet_kernels::Active();
  auto fast = FastKernel<S, D>(kernels);
  // How much one break may grow: the kernel writes one unit for it at least.
  const size_t growth = le.ending.size() > UnitSize(D) ? le.ending.size() - UnitSize(D) : 0;
  uint8_t* out = o;
  size_t pos = 0;
  while (pos < n) {
    if (fast) {
      size_t len = n - pos <= kLinesPiece ? n - pos : kLinesPiece;
      if constexpr (S == Form::UTF8) len = kernels.validUTF8Prefix(s + pos, len);
      size_t breaks = len ? CountEOLBytes(s + pos, len) : 0;
      uint8_t* const from = out + (breaks ? breaks * growth + kMoveGap : 0);
      uint8_t* end = from;
      size_t taken = len ? fast(s + pos, len, end) : 0;
      if (taken) {
        pos += taken;
        out = breaks ? MoveLines<S, D>(out, from, end, le, s, pos, n) : end;
        continue;
      }
    }
    size_t bad = ConvertLineStep<S, D>(s, n, pos, out, le);
    if (bad != kOk) return bad;
  }
  o = out;
  return kOk;
}

// Rooms above this many bytes are sized by the line breaks the text holds rather than by the most
// it could hold: the address space asked for stays near input and output, where the system may
// refuse one many times the memory it has.
constexpr size_t kCountedRoomAbove = size_t{1} << 30;

// Bytes that the converted s[0..n), line endings made, may take at most: every character takes at
// most MaxOut's share of its bytes, and every line break at most the whole ending, one per unit;
// besides, a piece of the kernel road may lie higher by the growth of its breaks. A large room
// counts the bytes 0A and 0D first, at least one for each line break.
template <Form S, Form D>
size_t LinesRoom(const uint8_t* s, size_t n, const LineEnds& le) {
  size_t perUnit = le.ending.size();
  size_t spare = kLinesPiece * perUnit + kMoveGap + perUnit + le.head.size() + kSlack + kKernelSlack;
  size_t room = std::max(MaxOut<S, D>(n), n / UnitSize(S) * perUnit) + spare;
  if (room > kCountedRoomAbove) room = std::min(room, MaxOut<S, D>(n) + CountEOLBytes(s, n) * perUnit + spare);
  return room;
}

template <Form S, Form D>
size_t ConvertInto(const uint8_t* s, size_t n, std::string& out, LineEnds* lines = nullptr) {
  out.clear();
  if (lines) {
    // Written straight into the output, sized once for the longest result and cut to the true
    // length, as below.
    size_t bad = kOk;
    size_t room = LinesRoom<S, D>(s, n, *lines);
    auto write = [&](char* data, size_t) {
      uint8_t* const begin = reinterpret_cast<uint8_t*>(data);
      std::memcpy(begin, lines->head.data(), lines->head.size());
      uint8_t* o = begin + lines->head.size();
      bad = ConvertLines<S, D>(s, n, o, *lines);
      return bad == kOk ? static_cast<size_t>(o - begin) : size_t{0};
    };
    QuibbetReserveLarge(out, room);
#if defined(__cpp_lib_string_resize_and_overwrite)
    out.resize_and_overwrite(room, write);
#else
    out.resize(room);
    out.resize(write(out.data(), room));
#endif
    return bad;
  }
#if defined(__cpp_lib_string_resize_and_overwrite)
  // Written straight into the output, sized once for the longest result and cut to the true
  // length: no copy through a buffer, no zeros written first. Pages of the room that the
  // result does not reach are never touched, so they take no memory.
  size_t bad = kOk;
  size_t room = MaxOut<S, D>(n) + kSlack + kKernelSlack;
  QuibbetReserveLarge(out, room);
  out.resize_and_overwrite(room, [&](char* data, size_t) {
    uint8_t* const begin = reinterpret_cast<uint8_t*>(data);
    uint8_t* o = begin;
    bad = ConvertPieces<S, D>(s, n, o, [](uint8_t*) {});
    return bad == kOk ? static_cast<size_t>(o - begin) : size_t{0};
  });
  return bad;
#else
  // Converted piecewise through a buffer that stays in the cache and appended to room reserved
  // beforehand: sizing the string itself would first fill it with zeros, a whole extra pass over
  // memory.
  uint8_t buf[kPiece * 4 + kSlack + kKernelSlack];
  QuibbetReserveLarge(out, MaxOut<S, D>(n));
  uint8_t* o = buf;
  return ConvertPieces<S, D>(s, n, o, [&](uint8_t*& end) {
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(end - buf));
    end = buf;
  });
#endif
}

template <Form S>
size_t ConvertFrom(Form d, const uint8_t* s, size_t n, std::string& out, LineEnds* lines) {
  switch (d) {
    case Form::Bytes: return ConvertInto<S, Form::Bytes>(s, n, out, lines);
    case Form::UTF8: return ConvertInto<S, Form::UTF8>(s, n, out, lines);
    case Form::UTF16LE: return ConvertInto<S, Form::UTF16LE>(s, n, out, lines);
    case Form::UTF16BE: return ConvertInto<S, Form::UTF16BE>(s, n, out, lines);
    case Form::UTF32LE: return ConvertInto<S, Form::UTF32LE>(s, n, out, lines);
    case Form::UTF32BE: return ConvertInto<S, Form::UTF32BE>(s, n, out, lines);
  }
  return kOk;
}

size_t ConvertForms(Form s, Form d, const uint8_t* p, size_t n, std::string& out, LineEnds* lines = nullptr) {
  switch (s) {
    case Form::Bytes: return ConvertFrom<Form::Bytes>(d, p, n, out, lines);
    case Form::UTF8: return ConvertFrom<Form::UTF8>(d, p, n, out, lines);
    case Form::UTF16LE: return ConvertFrom<Form::UTF16LE>(d, p, n, out, lines);
    case Form::UTF16BE: return ConvertFrom<Form::UTF16BE>(d, p, n, out, lines);
    case Form::UTF32LE: return ConvertFrom<Form::UTF32LE>(d, p, n, out, lines);
    case Form::UTF32BE: return ConvertFrom<Form::UTF32BE>(d, p, n, out, lines);
  }
  return kOk;
}

// Size of the unit that a bad byte at i belongs to, for repair: a whole UTF-16 or UTF-32 unit, or
// what is left of a cut one; one byte in UTF-8.
size_t BadUnitSize(Form f, size_t i, size_t n) {
  size_t unit = Is16(f) ? 2 : Is32(f) ? 4 : 1;
  return n - i < unit ? n - i : unit;
}

}  // namespace

namespace quibbet_kernels {
// The baseline: SSE2 checks, and the conversions of ConvertRun alone.
const UnicodeKernels kSSE2 = {
    ValidUTF8Prefix,
    ValidUTF16Prefix<false>,
    ValidUTF16Prefix<true>,
    ValidUTF32Prefix<false>,
    ValidUTF32Prefix<true>,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};
}  // namespace quibbet_kernels

int64_t Quibbet::Verify() const {
  size_t bad = CheckForm(FormOf(UTF(), BigEndian()), Bytes(), bytes_.size());
  return bad == kOk ? 0 : static_cast<int64_t>(bad) + 1;
}

Quibbet Quibbet::ConvertTo(int utf, bool bigEndian, int64_t* badPos) const {
  if (badPos) *badPos = 0;
  Form s = FormOf(UTF(), BigEndian()), d = FormOf(utf, bigEndian);
  std::string out;
  size_t bad;
  if (s == d) {
    bad = CheckForm(s, Bytes(), bytes_.size());
    if (bad == kOk) return WithTags(utf, bigEndian);
  } else {
    bad = ConvertForms(s, d, Bytes(), bytes_.size(), out);
    if (bad == kOk) {
      Quibbet q(std::move(out), utf, bigEndian);
      q.nil_ = nil_;
      return q;
    }
  }
  if (badPos) *badPos = Verify();
  return *this;
}

Quibbet Quibbet::ConvertTo(int utf, bool bigEndian, std::string_view ending, int64_t* badPos, bool mark,
                           int64_t start) const {
  if (badPos) *badPos = 0;
  Form s = FormOf(UTF(), BigEndian()), d = FormOf(utf, bigEndian);
  size_t from = start < 1 ? 0 : std::min(static_cast<size_t>(start - 1), bytes_.size());
  LineEnds lines;
  Quibbet end(std::string(ending), 8, true);
  lines.ending = end.ConvertTo(utf, bigEndian).ToString();
  if (mark) lines.head = Empty(utf == 0 ? 8 : utf, bigEndian).BOM().ConvertTo(utf, bigEndian).ToString();
  std::string out;
  size_t bad = ConvertForms(s, d, Bytes() + from, bytes_.size() - from, out, &lines);
  if (bad == kOk) {
    Quibbet q(std::move(out), utf, bigEndian);
    q.nil_ = nil_;
    return q;
  }
  if (badPos) {
    Quibbet rest(std::string(View().substr(from)), UTF(), BigEndian());
    *badPos = rest.Verify() + static_cast<int64_t>(from);
  }
  return *this;
}

Quibbet Quibbet::BOM() const {
  Quibbet mark = Chr(0xFEFF);
  if (UTF() != 8 && UTF() != 16 && UTF() != 32) return *this;
  mark.SetTags(8, true);
  mark = mark.ConvertTo(UTF(), BigEndian());
  return mark + *this;
}

int Quibbet::EncodingReadBOM() {
  const uint8_t* p = Bytes();
  int64_t n = Length();
  auto starts = [&](std::initializer_list<uint8_t> m) {
    if (n < static_cast<int64_t>(m.size())) return false;
    return std::equal(m.begin(), m.end(), p);
  };
  if (starts({0x00, 0x00, 0xFE, 0xFF})) {
    SetTags(32, true);
    return 4;
  }
  if (starts({0xFF, 0xFE, 0x00, 0x00})) {
    SetTags(32, false);
    return 4;
  }
  if (starts({0xEF, 0xBB, 0xBF})) {
    SetTags(8, true);
    return 3;
  }
  if (starts({0xFE, 0xFF})) {
    SetTags(16, true);
    return 2;
  }
  if (starts({0xFF, 0xFE})) {
    SetTags(16, false);
    return 2;
  }
  return 0;
}

void Quibbet::EncodingXMLGuess() {
  Quibbet probe = *this;
  if (probe.EncodingReadBOM() > 0) {
    SetTags(probe.UTF(), probe.BigEndian());
    return;
  }
  const uint8_t* p = Bytes();
  int64_t n = Length();
  uint8_t b[4] = {0, 0, 0, 0};
  for (int64_t k = 0; k < 4 && k < n; ++k) b[k] = p[k];
  auto ascii = [](uint8_t c) { return c != 0 && c < 0x80; };
  if (n >= 4) {
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && ascii(b[3])) return SetTags(32, true);
    if (ascii(b[0]) && b[1] == 0 && b[2] == 0 && b[3] == 0) return SetTags(32, false);
    // UCS-4 in the unusual octet orders 2143 and 3412: no form of ours.
    if ((b[0] == 0 && b[1] == 0 && ascii(b[2]) && b[3] == 0) || (b[0] == 0 && ascii(b[1]) && b[2] == 0 && b[3] == 0))
      return SetTags(0, true);
    if (b[0] == 0 && ascii(b[1]) && b[2] == 0 && ascii(b[3])) return SetTags(16, true);
    if (ascii(b[0]) && b[1] == 0 && ascii(b[2]) && b[3] == 0) return SetTags(16, false);
    // EBCDIC "<?xm".
    if (b[0] == 0x4C && b[1] == 0x6F && b[2] == 0xA7 && b[3] == 0x94) return SetTags(0, true);
  }
  // ASCII-compatible: UTF-8 unless the high bytes of the start do not begin valid UTF-8.
  Quibbet head = Left(4);
  head.SetTags(8, true);
  bool good = head.IsASCII() || head.RevMid(head.Scan_BadUTF8AtEnd()).Verify() == 0;
  SetTags(good ? 8 : 0, true);
}

Quibbet Quibbet::Cleanse(int mode) const {
  (void)mode;  // '?' per bad byte is the only repair offered
  Form f = FormOf(UTF(), BigEndian());
  if (f == Form::Bytes) return *this;
  Quibbet question = Chr('?');
  question.SetTags(8, true);
  question = question.ConvertTo(UTF(), BigEndian());
  std::string out;
  const uint8_t* s = Bytes();
  size_t n = bytes_.size(), i = 0;
  for (;;) {
    size_t bad = CheckForm(f, s + i, n - i);
    if (bad == kOk) {
      if (i == 0) return *this;
      out.append(bytes_, i, std::string::npos);
      break;
    }
    if (out.empty()) out.reserve(n + 16);
    out.append(bytes_, i, bad);
    out += question.View();
    i += bad + BadUnitSize(f, i + bad, n);
  }
  return Quibbet(std::move(out), UTF(), BigEndian());
}

int Quibbet::Scan_BadUTF8AtEnd() const {
  const uint8_t* s = Bytes();
  size_t n = bytes_.size();
  for (size_t back = 1; back <= 4 && back <= n; ++back) {
    uint8_t c = s[n - back];
    if (IsCont(c)) continue;
    size_t need = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (need == 0 || back >= need) return 0;
    // The bytes present must be a valid beginning: pad with a neutral continuation and try.
    uint8_t probe[4] = {0x80, 0x80, 0x80, 0x80};
    std::memcpy(probe, s + n - back, back);
    if (back >= 2) {
      uint8_t c1 = probe[1];
      uint8_t lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
      uint8_t hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
      if (c1 < lo || c1 > hi) return 0;
    }
    return static_cast<int>(back);
  }
  return 0;
}

bool Quibbet::IsASCII() const { return SkipASCII(Bytes(), bytes_.size(), 0) == bytes_.size(); }

int64_t Quibbet::LengthUTF8() const {
  const uint8_t* s = Bytes();
  size_t n = bytes_.size(), i = 0;
  int64_t count = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      size_t j = SkipASCII(s, n, i);
      count += static_cast<int64_t>(j - i);
      i = j;
      if (i >= n) break;
    }
    uint32_t cp;
    if (!DecodeUTF8(s, n, i, cp)) ++i;
    ++count;
  }
  return count;
}

std::vector<uint32_t> Quibbet::Characters() const {
  std::vector<uint32_t> out;
  Form f = FormOf(UTF(), BigEndian());
  const uint8_t* s = Bytes();
  size_t n = bytes_.size(), i = 0;
  out.reserve(f == Form::UTF8 || f == Form::Bytes ? n : Is16(f) ? n / 2 + 1 : n / 4 + 1);
  while (i < n) {
    uint32_t cp = 0;
    bool ok = false;
    switch (f) {
      case Form::Bytes: ok = Decode<Form::Bytes>(s, n, i, cp); break;
      case Form::UTF8: ok = Decode<Form::UTF8>(s, n, i, cp); break;
      case Form::UTF16LE: ok = Decode<Form::UTF16LE>(s, n, i, cp); break;
      case Form::UTF16BE: ok = Decode<Form::UTF16BE>(s, n, i, cp); break;
      case Form::UTF32LE: ok = Decode<Form::UTF32LE>(s, n, i, cp); break;
      case Form::UTF32BE: ok = Decode<Form::UTF32BE>(s, n, i, cp); break;
    }
    if (ok) {
      out.push_back(cp);
      continue;
    }
    size_t unit = BadUnitSize(f, i, n);
    if (unit == 2 && Is16(f)) {
      out.push_back(f == Form::UTF16BE ? Load16<true>(s + i) : Load16<false>(s + i));
    } else if (unit == 4) {
      out.push_back(f == Form::UTF32BE ? Load32<true>(s + i) : Load32<false>(s + i));
    } else {
      for (size_t k = 0; k < unit; ++k) out.push_back(0xDC00 + s[i + k]);
    }
    i += unit;
  }
  return out;
}

void FastString::AppendUTF8(uint32_t c) {
  if (c > 0x10FFFF) return;
  uint8_t bytes[4 + kSlack];
  AppendData(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(PutUTF8(bytes, c) - bytes)));
}
