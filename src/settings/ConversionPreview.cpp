#include "settings/ConversionPreview.h"

#include "engine/BetterEncodingStuff.h"
#include "helpers/TallowbyStuff.h"
#include "quibbet/FastString.h"
#include "quibbet/Quibbet.h"

namespace ConversionPreview {

QuibbetByteMap MakeRemoveLowBytes() {
  FastString from;
  FastString to;
  for (int b = 31; b >= 0; --b) {
    if (b == 13 || b == 10 || b == 9) continue;
    from.AppendByte(static_cast<uint8_t>(b));
    to.AppendByte(32);
  }
  return QuibbetByteMap(from.ToQuibbet().View(), to.ToQuibbet().View());
}

bool Make(const BetterConverter& settings, const String& preview, bool partial, bool roundTrip,
          const QuibbetByteMap& removeLowBytes, BetterConvResult& data) {
  data.Data = preview;
  data.ErrMsg = String();
  settings.Convert(data);
  data.ForceEncoding();
  if (data.HasError()) return false;
  if (roundTrip) {
    BetterConverter back(settings.pTo, BetterEncodingStuff::UTF8());
    back.Convert(data);
    data.ForceEncoding();
  }
  std::string& bytes = data.Data.MutableBytes();
  uint8_t* b = reinterpret_cast<uint8_t*>(bytes.data());
  // Most texts hold no such byte: a check the compiler vectorises is cheaper than mapping every byte.
  size_t changes = 0;
  for (size_t i = 0; i < bytes.size(); ++i) changes += removeLowBytes.Map(b[i]) != b[i];
  if (changes != 0) removeLowBytes.Apply(b, bytes.size());
  if (partial) data.Data += String::FromUTF8(std::string(EndOfLine) + "<end of preview>");
  return true;
}

std::optional<std::string> LinesText(int32_t kind) {
  switch (kind) {
    case 0: return "The text has no lines.";
    case 1: return "The text has LF (Unix) line endings.";
    case 2: return "The text has CR (Mac) line endings.";
    case 3: return "The text has CRLF (Windows) line endings.";
    case -1: return "Mixed line endings found! This is usually bad.";
    default: return std::nullopt;
  }
}

std::vector<std::string> HistoryRows(std::string_view fileText) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t cr = fileText.find('\r'); cr != std::string_view::npos; cr = fileText.find('\r', start)) {
    rows.emplace_back(fileText.substr(start, cr - start));
    start = cr + 1;
  }
  return rows;
}

std::string HistoryFileText(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    text += row;
    text += '\r';
  }
  return text;
}

std::vector<CustomEncodingFile> CustomEncodingFiles(const FolderItem& folder) {
  std::vector<CustomEncodingFile> files;
  if (!folder.Exists() || !folder.Directory()) return files;
  const std::vector<FolderItem> items = folder.Items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const std::string name = it->NameBytes();
    if (TallowbyStuff::Suffix(Quibbet(name, 0, false)).View() != "enc") continue;
    files.push_back({*it, name.substr(0, name.size() - 4)});
  }
  return files;
}

}  // namespace ConversionPreview
