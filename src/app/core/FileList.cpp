#include "app/core/FileList.h"

#include "engine/BetterConverter.h"
#include "helpers/WenlosHandyStuff.h"
#include "platform/OpenFolder.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetFields.h"

namespace FileList {

std::optional<FolderItem> LinePath(std::string_view line, const std::optional<FolderItem>& home) {
  // The system reads a path up to its first NUL byte, so that is the path the line names.
  std::string_view rest = WenlosHandyStuff::WithoutFileScheme(line.substr(0, line.find('\0')));
  if (rest.empty()) return std::nullopt;
  std::string absolute;
  if (rest.front() == '/') {
    absolute = std::string(rest);
  } else {
    // "~/" and plain relative lines both start at the home folder; without one they name nothing (never
    // the root, never the working directory).
    if (!home) return std::nullopt;
    if (rest.substr(0, 2) == "~/") rest.remove_prefix(2);
    absolute = home->Path() == "/" ? "/" : home->Path() + "/";
    absolute += rest;
  }
  return WenlosHandyStuff::UnixPath(absolute);
}

Result Resolve(const Quibbet& contents, const std::optional<FolderItem>& home) {
  Result r;
  QuibbetFields lines(contents.Mid(1, Quibbet::kToEnd));
  while (lines.MoveNext()) {
    const Quibbet line = lines.Field();
    if (line.Length() == 0) continue;
    const std::optional<FolderItem> item = LinePath(line.View(), home);
    if (item && item->Exists()) r.items.push_back(*item);
    else r.messages.push_back(line.ToString() + ": Can't find this file.");
  }
  return r;
}

Result Read(const FolderItem& listFile, const std::optional<FolderItem>& home) {
  Result r;
  const std::string cantRead = "Can't read file: " + WenlosHandyStuff::UnixPath(listFile, 0);
  std::string whyNot;
  const std::optional<String> contents = WenlosHandyStuff::Data(listFile, -1, &whyNot);
  if (!contents) {
    r.failure = cantRead + std::string(EndOfLine) + whyNot;
  } else if (contents->IsEmpty()) {
    r.failure = cantRead;
  } else if (BetterConverter::RanOutOfMemory([&] { r = Resolve(Quibbet(contents->View()), home); })) {
    // What was resolved so far went with the unwinding; a part of the list is not added either.
    r = Result();
    r.failure = cantRead + std::string(EndOfLine) + kNoMemoryToRead;
  }
  return r;
}

}  // namespace FileList
