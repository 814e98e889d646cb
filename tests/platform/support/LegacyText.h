// Shared by the tests of the legacy encodings: the encodings ICU converts, UTF-8 of a code point, and
// bytes written as hex for readable failures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextEncoding.h"

// Every legacy encoding of the registry that ICU converts (the tables are made from ICU alone).
inline std::vector<const TextEncoding*> Legacy() {
  std::vector<const TextEncoding*> out;
  for (uint32_t base = 0; base < 0x1000; ++base) {
    const TextEncoding* e = GetTextEncoding(base);
    if (e && base != 0x100 && !e->icuName.empty() && e->CanConvert()) out.push_back(e);
  }
  return out;
}

inline std::string Utf8Of(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// "61 3F 62" for "a?b".
inline std::string HexOf(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
