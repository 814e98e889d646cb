// Shared by the tests of the legacy encodings: the encodings ICU converts, UTF-8 of a code point, and
// bytes written as hex for readable failures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LegacyTables.h"
#include "platform/TextEncoding.h"
#include "quibbet/AppendUTF8.h"

// Every legacy encoding of the registry that ICU converts, and with builtIn also those that a built-in
// table converts (the fast tables are made from those alone).
inline std::vector<const TextEncoding*> Legacy(bool builtIn = false) {
  std::vector<const TextEncoding*> out;
  for (uint32_t base = 0; base < 0x1000; ++base) {
    const TextEncoding* e = GetTextEncoding(base);
    if (e && base != 0x100 && (!e->icuName.empty() || (builtIn && LegacyTables::Find(e))) && e->CanConvert())
      out.push_back(e);
  }
  return out;
}

// Every legacy encoding the program offers that this machine converts: through ICU, iconv or a built-in
// table.
inline std::vector<const TextEncoding*> Offered() {
  std::vector<const TextEncoding*> out;
  for (uint32_t base = 0; base < 0x1000; ++base) {
    const TextEncoding* e = GetTextEncoding(base);
    if (e && base != 0x100 && e->CanConvert()) out.push_back(e);
  }
  return out;
}

inline std::string Utf8Of(uint32_t c) {
  std::string s;
  AppendUTF8(s, c);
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

// One conversion of a table of cases: the bytes it gives and how many characters it replaced.
struct ReplacementCase {
  const char* name;
  const TextEncoding* (*from)();
  const TextEncoding* (*to)();
  std::string in;
  std::string out;
  int64_t replaced;
};
