/*
 * Turns each path into an absolute path once, at construction, and answers every query with a
 * fresh stat or lstat call, so results follow the disk rather than any cached state. Listing goes
 * through OpenFolder: ReadListing stores the names in a shared vector that Count fills and Item
 * reads. Failures write their text into a shared string that copies of the item also see. Each
 * special folder is looked up in order: first its override, read under a mutex, then the
 * environment, then the password database or /proc/self/exe.
 */
#include "platform/FolderItem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/OpenFolder.h"

namespace {

// getcwd fails with ERANGE while the buffer is too small, so the buffer grows from 256 to 512,
// 1024 and so on until the path fits. Any other error gives an empty string.
std::string WorkingDirectory() {
  std::string buf(256, '\0');
  for (;;) {
    if (getcwd(buf.data(), buf.size())) {
      // getcwd ends the path with a NUL inside the larger buffer, and strlen cuts the padding off.
      buf.resize(std::strlen(buf.c_str()));
      return buf;
    }
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
}

// With cwd "/home/u", "docs//" becomes "/home/u/docs". "." components and doubled slashes inside
// the path stay as they are.
std::string Normalize(std::string_view path) {
  std::string p;
  if (path.empty() || path[0] != '/') {
    p = WorkingDirectory();
    // When the working directory cannot be read, p is just "/", so a relative path is taken from
    // the root.
    if (p.empty() || p.back() != '/') p += '/';
  }
  p.append(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) p = "/";
  return p;
}

// Lstat describes a link itself and Stat what it points to. Both give false on any error, with
// errno left set for Fail.
bool Lstat(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }
bool Stat(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// Built on first use, so overrides may be set from static initialisers of other files.
struct Overrides {
  std::mutex mutex;
  std::string preferences, home, application;
};

// A function-local static is built on the first call, and its initialisation is thread-safe.
Overrides& TheOverrides() {
  static Overrides o;
  return o;
}

// The member pointer picks one of the three strings. A copy is returned while the lock is held, so
// callers never touch the shared string.
std::string Override(std::string Overrides::*slot) {
  Overrides& o = TheOverrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  return o.*slot;
}

void SetOverride(std::string Overrides::*slot, std::string_view path) {
  Overrides& o = TheOverrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.*slot = std::string(path);
}

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& path) {
  // An existing file that is no folder gives false. The recursion climbs to the first ancestor
  // that exists and never calls mkdir on "/" itself.
  struct stat st;
  if (Stat(path, st)) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  // EEXIST covers a folder made by someone else between the Stat above and this mkdir.
  return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && Stat(path, st) && S_ISDIR(st.st_mode));
}

}  // namespace

FolderItem::FolderItem(std::string_view path) : path_(Normalize(path)) {}

std::string FolderItem::NameBytes() const {
  if (IsRoot()) return std::string();
  // For "/a/b" this gives "b"; the root was handled above.
  return path_.substr(path_.find_last_of('/') + 1);
}

String FolderItem::Name() const { return String::FromUTF8(NameBytes()); }

bool FolderItem::Exists() const {
  struct stat st;
  return Lstat(path_, st);
}

bool FolderItem::Directory() const {
  struct stat st;
  return Stat(path_, st) && S_ISDIR(st.st_mode);
}

bool FolderItem::IsSymlink() const {
  struct stat st;
  return Lstat(path_, st) && S_ISLNK(st.st_mode);
}

bool FolderItem::IsRegularFile() const {
  struct stat st;
  return Stat(path_, st) && S_ISREG(st.st_mode);
}

// The root's empty name counts as visible.
bool FolderItem::Visible() const {
  std::string name = NameBytes();
  return name.empty() || name[0] != '.';
}

int64_t FolderItem::Length() const {
  struct stat st;
  // Stat gives the size of the link's target. For a dangling link it falls back to lstat, which
  // gives the link's own size.
  if (!Stat(path_, st) && !Lstat(path_, st)) return 0;
  return static_cast<int64_t>(st.st_size);
}

std::optional<FolderItem> FolderItem::Parent() const {
  if (IsRoot()) return std::nullopt;
  size_t slash = path_.find_last_of('/');
  // For "/a" the slash is at 0, so the parent is "/"; for "/a/b" it is "/a".
  return FolderItem(slash == 0 ? std::string_view("/") : std::string_view(path_).substr(0, slash));
}

FolderItem FolderItem::Child(std::string_view name) const {
  // ".." on the root gives the root. Any other name, even one holding "/", is appended as it is.
  if (name.empty() || name == ".") return *this;
  if (name == "..") return Parent().value_or(*this);
  std::string p = path_;
  // path_ ends in "/" only when it is the root.
  if (p.back() != '/') p += '/';
  p.append(name);
  return FolderItem(p);
}

bool FolderItem::ReadListing() const {
  // A new vector replaces this item's listing before anything is read, so a failure leaves an
  // empty listing; copies keep the vector they already hold.
  auto names = std::make_shared<std::vector<std::string>>();
  listing_ = names;
  std::string why;
  // why carries OpenFolder's reason. If Open fails, List is not called and entries stays nullopt.
  std::optional<OpenFolder> folder = OpenFolder::Open(path_, OpenFolder::Links::Follow, &why);
  std::optional<std::vector<OpenFolder::Listed>> entries = folder ? folder->List(&why) : std::nullopt;
  if (!entries) {
    *lastError_ = why;
    return false;
  }
  names->reserve(entries->size());
  for (OpenFolder::Listed& e : *entries) names->push_back(std::move(e.name));
  return true;
}

int64_t FolderItem::Count() const {
  // The result is ignored; on failure listing_ is the empty vector, so the count is 0.
  ReadListing();
  return static_cast<int64_t>(listing_->size());
}

std::optional<FolderItem> FolderItem::Item(int64_t index) const {
  // Only the first Item without a listing lists the folder; after that, changes on disk show only
  // after Count runs again. Item(1) is element 0.
  if (!listing_) Count();
  if (index < 1 || index > static_cast<int64_t>(listing_->size())) return std::nullopt;
  return Child((*listing_)[static_cast<size_t>(index - 1)]);
}

std::optional<std::vector<FolderItem>> FolderItem::List() const {
  if (!ReadListing()) return std::nullopt;
  std::vector<FolderItem> out;
  out.reserve(listing_->size());
  for (const std::string& name : *listing_) out.push_back(Child(name));
  return out;
}

std::vector<FolderItem> FolderItem::Items() const { return List().value_or(std::vector<FolderItem>()); }

// The text goes into the string shared with copies of this item.
bool FolderItem::Fail(int err) const {
  *lastError_ = std::strerror(err);
  return false;
}

bool FolderItem::CreateAsFolder() const {
  // mode 0777 is reduced by the process umask.
  if (::mkdir(path_.c_str(), 0777) != 0) return Fail(errno);
  return true;
}

bool FolderItem::Delete() const {
  struct stat st;
  if (!Lstat(path_, st)) return Fail(errno);
  // lstat means a link to a folder is unlinked, not rmdir'd.
  int r = S_ISDIR(st.st_mode) ? ::rmdir(path_.c_str()) : ::unlink(path_.c_str());
  if (r != 0) return Fail(errno);
  return true;
}

bool FolderItem::MoveTo(const FolderItem& folder, std::string_view newName, FolderLink link) const {
  // An empty newName keeps the item's own name.
  const std::string name(newName.empty() ? std::string_view(NameBytes()) : newName);
  // Into the folder as opened, so that a link put in its place meanwhile is not followed either.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link == FolderLink::Refuse ? O_NOFOLLOW : 0);
  // With Refuse, O_NOFOLLOW makes open fail when the folder path's last component is a symbolic
  // link.
  const int dir = ::open(folder.path_.c_str(), flags);
  if (dir < 0) return Fail(errno);
  // Closes the descriptor on every path out. The rename result is taken as an errno value, with 0
  // meaning success.
  auto done = [&](int err) {
    ::close(dir);
    return err == 0 ? true : Fail(err);
  };
  // path_ is absolute, so AT_FDCWD makes no difference to where the source is found.
  return done(RenameNoReplace(AT_FDCWD, path_.c_str(), dir, name.c_str()));
}

namespace SpecialFolder {

// An override is used exactly as given, while the default gets the program's folder name appended.
// A relative XDG_CONFIG_HOME is ignored.
FolderItem Preferences() {
  std::string path = Override(&Overrides::preferences);
  if (path.empty()) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
      path = xdg;
    } else {
      // Without a home folder, beside the program rather than in a folder everyone may write to.
      std::optional<FolderItem> home = Home();
      path = (home ? home->Path() : ApplicationFolder().Path()) + "/.config";
    }
    path += "/Tallowby";
  }
  // MakeFolders' result is ignored, so the returned item may not exist.
  MakeFolders(Normalize(path));
  return FolderItem(path);
}

std::optional<FolderItem> Home() {
  std::string path = Override(&Overrides::home);
  if (path.empty()) {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
      path = home;
    } else {
      struct passwd pw;
      struct passwd* found = nullptr;
      // If 16384 bytes cannot hold the entry, getpwuid_r returns ERANGE, path stays empty, and
      // Home gives nullopt.
      std::string buf(16384, '\0');
      if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
          found->pw_dir[0] == '/')
        path = found->pw_dir;
    }
  }
  if (path.empty()) return std::nullopt;
  return FolderItem(path);
}

FolderItem ApplicationFolder() {
  std::string path = Override(&Overrides::application);
  if (path.empty()) {
    std::string exe(4096, '\0');
    // readlink writes no NUL, so n is the length of the path.
    ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (n > 0) {
      exe.resize(static_cast<size_t>(n));
      // "/usr/bin/x" gives "/usr/bin". A program at "/x" gives "", which becomes "/" below.
      path = exe.substr(0, exe.find_last_of('/'));
    }
    if (path.empty()) path = "/";
  }
  return FolderItem(path);
}

// Each getter tests its override for emptiness, so setting "" brings back the default.
void OverridePreferences(std::string_view path) { SetOverride(&Overrides::preferences, path); }
void OverrideHome(std::string_view path) { SetOverride(&Overrides::home, path); }
void OverrideApplicationFolder(std::string_view path) { SetOverride(&Overrides::application, path); }

}  // namespace SpecialFolder
