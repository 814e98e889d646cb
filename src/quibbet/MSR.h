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

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetDictionary.h"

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
  // (stored values keep their address; nullptr for a decoded entity). Answers whether there was any.
  template <class Match>
  bool EachMatch(std::string_view data, Match&& match) const;

  // `length` bytes of data from start (1-based, clipped like Quibbet::Mid).
  Quibbet Mid(const Quibbet& data, int64_t start, int64_t length) const { return data.Mid(start, length); }

  // The length of the entity or character reference at the start of text and its UTF-8 bytes in
  // *utf8 (at most 4); 0 when text does not begin with one that decodes.
  static size_t DecodeEntity(std::string_view text, char* utf8, size_t* utf8Length);

 private:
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
      match(at, keyLen, stored.View(), &stored);
      p += keyLen;
    } else {
      match(at, entityLen, std::string_view(decoded, decodedLen), static_cast<const Quibbet*>(nullptr));
      p += entityLen;
    }
  }
  return any;
}
