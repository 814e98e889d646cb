#include "platform/ByteTableDecode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "quibbet/QuibbetKernels.h"
#include "quibbet/QuibbetLargeBuffer.h"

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

WideDecode MakeWideDecode(const uint64_t* entries) {
  WideDecode w;
  for (int b = 0x80; b < 0x100; ++b) {
    uint64_t e = entries[b];
    size_t len = (e >> 32) & 0xFF;
    if (len < 1 || len > 3 || (e >> 40)) continue;
    bool zero = false;
    for (size_t k = 0; k < len; ++k) zero = zero || !((e >> (8 * k)) & 0xFF);
    if (zero) continue;
    for (size_t k = 0; k < len; ++k) w.part[k][b & 0x7F] = static_cast<uint8_t>(e >> (8 * k));
  }
  w.usable = true;
  return w;
}

bool RunsWide() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool cpu = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
  }();
  return cpu && QuibbetKernels::Active() == QuibbetKernel::AVX512;
#else
  return false;
#endif
}

size_t Decode(const uint64_t* entries, bool asciiIdentity, uint8_t other, bool latinTail, const uint8_t* in, size_t n,
              char* o, int64_t& reps, const WideDecode* wide) {
  char* start = o;
  size_t i = 0;
  if (asciiIdentity && other == 0x80 && wide && wide->usable && RunsWide()) {
    char* moved = o;
    i = DecodeWideAVX512(*wide, entries, in, n, moved, reps);
    o = moved;
  } else if (asciiIdentity && other == 0x80 && latinTail && QuibbetKernels::Active() != QuibbetKernel::SSE2) {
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

// Room past the output for the stores of whole registers.
constexpr size_t kSpare = 64;

int64_t DecodeAppend(const uint64_t* entries, bool asciiIdentity, uint8_t other, bool latinTail,
                     const WideDecode* wide, size_t most, const uint8_t* in, size_t n, std::string& out) {
  int64_t reps = 0;
  const size_t at = out.size();
#if defined(__cpp_lib_string_resize_and_overwrite)
  // Each byte makes no more than its share of `most`, so the output never passes it at any point.
  const size_t room = most + kSpare;
  QuibbetReserveLarge(out, at + room);
  out.resize_and_overwrite(at + room, [&](char* data, size_t) {
    return at + Decode(entries, asciiIdentity, other, latinTail, in, n, data + at, reps, wide);
  });
#else
  // Through a buffer that stays in the cache, appended to room reserved beforehand.
  constexpr size_t kPiece = 4096;
  QuibbetReserveLarge(out, at + most);
  char buf[Room(kPiece)];
  for (size_t i = 0; i < n; i += kPiece) {
    size_t take = std::min(kPiece, n - i);
    out.append(buf, Decode(entries, asciiIdentity, other, latinTail, in + i, take, buf, reps, wide));
  }
#endif
  return reps;
}

WideEncode MakeWideEncode(const uint16_t* simple, bool asciiIdentity) {
  WideEncode w;
  std::fill(std::begin(w.slotOf), std::end(w.slotOf), 0xFF);
  if (!asciiIdentity) return w;
  // The four leads with the most characters that map to a byte.
  std::array<std::pair<int, int>, 30> count{};
  for (int lead = 0xC2; lead < 0xE0; ++lead) {
    int n = 0;
    for (int k = 0; k < 64; ++k) {
      uint16_t m = simple[(lead & 0x1F) << 6 | k];
      n += m && !(m & 0x200) && (m & 0xFF);
    }
    count[static_cast<size_t>(lead - 0xC2)] = {-n, lead};
  }
  std::sort(count.begin(), count.end());
  for (int slot = 0; slot < 4; ++slot) {
    auto [minusN, lead] = count[static_cast<size_t>(slot)];
    if (!minusN) break;
    w.slotOf[lead & 0x3F] = static_cast<uint8_t>(slot);
    for (int k = 0; k < 64; ++k) {
      uint16_t m = simple[(lead & 0x1F) << 6 | k];
      // Characters that count a replacement go the scalar way, which counts them.
      w.part[slot * 64 + k] = m & 0x200 ? 0 : static_cast<uint8_t>(m);
    }
  }
  for (int k = 0; k < 64; ++k) {
    uint16_t m = simple[0x2000 + k];
    w.punctuation[k] = m & 0x200 ? 0 : static_cast<uint8_t>(m);
  }
  // Where the characters that count a replacement all become one byte that no other character of these
  // tables becomes, the kernel takes them too and counts that byte.
  int substitute = -1;
  bool one = true;
  std::array<bool, 256> used{};
  auto look = [&](uint16_t m) {
    if (!m) return;
    uint8_t b = static_cast<uint8_t>(m);
    if (m & 0x200) {
      if (substitute >= 0 && substitute != b) one = false;
      substitute = b;
    } else {
      used[b] = true;
    }
  };
  for (int lead = 0xC2; lead < 0xE0; ++lead)
    if (w.slotOf[lead & 0x3F] != 0xFF)
      for (int k = 0; k < 64; ++k) look(simple[(lead & 0x1F) << 6 | k]);
  for (int k = 0; k < 64; ++k) look(simple[0x2000 + k]);
  if (one && substitute > 0 && !used[static_cast<size_t>(substitute)]) {
    w.substitute = static_cast<uint8_t>(substitute);
    for (int lead = 0xC2; lead < 0xE0; ++lead)
      if (uint8_t slot = w.slotOf[lead & 0x3F]; slot != 0xFF)
        for (int k = 0; k < 64; ++k)
          if (simple[(lead & 0x1F) << 6 | k] & 0x200) w.part[slot * 64 + k] = w.substitute;
    for (int k = 0; k < 64; ++k)
      if (simple[0x2000 + k] & 0x200) w.punctuation[k] = w.substitute;
  }
  w.usable = true;
  return w;
}

namespace {

// The BMP character of well-formed UTF-8 at in[0..n) and its length; 0 for none.
inline size_t CharAt(const uint8_t* in, size_t n, uint32_t& c) {
  uint8_t b = in[0];
  if (b < 0x80) {
    c = b;
    return 1;
  }
  if (b >= 0xC2 && b < 0xE0 && n >= 2 && (in[1] & 0xC0) == 0x80) {
    c = (uint32_t{b} & 0x1F) << 6 | (in[1] & 0x3F);
    return 2;
  }
  if (b >= 0xE0 && b < 0xF0 && n >= 3 && (in[1] & 0xC0) == 0x80 && (in[2] & 0xC0) == 0x80) {
    c = (uint32_t{b} & 0x0F) << 12 | uint32_t{in[1] & 0x3Fu} << 6 | (in[2] & 0x3F);
    if (c < 0x800 || (c >= 0xD800 && c < 0xE000)) return 0;
    return 3;
  }
  return 0;
}

// Whether the eight bytes at p (as many as there are) are ASCII.
inline bool AsciiRunAt(const uint8_t* p, size_t n) {
  if (n < 8) return false;
  uint64_t w;
  std::memcpy(&w, p, 8);
  return !(w & 0x8080808080808080ull);
}

// The prefix that `simple` holds, at o (n + kSpare bytes of room).
size_t EncodeSimple(const uint16_t* simple, bool asciiIdentity, bool latinTail, const WideEncode* wide, const uint8_t* in, size_t n,
                    char*& out, int64_t& count) {
  const bool wideKernel = wide && wide->usable && RunsWide();
  const bool vector = !wideKernel && QuibbetKernels::Active() != QuibbetKernel::SSE2;
  const bool latinKernel = vector && latinTail;
  const bool wide2Kernel = vector && !latinTail && wide && wide->usable;
  char* o = out;  // locals, kept in registers
  int64_t reps = 0;
  size_t i = 0;
  while (i < n) {
    if (wideKernel && n - i >= 128) {
      i += EncodeWideAVX512(*wide, in + i, n - i, o, reps);
    } else if (latinKernel && n - i >= 64) {
      i += EncodeLatinAVX2(in + i, n - i, o);
    } else if (wide2Kernel && n - i >= 64) {
      i += EncodeWideAVX2(*wide, in + i, n - i, o, reps);
    }
#if defined(__SSE2__)
    if (asciiIdentity) {
      // Sixteen bytes stored at once, then the run's end found in them.
      while (i + 16 <= n) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
        if (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(v))) {
          size_t k = static_cast<size_t>(__builtin_ctz(m));
          o += k;
          i += k;
          break;
        }
        o += 16;
        i += 16;
      }
    }
#endif
    if (!asciiIdentity) {
      // ASCII that is not itself (EBCDIC): eight characters a step through the table, so that a run costs
      // no test of which kind each character is.
      while (i + 8 <= n && AsciiRunAt(in + i, 8)) {
        uint16_t m[8];
        bool held = true;
        for (int j = 0; j < 8; ++j) {
          m[j] = simple[in[i + j]];
          held &= m[j] != 0;
        }
        if (!held) break;
        for (int j = 0; j < 8; ++j) {
          o[j] = static_cast<char>(m[j] & 0xFF);
          reps += m[j] >> 9;
        }
        o += 8;
        i += 8;
      }
    }
    // Then characters one at a time, a few at most: the one a kernel stopped at and those after it that
    // start with a lead of three bytes or more; without a kernel, up to the next run of ASCII.
    const bool kernel = wideKernel || latinKernel || wide2Kernel;
    for (int k = 0; k < 16 && i < n; ++k) {
      uint8_t b = in[i];
      if (k && (kernel ? b < 0xE0 : b < 0x80 && AsciiRunAt(in + i, n - i))) break;
      uint32_t c = b;
      size_t len = 1;
      if (n - i >= 2) {
        // ASCII and two-byte characters without a branch that depends on which of them it is.
        uint8_t b1 = in[i + 1];
        bool two = b >= 0xC2 && b < 0xE0 && (b1 & 0xC0) == 0x80;
        c = two ? (uint32_t{b} & 0x1F) << 6 | (b1 & 0x3F) : b;
        len = two ? 2 : 1;
        if (!two && b >= 0x80) len = CharAt(in + i, n - i, c);
      } else if (b >= 0x80) {
        len = 0;
      }
      uint16_t m = len ? simple[c] : 0;
      if (!m) {
        out = o;
        count += reps;
        return i;
      }
      *o++ = static_cast<char>(m & 0xFF);
      reps += m >> 9;
      i += len;
    }
  }
  out = o;
  count += reps;
  return i;
}

}  // namespace

size_t EncodeAppend(const uint16_t* simple, bool asciiIdentity, bool latinTail, const WideEncode* wide,
                    const uint8_t* in, size_t n, std::string& out, int64_t& reps) {
  const size_t at = out.size();
  size_t used = 0;
#if defined(__cpp_lib_string_resize_and_overwrite)
  // One byte at most for each byte of UTF-8.
  const size_t room = n + kSpare;
  if (out.capacity() < at + room) QuibbetReserveLarge(out, at + room);
  out.resize_and_overwrite(at + room, [&](char* data, size_t) {
    char* o = data + at;
    used = EncodeSimple(simple, asciiIdentity, latinTail, wide, in, n, o, reps);
    return static_cast<size_t>(o - data);
  });
#else
  std::string buf(n + kSpare, '\0');
  char* o = buf.data();
  used = EncodeSimple(simple, asciiIdentity, latinTail, wide, in, n, o, reps);
  out.append(buf.data(), static_cast<size_t>(o - buf.data()));
#endif
  return used;
}

}  // namespace byte_table
