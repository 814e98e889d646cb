/*
 * Builds and walks the compiled key trie behind QuibbetDictionary searches. Build turns ascending
 * keys into flat slot arrays in two passes, and Clear returns every field to the empty state
 * between them. Find moves through the data with NextStart to bytes that can begin a key and asks
 * Longest for the longest match at each one. Build must run before any search.
 */
#include "quibbet/QuibbetDictionary.h"

#include <cstring>

namespace quibbet_detail {

void KeyTrie::Clear() {
  slots_.clear();
  ids_.clear();
  rootBase_ = 0;
  rootLo_ = rootCount_ = 0;
  empty_ = true;
  // starts_ is a plain array, so it is cleared byte-wise.
  std::memset(starts_, 0, sizeof starts_);
  startCount_ = 0;
  asciiFree_ = false;
}

// Sorted keys make every new child the last child of its parent, so a first pass can build the
// trie with plain lists; a second lays the children out in slots.
void KeyTrie::Build(const std::vector<std::string_view>& sortedKeys) {
  struct Tmp {
    int32_t id = -1;
    uint32_t base = 0;
    std::vector<std::pair<uint8_t, uint32_t>> kids;
  };
  std::vector<Tmp> tmp(1);
  for (size_t i = 0; i < sortedKeys.size(); ++i) {
    uint32_t n = 0;
    for (char ch : sortedKeys[i]) {
      uint8_t b = static_cast<uint8_t>(ch);
      // Because keys are sorted, a shared prefix always continues through the last child added;
      // any other byte starts a new child.
      if (tmp[n].kids.empty() || tmp[n].kids.back().first != b) {
        uint32_t c = static_cast<uint32_t>(tmp.size());
        tmp[n].kids.emplace_back(b, c);
        tmp.emplace_back();
        n = c;
      } else {
        n = tmp[n].kids.back().second;
      }
    }
    tmp[n].id = static_cast<int32_t>(i);
  }

  Clear();
  auto lo = [&](const Tmp& t) -> unsigned { return t.kids.empty() ? 0 : t.kids.front().first; };
  auto count = [&](const Tmp& t) -> unsigned {
    return t.kids.empty() ? 0 : t.kids.back().first - t.kids.front().first + 1u;
  };
  size_t total = 0;
  // Example: keys "ab", "ac", "b" give a root with children a and b (base 0, 2 slots), node a with
  // children b and c (base 2), and leaves with 0 slots; the total is 4 slots.
  for (Tmp& t : tmp) {
    t.base = static_cast<uint32_t>(total);
    total += count(t);
  }
  slots_.assign(total, 0);
  ids_.assign(total, -1);
  for (const Tmp& t : tmp) {
    for (auto [b, c] : t.kids) {
      const Tmp& k = tmp[c];
      size_t at = t.base + (b - lo(t));
      slots_[at] = uint64_t{k.base} | (uint64_t{lo(k)} << 32) | (uint64_t{count(k)} << 40) |
                   (k.id >= 0 ? kTerminal : 0);
      ids_[at] = k.id;
    }
  }
  rootBase_ = tmp[0].base;
  rootLo_ = lo(tmp[0]);
  rootCount_ = count(tmp[0]);
  empty_ = tmp[0].kids.empty();
  for (auto [b, c] : tmp[0].kids) {
    starts_[b] = true;
    ++startCount_;
    // After the loop onlyStart_ holds the last root child, which is the right byte only when
    // startCount_ is 1.
    onlyStart_ = b;
  }
  // Children are kept in ascending order, so the front child is the lowest first byte of any key.
  asciiFree_ = !empty_ && tmp[0].kids.front().first >= 0x80;
}

const uint8_t* KeyTrie::NextOnlyStart(const uint8_t* p, const uint8_t* end) const {
  if (p >= end || startCount_ == 0) return end;
  const void* hit = std::memchr(p, onlyStart_, static_cast<size_t>(end - p));
  return hit ? static_cast<const uint8_t*>(hit) : end;
}

const uint8_t* KeyTrie::Find(const uint8_t* p, const uint8_t* end, size_t* length, int32_t* id,
                             int32_t skip) const {
  // After a miss the scan moves on by one byte, so matches that overlap are still tried.
  for (p = NextStart(p, end); p < end; p = NextStart(p + 1, end)) {
    size_t n = Longest(p, end, id, skip);
    if (n) {
      *length = n;
      return p;
    }
  }
  *length = 0;
  return end;
}

}  // namespace quibbet_detail
