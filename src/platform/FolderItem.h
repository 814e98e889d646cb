// A file or folder named by its absolute POSIX path, kept as bytes so that names which are not
// UTF-8 survive. The item need not exist. Operations that can fail answer false and leave the reason
// in LastError().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/String.h"

class FolderItem {
 public:
  // An absolute path; a relative one is taken from the working directory. Trailing "/" are dropped.
  explicit FolderItem(std::string_view path);

  // The path as bytes ("/" for the root).
  const std::string& Path() const { return path_; }
  // The last component as bytes (empty for the root), and as a String tagged UTF-8.
  std::string NameBytes() const;
  String Name() const;

  bool Exists() const;       // the entry is there (a link counts, even when it points nowhere)
  bool Directory() const;    // a folder, or a link to one
  bool IsSymlink() const;    // the entry itself is a symbolic link
  bool IsRegularFile() const;  // a regular file, or a link to one
  bool Visible() const;      // the name does not start with "."
  bool IsRoot() const { return path_ == "/"; }
  int64_t Length() const;    // size in bytes of the file (of the link's target); 0 when unknown

  // The folder that holds the item; nullopt for the root.
  std::optional<FolderItem> Parent() const;
  // The entry of that name inside this folder; "." is the folder itself and ".." its parent.
  FolderItem Child(std::string_view name) const;

  // The folder's entries, sorted by name bytes ("." and ".." left out). Count lists the folder afresh
  // and Item(i) (1-based) reads from that listing; Item(i) outside 1..Count is nullopt.
  int64_t Count() const;
  std::optional<FolderItem> Item(int64_t index) const;
  std::vector<FolderItem> Items() const;
  // Items, or nullopt with the reason in LastError() when the folder cannot be listed (it is no
  // folder, it may not be listed, or its listing fails part-way), which Count and Items take for empty.
  std::optional<std::vector<FolderItem>> List() const;

  bool CreateAsFolder() const;  // one level, mode 0777 less the umask
  // Removes the entry itself: a file, a link (never what it points to) or an empty folder.
  bool Delete() const;
  // Moves the item into the folder under its own name or the given one, in one step; never replaces
  // an existing entry. With FolderLink::Refuse the folder must not itself be a symbolic link.
  enum class FolderLink { Follow, Refuse };
  bool MoveTo(const FolderItem& folder, std::string_view newName = {}, FolderLink link = FolderLink::Follow) const;

  // errno text of the last failed operation on this item (shared by copies made after it).
  const std::string& LastError() const { return *lastError_; }

  friend bool operator==(const FolderItem& a, const FolderItem& b) { return a.path_ == b.path_; }

 private:
  bool Fail(int err) const;
  // Lists the folder afresh into listing_ (left empty on failure, with the reason in LastError).
  bool ReadListing() const;
  std::string path_;
  std::shared_ptr<std::string> lastError_ = std::make_shared<std::string>();
  mutable std::shared_ptr<std::vector<std::string>> listing_;
};

// Where the program keeps and finds its things. Each can be overridden (tests point them at temporary
// folders); an empty override returns to the default.
namespace SpecialFolder {
// $XDG_CONFIG_HOME/Tallowby (default ~/.config/Tallowby), created when missing.
FolderItem Preferences();
// The user's home folder ($HOME, else the password database); nullopt when there is none.
std::optional<FolderItem> Home();
// The folder that holds the running program (/proc/self/exe).
FolderItem ApplicationFolder();

void OverridePreferences(std::string_view path);
void OverrideHome(std::string_view path);
void OverrideApplicationFolder(std::string_view path);
}  // namespace SpecialFolder
