// QuibbetScanner: walks a value token by token, a token being the longest dictionary key at the next
// position where one begins.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetDictionary.h"

template <class V = Quibbet>
class QuibbetScanner {
 public:
  using Dict = QuibbetDictionary<V>;

  QuibbetScanner() = default;
  QuibbetScanner(std::shared_ptr<Dict> dictionary, Quibbet data)
      : dict_(std::move(dictionary)), data_(std::move(data)) {}
  virtual ~QuibbetScanner() = default;

  const std::shared_ptr<Dict>& Dictionary() const { return dict_; }
  void Dictionary(std::shared_ptr<Dict> dictionary) { dict_ = std::move(dictionary); }

  // Setting the data starts the scan over at its first byte.
  const Quibbet& Data() const { return data_; }
  void Data(Quibbet data) {
    data_ = std::move(data);
    pos_ = 1;
    tokenStart_ = tokenLength_ = 0;
  }

  // The stored value of the next token (the longest key at the next position where one begins,
  // scanning on after the previous token); nullptr when no key is left. Stored values are distinct
  // objects per key, so callers may compare the pointers. A value whose address is `ignore` is never
  // taken.
  const V* MoveNext(const V* ignore = nullptr) {
    tokenStart_ = tokenLength_ = 0;
    if (!dict_) return nullptr;
    const V* found = nullptr;
    int64_t len = 0;
    int64_t at = dict_->SearchObj(data_.View(), ignore, pos_, Quibbet::kToEnd, len, found);
    if (at == 0) {
      pos_ = data_.Length() + 1;
      return nullptr;
    }
    tokenStart_ = at;
    tokenLength_ = len;
    pos_ = at + len;
    return found;
  }

  // Where the last token lies (0 before the first and after the end).
  int64_t TokenStart() const { return tokenStart_; }
  int64_t TokenLength() const { return tokenLength_; }
  // The position the next MoveNext scans from.
  int64_t Position() const { return pos_; }

  // Lets go of the dictionary and the data.
  virtual void Dispose() {
    dict_.reset();
    Data(Quibbet());
  }

 private:
  std::shared_ptr<Dict> dict_;
  Quibbet data_;
  int64_t pos_ = 1;
  int64_t tokenStart_ = 0;
  int64_t tokenLength_ = 0;
};
