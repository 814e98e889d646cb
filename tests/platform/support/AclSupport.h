// POSIX ACLs for the tests: set from their short text, read back as text, and whether a folder's file
// system takes them at all.
#pragma once

#include <acl/libacl.h>
#include <sys/acl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace acl_test {

// Sets the ACL given as text ("u::rw-,u:4321:r--,g::---,m::r--,o::---") on the path; 0 or an errno value.
inline int SetAcl(const std::string& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS) {
  acl_t acl = ::acl_from_text(text);
  if (!acl) return errno;
  const int result = ::acl_set_file(path.c_str(), type, acl);
  const int err = errno;
  ::acl_free(acl);
  return result == 0 ? 0 : err;
}

// The access ACL of the path as short text with numeric ids, in the library's order; "" where it
// grants nothing beyond the permission bits.
inline std::string AclOf(const std::string& path) {
  acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return std::string("unreadable: ") + std::strerror(errno);
  std::string out;
  if (::acl_equiv_mode(acl, nullptr) != 0) {
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    out = text ? text : "no text";
    ::acl_free(text);
  }
  ::acl_free(acl);
  return out;
}

// Why ACLs cannot be tested in the folder, or "" when its file system takes them.
inline std::string AclsRefusedIn(const std::string& folder) {
  const std::string probe = folder + "/.acl-probe";
  if (FILE* f = std::fopen(probe.c_str(), "w")) std::fclose(f);
  const int err = SetAcl(probe, "u::rw-,u:4321:r--,g::---,m::r--,o::---");
  std::remove(probe.c_str());
  if (err == 0) return "";
  return "the file system of " + folder + " takes no ACLs (" + std::strerror(err) + ")";
}

}  // namespace acl_test
