// Byte fixtures for the guesser tests: hex bytes and texts encoded in each Unicode form by a small
// encoder of its own, so the fixtures do not depend on the converters under test.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace guesser_test {

// "FF FE 48 00" -> those bytes.
inline std::string Hex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out += static_cast<char>(std::strtoul(std::string(hex.substr(i, 2)).c_str(), nullptr, 16));
    i += 2;
  }
  return out;
}

inline void Put(std::string& out, uint32_t unit, int bytes, bool bigEndian) {
  for (int k = 0; k < bytes; ++k) {
    int shift = bigEndian ? 8 * (bytes - 1 - k) : 8 * k;
    out += static_cast<char>((unit >> shift) & 0xFF);
  }
}

// The text in UTF-16 or UTF-32 with the given byte order, without a byte-order mark.
inline std::string Encode(std::u32string_view text, int utf, bool bigEndian) {
  std::string out;
  for (char32_t c : text) {
    if (utf == 32) {
      Put(out, c, 4, bigEndian);
    } else if (c < 0x10000) {
      Put(out, c, 2, bigEndian);
    } else {
      Put(out, 0xD800 + ((c - 0x10000) >> 10), 2, bigEndian);
      Put(out, 0xDC00 + ((c - 0x10000) & 0x3FF), 2, bigEndian);
    }
  }
  return out;
}

inline std::string U16BE(std::u32string_view t) { return Encode(t, 16, true); }
inline std::string U16LE(std::u32string_view t) { return Encode(t, 16, false); }
inline std::string U32BE(std::u32string_view t) { return Encode(t, 32, true); }
inline std::string U32LE(std::u32string_view t) { return Encode(t, 32, false); }

}  // namespace guesser_test
