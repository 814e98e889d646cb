#pragma once
// The list file of the File List action: one path per line, absolute, "~/" for the home folder, or
// relative to the home folder. Resolving a line never looks at the process's working directory.

#include "platform/FolderItem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Quibbet;

namespace FileList {

// The item a line names (its bytes up to the first NUL, a leading "file://" in any letter case removed),
// whether or not it exists; nullopt when it cannot name one (a "~/" or relative line without a home folder, a
// folder on the way that is a file).
std::optional<FolderItem> LinePath(std::string_view line, const std::optional<FolderItem>& home);

struct Result {
  std::vector<FolderItem> items;      // the lines that name something that exists, in order
  std::vector<std::string> messages;  // one per line that names nothing
  // Where the list file could not be read: "Can't read file: <path>", a line break and the reason (none
  // for an empty file). Items and messages are then empty.
  std::string failure;
};

// Every non-empty line of the contents, taken as it is (no trimming).
Result Resolve(const Quibbet& contents, const std::optional<FolderItem>& home);
// Resolve of the list file's contents. A list whose lines do not fit in memory fails as a whole.
Result Read(const FolderItem& listFile, const std::optional<FolderItem>& home);

}  // namespace FileList
