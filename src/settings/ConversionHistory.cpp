#include "settings/ConversionHistory.h"

#include <unordered_set>

#include "platform/String.h"
#include "quibbet/Quibbet.h"
#include "settings/ConversionPreview.h"

void ConversionHistory::Load(std::string_view fileText) {
  rows_.clear();
  keys_.clear();
  // A file may hold any number of rows: each is looked up once among the keys kept so far.
  std::unordered_set<std::string> kept;
  for (std::string& row : ConversionPreview::HistoryRows(fileText)) {
    std::string key = Key(row);
    if (!kept.insert(key).second) continue;
    rows_.push_back(std::move(row));
    keys_.push_back(std::move(key));
  }
}

void ConversionHistory::Add(std::string_view name) {
  const int32_t d = IndexOf(name);
  rows_.emplace_back(name);
  keys_.push_back(Key(name));
  if (d >= 0) {
    rows_.erase(rows_.begin() + d);
    keys_.erase(keys_.begin() + d);
  }
  if (rows_.size() > kMaxRows) {
    const auto excess = static_cast<std::ptrdiff_t>(rows_.size() - kMaxRows);
    rows_.erase(rows_.begin(), rows_.begin() + excess);
    keys_.erase(keys_.begin(), keys_.begin() + excess);
  }
}

std::string ConversionHistory::FileText() const { return ConversionPreview::HistoryFileText(rows_); }

int32_t ConversionHistory::IndexOf(std::string_view name) const {
  const std::string key = Key(name);
  for (size_t i = keys_.size(); i-- > 0;) {
    if (keys_[i] == key) return static_cast<int32_t>(i);
  }
  return -1;
}

std::string ConversionHistory::Key(std::string_view name) {
  // Names that are both UTF-8 compare by their case folding, any other two by their bytes with ASCII
  // letters in lower case. The second kind never finds a UTF-8 name equal to one that is not (the case of
  // ASCII letters does not change whether bytes are UTF-8), so the key's first byte keeps the kinds apart.
  if (Quibbet(name).Verify() == 0) return 'u' + FoldCase(name);
  std::string key(1, 'b');
  key.reserve(name.size() + 1);
  for (const char c : name) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  return key;
}
