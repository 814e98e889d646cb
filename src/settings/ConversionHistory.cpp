#include "settings/ConversionHistory.h"

#include "platform/String.h"
#include "quibbet/Quibbet.h"
#include "settings/ConversionPreview.h"

void ConversionHistory::Load(std::string_view fileText) {
  rows_.clear();
  for (std::string& row : ConversionPreview::HistoryRows(fileText)) {
    if (IndexOf(row) < 0) rows_.push_back(std::move(row));
  }
}

void ConversionHistory::Add(std::string_view name) {
  const int32_t d = IndexOf(name);
  rows_.emplace_back(name);
  if (d >= 0) rows_.erase(rows_.begin() + d);
  if (rows_.size() > kMaxRows) rows_.erase(rows_.begin(), rows_.end() - static_cast<std::ptrdiff_t>(kMaxRows));
}

std::string ConversionHistory::FileText() const { return ConversionPreview::HistoryFileText(rows_); }

int32_t ConversionHistory::IndexOf(std::string_view name) const {
  for (size_t i = rows_.size(); i-- > 0;) {
    if (SameName(rows_[i], name)) return static_cast<int32_t>(i);
  }
  return -1;
}

bool ConversionHistory::SameName(std::string_view a, std::string_view b) {
  const Quibbet qa(a);
  const Quibbet qb(b);
  if (qa.Verify() == 0 && qb.Verify() == 0) return EqualsIgnoreCase(a, b);
  return qa.Equals(qb, true);
}
