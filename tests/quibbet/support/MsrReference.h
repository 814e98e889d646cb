// A slow, obviously correct multi search-and-replace, to check MSR against.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quibbet/Quibbet.h"

namespace msr_reference {

// The reference at position i of text: length of the entity there (0 when none) and its text.
inline size_t Entity(const std::string& text, size_t i, std::string* out) {
  static const std::pair<const char*, const char*> named[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
  for (auto [name, ch] : named) {
    if (text.compare(i, std::string(name).size(), name) == 0) {
      *out = ch;
      return std::string(name).size();
    }
  }
  if (text.compare(i, 2, "&#") != 0) return 0;
  bool hex = i + 2 < text.size() && text[i + 2] == 'x';
  std::string digits;
  size_t j = i + (hex ? 3 : 2);
  const std::string allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  while (j < text.size() && allowed.find(text[j]) != std::string::npos) digits += text[j++];
  if (digits.empty() || j >= text.size() || text[j] != ';') return 0;
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  if (digits.size() > 8) return 0;
  unsigned long v = std::stoul(digits, nullptr, hex ? 16 : 10);
  if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *out = Quibbet::Chr(static_cast<uint32_t>(v)).Str();
  return j + 1 - i;
}

// Later pairs replace earlier ones with the same search value; empty search values are ignored.
inline std::string ReplaceAll(const std::vector<std::pair<std::string, std::string>>& pairs,
                              const std::string& text, bool entities) {
  std::map<std::string, std::string> table;
  for (const auto& [k, v] : pairs)
    if (!k.empty()) table[k] = v;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t best = 0;
    std::string rep;
    for (const auto& [k, v] : table) {
      if (k.size() > best && text.compare(i, k.size(), k) == 0) {
        best = k.size();
        rep = v;
      }
    }
    std::string ent;
    size_t elen = entities ? Entity(text, i, &ent) : 0;
    if (elen > best) {
      best = elen;
      rep = ent;
    }
    if (best == 0) {
      out += text[i++];
    } else {
      out += rep;
      i += best;
    }
  }
  return out;
}

}  // namespace msr_reference
