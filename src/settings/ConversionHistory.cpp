#include "settings/ConversionHistory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "engine/BetterConverter.h"
#include "platform/FolderItem.h"
#include "platform/OpenFolder.h"
#include "platform/String.h"
#include "quibbet/Quibbet.h"
#include "settings/ConversionPreview.h"

void ConversionHistory::Load(std::string_view fileText) {
  std::vector<std::string> lines = ConversionPreview::HistoryRows(fileText);
  std::vector<std::string> rows;
  std::vector<std::string> keys;
  rows.reserve(lines.size());
  keys.reserve(lines.size());
  // A file may hold any number of lines: each is looked up once among the keys of the rows kept so far,
  // held as views. keys has room for every line, so its strings do not move while the views are in use.
  std::unordered_set<std::string_view> kept(lines.size());
  for (std::string& line : lines) {
    std::string key = Key(line);
    if (kept.contains(key)) continue;
    keys.push_back(std::move(key));
    kept.insert(keys.back());
    rows.push_back(std::move(line));
  }
  rows_ = std::move(rows);
  keys_ = std::move(keys);
}

bool ConversionHistory::LoadFile(const FolderItem& file, std::string* whyNot) {
  // Non-blocking so that a named pipe cannot hang the open; regular files ignore the flag.
  const int fd = ::open(file.Path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) {
      rows_.clear();
      keys_.clear();
      return true;
    }
    *whyNot = std::strerror(err);
    return false;
  }
  std::optional<std::string> text = ReadOpenFile(fd, -1, nullptr, whyNot);
  ::close(fd);
  if (!text) return false;
  if (BetterConverter::RanOutOfMemory([&] { Load(*text); })) {
    *whyNot = kNoMemoryToRead;
    return false;
  }
  return true;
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
