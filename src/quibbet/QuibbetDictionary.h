// QuibbetDictionary: objects stored under byte keys, with exact lookups, longest-match search and a
// navigator that visits the keys in ascending byte order.
//
// A value is stored by value (V); for shared objects use a pointer type such as std::shared_ptr<T>.
// The address of a stored value stays the same until its key is removed, so callers may compare the
// pointers that searches return to tell stored objects apart.
//
// The empty key can be stored and looked up exactly, but searches never find it: a key of no bytes
// would match everywhere and advance nothing.
//
// The search structure is built on the first search after a change, so even searches change the
// object: a dictionary is not for use from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quibbet/Quibbet.h"

namespace quibbet_detail {

// Compiled longest-match structure over a set of keys; key i of the build list gets the id i.
class KeyTrie {
 public:
  // Keys must be in ascending byte order, unique and not empty.
  void Build(const std::vector<std::string_view>& sortedKeys);
  void Clear();
  bool Empty() const { return empty_; }

  // Length of the longest key that begins at p and ends by `end`, with its id in *id; 0 when none.
  // A key with the id `skip` is never taken.
  size_t Longest(const uint8_t* p, const uint8_t* end, int32_t* id, int32_t skip = -1) const {
    uint32_t base = rootBase_;
    unsigned lo = rootLo_, count = rootCount_;
    size_t best = 0;
    for (const uint8_t* s = p; s < end;) {
      unsigned off = static_cast<unsigned>(*s) - lo;
      if (off >= count) break;
      uint64_t slot = slots_[base + off];
      if (slot == 0) break;
      ++s;
      if (slot & kTerminal) {
        int32_t k = ids_[base + off];
        if (k != skip) {
          best = static_cast<size_t>(s - p);
          *id = k;
        }
      }
      base = static_cast<uint32_t>(slot);
      lo = static_cast<unsigned>(slot >> 32) & 0xFF;
      count = static_cast<unsigned>(slot >> 40) & 0x1FF;
    }
    return best;
  }

  // Whether some key begins with the byte b.
  bool Starts(uint8_t b) const { return starts_[b]; }
  // The first position at or after p where a key begins that fits by `end` (end when none), with the
  // longest key there in *length and *id.
  const uint8_t* Find(const uint8_t* p, const uint8_t* end, size_t* length, int32_t* id,
                      int32_t skip = -1) const;
  // The next byte at or after p that begins some key (end when none).
  const uint8_t* NextStart(const uint8_t* p, const uint8_t* end) const {
    if (startCount_ <= 1) return NextOnlyStart(p, end);
    for (;;) {
      // When no key begins with an ASCII byte, runs of ASCII are passed eight bytes at a time.
      if (asciiFree_) {
        while (end - p >= 8) {
          uint64_t w;
          std::memcpy(&w, p, 8);
          if (w & 0x8080808080808080ull) break;
          p += 8;
        }
      }
      if (p >= end) return end;
      if (starts_[*p]) return p;
      ++p;
    }
  }

 private:
  // Each node's children take one slot per byte from its lowest to its highest child byte. A slot
  // describes its child whole (where the child's own slots begin, its lowest byte, how many slots it
  // has, whether a key ends there), so each step of a walk reads one slot; 0 marks a byte with no
  // child. ids_ holds, per slot, the id of the key ending at that child.
  static constexpr uint64_t kTerminal = uint64_t{1} << 49;
  std::vector<uint64_t> slots_;
  std::vector<int32_t> ids_;
  uint32_t rootBase_ = 0;
  unsigned rootLo_ = 0, rootCount_ = 0;
  bool empty_ = true;
  bool starts_[256] = {};
  int startCount_ = 0;
  uint8_t onlyStart_ = 0;  // the single first byte when startCount_ is 1
  bool asciiFree_ = false;  // no key begins with a byte below 128

  const uint8_t* NextOnlyStart(const uint8_t* p, const uint8_t* end) const;
};

template <class V>
bool IsNilValue(const V& v) {
  if constexpr (requires { v.IsNil(); })
    return v.IsNil();
  else if constexpr (requires { v == nullptr; })
    return v == nullptr;
  else
    return false;
}

}  // namespace quibbet_detail

template <class V>
class QuibbetNavigator;

template <class V = Quibbet>
class QuibbetDictionary {
 public:
  using Value_t = V;
  using Map = std::map<std::string, V, std::less<>>;

  QuibbetDictionary() = default;
  QuibbetDictionary(const QuibbetDictionary& o) : map_(o.map_) {}
  QuibbetDictionary(QuibbetDictionary&& o) noexcept : map_(std::move(o.map_)) { o.Clear(); }
  QuibbetDictionary& operator=(const QuibbetDictionary& o) {
    if (this != &o) {
      map_ = o.map_;
      dirty_ = true;
    }
    return *this;
  }
  QuibbetDictionary& operator=(QuibbetDictionary&& o) noexcept {
    if (this != &o) {
      map_ = std::move(o.map_);
      dirty_ = true;
      o.Clear();
    }
    return *this;
  }

  // --- Exact access ---------------------------------------------------------------------------
  int64_t Count() const { return static_cast<int64_t>(map_.size()); }
  bool HasKey(std::string_view key) const { return map_.find(key) != map_.end(); }
  // Assigning form: true makes the key present (with a default value when it was absent), false
  // removes it.
  void HasKey(std::string_view key, bool present) {
    if (present) {
      if (!HasKey(key)) Set(key, V{});
    } else {
      Remove(key);
    }
  }
  const V* Find(std::string_view key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  V* Find(std::string_view key) {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  // The stored value, or V{} (nil) when the key is absent.
  V Value(std::string_view key) const {
    const V* v = Find(key);
    return v ? *v : V{};
  }
  // Stores the value under the key, replacing an earlier one; the address of a replaced value stays.
  void Set(std::string_view key, V value) {
    auto it = map_.find(key);
    if (it != map_.end()) {
      it->second = std::move(value);
    } else {
      map_.emplace(std::string(key), std::move(value));
      dirty_ = true;
    }
  }
  // Stores the value unless the key is present already; answers whether it stored.
  bool SetIfAbsent(std::string_view key, V value) {
    if (HasKey(key)) return false;
    Set(key, std::move(value));
    return true;
  }
  bool Remove(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    map_.erase(it);
    dirty_ = true;
    return true;
  }
  void Clear() {
    map_.clear();
    dirty_ = true;
  }
  // Store under a text key / a byte-string key; a nil value removes the key.
  void ValueStr(std::string_view key, V value) {
    if (quibbet_detail::IsNilValue(value))
      Remove(key);
    else
      Set(key, std::move(value));
  }
  void ValueTarn(const Quibbet& key, V value) { ValueStr(key.View(), std::move(value)); }

  // --- Longest-match search -------------------------------------------------------------------
  // The first position at or after start (1-based) at which a key begins, among the `length` bytes
  // from start (kToEnd: to the end); 0 when there is none. *foundLength gets the length of the
  // longest key there and *found its stored value; a value whose address is `ignore` is never
  // taken.
  int64_t SearchObj(std::string_view data, const V* ignore, int64_t start, int64_t length,
                    int64_t& foundLength, const V*& found) const {
    foundLength = 0;
    found = nullptr;
    Compile();
    int64_t size = static_cast<int64_t>(data.size());
    if (start < 1) start = 1;
    if (start > size || length <= 0) return 0;
    int64_t stop = (length >= Quibbet::kToEnd || length > size - start + 1) ? size + 1 : start + length;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(data.data());
    int32_t skip = -1;
    if (ignore) {
      for (size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == ignore) skip = static_cast<int32_t>(i);
    }
    size_t len = 0;
    int32_t id = -1;
    const uint8_t* end = base + (stop - 1);
    const uint8_t* p = trie_.Find(base + (start - 1), end, &len, &id, skip);
    if (p == end) return 0;
    foundLength = static_cast<int64_t>(len);
    found = ids_[static_cast<size_t>(id)];
    return (p - base) + 1;
  }
  int64_t SearchObj(const Quibbet& data, const V* ignore, int64_t start, int64_t length,
                    int64_t& foundLength, const V*& found) const {
    return SearchObj(data.View(), ignore, start, length, foundLength, found);
  }
  // The same search without the value.
  int64_t Search(const Quibbet& data, int64_t start, int64_t length = Quibbet::kToEnd) const {
    int64_t len;
    return Search(data, start, length, len);
  }
  int64_t Search(const Quibbet& data, int64_t start, int64_t length, int64_t& foundLength) const {
    const V* found;
    return SearchObj(data.View(), nullptr, start, length, foundLength, found);
  }

  // Builds the search structure now (it is otherwise built by the first search after a change).
  void Compress() const { Compile(); }

  // --- Walking ----------------------------------------------------------------------------------
  QuibbetNavigator<V> Navigate() const { return QuibbetNavigator<V>(this); }
  const Map& Entries() const { return map_; }

  // The compiled structure behind the searches, for scanners that keep their own loop; ids index
  // ValueOfId.
  const quibbet_detail::KeyTrie& Trie() const {
    Compile();
    return trie_;
  }
  const V& ValueOfId(int32_t id) const { return *ids_[static_cast<size_t>(id)]; }

 private:
  void Compile() const {
    if (!dirty_) return;
    std::vector<std::string_view> keys;
    keys.reserve(map_.size());
    ids_.clear();
    ids_.reserve(map_.size());
    for (const auto& [k, v] : map_) {
      if (k.empty()) continue;
      keys.push_back(k);
      ids_.push_back(&v);
    }
    trie_.Build(keys);
    dirty_ = false;
  }

  Map map_;
  mutable quibbet_detail::KeyTrie trie_;
  mutable std::vector<const V*> ids_;
  mutable bool dirty_ = true;
};

// Visits a dictionary's keys in ascending byte order. Changing the dictionary while walking is
// allowed: the walk goes on after the current key.
template <class V>
class QuibbetNavigator {
 public:
  explicit QuibbetNavigator(const QuibbetDictionary<V>* dict) : dict_(dict) {}

  // Moves to the next key; false after the last one.
  bool MoveNext() {
    if (done_) return false;
    const auto& m = dict_->Entries();
    auto it = started_ ? m.upper_bound(name_) : m.begin();
    started_ = true;
    if (it == m.end()) {
      done_ = true;
      name_.clear();
      return false;
    }
    name_ = it->first;
    return true;
  }
  // The current key's bytes (tagged UTF-8).
  Quibbet Name() const { return done_ || !started_ ? Quibbet() : Quibbet(std::string_view(name_)); }
  std::string_view Key() const { return name_; }
  // The current value, or nullptr when there is none.
  const V* ValuePtr() const { return done_ || !started_ ? nullptr : dict_->Find(name_); }
  // The current value, V{} when there is none.
  V Value() const {
    const V* v = ValuePtr();
    return v ? *v : V{};
  }

 private:
  const QuibbetDictionary<V>* dict_;
  std::string name_;
  bool started_ = false;
  bool done_ = false;
};
