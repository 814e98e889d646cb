// The list of the batch window and the walk that fills it.
#include "batch/core/BatchFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "helpers/Logger.h"
#include "helpers/TallowbyStuff.h"
#include "helpers/WenlosHandyStuff.h"
#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"

namespace {

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view TrimWhite(std::string_view s) {
  while (!s.empty() && Quibbet::IsWhite(static_cast<uint8_t>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && Quibbet::IsWhite(static_cast<uint8_t>(s.back()))) s.remove_suffix(1);
  return s;
}

void LogCantRead(const FolderItem& f, const std::string& why = {}) {
  std::string text = "Can't read file: " + WenlosHandyStuff::UnixPath(f, 0);
  if (!why.empty()) text += std::string(EndOfLine) + why;
  TallowbyStuff::LogErrWin(String::FromUTF8(text));
}

// The canonical path of an item handed in: links resolved; nullopt when it cannot be resolved.
std::optional<std::string> Canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

}  // namespace

// ---- The list ----

void BatchFiles::RemoveRows(std::vector<int64_t> indices) {
  std::vector<bool> drop(Files.size(), false);
  for (int64_t i : indices) {
    if (i >= 0 && i < Count()) drop[static_cast<size_t>(i)] = true;
  }
  size_t kept = 0;
  for (size_t i = 0; i < Files.size(); ++i) {
    if (drop[i]) {
      Dict.erase(Files[i].Path());
    } else {
      if (kept != i) {
        Files[kept] = std::move(Files[i]);
        ids_[kept] = ids_[i];
        Dict[Files[kept].Path()] = kept;
      }
      ++kept;
    }
  }
  Files.erase(Files.begin() + static_cast<std::ptrdiff_t>(kept), Files.end());
  ids_.resize(kept);
}

void BatchFiles::Clear() {
  Files.clear();
  ids_.clear();
  Dict.clear();
}

// ---- Collecting ----

void BatchFiles::CollectTypes(const String& text) {
  Types.clear();
  foldedTypes_.clear();
  asciiTypes_.clear();
  AnyFileType = false;
  std::string_view all = text.View();
  std::vector<std::string_view> entries;
  for (;;) {
    size_t comma = all.find(',');
    entries.push_back(TrimWhite(all.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    all.remove_prefix(comma + 1);
  }
  for (std::string_view e : entries) {
    if (e == "*") {
      AnyFileType = true;
      continue;
    }
    Types.push_back(String::FromUTF8(e));
    asciiTypes_.push_back(IsAscii(e));
    foldedTypes_.push_back(asciiTypes_.back() ? AsciiLower(e) : std::string(e));
  }
}

bool BatchFiles::TypeAccepted(std::string_view name) const {
  size_t dot = name.find_last_of('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  Logger::DebugMsg("name: " + std::string(ext));
  const bool extAscii = IsAscii(ext);
  const std::string lowered = extAscii ? AsciiLower(ext) : std::string();
  for (size_t i = 0; i < foldedTypes_.size(); ++i) {
    if (extAscii && asciiTypes_[i]) {
      if (lowered == foldedTypes_[i]) return true;
    } else if (EqualsIgnoreCase(ext, foldedTypes_[i])) {
      return true;
    }
  }
  Logger::DebugMsg("Bad3");
  return false;
}

BatchFiles::Kind BatchFiles::KindOf(const std::string& path, bool followLink) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISLNK(st.st_mode)) {
    if (!followLink) return Kind::Link;
    if (::stat(path.c_str(), &st) != 0) return Kind::Missing;
  }
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISREG(st.st_mode)) return Kind::File;
  return Kind::Other;
}

bool BatchFiles::BadFile(const std::optional<FolderItem>& f, bool isExplicit) const {
  if (!f) {
    Logger::DebugMsg("Bad1");
    return true;
  }
  return BadEntry(*f, KindOf(f->Path(), isExplicit), isExplicit);
}

bool BatchFiles::BadEntry(const FolderItem& f, Kind kind, bool isExplicit) const {
  const std::string name = f.NameBytes();
  if (!isExplicit && !f.Visible()) {
    Logger::DebugMsg("Bad1");
    return true;
  }
  if (kind == Kind::Missing) {
    LogCantRead(f);
    return true;
  }
  Logger::DebugMsg("f.name: " + name);
  // Links are not followed inside a walk, and pipes, devices and sockets are never opened: reading
  // a pipe would wait for a writer forever.
  if (kind == Kind::Link || kind == Kind::Other) return true;
  if (!isExplicit && !name.empty() && name[0] == '.') return true;
  if (name.compare(0, 9, "Tallowby_") == 0) {
    Logger::DebugMsg("Bad2");
    return true;
  }
  if (kind == Kind::Folder || AnyFileType || isExplicit) return false;
  return !TypeAccepted(name);
}

void BatchFiles::GotNewFile(const std::optional<FolderItem>& f, int32_t depth, bool isExplicit, bool sub) {
  if (depth > kMaxDepth) return;
  if (depth > 0) {
    // Items below the top come from WalkFolder; a caller handing one in gets the same rules.
    Kind kind = f ? KindOf(f->Path(), false) : Kind::Missing;
    if (!f || BadEntry(*f, kind, isExplicit)) return;
    if (kind == Kind::Folder) {
      if (!sub) return;
      std::string why;
      if (std::optional<OpenFolder> opened = OpenFolder::Open(f->Path(), OpenFolder::Links::Nowhere, &why)) {
        WalkFolder(*f, *opened, depth, sub);
      } else {
        LogCantRead(*f, why);
      }
      return;
    }
    AppendNamed(*f);
    return;
  }
  // An item handed in that is a link stands for what it points to.
  std::optional<FolderItem> item = f;
  if (item) {
    if (std::optional<std::string> canonical = Canonical(item->Path())) {
      item = FolderItem(*canonical);
      // Resolved, it held no link: one there now was put there since.
      if (KindOf(*canonical, false) == Kind::Link) {
        LogCantRead(*item, OpenFolder::kChangedWhileListed);
        CurrentReporter().Beep();
        return;
      }
    } else if (item->Exists()) {
      // A link that points nowhere, or a path that cannot be resolved.
      LogCantRead(*item);
      CurrentReporter().Beep();
      return;
    }
  }
  if (BadFile(item, isExplicit)) {
    CurrentReporter().Beep();
    return;
  }
  // The path shown is the resolved one, and the folder listed is what that path names when it is
  // opened: through no link, so that a link put on the way since it was resolved is refused rather
  // than listed under the path it replaced.
  bool listed = false;
  if (item->Directory()) {
    std::string why;
    if (std::optional<OpenFolder> opened = OpenFolder::Open(item->Path(), OpenFolder::Links::Nowhere, &why)) {
      listed = WalkFolder(*item, *opened, 0, sub);
    } else {
      LogCantRead(*item, why);
    }
  } else {
    listed = AppendNamed(*item);
  }
  if (!listed) CurrentReporter().Beep();
}

bool BatchFiles::AppendNamed(const FolderItem& f) {
  std::string why;
  std::optional<OpenFolder> folder = OpenFolder::Open(f.Parent().value_or(FolderItem("/")).Path(),
                                                      OpenFolder::Links::Nowhere, &why);
  std::optional<struct stat> st = folder ? folder->Entry(f.NameBytes()) : std::nullopt;
  // No regular file of that name in the folder that was opened: something else took its place since.
  if (!st || !S_ISREG(st->st_mode)) {
    LogCantRead(f, folder ? OpenFolder::kChangedWhileListed : why);
    return false;
  }
  Append(f, ListedId{folder->Id(), FileId::Of(*st)});
  return true;
}

bool BatchFiles::WalkFolder(const FolderItem& folder, const OpenFolder& opened, int32_t depth, bool sub) {
  if (depth + 1 > kMaxDepth) return true;
  // One listing per folder, sorted by name bytes. Everything below is reached from the folder as
  // opened, never through a link.
  std::string why;
  std::optional<std::vector<OpenFolder::Listed>> listed = opened.List(&why);
  if (!listed) {
    LogCantRead(folder, why);
    return false;
  }
  const std::string base = folder.Path() == "/" ? std::string() : folder.Path();
  for (auto it = listed->rbegin(); it != listed->rend(); ++it) {
    Kind kind;
    switch (it->type) {
      case DT_REG: kind = Kind::File; break;
      case DT_DIR: kind = Kind::Folder; break;
      case DT_LNK: kind = Kind::Link; break;
      case DT_UNKNOWN: {
        std::optional<struct stat> st = opened.Entry(it->name);
        kind = !st                      ? Kind::Missing
               : S_ISLNK(st->st_mode)   ? Kind::Link
               : S_ISDIR(st->st_mode)   ? Kind::Folder
               : S_ISREG(st->st_mode)   ? Kind::File
                                        : Kind::Other;
        break;
      }
      default: kind = Kind::Other; break;
    }
    FolderItem child(base + "/" + it->name);
    if (BadEntry(child, kind, false)) continue;
    if (kind == Kind::Folder) {
      if (!sub) continue;
      if (std::optional<OpenFolder> inner = opened.Sub(it->name, false, &why)) {
        WalkFolder(child, *inner, depth + 1, sub);
      } else {
        LogCantRead(child, why);
      }
    } else {
      ListedId id{opened.Id(), {}};
      if (std::optional<struct stat> st = opened.Entry(it->name)) id.file = FileId::Of(*st);
      Append(std::move(child), id);
    }
  }
  return true;
}

void BatchFiles::Append(FolderItem f, ListedId id) {
  // A file listed already is taken as it is now: adding it again is how a replaced file is listed anew.
  if (auto row = Dict.find(f.Path()); row != Dict.end()) {
    ids_[row->second] = id;
    return;
  }
  if (!Files.empty() && (Files.size() - 1) % 9 == 1 && OnNinthFile) OnNinthFile();
  Dict.emplace(f.Path(), Files.size());
  Files.push_back(std::move(f));
  ids_.push_back(id);
}

// ---- Names ----

String BatchFiles::TrimRightParentName(const FolderItem& f) {
  std::optional<FolderItem> parent = f.Parent();
  std::string path = parent ? parent->Path() : std::string();
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.size() <= 104) return String::FromUTF8(path);
  // The last 104 characters: count back over lead bytes, continuation bytes ride along.
  size_t start = path.size();
  int chars = 0;
  while (start > 0 && chars < 104) {
    --start;
    if ((static_cast<unsigned char>(path[start]) & 0xC0) != 0x80) ++chars;
  }
  return String::FromUTF8("..." + path.substr(start));
}

String BatchFiles::FileName(const BetterConvResult& r) {
  if (!r.File()) return String::FromUTF8("");
  return String::FromUTF8(TrimRightParentName(*r.File()).ToUTF8() + "/" + r.File()->NameBytes());
}

std::optional<FolderItem> BatchFiles::TryGetFile(int64_t index) const {
  if (index < 0 || index >= Count()) return std::nullopt;
  const FolderItem& f = File(index);
  if (f.Exists()) return f;
  TallowbyStuff::LogErrWin(
      String::FromUTF8("Can't find the file \u201C" + WenlosHandyStuff::UnixPath(f, 0) + "\u201D. Perhaps it was moved?"));
  return std::nullopt;
}
