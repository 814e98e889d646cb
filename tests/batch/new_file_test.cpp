// What a new file of a run may grant: never more than its original. Side-folder outputs, repairs and
// move mode take the original's permission bits, and its owner and group where the runner may set them;
// a folder that may be searched but not listed still has its named files converted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/support/BatchSupport.h"
#include "platform/support/AclSupport.h"

using batch_test::BatchFixture;
using batch_test::MakeConverter;
using batch_test::ModeOf;
using batch_test::OwnerOf;

namespace {

// Windows Latin-1 "café\n": valid for the conversion, broken UTF-8 for the repair.
const std::string kOriginal = "caf\xE9\n";

enum class Run { SideFolder, ReplacingEarlier, Repair, MoveOriginals };

struct RunCase {
  const char* name;
  Run run;
  const char* output;  // the new file, under the temporary folder
};

const RunCase kRuns[] = {
    {"side_folder", Run::SideFolder, "Tallowby_UTF-8/x.txt"},
    {"replacing_an_earlier_output", Run::ReplacingEarlier, "Tallowby_UTF-8/x.txt"},
    {"repair", Run::Repair, "Tallowby_FixedUTF8/x.txt"},
    {"move_originals", Run::MoveOriginals, "x.txt"},
};

// Lists x.txt and runs; the path of the new file.
std::string ListAndRun(BatchFixture& f, const RunCase& c) {
  f.ListAll({f.tmp / "x.txt"});
  if (c.run == Run::Repair) {
    f.files.Repair(f.Step());
  } else {
    f.files.MoveOriginals = c.run == Run::MoveOriginals;
    f.files.ConvertAll(*MakeConverter("Windows Latin1", "UTF-8"), f.Step());
  }
  return f.tmp / c.output;
}

// Sets up x.txt (and an earlier output open to all, for that run) with the mode.
std::string Prepare(BatchFixture& f, const RunCase& c, mode_t mode) {
  const std::string x = f.Put("x.txt", kOriginal);
  if (c.run == Run::ReplacingEarlier) {
    const std::string earlier = f.Put(c.output, "earlier output\n");
    ::chmod(earlier.c_str(), 0666);
  }
  ::chmod(x.c_str(), mode);
  return x;
}

// Runs the case as nobody in a child: the new file must be nobody's, nothing logged, and what describe
// tells of it must be want.
void ExpectAsNobody(BatchFixture& f, const RunCase& c, const std::function<std::string(const std::string&)>& describe,
                    const std::string& want) {
  EXPECT_EXIT(
      {
        if (!batch_test::BecomeUnprivileged()) std::_Exit(2);
        const std::string out = ListAndRun(f, c);
        const std::string got = OwnerOf(out) + " " + describe(out);
        if (got != "65534:65534 " + want || !f.Logged().empty()) {
          std::fprintf(stderr, "%s: got %s, want %s, logged %zu\n", c.name, got.c_str(), want.c_str(),
                       f.Logged().size());
          std::_Exit(1);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "")
      << c.name;
}

}  // namespace

TEST(NewFile, TakesTheOriginalsPermissionBits) {
  for (const RunCase& c : kRuns) {
    for (mode_t mode : {0600, 0640, 0700, 0604, 0664}) {
      BatchFixture f;
      Prepare(f, c, mode);
      const std::string out = ListAndRun(f, c);
      EXPECT_EQ(f.Logged(), std::vector<std::string>{}) << c.name;
      EXPECT_EQ(ModeOf(out), mode) << c.name << " " << std::oct << mode;
    }
  }
}

// Root converting someone else's file leaves it theirs.
TEST(NewFile, TakesTheOriginalsOwnerWhereTheRunnerMaySetIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to someone else";
  for (const RunCase& c : kRuns) {
    BatchFixture f;
    const std::string x = Prepare(f, c, 0640);
    ASSERT_EQ(::chown(x.c_str(), 1234, 1234), 0);
    const std::string out = ListAndRun(f, c);
    EXPECT_EQ(f.Logged(), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(OwnerOf(out), "1234:1234") << c.name;
    EXPECT_EQ(ModeOf(out), 0640u) << c.name;
  }
}

// Someone who may not give the file its original's group keeps it, and that group of theirs gets
// no more than everyone else had: root's 0664 file becomes nobody's 0644 copy.
TEST(NewFileDeathTest, WhereTheGroupCannotBeKeptItGetsNoMoreThanEveryone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of someone else's group";
  for (const RunCase& c : kRuns) {
    BatchFixture f;
    const std::string x = Prepare(f, c, 0664);
    ASSERT_EQ(::chmod(f.tmp.Path().c_str(), 0777), 0);
    if (c.run == Run::ReplacingEarlier) {
      ASSERT_EQ(::chmod((f.tmp / "Tallowby_UTF-8").c_str(), 0777), 0);
    }
    ExpectAsNobody(f, c, [](const std::string& out) { return std::to_string(ModeOf(out)); },
                   std::to_string(0644));
  }
}

// A drop box: a folder its user may write and enter but not list. A file named in it needs only
// leave to search the folder.
TEST(NewFileDeathTest, AFileInAFolderThatCannotBeListedIsConverted) {
  for (const RunCase& c : {kRuns[0], kRuns[3]}) {
    BatchFixture f;
    const std::string drop = f.tmp.Folder("drop");
    const std::string x = f.Put("drop/x.txt", kOriginal);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chmod(f.tmp.Path().c_str(), 0755), 0);
      ASSERT_EQ(::chown(drop.c_str(), batch_test::kNobody, batch_test::kNobody), 0);
      ASSERT_EQ(::chown(x.c_str(), batch_test::kNobody, batch_test::kNobody), 0);
    }
    ASSERT_EQ(::chmod(drop.c_str(), 0333), 0);
    EXPECT_EXIT(
        {
          if (!batch_test::BecomeUnprivileged()) std::_Exit(2);
          f.ListAll({x});
          f.files.MoveOriginals = c.run == Run::MoveOriginals;
          f.files.ConvertAll(*MakeConverter("Windows Latin1", "UTF-8"), f.Step());
          const std::string out = c.run == Run::MoveOriginals ? x : drop + "/Tallowby_UTF-8/x.txt";
          const std::string text = TempFolder::Read(out);
          if (f.files.Count() != 1 || !f.Logged().empty() || text != "caf\xC3\xA9\n") {
            for (const std::string& line : f.Logged()) std::fprintf(stderr, "logged: %s\n", line.c_str());
            std::fprintf(stderr, "%s: %lld listed, output \"%s\"\n", c.name, static_cast<long long>(f.files.Count()),
                         text.c_str());
            std::_Exit(1);
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
    ::chmod(drop.c_str(), 0755);
  }
}

// The new file's access ACL is its original's: a user the original is shared with keeps that access, the
// owning group gets no more than the mask let it have, and what the folder's default ACL would give a
// new file is not given where the original has no ACL.
TEST(NewFile, TakesTheOriginalsAccessAcl) {
  struct AclCase {
    const char* name;
    const char* original;       // its access ACL; nullptr: none, mode 0640
    const char* folderDefault;  // the default ACL of the folders the new file is made in; nullptr: none
  };
  const AclCase kAcls[] = {
      {"shared_with_a_user", "u::rw-,u:4321:r--,g::---,m::r--,o::---", nullptr},
      {"folder_default_not_taken", nullptr, "u::rwx,u:4321:rwx,g::r-x,m::rwx,o::---"},
      {"original_over_folder_default", "u::rw-,u:4321:r--,g:4322:rw-,g::r--,m::rw-,o::---",
       "u::rwx,u:4321:rwx,u:4323:rwx,g::rwx,m::rwx,o::rwx"},
  };
  for (const AclCase& a : kAcls) {
    for (const RunCase& c : kRuns) {
      BatchFixture f;
      if (const std::string refused = acl_test::AclsRefusedIn(f.tmp.Path()); !refused.empty()) GTEST_SKIP() << refused;
      const std::string x = Prepare(f, c, 0640);
      if (a.original) {
        ASSERT_EQ(acl_test::SetAcl(x, a.original), 0) << a.name;
      }
      if (a.folderDefault) {
        for (const std::string& folder : {f.tmp.Path(), f.tmp / "Tallowby_UTF-8"}) {
          if (TempFolder::Exists(folder)) {
            ASSERT_EQ(acl_test::SetAcl(folder, a.folderDefault, ACL_TYPE_DEFAULT), 0);
          }
        }
      }
      const std::string want = acl_test::AclOf(x);
      const mode_t wantMode = ModeOf(x);
      const std::string out = ListAndRun(f, c);
      EXPECT_EQ(f.Logged(), std::vector<std::string>{}) << a.name << " " << c.name;
      EXPECT_EQ(acl_test::AclOf(out), want) << a.name << " " << c.name;
      EXPECT_EQ(ModeOf(out), wantMode) << a.name << " " << c.name;
    }
  }
}

// Where the group cannot be kept, the owning group's entry gives no more than everyone else had; the
// named entries and the mask that bounds them stay.
TEST(NewFileDeathTest, WhereTheGroupCannotBeKeptItsAclEntryGetsNoMoreThanEveryone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of someone else's group";
  for (const RunCase& c : kRuns) {
    BatchFixture f;
    if (const std::string refused = acl_test::AclsRefusedIn(f.tmp.Path()); !refused.empty()) GTEST_SKIP() << refused;
    const std::string x = Prepare(f, c, 0664);
    ASSERT_EQ(acl_test::SetAcl(x, "u::rw-,u:4321:r--,g::rw-,m::rw-,o::r--"), 0);
    ASSERT_EQ(::chmod(f.tmp.Path().c_str(), 0777), 0);
    if (c.run == Run::ReplacingEarlier) {
      ASSERT_EQ(::chmod((f.tmp / "Tallowby_UTF-8").c_str(), 0777), 0);
    }
    ExpectAsNobody(f, c, [](const std::string& out) { return acl_test::AclOf(out); },
                   "u::rw-,u:4321:r--,g::r--,m::rw-,o::r--");
  }
}
