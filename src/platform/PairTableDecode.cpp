/*
 * Builds the flat table that the block kernels read, and runs the baseline kernel over a text,
 * handing refused blocks to the caller's steps. Make turns the step function into class bits,
 * nibble bitmaps for the AVX2 kernel, byte ranges for the SSE2 kernel and 65536 ready entries.
 * Decode classifies each 64-byte block from the ranges or, failing that, from the class table,
 * then finds the second bytes with Seconds and writes through Characters. It carries a pair that
 * crosses into the next block. DecodeInto alternates Decode with the steps inside one string
 * buffer.
 */
#include "platform/PairTableDecode.h"

#include <algorithm>
#include <cstring>

#include "platform/PairTableBlock.h"
#include "quibbet/QuibbetKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pair_table {

std::unique_ptr<Table> Make(const std::function<Step(uint8_t, uint8_t)>& step, const std::array<bool, 256>& leads,
                            bool asciiIdentity, uint8_t asciiOther) {
  // A byte may follow a lead when it does after most leads; the entries catch the leads that differ.
  std::array<int, 256> after{};
  int leadCount = 0;
  for (int b0 = 0; b0 < 256; ++b0) {
    if (!leads[b0]) continue;
    ++leadCount;
    for (int b1 = 0; b1 < 256; ++b1)
      if (step(static_cast<uint8_t>(b0), static_cast<uint8_t>(b1)).used == 2) ++after[b1];
  }
  if (!leadCount) return nullptr;
  auto t = std::make_unique<Table>();
  for (int b = 0; b < 256; ++b) {
    // Bit 1 needs a strict majority of leads: with 3 leads, a byte taken by 2 gets it (4 > 3), one
    // taken by 1 does not.
    t->classes[b] = static_cast<uint8_t>((leads[b] ? 1 : 0) | (2 * after[b] > leadCount ? 2 : 0));
    uint8_t bit = static_cast<uint8_t>(1 << (b & 7));
    if (t->classes[b] & 1) ((b & 8) ? t->leadHigh : t->leadLow)[b >> 4] |= bit;
    if (t->classes[b] & 2) ((b & 8) ? t->trailHigh : t->trailLow)[b >> 4] |= bit;
  }
  for (uint8_t bit : {1, 2}) {
    std::vector<Table::Range>& ranges = bit == 1 ? t->leadRanges : t->trailRanges;
    for (int b = 0; b < 256; ++b) {
      if (!(t->classes[b] & bit)) continue;
      if (b && (t->classes[b - 1] & bit)) ranges.back().last = static_cast<uint8_t>(b);
      else ranges.push_back({static_cast<uint8_t>(b), static_cast<uint8_t>(b)});
    }
    // With more than four ranges the list is left empty, so Classify declines and Decode
    // classifies byte by byte from `classes`.
    if (ranges.size() > 4) ranges.clear();
  }
  // Row 0 holds the bytes that lead no pair, by themselves.
  if (t->classes[0] & 1) return nullptr;
  // An entry left open has length byte 0xC0 (192), which carries a block's output past three bytes
  // per start, so Characters refuses that block.
  t->entries.assign(0x10000, Table::kOpen);
  for (int b0 = 0; b0 < 256; ++b0) {
    const bool lead = t->classes[b0] & 1;
    for (int b1 = 0; b1 < (lead ? 256 : 1); ++b1) {
      const Step s = step(static_cast<uint8_t>(b0), static_cast<uint8_t>(b1));
      const bool pair = lead && (t->classes[b1] & 2);
      // An entry is kept only where one look-up does it all: no replacement, one to three UTF-8
      // bytes, and the step using exactly the bytes the classes pair.
      if (s.isLong || s.reps || s.len < 1 || s.len > 3 || s.used != (pair ? 2 : 1)) continue;
      t->entries[static_cast<size_t>(lead ? b0 << 8 | b1 : b0)] = (s.utf8 & 0xFFFFFFu) | uint32_t{s.len} << 24;
    }
  }
  t->asciiCopy = asciiIdentity;
  t->other = asciiOther;
  return t;
}

namespace {

// Whether the 64 bytes at b are ASCII without `other`.
bool AsciiBlock(const uint8_t* b, uint8_t other) {
#if defined(__SSE2__)
  // The compare gives FF for a byte equal to `other`, so its high bit joins those of bytes at 0x80
  // and above.
  const __m128i stop = _mm_set1_epi8(static_cast<char>(other));
  __m128i any = _mm_setzero_si128();
  for (int k = 0; k < 64; k += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    any = _mm_or_si128(any, _mm_or_si128(v, _mm_cmpeq_epi8(v, stop)));
  }
  return !_mm_movemask_epi8(any);
#else
  for (int k = 0; k < 64; ++k)
    if (b[k] >= 0x80 || b[k] == other) return false;
  return true;
#endif
}

#if defined(__SSE2__)
// Per byte of v: FF when it is in one of the ranges.
inline __m128i In(const std::vector<Table::Range>& ranges, __m128i v) {
  __m128i in = _mm_setzero_si128();
  for (const Table::Range& r : ranges) {
    // With a wrapping subtraction and then a saturating one, only bytes in range reach zero. For
    // [0x81, 0x9F], 0x85 gives 4 and then 0, so it is in. 0x7F wraps to 0xFE and leaves 0xE0, so
    // it is out.
    __m128i off = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(r.first)));
    __m128i over = _mm_subs_epu8(off, _mm_set1_epi8(static_cast<char>(r.last - r.first)));
    in = _mm_or_si128(in, _mm_cmpeq_epi8(over, _mm_setzero_si128()));
  }
  return in;
}

// The classes of the 64 places at b as bits, and the entries' indexes of the places, from registers.
bool Classify(const Table& t, const uint8_t* b, uint64_t& pairs, uint16_t* keys) {
  if (t.leadRanges.empty() || t.trailRanges.empty()) return false;
  uint64_t leads = 0, trails = 0;
  for (int k = 0; k < 64; k += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    // Reading at b + k + 1 reaches b[64], past the block, so trail bit k means byte k + 1 may
    // follow.
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k + 1));
    __m128i lead = In(t.leadRanges, v);
    leads |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(lead))} << k;
    trails |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(In(t.trailRanges, next)))} << k;
    // b0 << 8 | b1 where b0 leads, else b0.
    __m128i high = _mm_and_si128(v, lead);
    __m128i low = _mm_or_si128(_mm_andnot_si128(lead, v), _mm_and_si128(lead, next));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + k), _mm_unpacklo_epi8(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + k + 8), _mm_unpackhi_epi8(low, high));
  }
  pairs = leads & trails;
  return true;
}
#else
bool Classify(const Table&, const uint8_t*, uint64_t&, uint16_t*) { return false; }
#endif

}  // namespace

size_t Decode(const Table& t, const uint8_t* in, size_t n, char*& o) {
  // Every kernel other than SSE2 goes to DecodeAVX2.
  if (QuibbetKernels::Active() != QuibbetKernel::SSE2) return DecodeAVX2(t, in, n, o);
  const uint32_t* entries = t.entries.data();
  size_t i = 0;
  uint64_t carried = 0;
  while (i + 65 <= n) {
    const uint8_t* b = in + i;
    if (!carried && t.asciiCopy && AsciiBlock(b, t.other)) {
      std::memcpy(o, b, 64);
      o += 64;
      i += 64;
      continue;
    }
    uint64_t pairs;
    uint16_t keys[64];
    if (!Classify(t, b, pairs, keys)) {
      uint64_t leads = 0, trails = 0;
      for (int k = 0; k < 64; ++k) {
        const uint64_t c = t.classes[b[k]];
        leads |= (c & 1) << k;
        trails |= (c >> 1) << k;
        keys[k] = static_cast<uint16_t>(c & 1 ? b[k] << 8 | b[k + 1] : b[k]);
      }
      // Shifting trails right by one lines byte k + 1 up with place k; place 63 takes its bit from
      // b[64].
      pairs = leads & (trails >> 1 | static_cast<uint64_t>(t.classes[b[64]] >> 1) << 63);
    }
    const uint64_t seconds = Seconds(pairs, carried);
    if (!Characters(entries, keys, ~seconds, o)) break;
    carried = CarriedOut(pairs, carried, seconds);
    i += 64;
  }
  // When the last block's pair takes place 0 of the next, that byte counts as used, so the length
  // ends at a character.
  return i + carried;
}

bool DecodeInto(const Table& t, const uint8_t* in, size_t n, size_t room, std::string& out,
                const std::function<const uint8_t*(const uint8_t*, const uint8_t*, char*&)>& steps) {
#if defined(__cpp_lib_string_resize_and_overwrite)
  const size_t start = out.size();
  out.resize_and_overwrite(start + room + kSlack, [&](char* data, size_t) {
    char* o = data + start;
    const uint8_t* p = in;
    const uint8_t* const end = in + n;
    const uint8_t* blocksFrom = p;  // the blocks go on from here
    size_t skip = 64;
    while (p < end) {
      if (p >= blocksFrom && end - p >= 65) {
        const size_t left = static_cast<size_t>(end - p);
        const size_t used = Decode(t, p, left, o);
        p += used;
        // Stopped before a block it leaves to the steps: they take that block, and twice as much each time
        // no block in between was whole, so that text full of faults is not read twice over.
        if (used + 65 <= left) {
          // used + 65 <= left means a block was refused, not that the input ran short. Refusals
          // with nothing decoded double the skip from 64 (128, 256, and so on up to 4096).
          skip = used ? 64 : std::min(2 * skip, size_t{4096});
          blocksFrom = p + std::min(skip, static_cast<size_t>(end - p));
        }
        continue;
      }
      // The steps may stop past blocksFrom when a character crosses it; blocks resume from there.
      p = steps(p, p < blocksFrom ? blocksFrom : end, o);
    }
    return static_cast<size_t>(o - data);
  });
  return true;
#else
  (void)t, (void)in, (void)n, (void)room, (void)out, (void)steps;
  return false;
#endif
}

}  // namespace pair_table
