/*
 * Implements the windowless helpers: clipboard text checks, whole-file reading and writing, POSIX
 * path building and walking, guarded recursive delete, and message boxes. The path functions share
 * the home path cached once by InitWenlosHandyStuff, which each of them calls before reading it.
 * Deletes pass a guard that rejects dot components and the root or home folder, compared by file
 * identity, before OpenFolder::DeleteTree does the work. Message boxes and questions go through
 * CurrentReporter, with their text cut by TrimForMsgBox.
 */
#include "helpers/WenlosHandyStuff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/OpenFolder.h"
#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetFields.h"

namespace WenlosHandyStuff {

namespace {

// Returns false so that a failing path can end with return Fail(...); the reason is stored only
// when the caller asked for one.
bool Fail(std::string* whyNot, std::string reason) {
  if (whyNot) *whyNot = std::move(reason);
  return false;
}

bool FailErrno(std::string* whyNot, int err) { return Fail(whyNot, std::strerror(err)); }

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Adds a slash only when it is missing: ("/home/u", "x") and ("/home/u/", "x") both give
// "/home/u/x".
std::string JoinTo(std::string base, std::string_view rest) {
  if (base.empty() || base.back() != '/') base += '/';
  base.append(rest);
  return base;
}

std::string gPathToHome;
bool gInitDone = false;

}  // namespace

// ---- Clipboard text ----

std::optional<String> ClipboardText(const String& text) {
  // Untagged text is taken as UTF-8 before it is checked.
  const String tagged = text.Encoding() ? text : text.DefineEncoding(Encodings::UTF8());
  const Quibbet unicode = QuibbetFromString(tagged);
  if (unicode.UTF() != 0) {
    // Valid Unicode forms read and write back one to one.
    if (unicode.Verify() > 0) return std::nullopt;
    return StringFromQuibbet(unicode.ConvertToUTF8());
  }
  // A legacy text is what its bytes say when every byte stands for a character of the set. Writing that
  // text again need not give the same bytes (Mac Hebrew has "?" at two codes), and that changes nothing.
  std::unique_ptr<TextConverter> read = GetTextConverter(tagged.Encoding(), Encodings::UTF8());
  if (!read) return std::nullopt;
  int64_t replaced = 0;
  std::string utf8 = read->ConvertBytes(tagged.View(), &replaced);
  // Any byte the converter had to replace is one the set does not define.
  if (replaced > 0) return std::nullopt;
  return String::FromUTF8(utf8);
}

// ---- File data ----

std::optional<String> Data(const FolderItem& f, int64_t count, std::string* whyNot) {
  // Non-blocking so that a named pipe cannot hang the open; regular files ignore the flag.
  const int fd = ::open(f.Path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    FailErrno(whyNot, errno);
    return std::nullopt;
  }
  std::optional<std::string> bytes = ReadOpenFile(fd, count, nullptr, whyNot);
  ::close(fd);
  if (!bytes) return std::nullopt;
  // The bytes are tagged, not converted, so the caller sees them as stored.
  return String(std::move(*bytes), Encodings::UTF8());
}

bool Data(const FolderItem& f, std::string_view fileType, const String& text, std::string* whyNot) {
  std::string target = f.Path();
  // The link is resolved so that the replacement lands on the file it points to rather than on the
  // link.
  if (f.IsSymlink()) {
    char* resolved = ::realpath(target.c_str(), nullptr);
    if (!resolved) return FailErrno(whyNot, errno);
    target = resolved;
    std::free(resolved);
  }
  const size_t slash = target.find_last_of('/');
  std::optional<OpenFolder> folder =
      OpenFolder::Open(slash == 0 ? std::string("/") : target.substr(0, slash), OpenFolder::Links::Follow, whyNot);
  return folder && folder->Write(target.substr(slash + 1), text.View(), whyNot);
}

// ---- Paths ----

void InitWenlosHandyStuff() {
  if (gInitDone) return;
  // Set before the lookup, so later calls never repeat it, even when no home folder was found.
  gInitDone = true;
  std::optional<FolderItem> home = SpecialFolder::Home();
  // Level 0 gives the full path; an empty string marks a missing home folder.
  gPathToHome = home ? UnixPath(*home, 0) : std::string();
}

const std::string& PathToHome() {
  InitWenlosHandyStuff();
  return gPathToHome;
}

std::string CurrPath() {
  Quibbet cwd = GetCWD();
  // An empty working directory is replaced by the program's folder and read once more.
  if (cwd.Length() == 0) {
    DefaultCurrPath();
    cwd = GetCWD();
  }
  return cwd.ToString();
}

void DefaultCurrPath() { chdir(Quibbet(SpecialFolder::ApplicationFolder().Path(), 0)); }

std::string UnixPathJoin(std::string_view path) {
  InitWenlosHandyStuff();
  if (StartsWith(path, "~/")) {
    // Empty rather than a path under the root; UnixPath turns it into nullopt.
    if (gPathToHome.empty()) return std::string();
    return JoinTo(gPathToHome, path.substr(2));
  }
  if (StartsWith(path, "/")) return std::string(path);
  // "APP/" and "./" both resolve against the working directory, as does any other relative path:
  // "./a" in "/srv" gives "/srv/a".
  if (StartsWith(path, "APP/")) return JoinTo(CurrPath(), path.substr(4));
  if (StartsWith(path, "./")) return JoinTo(CurrPath(), path.substr(2));
  return JoinTo(CurrPath(), path);
}

std::string_view WithoutFileScheme(std::string_view path) {
  if (path.size() >= 7 && EqualsIgnoreCase(path.substr(0, 7), "file://")) path.remove_prefix(7);
  return path;
}

std::optional<FolderItem> UnixPath(std::string_view path) {
  std::string joined = UnixPathJoin(WithoutFileScheme(path));
  // "~/..." without a home folder: an empty path would stand for the root.
  if (joined.empty()) return std::nullopt;
  return DumbPath(joined, false);
}

std::string UnixPath(const FolderItem& f, int32_t level) {
  // Names from the item up to the root: index 0 is the item's own name.
  std::vector<std::string_view> names;
  std::string_view p = f.Path();
  // For "/home/u/a.txt" the names become a.txt, u, home; the loop stops at "/", so the root adds
  // no name.
  while (p.size() > 1) {
    size_t slash = p.find_last_of('/');
    names.push_back(p.substr(slash + 1));
    p = p.substr(0, slash == 0 ? 1 : slash);
  }
  std::string out;
  // Leaves out the first level names: level 1 gives "/home/u"; a negative level counts as 0.
  for (int64_t i = static_cast<int64_t>(names.size()) - 1; i >= std::max<int32_t>(level, 0); --i) {
    out += '/';
    out.append(names[static_cast<size_t>(i)]);
  }
  return out;
}

FolderItem DiskForPath(std::string& path) {
  InitWenlosHandyStuff();
  // One volume, the root: a "/Volumes/..." path names no other and is walked from the root as it is.
  if (!StartsWith(path, "/Volumes/") && !path.empty()) path.erase(0, 1);
  return FolderItem("/");
}

std::optional<FolderItem> DumbPath(std::string_view path, bool create) {
  std::string rest(path);
  FolderItem item = DiskForPath(rest);
  QuibbetFields fields(Quibbet(rest, 0), Quibbet("/"));
  // The path is split on slashes; empty fields from doubled or leading slashes are skipped.
  while (fields.MoveNext()) {
    // Checked before descending, so a file in the middle of the path ends the walk.
    if (!item.Directory()) return std::nullopt;
    Quibbet field = fields.Field();
    if (field.Length() == 0) continue;
    item = item.Child(field.View());
    // The last component is the field whose end passes the data's end; only that one may be
    // missing.
    bool last = fields.After() > fields.Data().Length();
    if (!last && !item.Exists()) {
      if (!create) return std::nullopt;
      item.CreateAsFolder();
    }
  }
  return item;
}

String Extension(const Quibbet& name) {
  // 0 means the name has no dot.
  int64_t dot = name.InRevByte('.');
  if (dot == 0) return String(std::string(), Encodings::UTF8());
  return StringFromQuibbet(name.Mid(dot + 1));
}

namespace {

// A path with a "." or ".." component names a folder other than the one its last name suggests.
bool HasDotComponent(std::string_view path) {
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    // "/a/../b" is caught; "/a/.b" is not.
    if (part == "." || part == "..") return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

// The root and the user's home folder, judged by the folder itself rather than by its spelling.
bool IsProtectedFolder(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return false;
  auto same = [&st](const std::string& path) {
    struct stat other;
    // Compared by file identity, so any spelling that reaches the root or home folder is caught.
    return ::stat(path.c_str(), &other) == 0 && FileId::Of(other) == FileId::Of(st);
  };
  if (same("/")) return true;
  std::optional<FolderItem> home = SpecialFolder::Home();
  return home && same(home->Path());
}

bool IsProtectedFolder(const FolderItem& f) {
  struct stat st;
  // lstat looks at a link itself, so a link to the home folder is not a folder here and only the
  // link would be removed.
  return f.IsRoot() || (::lstat(f.Path().c_str(), &st) == 0 && IsProtectedFolder(st));
}

}  // namespace

bool UltraDeleteSub(const FolderItem& f) {
  // Checked here too, so callers that skip the guard still cannot delete through a dot component.
  if (HasDotComponent(f.Path())) return false;
  std::optional<FolderItem> parent = f.Parent();
  if (!parent) return false;
  std::optional<OpenFolder> folder = OpenFolder::Open(parent->Path(), OpenFolder::Links::Follow, nullptr);
  // The item is removed by name inside its opened parent folder.
  return folder && folder->DeleteTree(f.NameBytes());
}

bool UltraDelete(const std::optional<FolderItem>& f) {
  // Nothing to delete counts as success.
  if (!f) return true;
  if (HasDotComponent(f->Path()) || IsProtectedFolder(*f)) {
    CurrentReporter().Beep();
    return false;
  }
  return UltraDeleteSub(*f);
}

bool UltraDelete(const OpenFolder& folder, const std::string& name, std::string* why) {
  std::optional<struct stat> entry = folder.Entry(name);
  // An entry that cannot be read is left to DeleteTree rather than refused here.
  if (entry && IsProtectedFolder(*entry)) {
    CurrentReporter().Beep();
    // The reason reads as the entry's name followed by the standard text for EPERM.
    if (why) *why = name + ": " + std::strerror(EPERM);
    return false;
  }
  return folder.DeleteTree(name, why);
}

// ---- Message boxes and assertions ----

Quibbet TrimForMsgBox(Quibbet& text) {
  text.SetUTF(8);
  // The cast picks the const overload; without it this call would recurse into itself.
  return TrimForMsgBox(static_cast<const Quibbet&>(text));
}

Quibbet TrimForMsgBox(const Quibbet& value) {
  Quibbet text = value;
  text.SetUTF(8);
  const int64_t length = text.Length();
  if (length == 0) return text;
  QuibbetFields lines(text);
  // Starts past the end, so an input that yields no line keeps all its bytes.
  int64_t after = length + 1;
  while (lines.MoveNext()) {
    after = lines.After();
    // Stops past 30 lines or at the last line; after then marks the end of the part kept.
    if (lines.Count() > 30 || lines.After() > length) break;
  }
  // Example: a single 5000-byte line gives after 5001 and a cut at 2048; a 100-byte text of three
  // lines gives a cut of 100, equal to its length, and comes back whole.
  const int64_t cut = std::min<int64_t>(2048, after - 1);
  if (cut >= length) return text;
  Quibbet out = text.Left(cut) + Quibbet("...");
  out.SetUTF(8);
  return out;
}

void BeepBox(const Quibbet& message) {
  Reporter& r = CurrentReporter();
  r.Beep();
  r.ShowNote(TrimForMsgBox(message).View(), NoteIcon::Note);
}

void ErrorBox(const String& message) {
  std::string text = "Internal Error:";
  text += EndOfLine;
  text += EndOfLine;
  text += message.ToUTF8();
  BeepBox(Quibbet(std::move(text)));
}

void Assert(bool condition, const String& message) {
  if (condition) return;
  CurrentReporter().Beep();
  ErrorBox(message);
}

void Assert(const String& value, const String& message) { Assert(!value.IsEmpty(), message); }

bool Ask(const String& question) {
  Reporter& r = CurrentReporter();
  r.Beep();
  return r.AskOKCancel(TrimForMsgBox(Quibbet(question.ToUTF8())).View());
}

}  // namespace WenlosHandyStuff
