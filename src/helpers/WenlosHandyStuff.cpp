#include "helpers/WenlosHandyStuff.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "platform/LargeBuffer.h"
#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetFields.h"

namespace WenlosHandyStuff {

namespace {

bool Fail(std::string* whyNot, std::string reason) {
  if (whyNot) *whyNot = std::move(reason);
  return false;
}

bool FailErrno(std::string* whyNot, int err) { return Fail(whyNot, std::strerror(err)); }

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string JoinTo(std::string base, std::string_view rest) {
  if (base.empty() || base.back() != '/') base += '/';
  base.append(rest);
  return base;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Close() {
    int r = 0;
    if (fd_ >= 0) r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// Writes all of data; false with errno set on failure.
bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, std::min<size_t>(left, size_t{1} << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// A short name of its own rather than the target's name with more behind it, which would pass the
// system's limit for a target whose name is already nearly as long as a name may be. Hidden, so that
// a file left behind by a crash does not turn up in a list of files to convert.
std::string TempName(int attempt, std::mt19937& rng) {
  // Four digits as the program has always used, more once names keep clashing.
  unsigned range = attempt < 50 ? 1000 : 10000000;
  char digits[16];
  std::snprintf(digits, sizeof digits, attempt < 50 ? "%04u" : "%07u",
                static_cast<unsigned>(rng() % range));
  return std::string(".Tallowby-temp") + digits;
}

std::string gPathToHome;
bool gInitDone = false;

}  // namespace

// ---- Clipboard text ----

std::optional<String> ClipboardText(const String& text) {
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
  if (replaced > 0) return std::nullopt;
  return String::FromUTF8(utf8);
}

// ---- File data ----

std::optional<String> Data(const FolderItem& f, int64_t count, std::string* whyNot) {
  // Non-blocking so that a named pipe cannot hang the open; regular files ignore the flag.
  Fd fd(::open(f.Path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    FailErrno(whyNot, errno);
    return std::nullopt;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    FailErrno(whyNot, errno);
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    FailErrno(whyNot, EISDIR);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    Fail(whyNot, "Not a regular file");
    return std::nullopt;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t want = count < 0 ? size : std::min<uint64_t>(size, static_cast<uint64_t>(count));
  std::string bytes;
  try {
    if (want > bytes.max_size()) throw std::bad_alloc();
    ResizeLarge(bytes, static_cast<size_t>(want));
  } catch (const std::bad_alloc&) {
    Fail(whyNot, "The file is too large");
    return std::nullopt;
  }
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, std::min<size_t>(bytes.size() - got, size_t{1} << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(whyNot, errno);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < bytes.size()) {
    // The file got shorter while it was read.
    Fail(whyNot, "The file could not be read in full");
    return std::nullopt;
  }
  return String(std::move(bytes), Encodings::UTF8());
}

namespace {

// The safe write of the entry `name` in the open folder: nothing here follows a link, so an entry of
// that name that is a link is replaced, and a new file never takes a link's target's permission bits.
bool WriteAt(int folder, const std::string& name, const String& text, std::string* whyNot) {
  struct stat st;
  bool exists = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISDIR(st.st_mode)) return FailErrno(whyNot, EISDIR);
  if (exists && S_ISLNK(st.st_mode)) exists = false;
  if (exists && !S_ISREG(st.st_mode)) return Fail(whyNot, "Not a regular file");

  // Seeded once per thread: setting up the random device and the generator's state for every file cost
  // more than writing a small file.
  thread_local std::mt19937 rng(std::random_device{}());
  std::string tempName;
  int raw = -1;
  for (int attempt = 0; attempt < 200 && raw < 0; ++attempt) {
    tempName = TempName(attempt, rng);
    raw = ::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   exists ? 0600 : 0666);
    if (raw < 0 && errno != EEXIST) return FailErrno(whyNot, errno);
  }
  if (raw < 0) return FailErrno(whyNot, EEXIST);
  Fd fd(raw);

  auto abandon = [&](int err) {
    fd.Close();
    ::unlinkat(folder, tempName.c_str(), 0);
    return FailErrno(whyNot, err);
  };
  if (!WriteAll(fd.get(), text.View())) return abandon(errno);
  if (exists) {
    if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
      // Only the owner's own group may be impossible to keep; the mode below still holds.
    }
    if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return abandon(errno);
  }
  if (::fsync(fd.get()) != 0) return abandon(errno);
  if (fd.Close() != 0) {
    int err = errno;
    ::unlinkat(folder, tempName.c_str(), 0);
    return FailErrno(whyNot, err);
  }
  if (::renameat(folder, tempName.c_str(), folder, name.c_str()) != 0) {
    int err = errno;
    ::unlinkat(folder, tempName.c_str(), 0);
    return FailErrno(whyNot, err);
  }
  // Make the rename itself durable; a failure here no longer endangers the data.
  ::fsync(folder);
  return true;
}

bool WriteIn(const std::string& folder, int extraFlags, const std::string& name, const String& text,
             std::string* whyNot) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags));
  if (dir.get() < 0) return FailErrno(whyNot, errno);
  return WriteAt(dir.get(), name, text, whyNot);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

bool Data(const FolderItem& f, std::string_view fileType, const String& text, std::string* whyNot) {
  std::string target = f.Path();
  if (f.IsSymlink()) {
    char* resolved = ::realpath(target.c_str(), nullptr);
    if (!resolved) return FailErrno(whyNot, errno);
    target = resolved;
    std::free(resolved);
  }
  return WriteIn(FolderOf(target), 0, target.substr(target.find_last_of('/') + 1), text, whyNot);
}

bool DataNoFollow(const FolderItem& f, std::string_view fileType, const String& text, std::string* whyNot) {
  if (f.IsRoot()) return FailErrno(whyNot, EISDIR);
  return WriteIn(FolderOf(f.Path()), O_NOFOLLOW, f.NameBytes(), text, whyNot);
}

// ---- Paths ----

void InitWenlosHandyStuff() {
  if (gInitDone) return;
  gInitDone = true;
  std::optional<FolderItem> home = SpecialFolder::Home();
  gPathToHome = home ? UnixPath(*home, 0) : std::string();
}

const std::string& PathToHome() {
  InitWenlosHandyStuff();
  return gPathToHome;
}

std::string CurrPath() {
  Quibbet cwd = GetCWD();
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
    if (gPathToHome.empty()) return std::string();
    return JoinTo(gPathToHome, path.substr(2));
  }
  if (StartsWith(path, "/")) return std::string(path);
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
  while (p.size() > 1) {
    size_t slash = p.find_last_of('/');
    names.push_back(p.substr(slash + 1));
    p = p.substr(0, slash == 0 ? 1 : slash);
  }
  std::string out;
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
  while (fields.MoveNext()) {
    if (!item.Directory()) return std::nullopt;
    Quibbet field = fields.Field();
    if (field.Length() == 0) continue;
    item = item.Child(field.View());
    bool last = fields.After() > fields.Data().Length();
    if (!last && !item.Exists()) {
      if (!create) return std::nullopt;
      item.CreateAsFolder();
    }
  }
  return item;
}

String Extension(const Quibbet& name) {
  int64_t dot = name.InRevByte('.');
  if (dot == 0) return String(std::string(), Encodings::UTF8());
  return StringFromQuibbet(name.Mid(dot + 1));
}

namespace {

bool DeleteEntryAt(int folderFd, const std::string& name);

// Deletes every entry of the open folder, the last name first.
bool DeleteEntriesOf(int folderFd) {
  int listFd = ::dup(folderFd);
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0) ::close(listFd);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  bool ok = true;
  for (auto it = names.rbegin(); it != names.rend(); ++it) ok = DeleteEntryAt(folderFd, *it) && ok;
  return ok;
}

// Works relative to open folders and opens none through a link, so that a link is only ever removed,
// even one put in place of a folder while the deletion runs.
bool DeleteEntryAt(int folderFd, const std::string& name) {
  // "." and ".." would name the folder itself or the one above it.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  struct stat st;
  if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(folderFd, name.c_str(), 0) == 0;
  bool ok = false;
  int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    ok = DeleteEntriesOf(fd);
    ::close(fd);
  }
  return ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 && ok;
}

// A path with a "." or ".." component names a folder other than the one its last name suggests.
bool HasDotComponent(std::string_view path) {
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part == "." || part == "..") return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

// The root and the user's home folder, judged by the folder itself rather than by its spelling.
bool IsProtectedFolder(const FolderItem& f) {
  if (f.IsRoot()) return true;
  struct stat st;
  if (::lstat(f.Path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  auto same = [&st](const std::string& path) {
    struct stat other;
    return ::stat(path.c_str(), &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
  };
  if (same("/")) return true;
  std::optional<FolderItem> home = SpecialFolder::Home();
  return home && same(home->Path());
}

}  // namespace

bool UltraDeleteSub(const FolderItem& f) {
  if (HasDotComponent(f.Path())) return false;
  std::optional<FolderItem> parent = f.Parent();
  if (!parent) return false;
  Fd folder(::open(parent->Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.get() >= 0 && DeleteEntryAt(folder.get(), f.NameBytes());
}

bool UltraDelete(const std::optional<FolderItem>& f) {
  if (!f) return true;
  if (HasDotComponent(f->Path()) || IsProtectedFolder(*f)) {
    CurrentReporter().Beep();
    return false;
  }
  return UltraDeleteSub(*f);
}

// ---- Message boxes and assertions ----

Quibbet TrimForMsgBox(Quibbet& text) {
  text.SetUTF(8);
  return TrimForMsgBox(static_cast<const Quibbet&>(text));
}

Quibbet TrimForMsgBox(const Quibbet& value) {
  Quibbet text = value;
  text.SetUTF(8);
  const int64_t length = text.Length();
  if (length == 0) return text;
  QuibbetFields lines(text);
  int64_t after = length + 1;
  while (lines.MoveNext()) {
    after = lines.After();
    if (lines.Count() > 30 || lines.After() > length) break;
  }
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
