// The access ACL of a file, where it grants more than the permission bits can say: users and groups
// named beside the owner, and the mask that bounds them. A new file that stands for an original takes
// this with the original's bits (TakeAfter in OpenFolder.h).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>

class AccessAcl {
 public:
  // None: the bits say everything.
  AccessAcl() = default;

  // That of the open file; none where it has no entries beyond its bits or its file system has no
  // ACLs. nullopt with errno set when it cannot be read.
  static std::optional<AccessAcl> Of(int fd);

  bool None() const { return !acl_; }

  // Gives the open file this ACL with the bits it implies, or for none the permission bits given and
  // no ACL (what the file inherited from its folder's default ACL removed), in one step. Where the
  // file's group is not the original's (groupKept false), the owning group's entry gives no more than
  // everyone else's. Where the file system has no ACLs, sets bits alone: for an ACL, what it gave the
  // owner, the owning group and everyone else. Set-user-ID, set-group-ID and sticky stay off. False
  // with errno set on failure.
  bool GiveTo(int fd, mode_t bits, bool groupKept) const;

 private:
  std::shared_ptr<void> acl_;  // an acl_t
};
