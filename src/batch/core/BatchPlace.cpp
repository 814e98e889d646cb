#include "batch/core/BatchPlace.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "helpers/TallowbyStuff.h"
#include "helpers/WenlosHandyStuff.h"
#include "platform/FolderItem.h"

namespace BatchPlace {

namespace {

const std::string kEol(EndOfLine);

void Log(const std::string& text) { TallowbyStuff::LogErrWin(String(text, Encodings::UTF8())); }

std::string PathOf(const FolderItem& f) { return WenlosHandyStuff::UnixPath(f, 0); }

// The side folder beside the original, made when missing; nullopt (logged) when it cannot be had.
// A link of that name is no side folder: what the run writes stays beside the original.
std::optional<FolderItem> SideFolder(const FolderItem& parent, const String& dirName) {
  FolderItem d = parent.Child(dirName.View());
  const bool link = d.IsSymlink();
  if (!link && d.Directory()) return d;
  if (!d.Exists() && d.CreateAsFolder()) return d;
  const std::string why = link         ? std::string("There is a link of that name.")
                          : d.Exists() ? std::string("There is a file of that name.")
                                       : d.LastError();
  Log("Can't create folder: " + PathOf(d) + kEol + why);
  return std::nullopt;
}

// An empty file of a fresh name beside the original, with the original's permission bits; it takes
// the new text before anything of the original moves.
std::optional<FolderItem> MakePlaceholder(const FolderItem& parent, const FolderItem& original, std::string& why) {
  std::string pattern = (parent.Path() == "/" ? std::string() : parent.Path()) + "/.tallowby-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st;
  if (::stat(original.Path().c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  ::close(fd);
  return FolderItem(pattern);
}

// Moves the original into the folder under its name, or the first free numbered name.
std::optional<FolderItem> MoveIntoOriginals(const FolderItem& original, const FolderItem& folder, std::string& why) {
  const std::string name = original.NameBytes();
  for (int n = 1; n < 100000; ++n) {
    const std::string to = n == 1 ? name : NumberedName(name, n);
    if (original.MoveTo(folder, to, FolderItem::FolderLink::Refuse)) return folder.Child(to);
    // Only a taken name is worth another number; anything else is the failure itself.
    if (!folder.Child(to).Exists()) {
      why = original.LastError();
      return std::nullopt;
    }
  }
  why = "Every numbered name is taken.";
  return std::nullopt;
}

Outcome PlaceInSideFolder(const BetterConvResult& r, const FolderItem& folder) {
  FolderItem target = folder.Child(r.File()->NameBytes());
  std::string why;
  if (WenlosHandyStuff::DataNoFollow(target, "text/plain", r.Data, &why)) return Outcome::Written;
  Log("Can't write file: " + PathOf(target) + kEol + why);
  return Outcome::Failed;
}

Outcome PlaceMovingOriginal(const BetterConvResult& r, const FolderItem& parent, const FolderItem& folder) {
  const FolderItem& original = *r.File();
  const std::string name = original.NameBytes();
  std::string why;
  std::optional<FolderItem> fresh = MakePlaceholder(parent, original, why);
  if (!fresh || !WenlosHandyStuff::DataNoFollow(*fresh, "text/plain", r.Data, &why)) {
    if (fresh) fresh->Delete();
    Log("Can't write file: " + PathOf(original) + kEol + why);
    return Outcome::Failed;
  }
  std::optional<FolderItem> moved = MoveIntoOriginals(original, folder, why);
  if (!moved) {
    fresh->Delete();
    Log("Unable to move the file and so conversion has been aborted." + kEol + PathOf(original) + kEol + why);
    return Outcome::Aborted;
  }
  if (fresh->MoveTo(parent, name)) return Outcome::Written;
  // Put the original back where it was; the new text goes.
  why = fresh->LastError();
  std::string message = "Can't write file: " + PathOf(original) + kEol + why;
  if (moved->MoveTo(parent, name)) {
    fresh->Delete();
  } else {
    message += kEol + "The original is now " + PathOf(*moved) + ", the converted text " + PathOf(*fresh) + ".";
  }
  Log(message);
  return Outcome::Failed;
}

}  // namespace

std::string NumberedName(std::string_view name, int n) {
  size_t dot = name.find_last_of('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string_view::npos || dot == 0) dot = name.size();
  std::string out(name.substr(0, dot));
  out += ' ';
  out += std::to_string(n);
  out.append(name.substr(dot));
  return out;
}

Outcome Place(const BetterConvResult& r, const String& dirName, bool moveOriginals) {
  std::optional<FolderItem> parent = r.File() ? r.File()->Parent() : std::nullopt;
  if (!parent) return Outcome::Failed;
  std::optional<FolderItem> folder = SideFolder(*parent, dirName);
  if (!folder) return Outcome::Failed;
  return moveOriginals ? PlaceMovingOriginal(r, *parent, *folder) : PlaceInSideFolder(r, *folder);
}

}  // namespace BatchPlace
