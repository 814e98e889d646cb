/*
 * Keeps named handlers in a vector and maps each token to a handler's index in it. Parse finds
 * tokens with the dictionary's trie and calls the bound handlers, moving pending and scan by their
 * results.
 */
#include "quibbet/QuibbetParser.h"

#include <stdexcept>

void QuibbetParser::DefineHandler(std::string_view name, Handler handler) {
  for (Slot& s : handlers_) {
    if (s.name == name) {
      s.handler = std::move(handler);
      return;
    }
  }
  handlers_.push_back({std::string(name), std::move(handler)});
}

void QuibbetParser::TokenHandler(std::string_view token, std::string_view handlerName) {
  if (token.empty()) throw std::invalid_argument("QuibbetParser: empty token");
  for (size_t i = 0; i < handlers_.size(); ++i) {
    if (handlers_[i].name == handlerName) {
      // Storing the index rather than the handler lets a later DefineHandler of the same name
      // reach tokens that are already bound.
      tokens_.Set(token, static_cast<int32_t>(i));
      return;
    }
  }
  throw std::invalid_argument("QuibbetParser: no handler named " + std::string(handlerName));
}

std::string QuibbetParser::TokenHandler(std::string_view token) const {
  const int32_t* i = tokens_.Find(token);
  return i ? handlers_[static_cast<size_t>(*i)].name : std::string();
}

int64_t QuibbetParser::Parse(const Quibbet& data, int64_t startPos, int64_t endPos, QuibbetParser& context) {
  const int64_t size = data.Length();
  // stop is one past the last byte scanned; kToEnd or an end beyond the data clamps to size + 1.
  const int64_t stop = (endPos >= Quibbet::kToEnd || endPos > size + 1) ? size + 1 : endPos;
  if (startPos < 1) startPos = 1;
  const uint8_t* const base = data.Bytes();
  int64_t pending = startPos;
  int64_t scan = startPos;
  while (scan < stop) {
    // Fetched each round: a handler may bind tokens while the parse runs.
    const quibbet_detail::KeyTrie& trie = tokens_.Trie();
    const uint8_t* end = base + (stop - 1);
    size_t len = 0;
    int32_t id = -1;
    // Returns end when no token starts before stop; p is 0-based, so b adds one.
    const uint8_t* p = trie.Find(base + (scan - 1), end, &len, &id);
    if (p == end) break;
    const int64_t b = (p - base) + 1;
    const int64_t c = b + static_cast<int64_t>(len);
    const Handler& h = handlers_[static_cast<size_t>(tokens_.ValueOfId(id))].handler;
    // A token whose handler is empty leaves the pending text where it was, and scanning resumes
    // after the token.
    const int64_t r = h ? h(data, pending, b, c, context) : pending;
    if (r == 0) {
      context.Error = b;
      return 0;
    }
    if (r < 0) return -r;
    pending = r;
    // Token at b = 5 of length 2 gives c = 7; if the handler returns 6, pending becomes 6 and
    // scanning resumes at 7. Tokens are never empty, so every round moves forward.
    scan = r > c ? r : c;
  }
  return pending;
}

void QuibbetParser::Dispose() {
  tokens_.Clear();
  handlers_.clear();
}
