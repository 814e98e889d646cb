#include "platform/FileAccess.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace {

struct AclFree {
  void operator()(void* acl) const { ::acl_free(acl); }
};
using OwnedAcl = std::unique_ptr<void, AclFree>;

acl_t AsAcl(void* acl) { return static_cast<acl_t>(acl); }

// What the file system answers where it has no ACLs.
bool NoAcls(int err) { return err == EOPNOTSUPP || err == ENOTSUP; }

// The permission set's read, write and search bits as the low three bits of a mode.
mode_t BitsOf(acl_permset_t perms) {
  return (::acl_get_perm(perms, ACL_READ) == 1 ? 4 : 0) | (::acl_get_perm(perms, ACL_WRITE) == 1 ? 2 : 0) |
         (::acl_get_perm(perms, ACL_EXECUTE) == 1 ? 1 : 0);
}

// Calls act(tag, entry, permset) for each entry; false with errno set when the ACL cannot be walked.
template <typename Act>
bool EachEntry(acl_t acl, Act act) {
  acl_entry_t entry;
  for (int r = ::acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); r != 0;
       r = ::acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
    acl_tag_t tag;
    acl_permset_t perms;
    if (r < 0 || ::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &perms) != 0) return false;
    act(tag, entry, perms);
  }
  return true;
}

// Leaves the entry no permission that allowed (low three bits of a mode) lacks.
bool LimitEntry(acl_entry_t entry, acl_permset_t perms, mode_t allowed) {
  const std::pair<mode_t, acl_perm_t> kPerms[] = {{4, ACL_READ}, {2, ACL_WRITE}, {1, ACL_EXECUTE}};
  for (auto [bit, perm] : kPerms) {
    if (!(allowed & bit) && ::acl_delete_perm(perms, perm) != 0) return false;
  }
  return ::acl_set_permset(entry, perms) == 0;
}

}  // namespace

std::optional<AccessAcl> AccessAcl::Of(int fd) {
  acl_t acl = ::acl_get_fd(fd);
  if (!acl) {
    if (NoAcls(errno)) return AccessAcl();
    return std::nullopt;
  }
  OwnedAcl owned(acl);
  const int equiv = ::acl_equiv_mode(acl, nullptr);
  if (equiv < 0) return std::nullopt;
  AccessAcl out;
  if (equiv == 1) out.acl_ = std::shared_ptr<void>(owned.release(), AclFree());
  return out;
}

bool AccessAcl::GiveTo(int fd, mode_t bits, bool groupKept) const {
  bits &= 0777;
  OwnedAcl acl(None() ? ::acl_from_mode(bits) : ::acl_dup(AsAcl(acl_.get())));
  if (!acl) return false;
  if (!None()) {
    mode_t user = 0, group = 0, mask = 7, other = 0;
    acl_entry_t groupEntry = nullptr;
    acl_permset_t groupPerms = nullptr;
    const bool walked = EachEntry(AsAcl(acl.get()), [&](acl_tag_t tag, acl_entry_t entry, acl_permset_t perms) {
      if (tag == ACL_USER_OBJ) user = BitsOf(perms);
      if (tag == ACL_GROUP_OBJ) group = BitsOf(perms), groupEntry = entry, groupPerms = perms;
      if (tag == ACL_MASK) mask = BitsOf(perms);
      if (tag == ACL_OTHER) other = BitsOf(perms);
    });
    if (!walked) return false;
    if (!groupEntry) {
      errno = EINVAL;
      return false;
    }
    if (!groupKept) {
      // Another group than the original's is owed nothing beyond what everyone had.
      group &= other;
      if (!LimitEntry(groupEntry, groupPerms, other)) return false;
    }
    // Without ACLs the users and groups named in it are lost; the bits give the group only what the
    // mask left it.
    bits = user << 6 | (group & mask) << 3 | other;
  }
  // An ACL set on the file sets its bits with it, so that nothing it inherited is ever in force with
  // the bits of the original.
  if (::acl_set_fd(fd, AsAcl(acl.get())) == 0) return true;
  if (!NoAcls(errno)) return false;
  return ::fchmod(fd, bits) == 0;
}
