// A folder opened once and then acted in by name, so that every step on a file happens in that very
// folder: a link put in place of the folder, or of a folder above it, after it was opened changes
// nothing. Names given to it are single entries of the folder; nothing here follows a link at that
// last step. Operations that can fail answer false (or nullopt) and leave the reason in *why.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileAccess.h"

// Which file or folder an entry is, whatever its path: the device and inode number.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;

  static FileId Of(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }
  bool Known() const { return ino != 0; }
  friend bool operator==(const FileId& a, const FileId& b) { return a.dev == b.dev && a.ino == b.ino; }
};

class OpenFolder {
 public:
  // With Follow a link on the way, the last component included, is followed; Refuse rejects a last
  // component that is a link; Nowhere rejects a link anywhere on the path, so that a path whose links
  // were resolved opens only while it still names the very folders it named then.
  enum class Links { Follow, Refuse, Nowhere };

  // The folder at the path; nullopt when it cannot be opened or is no folder. A folder that may be
  // searched but not listed opens all the same, for acting on entries of known names.
  static std::optional<OpenFolder> Open(const std::string& path, Links links, std::string* why);
  // The folder at the path, which must be the folder `expected` (as when it was listed). A folder moved
  // or replaced since, a link put on its path included, is refused with kFolderChanged as the reason.
  static std::optional<OpenFolder> OpenListed(const std::string& path, FileId expected, std::string* why);
  static constexpr const char* kFolderChanged = "Its folder was moved or replaced after it was listed.";
  static constexpr const char* kFileChanged = "It was moved or replaced after it was listed.";
  // Why Links::Nowhere refused a path that had no link when its links were resolved.
  static constexpr const char* kChangedWhileListed = "It was moved or replaced while it was being listed.";

  OpenFolder(OpenFolder&& other) noexcept : fd_(other.fd_), id_(other.id_) { other.fd_ = -1; }
  OpenFolder& operator=(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder();

  int Fd() const { return fd_; }
  FileId Id() const { return id_; }

  // The entry itself (a link is not followed); nullopt when there is none.
  std::optional<struct stat> Entry(const std::string& name) const;

  // An entry as the folder's listing gives it: its name and its type (a DT_ value, DT_UNKNOWN where
  // the file system does not say).
  struct Listed {
    std::string name;
    unsigned char type;
  };
  // Every entry of the folder but "." and "..", sorted by name bytes. nullopt with the reason when the
  // folder may not be listed or the listing fails part-way: never a short listing.
  std::optional<std::vector<Listed>> List(std::string* why) const;

  // The sub-folder of that name, never reached through a link. With create it is made when missing
  // (mode 0777 less the umask). A link of that name gives kLinkThere, another entry kNotAFolder.
  std::optional<OpenFolder> Sub(const std::string& name, bool create, std::string* why) const;
  static constexpr const char* kLinkThere = "There is a link of that name.";
  static constexpr const char* kNotAFolder = "There is a file of that name.";

  // The first count bytes (all for -1) of the regular file of that name, opened without following a
  // link; *st receives what was opened, and *acl its access ACL when given. With expected known, the
  // file must be that one (kFileChanged).
  std::optional<std::string> Read(const std::string& name, int64_t count, struct stat* st, std::string* why,
                                  FileId expected = {}, AccessAcl* acl = nullptr) const;

  // Writes the data as the whole entry of that name, safely: a new temporary file takes the data, is
  // flushed to disk, then renamed over the entry in one step. With like, the new file stands for that
  // file and takes after it (TakeAfter, with likeAcl as that file's ACL); else a regular file there is
  // taken after, its ACL too where it may be opened. A link there is replaced, never written through.
  // On failure the entry is as it was and no temporary file is left.
  bool Write(const std::string& name, std::string_view data, std::string* why, const struct stat* like = nullptr,
             const AccessAcl& likeAcl = {}) const;
  // A new hidden file of a fresh name holding the data, flushed to disk, taking after like (with
  // likeAcl) when given, else with the bits of any new file; its name, and its identity in *id.
  std::optional<std::string> WriteTemp(std::string_view data, const struct stat* like, FileId* id, std::string* why,
                                       const AccessAcl& likeAcl = {}) const;

  // Moves the entry into the folder `to` under toName in one step; never replaces an existing entry.
  bool MoveTo(const std::string& name, const OpenFolder& to, const std::string& toName, std::string* why) const;
  // Removes the entry: a file or a link (never what it points to).
  bool Remove(const std::string& name) const;
  // Removes the entry and, for a folder, everything in it, never following a link. Goes on past what
  // it cannot delete; true when nothing stayed, else *why names the first entry that stayed (relative
  // to this folder) and the reason.
  bool DeleteTree(const std::string& name, std::string* why = nullptr) const;

 private:
  OpenFolder(int fd, FileId id) : fd_(fd), id_(id) {}
  // The folder at path relative to dir; nullopt with the errno value in *err.
  static std::optional<OpenFolder> OpenAt(int dir, const char* path, int flags, int* err);
  static std::optional<OpenFolder> OpenWithoutLinks(const std::string& path, int* err);
  int fd_ = -1;
  FileId id_;
};

// Makes the open file, new and still private, take after the file it stands for without granting
// anything that one does not: its owner and group where this process may set them, and its permission
// bits less set-user-ID, set-group-ID and sticky with its access ACL (none for none: the new file keeps
// nothing of its folder's default ACL); where the group stays another, that group gets no more than
// everyone else had. False with errno set when the bits or the ACL cannot be set.
bool TakeAfter(int fd, const struct stat& like, const AccessAcl& acl = {});

// Why a file could not be read whole: its bytes do not fit in memory.
inline constexpr const char* kNoMemoryToRead = "There is not enough memory to read it.";

// Reads count bytes (all for -1) of the open regular file; nullopt when it is not one, does not fit in
// memory (kNoMemoryToRead) or is read short. *st receives its status when given.
std::optional<std::string> ReadOpenFile(int fd, int64_t count, struct stat* st, std::string* why);

// rename(2) of fromDir/from to toDir/to that never replaces an existing entry; 0 or an errno value.
int RenameNoReplace(int fromDir, const char* from, int toDir, const char* to);
