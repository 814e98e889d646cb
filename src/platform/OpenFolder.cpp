#include "platform/OpenFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "platform/LargeBuffer.h"

namespace {

bool Fail(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

bool FailErrno(std::string* why, int err) { return Fail(why, std::strerror(err)); }

class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { Close(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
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
  std::snprintf(digits, sizeof digits, attempt < 50 ? "%04u" : "%07u", static_cast<unsigned>(rng() % range));
  return std::string(".Tallowby-temp") + digits;
}

// A single entry of a folder: "." and ".." would name the folder itself or the one above it.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The entries of the open folder. A fresh open of the folder itself, not a copy of its descriptor: it
// reads from the start whatever was read before, and it asks for leave to list where the descriptor
// was opened only to act by name in the folder.
std::optional<std::vector<OpenFolder::Listed>> ListEntries(int folderFd, std::string* why) {
  const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    const int err = errno;
    if (listFd >= 0) ::close(listFd);
    FailErrno(why, err);
    return std::nullopt;
  }
  std::vector<OpenFolder::Listed> entries;
  for (;;) {
    // readdir gives NULL both at the end and on an error; only errno tells them apart.
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (!e) {
      const int err = errno;
      ::closedir(dir);
      if (err != 0) {
        FailErrno(why, err);
        return std::nullopt;
      }
      std::sort(entries.begin(), entries.end(),
                [](const OpenFolder::Listed& a, const OpenFolder::Listed& b) { return a.name < b.name; });
      return entries;
    }
    std::string_view n = e->d_name;
    if (n != "." && n != "..") entries.push_back({std::string(n), e->d_type});
  }
}

bool DeleteEntryAt(int folderFd, const std::string& name, const std::string& shown, std::string* why);

// Notes the first thing that stayed, with its reason.
bool Stayed(std::string* why, const std::string& shown, const std::string& reason) {
  if (why && why->empty()) *why = shown + ": " + reason;
  return false;
}

// Deletes every entry of the open folder, the last name first.
void DeleteEntriesOf(int folderFd, const std::string& shown, std::string* why, std::string* listingFailed) {
  std::optional<std::vector<OpenFolder::Listed>> entries = ListEntries(folderFd, listingFailed);
  if (!entries) return;
  for (auto it = entries->rbegin(); it != entries->rend(); ++it)
    DeleteEntryAt(folderFd, it->name, shown + "/" + it->name, why);
}

// Opens no folder through a link, so that a link is only ever removed, even one put in place of a
// folder while the deletion runs. An entry gone meanwhile did not stay.
bool DeleteEntryAt(int folderFd, const std::string& name, const std::string& shown, std::string* why) {
  if (!PlainName(name)) return Stayed(why, shown, std::strerror(EINVAL));
  struct stat st;
  if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || Stayed(why, shown, std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) {
    return ::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT || Stayed(why, shown, std::strerror(errno));
  }
  std::string listingFailed;
  const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    DeleteEntriesOf(fd, shown, why, &listingFailed);
    ::close(fd);
  } else {
    listingFailed = std::strerror(errno);
  }
  // A folder that could not be listed may still have been empty: only what is left is a failure.
  if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
  const int err = errno;
  // What stayed inside it was noted first; else why the folder could not be emptied or removed.
  return Stayed(why, shown, listingFailed.empty() ? std::strerror(err) : listingFailed);
}

}  // namespace

std::optional<std::string> ReadOpenFile(int fd, int64_t count, struct stat* stOut, std::string* why) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    FailErrno(why, errno);
    return std::nullopt;
  }
  if (stOut) *stOut = st;
  if (S_ISDIR(st.st_mode)) {
    FailErrno(why, EISDIR);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    Fail(why, "Not a regular file");
    return std::nullopt;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t want = count < 0 ? size : std::min<uint64_t>(size, static_cast<uint64_t>(count));
  std::string bytes;
  try {
    if (want > bytes.max_size()) throw std::bad_alloc();
    ResizeLarge(bytes, static_cast<size_t>(want));
  } catch (const std::bad_alloc&) {
    Fail(why, kNoMemoryToRead);
    return std::nullopt;
  }
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, std::min<size_t>(bytes.size() - got, size_t{1} << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(why, errno);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < bytes.size()) {
    // The file got shorter while it was read.
    Fail(why, "The file could not be read in full");
    return std::nullopt;
  }
  return bytes;
}

int RenameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
  if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  // A check before a plain rename stands in where the file system cannot refuse to replace.
  if (err != EINVAL && err != ENOSYS) return err;
  struct stat st;
  if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
}

bool TakeAfter(int fd, const struct stat& like, const AccessAcl& acl) {
  const bool groupKept = ::fchown(fd, like.st_uid, like.st_gid) == 0 ||
                         ::fchown(fd, static_cast<uid_t>(-1), like.st_gid) == 0;
  mode_t bits = like.st_mode & 0777;
  if (!groupKept) bits &= ~mode_t{070} | ((bits & 07) << 3);
  return acl.GiveTo(fd, bits, groupKept);
}

std::optional<OpenFolder> OpenFolder::OpenAt(int dir, const char* path, int flags, int* err) {
  int raw = ::openat(dir, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  // Acting on entries of known names needs only leave to search a folder, not to list it (a drop box).
  if (raw < 0 && errno == EACCES) raw = ::openat(dir, path, O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
  OwnedFd fd(raw);
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    *err = errno;
    return std::nullopt;
  }
  return OpenFolder(fd.release(), FileId::Of(st));
}

std::optional<OpenFolder> OpenFolder::Open(const std::string& path, Links links, std::string* why) {
  int err = 0;
  if (links == Links::Nowhere) {
    std::optional<OpenFolder> folder = OpenWithoutLinks(path, &err);
    // A link, a file or nothing on the way: the path no longer names what it named.
    if (!folder && (err == ELOOP || err == ENOTDIR || err == ENOENT)) Fail(why, kChangedWhileListed);
    else if (!folder) FailErrno(why, err);
    return folder;
  }
  std::optional<OpenFolder> folder = OpenAt(AT_FDCWD, path.c_str(), links == Links::Refuse ? O_NOFOLLOW : 0, &err);
  if (!folder) FailErrno(why, err);
  return folder;
}

std::optional<OpenFolder> OpenFolder::OpenWithoutLinks(const std::string& path, int* err) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  const bool absolute = !path.empty() && path[0] == '/';
  if (parts.empty()) return OpenAt(AT_FDCWD, absolute ? "/" : ".", 0, err);
  // Each folder on the way is held open and the next is looked up in it, none of them through a link.
  OwnedFd held(absolute ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD);
  if (held.get() == -1) {
    *err = errno;
    return std::nullopt;
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = ::openat(held.get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      *err = errno;
      return std::nullopt;
    }
    held.Reset(next);
  }
  return OpenAt(held.get(), parts.back().c_str(), O_NOFOLLOW, err);
}

std::optional<OpenFolder> OpenFolder::OpenListed(const std::string& path, FileId expected, std::string* why) {
  int err = 0;
  std::optional<OpenFolder> folder = OpenAt(AT_FDCWD, path.c_str(), 0, &err);
  if (folder && folder->Id() == expected) return folder;
  // Gone, or something other than a folder in its place, is a change as much as another folder is.
  if (folder || err == ENOENT || err == ENOTDIR) {
    Fail(why, kFolderChanged);
  } else {
    FailErrno(why, err);
  }
  return std::nullopt;
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    id_ = other.id_;
    other.fd_ = -1;
  }
  return *this;
}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<struct stat> OpenFolder::Entry(const std::string& name) const {
  struct stat st;
  if (!PlainName(name) || ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return st;
}

std::optional<OpenFolder> OpenFolder::Sub(const std::string& name, bool create, std::string* why) const {
  if (!PlainName(name)) {
    FailErrno(why, EINVAL);
    return std::nullopt;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    int err = 0;
    if (std::optional<OpenFolder> sub = OpenAt(fd_, name.c_str(), O_NOFOLLOW, &err)) return sub;
    if (err == ENOENT && create && attempt == 0) {
      // Made here and opened at once; one made by someone else meanwhile is taken as it is.
      if (::mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST) {
        FailErrno(why, errno);
        return std::nullopt;
      }
      continue;
    }
    std::optional<struct stat> entry = Entry(name);
    if (entry && S_ISLNK(entry->st_mode)) {
      Fail(why, kLinkThere);
    } else if (entry && !S_ISDIR(entry->st_mode)) {
      Fail(why, kNotAFolder);
    } else {
      FailErrno(why, err);
    }
    return std::nullopt;
  }
  FailErrno(why, ENOENT);
  return std::nullopt;
}

std::optional<std::string> OpenFolder::Read(const std::string& name, int64_t count, struct stat* stOut,
                                            std::string* why, FileId expected, AccessAcl* acl) const {
  if (!PlainName(name)) {
    FailErrno(why, EINVAL);
    return std::nullopt;
  }
  // Non-blocking so that a named pipe cannot hang the open; regular files ignore the flag.
  OwnedFd fd(::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    const int err = errno;
    // A link where the file was listed: nothing of what it points to is read.
    if (expected.Known() && (err == ELOOP || err == ENOENT)) {
      Fail(why, kFileChanged);
    } else {
      FailErrno(why, err);
    }
    return std::nullopt;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    FailErrno(why, errno);
    return std::nullopt;
  }
  if (expected.Known() && !(FileId::Of(st) == expected)) {
    Fail(why, kFileChanged);
    return std::nullopt;
  }
  std::optional<std::string> bytes = ReadOpenFile(fd.get(), count, stOut, why);
  if (bytes && acl) {
    std::optional<AccessAcl> got = AccessAcl::Of(fd.get());
    if (!got) {
      FailErrno(why, errno);
      return std::nullopt;
    }
    *acl = std::move(*got);
  }
  return bytes;
}

std::optional<std::string> OpenFolder::WriteTemp(std::string_view data, const struct stat* like, FileId* id,
                                                 std::string* why, const AccessAcl& likeAcl) const {
  // Seeded once per thread: setting up the random device and the generator's state for every file cost
  // more than writing a small file.
  thread_local std::mt19937 rng(std::random_device{}());
  std::string tempName;
  int raw = -1;
  for (int attempt = 0; attempt < 200 && raw < 0; ++attempt) {
    tempName = TempName(attempt, rng);
    raw = ::openat(fd_, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, like ? 0600 : 0666);
    if (raw < 0 && errno != EEXIST) {
      FailErrno(why, errno);
      return std::nullopt;
    }
  }
  if (raw < 0) {
    FailErrno(why, EEXIST);
    return std::nullopt;
  }
  OwnedFd fd(raw);
  auto abandon = [&](int err) {
    fd.Close();
    ::unlinkat(fd_, tempName.c_str(), 0);
    FailErrno(why, err);
    return std::nullopt;
  };
  struct stat st;
  if (!WriteAll(fd.get(), data) || (like && !TakeAfter(fd.get(), *like, likeAcl)) || ::fsync(fd.get()) != 0 ||
      ::fstat(fd.get(), &st) != 0)
    return abandon(errno);
  if (fd.Close() != 0) return abandon(errno);
  if (id) *id = FileId::Of(st);
  return tempName;
}

bool OpenFolder::Write(const std::string& name, std::string_view data, std::string* why,
                       const struct stat* like, const AccessAcl& likeAcl) const {
  if (!PlainName(name)) return FailErrno(why, EINVAL);
  std::optional<struct stat> there = Entry(name);
  if (there && S_ISDIR(there->st_mode)) return FailErrno(why, EISDIR);
  // A link there is replaced by a new file, which never takes the bits of what the link points to.
  const bool replacing = there && !S_ISLNK(there->st_mode);
  if (replacing && !S_ISREG(there->st_mode)) return Fail(why, "Not a regular file");
  AccessAcl thereAcl;
  if (!like && replacing) {
    // Its ACL needs the file open: one this process may not read, or one gone or made a link by now,
    // passes on the bits seen.
    OwnedFd old(::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const int err = errno;
    if (old.get() < 0 && err != EACCES && err != EPERM && err != ENOENT && err != ELOOP) return FailErrno(why, err);
    struct stat st;
    if (old.get() >= 0 && ::fstat(old.get(), &st) != 0) return FailErrno(why, errno);
    if (old.get() >= 0 && S_ISREG(st.st_mode)) {
      std::optional<AccessAcl> acl = AccessAcl::Of(old.get());
      if (!acl) return FailErrno(why, errno);
      there = st;
      thereAcl = std::move(*acl);
    }
  }
  std::optional<std::string> temp =
      WriteTemp(data, like ? like : replacing ? &*there : nullptr, nullptr, why, like ? likeAcl : thereAcl);
  if (!temp) return false;
  if (::renameat(fd_, temp->c_str(), fd_, name.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(fd_, temp->c_str(), 0);
    return FailErrno(why, err);
  }
  // Make the rename itself durable; a failure here no longer endangers the data.
  ::fsync(fd_);
  return true;
}

bool OpenFolder::MoveTo(const std::string& name, const OpenFolder& to, const std::string& toName,
                        std::string* why) const {
  if (!PlainName(name) || !PlainName(toName)) return FailErrno(why, EINVAL);
  const int err = RenameNoReplace(fd_, name.c_str(), to.fd_, toName.c_str());
  return err == 0 ? true : FailErrno(why, err);
}

bool OpenFolder::Remove(const std::string& name) const {
  return PlainName(name) && ::unlinkat(fd_, name.c_str(), 0) == 0;
}

bool OpenFolder::DeleteTree(const std::string& name, std::string* why) const {
  if (why) why->clear();
  return DeleteEntryAt(fd_, name, name, why);
}

std::optional<std::vector<OpenFolder::Listed>> OpenFolder::List(std::string* why) const {
  return ListEntries(fd_, why);
}
