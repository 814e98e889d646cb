#include "quibbet/QuibbetDictionary.h"

#include <cstring>

namespace quibbet_detail {

void KeyTrie::Clear() {
  nodes_.assign(1, Node{});
  kids_.clear();
  std::memset(starts_, 0, sizeof starts_);
  startCount_ = 0;
}

// Sorted keys make every new child the last child of its parent, so a first pass can build the
// trie with plain lists; a second lays each node's children out as one slot per byte between its
// lowest and highest child byte.
void KeyTrie::Build(const std::vector<std::string_view>& sortedKeys) {
  struct Tmp {
    int32_t id = -1;
    std::vector<std::pair<uint8_t, uint32_t>> kids;
  };
  std::vector<Tmp> tmp(1);
  for (size_t i = 0; i < sortedKeys.size(); ++i) {
    uint32_t n = 0;
    for (char ch : sortedKeys[i]) {
      uint8_t b = static_cast<uint8_t>(ch);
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
  nodes_.resize(tmp.size());
  size_t slots = 0;
  for (const Tmp& t : tmp)
    if (!t.kids.empty()) slots += t.kids.back().first - t.kids.front().first + 1u;
  kids_.assign(slots, 0);
  uint32_t base = 0;
  for (size_t i = 0; i < tmp.size(); ++i) {
    Node& nd = nodes_[i];
    nd.id = tmp[i].id;
    if (tmp[i].kids.empty()) continue;
    nd.lo = tmp[i].kids.front().first;
    nd.count = static_cast<uint16_t>(tmp[i].kids.back().first - nd.lo + 1u);
    nd.base = base;
    for (auto [b, c] : tmp[i].kids) kids_[base + (b - nd.lo)] = c;
    base += nd.count;
  }
  for (auto [b, c] : tmp[0].kids) {
    starts_[b] = true;
    ++startCount_;
    onlyStart_ = b;
  }
}

const uint8_t* KeyTrie::NextStart(const uint8_t* p, const uint8_t* end) const {
  if (p >= end || startCount_ == 0) return end;
  if (startCount_ == 1) {
    const void* hit = std::memchr(p, onlyStart_, static_cast<size_t>(end - p));
    return hit ? static_cast<const uint8_t*>(hit) : end;
  }
  while (p < end && !starts_[*p]) ++p;
  return p;
}

const uint8_t* KeyTrie::Find(const uint8_t* p, const uint8_t* end, size_t* length, int32_t* id,
                             int32_t skip) const {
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
