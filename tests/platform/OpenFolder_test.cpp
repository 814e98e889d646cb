/*
 * Checks that OpenFolder works on the folders and files it opened or listed, not on whatever later
 * stands at the same path. Each test builds a tree in a TempFolder, opens or lists an entry, then
 * swaps entries out with rename, symlink and unlink. It then checks either that the call refuses
 * with one of OpenFolder's reason strings, or that the work still lands in the folder first
 * opened. FileId values taken with lstat stand for "what was listed", so a link is identified as
 * the link itself, not as its target.
 */
#include "platform/OpenFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "support/TempFolder.h"

namespace {

// lstat reports a link's own mode rather than its target's; the 07777 mask keeps the permission
// and set-id bits and drops the file type, and a missing path gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// lstat makes this the link's own id when the path is a link; a missing path gives a default
// FileId.
FileId IdOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? FileId::Of(st) : FileId{};
}

TEST(OpenFolder, OpenListedTakesOnlyTheFolderThatWasListed) {
  TempFolder t;
  t.Folder("d");
  t.Folder("other");
  const FileId listed = IdOf(t / "d");
  std::string why;
  EXPECT_TRUE(OpenFolder::OpenListed(t / "d", listed, &why));

  // The same path, now a link to another folder, or another folder of that name.
  ASSERT_EQ(::rename((t / "d").c_str(), (t / "d-real").c_str()), 0);
  // "d-real" keeps the listed id, and "d" now resolves to "other", whose id differs, so OpenListed
  // must refuse.
  ASSERT_EQ(::symlink((t / "other").c_str(), (t / "d").c_str()), 0);
  EXPECT_FALSE(OpenFolder::OpenListed(t / "d", listed, &why));
  EXPECT_EQ(why, OpenFolder::kFolderChanged);
  ASSERT_EQ(::unlink((t / "d").c_str()), 0);
  // A new folder named "d" cannot share the id of "d-real", which still exists, so it is refused
  // as well.
  t.Folder("d");
  EXPECT_FALSE(OpenFolder::OpenListed(t / "d", listed, &why));
  EXPECT_EQ(why, OpenFolder::kFolderChanged);
  // A link to the very folder is that folder: the path may be spelled another way.
  ASSERT_EQ(::rmdir((t / "d").c_str()), 0);
  // Here the link resolves to the listed folder itself, and OpenListed accepts it because the id
  // behind the link matches.
  ASSERT_EQ(::symlink((t / "d-real").c_str(), (t / "d").c_str()), 0);
  EXPECT_TRUE(OpenFolder::OpenListed(t / "d", listed, &why));
  // A file in its place, or nothing at all.
  ASSERT_EQ(::unlink((t / "d").c_str()), 0);
  t.Write("d", "a file");
  // Cleared so that the following check proves this very call set the reason.
  why.clear();
  EXPECT_FALSE(OpenFolder::OpenListed(t / "d", listed, &why));
  EXPECT_EQ(why, OpenFolder::kFolderChanged);
  why.clear();
  EXPECT_FALSE(OpenFolder::OpenListed(t / "gone", listed, &why));
  EXPECT_EQ(why, OpenFolder::kFolderChanged);
}

TEST(OpenFolder, StepsStayInTheFolderAsOpened) {
  TempFolder t;
  t.Folder("d");
  t.Write("d/x.txt", "listed");
  t.Folder("elsewhere");
  std::optional<OpenFolder> d = OpenFolder::Open(t / "d", OpenFolder::Links::Follow, nullptr);
  ASSERT_TRUE(d);
  // The folder moves and a link takes its path: the open folder is still the one it was.
  ASSERT_EQ(::rename((t / "d").c_str(), (t / "moved").c_str()), 0);
  ASSERT_EQ(::symlink((t / "elsewhere").c_str(), (t / "d").c_str()), 0);
  std::string why;
  ASSERT_TRUE(d->Write("y.txt", "new", &why)) << why;
  // The second argument true lets Sub create the folder when it is missing, as
  // SubFolderIsNeverALink shows.
  std::optional<OpenFolder> side = d->Sub("Tallowby_UTF-8", true, &why);
  ASSERT_TRUE(side) << why;
  // The move must land in "moved", because d still refers to the directory it opened; "elsewhere"
  // has to stay empty.
  EXPECT_TRUE(d->MoveTo("x.txt", *side, "x.txt", &why)) << why;
  EXPECT_EQ(TempFolder::Tree(t / "elsewhere"), (std::map<std::string, std::string>{}));
  EXPECT_EQ(TempFolder::Tree(t / "moved"), (std::map<std::string, std::string>{
                                               {"y.txt", "new"},
                                               {"Tallowby_UTF-8", "<folder>"},
                                               {"Tallowby_UTF-8/x.txt", "listed"}}));
}

TEST(OpenFolder, ReadNeverFollowsALinkAndTakesOnlyTheListedFile) {
  TempFolder t;
  TempFolder outside;
  const std::string secret = outside.Write("secret.txt", "secret");
  t.Write("x.txt", "mine");
  const FileId listed = IdOf(t / "x.txt");
  std::optional<OpenFolder> d = OpenFolder::Open(t.Path(), OpenFolder::Links::Follow, nullptr);
  ASSERT_TRUE(d);
  struct stat st;
  std::string why;
  EXPECT_EQ(d->Read("x.txt", -1, &st, &why, listed), "mine");
  // The size argument limits the read: -1 reads the whole file and 2 reads only "mi"; st receives
  // the file's stat, which must match the listed id.
  EXPECT_EQ(d->Read("x.txt", 2, &st, &why, listed), "mi");
  EXPECT_EQ(FileId::Of(st), listed);

  ASSERT_EQ(::rename((t / "x.txt").c_str(), (t / "x.old").c_str()), 0);
  // The name now links to a file outside the folder, so Read must refuse with kFileChanged instead
  // of returning its text.
  ASSERT_EQ(::symlink(secret.c_str(), (t / "x.txt").c_str()), 0);
  EXPECT_EQ(d->Read("x.txt", -1, &st, &why, listed), std::nullopt);
  EXPECT_EQ(why, OpenFolder::kFileChanged);
  // Without a listed file to compare with, a link is still not followed.
  EXPECT_EQ(d->Read("x.txt", -1, &st, &why), std::nullopt);
  ASSERT_EQ(::unlink((t / "x.txt").c_str()), 0);
  // A new regular file of the same name has a different id than the one listed, because "x.old"
  // still holds the old file.
  t.Write("x.txt", "another");
  EXPECT_EQ(d->Read("x.txt", -1, &st, &why, listed), std::nullopt);
  EXPECT_EQ(why, OpenFolder::kFileChanged);
}

TEST(OpenFolder, SubFolderIsNeverALink) {
  TempFolder t;
  TempFolder outside;
  ASSERT_EQ(::symlink(outside.Path().c_str(), (t / "linked").c_str()), 0);
  t.Write("file", "");
  std::optional<OpenFolder> d = OpenFolder::Open(t.Path(), OpenFolder::Links::Follow, nullptr);
  ASSERT_TRUE(d);
  std::string why;
  // Each refusal has its own reason: a link gives kLinkThere, a file gives kNotAFolder, and a
  // missing name fails when creation is not allowed.
  EXPECT_FALSE(d->Sub("linked", true, &why));
  EXPECT_EQ(why, OpenFolder::kLinkThere);
  EXPECT_FALSE(d->Sub("file", true, &why));
  EXPECT_EQ(why, OpenFolder::kNotAFolder);
  EXPECT_FALSE(d->Sub("missing", false, &why));
  EXPECT_TRUE(d->Sub("made", true, &why));
  // Asking again for a folder that now exists succeeds rather than failing.
  EXPECT_TRUE(d->Sub("made", true, &why));
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(d->Sub(bad, true, &why)) << bad;
}

TEST(OpenFolder, WriteReplacesALinkAndNeverWritesThroughIt) {
  struct Case {
    const char* what;
    const char* pointsTo;
  } cases[] = {
      {"a link to a file", "other.txt"},
      {"a link that points nowhere", "new.txt"},
      {"a link to a folder", "dir"},
  };
  // umask has no read-only form, so the mask is read by setting 0 and is restored at once; Write's
  // new file is expected to get 0666 with this mask applied.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    TempFolder outside;
    const std::string other = outside.Write("other.txt", "old");
    ASSERT_EQ(::chmod(other.c_str(), 0600), 0);
    outside.Folder("dir");
    ASSERT_EQ(::symlink((outside / c.pointsTo).c_str(), (t / "x.txt").c_str()), 0);
    const auto outsideBefore = TempFolder::Tree(outside.Path());
    std::optional<OpenFolder> d = OpenFolder::Open(t.Path(), OpenFolder::Links::Refuse, nullptr);
    ASSERT_TRUE(d);
    std::string why;
    // Write must replace the link itself with a regular file; the outside tree and other.txt's
    // 0600 mode are checked to stay untouched.
    EXPECT_TRUE(d->Write("x.txt", "new", &why)) << why;
    EXPECT_EQ(TempFolder::Tree(outside.Path()), outsideBefore);
    EXPECT_EQ(ModeOf(other), 0600u);
    EXPECT_EQ(TempFolder::Tree(t.Path()), (std::map<std::string, std::string>{{"x.txt", "new"}}));
    EXPECT_EQ(ModeOf(t / "x.txt"), 0666u & ~mask);
  }
  // A folder that is itself a link is refused when asked to.
  TempFolder t;
  // "self" links back to t, so opening through it with Links::Refuse must fail and give a reason.
  ASSERT_EQ(::symlink(t.Path().c_str(), (t / "self").c_str()), 0);
  std::string why;
  EXPECT_FALSE(OpenFolder::Open(t / "self", OpenFolder::Links::Refuse, &why));
  EXPECT_FALSE(why.empty());
}

TEST(OpenFolder, MoveNeverReplaces) {
  TempFolder t;
  t.Write("a", "a");
  t.Write("b", "b");
  std::optional<OpenFolder> d = OpenFolder::Open(t.Path(), OpenFolder::Links::Follow, nullptr);
  ASSERT_TRUE(d);
  std::string why;
  // MoveTo onto an existing name fails and leaves "b" as it was; a free name succeeds.
  EXPECT_FALSE(d->MoveTo("a", *d, "b", &why));
  EXPECT_EQ(TempFolder::Read(t / "b"), "b");
  EXPECT_TRUE(d->MoveTo("a", *d, "c", &why));
  EXPECT_EQ(TempFolder::Read(t / "c"), "a");
}

TEST(OpenFolder, WriteTempKeepsNoSetIdBits) {
  TempFolder t;
  std::optional<OpenFolder> d = OpenFolder::Open(t.Path(), OpenFolder::Links::Follow, nullptr);
  ASSERT_TRUE(d);
  FileId id;
  std::string why;
  struct stat like{};
  // The stat to copy asks for set-uid and set-gid; WriteTemp keeps 0755 and drops both bits, names
  // the file with a leading dot, and reports the id the file has on disk.
  like.st_mode = S_IFREG | 06755;
  like.st_uid = ::geteuid();
  like.st_gid = ::getegid();
  std::optional<std::string> name = d->WriteTemp("text", &like, &id, &why);
  ASSERT_TRUE(name) << why;
  EXPECT_EQ(ModeOf(t / *name), 0755u);
  EXPECT_EQ(IdOf(t / *name), id);
  EXPECT_EQ((*name)[0], '.');
}

// A path whose links were resolved opens only while no link stands anywhere on it.
TEST(OpenFolder, NowhereRefusesALinkAnywhereOnThePath) {
  TempFolder t;
  t.Folder("a/b/c");
  t.Folder("elsewhere/b/c");
  // realpath resolves any links in the temp folder's own path, so only the entries swapped below
  // can trigger the Nowhere rule.
  char* real = ::realpath(t.Path().c_str(), nullptr);
  ASSERT_TRUE(real);
  const std::string base(real);
  std::free(real);
  std::string why;
  std::optional<OpenFolder> c = OpenFolder::Open(base + "/a/b/c", OpenFolder::Links::Nowhere, &why);
  ASSERT_TRUE(c) << why;
  EXPECT_EQ(c->Id(), IdOf(t / "a/b/c"));
  // A trailing slash on the same path still opens.
  EXPECT_TRUE(OpenFolder::Open(base + "/a/b/c/", OpenFolder::Links::Nowhere, &why));

  const struct {
    const char* what;
    const char* swapped;  // replaced by a link to the same place under "elsewhere"
  } cases[] = {{"first", "a"}, {"middle", "a/b"}, {"last", "a/b/c"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string at = t / k.swapped, aside = at + "-real";
    ASSERT_EQ(::rename(at.c_str(), aside.c_str()), 0);
    // The link points at the matching place under "elsewhere": "a/b" gives "elsewhere/b", and "a"
    // gives "elsewhere" alone.
    ASSERT_EQ(::symlink((t / ("elsewhere" + std::string(k.swapped).substr(1))).c_str(), at.c_str()), 0);
    why.clear();
    EXPECT_FALSE(OpenFolder::Open(base + "/a/b/c", OpenFolder::Links::Nowhere, &why));
    EXPECT_EQ(why, OpenFolder::kChangedWhileListed);
    // Followed, the same path opens the other folder.
    EXPECT_TRUE(OpenFolder::Open(base + "/a/b/c", OpenFolder::Links::Follow, &why));
    // Restores the real folder so that each case starts from a path with no links on it.
    ASSERT_EQ(::unlink(at.c_str()), 0);
    ASSERT_EQ(::rename(aside.c_str(), at.c_str()), 0);
  }
  why.clear();
  EXPECT_FALSE(OpenFolder::Open(base + "/a/gone", OpenFolder::Links::Nowhere, &why));
  // A component that does not exist reports the same reason as a swapped one.
  EXPECT_EQ(why, OpenFolder::kChangedWhileListed);
}

}  // namespace
