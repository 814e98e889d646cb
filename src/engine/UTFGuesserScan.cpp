// The guesser's linear scans over whole texts: the zero-byte pattern in vector registers, and the
// validity of the UTF forms, which is Quibbet::Verify's.
#include <algorithm>
#include <cstring>

#include "engine/UTFGuesser.h"

UTFGuesser::ZeroScan UTFGuesser::ScanZeros(const uint8_t* p, size_t n) {
  // Per-lane byte counters, emptied before they can wrap; lanes keep the parity of the position
  // because every block starts at an even offset.
  typedef uint8_t Lanes __attribute__((vector_size(16)));
  constexpr size_t kLane = sizeof(Lanes);
  ZeroScan r;
  r.firstEquals = n;
  Lanes orAll = {};
  size_t i = 0;
  while (n - i >= kLane) {
    size_t start = i;
    size_t rounds = std::min<size_t>(255, (n - i) / kLane);
    Lanes zeros = {};
    Lanes equals = {};
    for (size_t k = 0; k < rounds; ++k, i += kLane) {
      Lanes v;
      std::memcpy(&v, p + i, kLane);
      zeros -= reinterpret_cast<Lanes>(v == 0);
      equals |= reinterpret_cast<Lanes>(v == '=');
      orAll |= v;
    }
    for (size_t j = 0; j < kLane; j += 2) {
      r.first += zeros[j];
      r.second += zeros[j + 1];
    }
    if (r.firstEquals == n) {
      uint8_t any = 0;
      for (size_t j = 0; j < kLane; ++j) any |= equals[j];
      if (any) r.firstEquals = static_cast<size_t>(static_cast<const uint8_t*>(std::memchr(p + start, '=', i - start)) - p);
    }
  }
  uint8_t high = 0;
  for (size_t j = 0; j < kLane; ++j) high |= orAll[j];
  for (; i < n; ++i) {
    if (p[i] == 0) ++((i & 1) ? r.second : r.first);
    if (p[i] == '=' && r.firstEquals == n) r.firstEquals = i;
    high |= p[i];
  }
  r.ascii = high < 0x80;
  return r;
}

bool UTFGuesser::IsValid(const Quibbet& data) { return data.Verify() == 0; }
