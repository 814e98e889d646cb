#include "platform/PairTableDecode.h"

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
    t->classes[b] = static_cast<uint8_t>((leads[b] ? 1 : 0) | (2 * after[b] > leadCount ? 2 : 0));
    uint8_t bit = static_cast<uint8_t>(1 << (b & 7));
    if (t->classes[b] & 1) ((b & 8) ? t->leadHigh : t->leadLow)[b >> 4] |= bit;
    if (t->classes[b] & 2) ((b & 8) ? t->trailHigh : t->trailLow)[b >> 4] |= bit;
  }
  // Row 0 holds the bytes that lead no pair, by themselves.
  if (t->classes[0] & 1) return nullptr;
  t->entries.assign(0x10000, Table::kOpen);
  for (int b0 = 0; b0 < 256; ++b0) {
    const bool lead = t->classes[b0] & 1;
    for (int b1 = 0; b1 < (lead ? 256 : 1); ++b1) {
      const Step s = step(static_cast<uint8_t>(b0), static_cast<uint8_t>(b1));
      const bool pair = lead && (t->classes[b1] & 2);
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

}  // namespace

size_t Decode(const Table& t, const uint8_t* in, size_t n, char*& o) {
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
    uint64_t leads = 0, trails = 0;
    uint16_t keys[64];
    for (int k = 0; k < 64; ++k) {
      const uint64_t c = t.classes[b[k]];
      leads |= (c & 1) << k;
      trails |= (c >> 1) << k;
      keys[k] = static_cast<uint16_t>(c & 1 ? b[k] << 8 | b[k + 1] : b[k]);
    }
    trails = trails >> 1 | static_cast<uint64_t>(t.classes[b[64]] >> 1) << 63;
    const uint64_t pairs = leads & trails;
    const uint64_t seconds = Seconds(pairs, carried);
    if (!Characters(entries, keys, ~seconds, o)) break;
    carried = CarriedOut(pairs, carried, seconds);
    i += 64;
  }
  return i + carried;
}

}  // namespace pair_table
