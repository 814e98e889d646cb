// MSR: multi search-and-replace over a QuibbetDictionary of replacements.
//
// ReplaceAll scans left to right; at each position the longest search value that begins there is
// replaced by its replacement and the scan goes on after the matched bytes, so replaced text is never
// scanned again; bytes at which no search value begins are copied unchanged. Adding a search value
// again replaces its replacement. Empty search values are ignored.
//
// With XMLEntity set, ReplaceAll also decodes XML character references (&#65; and &#x41;) to UTF-8
// and the five predefined entities (&amp; &lt; &gt; &quot; &apos;). A reference whose number is no
// Unicode scalar value (a surrogate, zero digits, above U+10FFFF) is not decoded and stays as it is.
// Where a search value and an entity begin at the same position the longer match wins, the search
// value on a tie.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetDictionary.h"

namespace quibbet_detail {

// Writes into the string through a raw cursor: short pieces are copied inline, so many small
// replacements cost no call each, and a string that already has the room (one reused by the caller)
// is neither reallocated nor grown. Finish cuts the string to what was written.
class Sink {
 public:
  Sink(std::string& s, size_t expected) : s_(s) {
    size_t used = s.size();
    s_.resize(used + expected + 64);
    p_ = s_.data() + used;
    end_ = s_.data() + s_.size();
  }
  void Put(const char* src, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) Grow(n);
    if (n <= 16) {
      for (size_t i = 0; i < n; ++i) p_[i] = src[i];
    } else {
      std::memcpy(p_, src, n);
    }
    p_ += n;
  }
  void Put(std::string_view piece) { Put(piece.data(), piece.size()); }
  // The whole string as written so far.
  std::string_view Written() const { return std::string_view(s_.data(), static_cast<size_t>(p_ - s_.data())); }
  void Finish() { s_.resize(static_cast<size_t>(p_ - s_.data())); }

 private:
  void Grow(size_t n) {
    size_t used = static_cast<size_t>(p_ - s_.data());
    s_.resize(std::max(s_.size() * 2, used + n + 64));
    p_ = s_.data() + used;
    end_ = s_.data() + s_.size();
  }
  std::string& s_;
  char* p_;
  char* end_;
};

}  // namespace quibbet_detail

class MSR {
 public:
  using Dict = QuibbetDictionary<Quibbet>;

  MSR() : dict_(std::make_shared<Dict>()) {}
  explicit MSR(bool xmlEntity) : MSR() { XMLEntity = xmlEntity; }
  // A copy has a table of its own; Dictionary() is how a table is shared.
  MSR(const MSR& o) : XMLEntity(o.XMLEntity), dict_(std::make_shared<Dict>(*o.dict_)) {}
  MSR(MSR&& o) : XMLEntity(o.XMLEntity), dict_(std::exchange(o.dict_, std::make_shared<Dict>())) {}
  MSR& operator=(const MSR& o) {
    if (this != &o) {
      XMLEntity = o.XMLEntity;
      dict_ = std::make_shared<Dict>(*o.dict_);
    }
    return *this;
  }
  MSR& operator=(MSR&& o) {
    if (this != &o) {
      XMLEntity = o.XMLEntity;
      dict_ = std::exchange(o.dict_, std::make_shared<Dict>());
    }
    return *this;
  }

  // Decode XML entities in ReplaceAll.
  bool XMLEntity = false;

  // Adds (or replaces) a search value; an empty one is ignored.
  void Add(const Quibbet& search, const Quibbet& replacement = Quibbet::Empty());
  void AddStr(std::string_view search, std::string_view replacement = {});
  // Adds the search value only when it is not present yet; answers whether it was added.
  bool AddFirst(std::string_view search, std::string_view replacement);

  // The table itself; shared, so it can be kept apart from the MSR.
  const std::shared_ptr<Dict>& Dictionary() const { return dict_; }
  int64_t Count() const { return dict_->Count(); }

  // The data with every match replaced; the result keeps the data's tags. Data without any match
  // comes back as it is.
  Quibbet ReplaceAll(const Quibbet& data) const;
  // The same over raw bytes: appends the result to out and answers whether anything was replaced
  // (out then holds the whole text; otherwise out is left untouched).
  bool ReplaceAll(std::string_view data, std::string& out) const;
  // The matches ReplaceAll replaces, left to right: match(at, length, replacement, stored) for each, with
  // the byte offset and length of the match in data, the bytes put in its place and the table's value
  // (stored values keep their address; nullptr for a decoded entity). A match that also takes an int32_t
  // gets the key's id in Dictionary()->Trie() (-1 for a decoded entity), by which a caller can keep
  // facts of its own about each key. Answers whether there was any.
  template <class Match>
  bool EachMatch(std::string_view data, Match&& match) const;

  // `length` bytes of data from start (1-based, clipped like Quibbet::Mid).
  Quibbet Mid(const Quibbet& data, int64_t start, int64_t length) const { return data.Mid(start, length); }

  // The length of the entity or character reference at the start of text and its UTF-8 bytes in
  // *utf8 (at most 4); 0 when text does not begin with one that decodes.
  static size_t DecodeEntity(std::string_view text, char* utf8, size_t* utf8Length);

 private:
  template <class Match>
  static constexpr bool kWithId =
      std::is_invocable_v<Match, size_t, size_t, std::string_view, const Quibbet*, int32_t>;

  std::shared_ptr<Dict> dict_;
};

template <class Match>
bool MSR::EachMatch(std::string_view data, Match&& match) const {
  const quibbet_detail::KeyTrie& trie = dict_->Trie();
  const bool entities = XMLEntity;
  if (trie.Empty() && !entities) return false;

  const uint8_t* const begin = reinterpret_cast<const uint8_t*>(data.data());
  const uint8_t* const end = begin + data.size();
  bool starts[256];
  for (int b = 0; b < 256; ++b) starts[b] = trie.Starts(static_cast<uint8_t>(b));
  if (entities) starts[static_cast<uint8_t>('&')] = true;
  const bool onlyEntities = trie.Empty();

  bool any = false;
  const uint8_t* p = begin;
  for (;;) {
    if (onlyEntities) {
      const void* hit = p < end ? std::memchr(p, '&', static_cast<size_t>(end - p)) : nullptr;
      p = hit ? static_cast<const uint8_t*>(hit) : end;
    } else if (entities) {
      while (p < end && !starts[*p]) ++p;
    } else {
      p = trie.NextStart(p, end);
    }
    if (p >= end) break;

    int32_t id = -1;
    size_t keyLen = onlyEntities ? 0 : trie.Longest(p, end, &id);
    char decoded[4];
    size_t decodedLen = 0;
    size_t entityLen = 0;
    if (entities && *p == '&')
      entityLen = DecodeEntity(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p)),
                               decoded, &decodedLen);
    if (keyLen == 0 && entityLen == 0) {
      ++p;
      continue;
    }
    any = true;
    const size_t at = static_cast<size_t>(p - begin);
    if (keyLen >= entityLen) {
      const Quibbet& stored = dict_->ValueOfId(id);
      if constexpr (kWithId<Match>)
        match(at, keyLen, stored.View(), &stored, id);
      else
        match(at, keyLen, stored.View(), &stored);
      p += keyLen;
    } else {
      if constexpr (kWithId<Match>)
        match(at, entityLen, std::string_view(decoded, decodedLen), static_cast<const Quibbet*>(nullptr), -1);
      else
        match(at, entityLen, std::string_view(decoded, decodedLen), static_cast<const Quibbet*>(nullptr));
      p += entityLen;
    }
  }
  return any;
}
