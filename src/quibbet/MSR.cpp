#include "quibbet/MSR.h"

#include <algorithm>
#include <cstring>
#include <optional>

void MSR::Add(const Quibbet& search, const Quibbet& replacement) {
  if (search.Length() == 0) return;
  dict_->Set(search.View(), replacement);
}

void MSR::AddStr(std::string_view search, std::string_view replacement) {
  if (search.empty()) return;
  dict_->Set(search, Quibbet(replacement));
}

bool MSR::AddFirst(std::string_view search, std::string_view replacement) {
  if (search.empty()) return false;
  return dict_->SetIfAbsent(search, Quibbet(replacement));
}

size_t MSR::DecodeEntity(std::string_view text, char* utf8, size_t* utf8Length) {
  if (text.size() < 4 || text[0] != '&') return 0;
  if (text[1] != '#') {
    static constexpr struct {
      std::string_view name;
      char ch;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& e : kNamed) {
      if (text.substr(0, e.name.size()) == e.name) {
        utf8[0] = e.ch;
        *utf8Length = 1;
        return e.name.size();
      }
    }
    return 0;
  }
  bool hex = text[2] == 'x';
  size_t i = hex ? 3 : 2;
  size_t firstDigit = i;
  uint32_t value = 0;
  bool tooBig = false;
  for (; i < text.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    int d = hex ? HexDigitValue(b) : (b >= '0' && b <= '9' ? b - '0' : -1);
    if (d < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    if (value > 0x10FFFF) {
      tooBig = true;
      value = 0x110000;  // keeps the product from overflowing while the digits run on
    }
  }
  if (i == firstDigit || i >= text.size() || text[i] != ';') return 0;
  if (tooBig || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  const Quibbet ch = Quibbet::Chr(value);
  std::memcpy(utf8, ch.Bytes(), static_cast<size_t>(ch.Length()));
  *utf8Length = static_cast<size_t>(ch.Length());
  return i + 1;
}

namespace {

// Writes into the string through a raw cursor: short pieces are copied inline, so many small
// replacements cost no call each, and a string that already has the room (one reused by the caller)
// is neither reallocated nor grown.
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

}  // namespace

bool MSR::ReplaceAll(std::string_view data, std::string& out) const {
  const quibbet_detail::KeyTrie& trie = dict_->Trie();
  const bool entities = XMLEntity;
  if (trie.Empty() && !entities) return false;

  const uint8_t* const begin = reinterpret_cast<const uint8_t*>(data.data());
  const uint8_t* const end = begin + data.size();
  bool starts[256];
  for (int b = 0; b < 256; ++b) starts[b] = trie.Starts(static_cast<uint8_t>(b));
  if (entities) starts[static_cast<uint8_t>('&')] = true;
  const bool onlyEntities = trie.Empty();

  const uint8_t* copied = begin;
  std::optional<Sink> sink;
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
    if (!sink) sink.emplace(out, data.size() + data.size() / 8);
    sink->Put(reinterpret_cast<const char*>(copied), static_cast<size_t>(p - copied));
    if (keyLen >= entityLen) {
      std::string_view r = dict_->ValueOfId(id).View();
      sink->Put(r.data(), r.size());
      p += keyLen;
    } else {
      sink->Put(decoded, decodedLen);
      p += entityLen;
    }
    copied = p;
  }
  if (!sink) return false;
  sink->Put(reinterpret_cast<const char*>(copied), static_cast<size_t>(end - copied));
  sink->Finish();
  return true;
}

Quibbet MSR::ReplaceAll(const Quibbet& data) const {
  std::string out;
  if (!ReplaceAll(data.View(), out)) return data;
  return Quibbet(std::move(out), data.UTF(), data.BigEndian());
}
