#include "batch/core/BatchPlace.h"

#include <climits>
#include <optional>

#include "helpers/TallowbyStuff.h"
#include "platform/FolderItem.h"

namespace BatchPlace {

namespace {

const std::string kEol(EndOfLine);

void Log(const std::string& text) { TallowbyStuff::LogErrWin(String(text, Encodings::UTF8())); }

std::string Beside(const Original& o, const std::string& name) {
  return FolderItem(o.path).Parent().value_or(FolderItem("/")).Child(name).Path();
}

// The side folder in the original's folder, made when missing; nullopt (logged) when it cannot be had.
// A link of that name is no side folder: what the run writes stays beside the original.
std::optional<OpenFolder> SideFolder(const Original& o, const std::string& dirName) {
  std::string why;
  std::optional<OpenFolder> d = o.folder.Sub(dirName, true, &why);
  if (!d) Log("Can't create folder: " + Beside(o, dirName) + kEol + why);
  return d;
}

// Moves the original into the folder under its name, or the first free numbered name; that name.
std::optional<std::string> MoveIntoOriginals(const Original& o, const OpenFolder& folder, std::string& why) {
  for (int n = 1; n < 100000; ++n) {
    const std::string to = n == 1 ? o.name : NumberedName(o.name, n);
    if (o.folder.MoveTo(o.name, folder, to, &why)) return to;
    // Only a taken name is worth another number; anything else is the failure itself.
    if (!folder.Entry(to)) return std::nullopt;
  }
  why = "Every numbered name is taken.";
  return std::nullopt;
}

Outcome PlaceInSideFolder(const Original& o, const String& data, const std::string& dirName) {
  std::optional<OpenFolder> folder = SideFolder(o, dirName);
  if (!folder) return Outcome::Failed;
  std::string why;
  // The new file stands for the original, whatever an earlier output there allowed.
  if (folder->Write(o.name, data.View(), &why, &o.st, o.acl)) return Outcome::Written;
  Log("Can't write file: " + Beside(o, dirName + "/" + o.name) + kEol + why);
  return Outcome::Failed;
}

Outcome PlaceMovingOriginal(const Original& o, const String& data, const std::string& dirName, FileId* written) {
  std::optional<OpenFolder> folder = SideFolder(o, dirName);
  if (!folder) return Outcome::Failed;
  // The new text is on disk beside the original, with its permission bits and ACL, before the original
  // moves.
  std::string why;
  FileId fresh;
  std::optional<std::string> temp = o.folder.WriteTemp(data.View(), &o.st, &fresh, &why, o.acl);
  if (!temp) {
    Log("Can't write file: " + o.path + kEol + why);
    return Outcome::Failed;
  }
  std::optional<std::string> moved = MoveIntoOriginals(o, *folder, why);
  if (!moved) {
    o.folder.Remove(*temp);
    Log("Unable to move the file and so conversion has been aborted." + kEol + o.path + kEol + why);
    return Outcome::Aborted;
  }
  const std::optional<struct stat> now = folder->Entry(*moved);
  const bool sameFile = now && FileId::Of(*now) == FileId::Of(o.st);
  // What moved must be the file that was read: one put in its place meanwhile goes back untouched.
  if (sameFile && o.folder.MoveTo(*temp, o.folder, o.name, &why)) {
    if (written) *written = fresh;
    return Outcome::Written;
  }
  if (!sameFile) why = OpenFolder::kFileChanged;
  std::string message = "Can't write file: " + o.path + kEol + why;
  std::string back;
  if (folder->MoveTo(*moved, o.folder, o.name, &back)) {
    o.folder.Remove(*temp);
  } else {
    message += kEol + "The original is now " + Beside(o, dirName + "/" + *moved) + ", the converted text " +
               Beside(o, *temp) + ".";
  }
  Log(message);
  return Outcome::Failed;
}

}  // namespace

std::string NumberedName(std::string_view name, int n) {
  size_t dot = name.find_last_of('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string_view::npos || dot == 0) dot = name.size();
  const std::string number = " " + std::to_string(n);
  std::string_view extension = name.substr(dot);
  // An extension too long to keep with a number goes the way of the rest of the name.
  if (number.size() + extension.size() >= NAME_MAX) extension = {}, dot = name.size();
  size_t keep = dot;
  if (keep + number.size() + extension.size() > NAME_MAX) {
    keep = NAME_MAX - number.size() - extension.size();
    // Back to the start of a character, so that a UTF-8 name stays whole; a name that is no UTF-8 there
    // (no character starts within a character's length) is cut at the byte.
    auto continuation = [&](size_t k) { return (static_cast<unsigned char>(name[k]) & 0xC0) == 0x80; };
    size_t start = keep;
    while (start > 0 && keep - start < 3 && continuation(start)) --start;
    if (!continuation(start)) keep = start;
  }
  std::string out(name.substr(0, keep));
  out += number;
  out.append(extension);
  return out;
}

Outcome Place(const Original& original, const String& data, const String& dirName, bool moveOriginals,
              FileId* written) {
  const std::string dir(dirName.View());
  return moveOriginals ? PlaceMovingOriginal(original, data, dir, written) : PlaceInSideFolder(original, data, dir);
}

}  // namespace BatchPlace
