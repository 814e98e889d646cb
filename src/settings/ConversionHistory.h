#pragma once
// The conversions confirmed last, oldest first, as the bytes of their names: rows are read from and
// written to the history file as they are, whatever their encoding; only a display converts them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FolderItem;

class ConversionHistory {
 public:
  // An OK trims the history to this many rows; a longer file keeps all its rows until then.
  static constexpr size_t kMaxRows = 8;

  // The rows of the history file's text, each one skipped that equals an earlier row. When they do not
  // fit in memory, std::bad_alloc leaves the rows as they were.
  void Load(std::string_view fileText);
  // Load of the file's text; no file at all is a history without rows. False, with the rows as they were
  // and *whyNot the reason, when the file exists but cannot be read or its rows do not fit in memory.
  bool LoadFile(const FolderItem& file, std::string* whyNot);
  // The name as the newest row: an earlier equal row goes, then the oldest rows beyond kMaxRows.
  void Add(std::string_view name);
  // Each row followed by one CR.
  std::string FileText() const;

  const std::vector<std::string>& Rows() const { return rows_; }
  // The last row equal to the name; -1 when none.
  int32_t IndexOf(std::string_view name) const;

  // Names compare ignoring letter case. One that is not UTF-8 compares its bytes as they are (ASCII
  // letters without case), so two names that differ only in such bytes stay two rows.
  static bool SameName(std::string_view a, std::string_view b) { return Key(a) == Key(b); }

 private:
  // Two names are the same row exactly when their keys are equal.
  static std::string Key(std::string_view name);

  std::vector<std::string> rows_;
  // The key of each row, in the same order.
  std::vector<std::string> keys_;
};
