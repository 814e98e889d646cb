// A byte-to-byte map: every byte maps to itself unless the map says otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class QuibbetByteMap {
 public:
  QuibbetByteMap() {
    for (int i = 0; i < 256; ++i) map_[i] = static_cast<uint8_t>(i);
  }
  // Byte i of `from` maps to byte i of `to`; pairs beyond the shorter of the two are ignored, and a
  // source byte listed twice takes its later target.
  QuibbetByteMap(std::string_view from, std::string_view to) : QuibbetByteMap() {
    size_t n = from.size() < to.size() ? from.size() : to.size();
    for (size_t i = 0; i < n; ++i) map_[static_cast<uint8_t>(from[i])] = static_cast<uint8_t>(to[i]);
  }

  uint8_t Map(uint8_t b) const { return map_[b]; }
  void Set(uint8_t from, uint8_t to) { map_[from] = to; }

  // Maps `n` bytes in place.
  void Apply(uint8_t* data, size_t n) const {
    for (size_t i = 0; i < n; ++i) data[i] = map_[data[i]];
  }
  // Maps `n` bytes from `src` into `dst` (which may be `src`).
  void Apply(const uint8_t* src, uint8_t* dst, size_t n) const {
    for (size_t i = 0; i < n; ++i) dst[i] = map_[src[i]];
  }

  bool operator==(const QuibbetByteMap&) const = default;

 private:
  std::array<uint8_t, 256> map_;
};
