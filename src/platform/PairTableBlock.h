// The part of a 64-byte block that PairTableDecode.cpp and its AVX2 kernel share: where the characters
// start, and their look-ups. Each file compiles its own copy (for its own processor), hence the unnamed
// namespace.
#pragma once

#include <cstdint>
#include <cstring>

namespace pair_table {
namespace {

// The places of a block that are the second byte of a pair. `pairs`: the places whose byte takes the next
// along when a character starts there; `carried` (0 or 1): place 0 was taken by the block before. A run
// of such places pairs off from its first place, so every other place of the run, and the place after it
// when the run is odd, is a second byte: found for all runs at once by adding each run's first bit, which
// carries through the run, apart for runs that start at even and at odd places.
inline uint64_t Seconds(uint64_t pairs, uint64_t carried) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  pairs &= ~carried;
  const uint64_t firsts = pairs & ~(pairs << 1);
  const uint64_t evenRuns = (pairs + (firsts & kEven)) ^ pairs;  // each run from its first place to the one after
  const uint64_t oddRuns = (pairs + (firsts & ~kEven)) ^ pairs;
  return (evenRuns & ~kEven) | (oddRuns & kEven) | carried;
}

// Whether the pair started last in the block takes place 0 of the next.
inline uint64_t CarriedOut(uint64_t pairs, uint64_t carried, uint64_t seconds) {
  return ((pairs & ~carried) & ~seconds) >> 63;
}

// Writes the characters that start at the set places of `starts`, keys[k] being the entry's index for
// place k; false, with out unmoved, when one of them is left to the step road. Each
// store writes four bytes and the next one overwrites what lay past the character; an entry left open
// moves o on by 192, which no block of real characters reaches (three bytes at most for each).
inline bool Characters(const uint32_t* entries, const uint16_t* keys, uint64_t starts, char*& out) {
  char* o = out;
  uint64_t count = starts - ((starts >> 1) & 0x5555555555555555ull);  // bits set, without a popcnt instruction
  count = (count & 0x3333333333333333ull) + ((count >> 2) & 0x3333333333333333ull);
  count = (((count + (count >> 4)) & 0x0F0F0F0F0F0F0F0Full) * 0x0101010101010101ull) >> 56;
  const size_t most = 3 * static_cast<size_t>(count);
  while (starts) {
    const unsigned k = static_cast<unsigned>(__builtin_ctzll(starts));
    starts &= starts - 1;
    const uint32_t e = entries[keys[k]];
    std::memcpy(o, &e, 4);
    o += e >> 24;
  }
  if (static_cast<size_t>(o - out) > most) return false;
  out = o;
  return true;
}

}  // namespace
}  // namespace pair_table
