// A file written over one already there (the preferences, the history) takes that file's access ACL
// with its bits, and none of what its folder's default ACL would give a new file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/OpenFolder.h"
#include "support/AclSupport.h"
#include "support/TempFolder.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

TEST(FileAccess, WritingOverAFileKeepsItsAccessAcl) {
  struct Case {
    const char* name;
    const char* replaced;       // the access ACL of the file written over; nullptr: none, mode 0600
    const char* folderDefault;  // nullptr: none
  };
  const Case kCases[] = {
      {"shared_with_a_user", "u::rw-,u:4321:r--,g::---,m::r--,o::---", nullptr},
      {"folder_default_not_taken", nullptr, "u::rwx,u:4321:rwx,g::rwx,m::rwx,o::---"},
      {"replaced_over_folder_default", "u::rw-,g:4322:r--,g::---,m::r--,o::---",
       "u::rwx,u:4321:rwx,g::rwx,m::rwx,o::---"},
  };
  for (const Case& c : kCases) {
    TempFolder t;
    if (const std::string refused = acl_test::AclsRefusedIn(t.Path()); !refused.empty()) GTEST_SKIP() << refused;
    const std::string file = t.Write("prefs", "old\n");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    if (c.replaced) {
      ASSERT_EQ(acl_test::SetAcl(file, c.replaced), 0) << c.name;
    }
    if (c.folderDefault) {
      ASSERT_EQ(acl_test::SetAcl(t.Path(), c.folderDefault, ACL_TYPE_DEFAULT), 0) << c.name;
    }
    const std::string want = acl_test::AclOf(file);
    const mode_t wantMode = ModeOf(file);
    std::optional<OpenFolder> d = OpenFolder::Open(t.Path(), OpenFolder::Links::Follow, nullptr);
    ASSERT_TRUE(d);
    std::string why;
    ASSERT_TRUE(d->Write("prefs", "new\n", &why)) << c.name << ": " << why;
    EXPECT_EQ(TempFolder::Read(file), "new\n") << c.name;
    EXPECT_EQ(acl_test::AclOf(file), want) << c.name;
    EXPECT_EQ(ModeOf(file), wantMode) << c.name;
  }
}
