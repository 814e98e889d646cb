// A set of byte values, for the forward searches of Quibbet (InCharSet, OutCharSet) and the parsers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QuibbetCharSet {
 public:
  QuibbetCharSet() = default;
  // The set of the bytes of `members` (repeats are harmless).
  explicit QuibbetCharSet(std::string_view members) { AddBytes(members); }
  QuibbetCharSet(const char* members) : QuibbetCharSet(std::string_view(members)) {}
  QuibbetCharSet(const std::string& members) : QuibbetCharSet(std::string_view(members)) {}

  bool HasChar(uint8_t b) const { return (bits_[b >> 6] >> (b & 63)) & 1; }
  bool HasChar(int b) const { return b >= 0 && b <= 255 && HasChar(static_cast<uint8_t>(b)); }

  void Add(uint8_t b) { bits_[b >> 6] |= uint64_t{1} << (b & 63); }
  void Remove(uint8_t b) { bits_[b >> 6] &= ~(uint64_t{1} << (b & 63)); }
  void AddBytes(std::string_view bytes) {
    for (char c : bytes) Add(static_cast<uint8_t>(c));
  }

  // Every byte value not in this set.
  QuibbetCharSet Inverted() const {
    QuibbetCharSet r;
    for (int i = 0; i < 4; ++i) r.bits_[i] = ~bits_[i];
    return r;
  }

  int Count() const {
    int n = 0;
    for (uint64_t w : bits_) n += __builtin_popcountll(w);
    return n;
  }

  // The member bytes in ascending order.
  std::string ToString() const {
    std::string s;
    for (int b = 0; b < 256; ++b)
      if (HasChar(static_cast<uint8_t>(b))) s += static_cast<char>(b);
    return s;
  }

  bool operator==(const QuibbetCharSet&) const = default;

 private:
  std::array<uint64_t, 4> bits_{};
};
