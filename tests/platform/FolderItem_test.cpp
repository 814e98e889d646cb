/*
 * Checks FolderItem and SpecialFolder against real entries in TempFolders. FolderItem keeps the
 * path it was given, minus a trailing slash, and answers questions about name, parent, kind,
 * length and listing from the file system, while Child builds paths on the string alone.
 * SpecialFolder reads the environment unless an override is set, and passing "" to an override
 * clears it.
 */
#include "platform/FolderItem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempFolder.h"

namespace {

TEST(FolderItem, PathsNamesAndParents) {
  struct Case {
    const char* path;
    const char* stored;
    const char* name;
    const char* parent;  // "" for none
  } cases[] = {
      {"/", "/", "", ""},
      {"/usr", "/usr", "usr", "/"},
      {"/usr/share/", "/usr/share", "share", "/usr"},
      {"/a//b", "/a//b", "b", "/a"},
      {"/tmp/.hidden", "/tmp/.hidden", ".hidden", "/tmp"},
  };
  // A trailing slash is dropped but a double slash inside is kept. The root has an empty name and
  // no parent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FolderItem f(c.path);
    EXPECT_EQ(f.Path(), c.stored);
    EXPECT_EQ(f.NameBytes(), c.name);
    auto parent = f.Parent();
    EXPECT_EQ(parent ? parent->Path() : "", c.parent);
  }
  // A leading dot makes an item invisible.
  EXPECT_FALSE(FolderItem("/tmp/.hidden").Visible());
  EXPECT_TRUE(FolderItem("/tmp/shown").Visible());
  EXPECT_EQ(FolderItem("/usr").Child("lib").Path(), "/usr/lib");
  // Child resolves ".." and "." on the path text itself.
  EXPECT_EQ(FolderItem("/usr/lib").Child("..").Path(), "/usr");
  EXPECT_EQ(FolderItem("/usr/lib").Child(".").Path(), "/usr/lib");
  EXPECT_EQ(FolderItem("/").Child("etc").Path(), "/etc");
}

TEST(FolderItem, NamesThatAreNotUTF8Survive) {
  TempFolder t;
  // The name holds a Latin-1 byte and an invalid byte, and it must come back byte for byte.
  std::string name = "caf\xE9-\xFF.txt";
  t.Write(name, "x");
  FolderItem folder(t.Path());
  ASSERT_EQ(folder.Count(), 1);
  // Items are numbered from one.
  auto item = folder.Item(1);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->NameBytes(), name);
  EXPECT_TRUE(item->Exists());
  EXPECT_EQ(item->Length(), 1);
}

TEST(FolderItem, KindsOfEntries) {
  TempFolder t;
  t.Write("file", "12345");
  t.Folder("dir");
  ASSERT_EQ(::symlink((t / "file").c_str(), (t / "link").c_str()), 0);
  ASSERT_EQ(::symlink((t / "dir").c_str(), (t / "dirlink").c_str()), 0);
  ASSERT_EQ(::symlink((t / "missing").c_str(), (t / "dangling").c_str()), 0);
  // A length of -1 means the length is not checked, and a missing entry reports length 0.
  struct Case {
    const char* name;
    bool exists, folder, link, regular;
    int64_t length;
  } cases[] = {
      {"file", true, false, false, true, 5},   {"dir", true, true, false, false, -1},
      {"link", true, false, true, true, 5},    {"dirlink", true, true, true, false, -1},
      {"dangling", true, false, true, false, -1}, {"missing", false, false, false, false, 0},
  };
  // A link reports the kind and length of what it points to, plus IsSymlink. A dangling link
  // exists as a link but is neither a folder nor a regular file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderItem f(t / c.name);
    EXPECT_EQ(f.Exists(), c.exists);
    EXPECT_EQ(f.Directory(), c.folder);
    EXPECT_EQ(f.IsSymlink(), c.link);
    EXPECT_EQ(f.IsRegularFile(), c.regular);
    if (c.length >= 0) {
      EXPECT_EQ(f.Length(), c.length);
    }
  }
}

TEST(FolderItem, LengthIsSixtyFourBit) {
  TempFolder t;
  std::string p = t / "sparse";
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // 5 << 30 is 5368709120 bytes, more than 32 bits can hold, and ftruncate makes it without using
  // disk space.
  ASSERT_EQ(::ftruncate(fd, int64_t{5} << 30), 0);  // 5 GiB, sparse
  ::close(fd);
  EXPECT_EQ(FolderItem(p).Length(), int64_t{5} << 30);
}

TEST(FolderItem, ListingIsSortedAndCountedFromOne) {
  TempFolder t;
  t.Write("b", "");
  t.Write("a", "");
  t.Write(".c", "");
  t.Folder("d");
  FolderItem f(t.Path());
  ASSERT_EQ(f.Count(), 4);
  // Names sort by bytes, so ".c" (0x2E) comes before "a".
  EXPECT_EQ(f.Item(1)->NameBytes(), ".c");
  EXPECT_EQ(f.Item(2)->NameBytes(), "a");
  EXPECT_EQ(f.Item(4)->NameBytes(), "d");
  // 0 and Count()+1 are out of range and give no item.
  EXPECT_FALSE(f.Item(0));
  EXPECT_FALSE(f.Item(5));
  EXPECT_EQ(f.Items().size(), 4u);
  EXPECT_EQ(FolderItem(t / "a").Count(), 0);  // a file lists nothing
}

TEST(FolderItem, CreateDeleteAndMove) {
  TempFolder t;
  FolderItem dir(t / "new");
  EXPECT_TRUE(dir.CreateAsFolder());
  EXPECT_TRUE(dir.Directory());
  // A second create on an existing folder fails and leaves a reason in LastError.
  EXPECT_FALSE(dir.CreateAsFolder());
  EXPECT_FALSE(dir.LastError().empty());

  t.Write("a.txt", "A");
  t.Write("new/a.txt", "old");
  FolderItem a(t / "a.txt");
  // Moving never replaces what is there.
  EXPECT_FALSE(a.MoveTo(dir));
  EXPECT_EQ(TempFolder::Read(t / "new/a.txt"), "old");
  EXPECT_EQ(TempFolder::Read(t / "a.txt"), "A");
  // With a new name the move succeeds, and the source is gone.
  EXPECT_TRUE(a.MoveTo(dir, "b.txt"));
  EXPECT_EQ(TempFolder::Read(t / "new/b.txt"), "A");
  EXPECT_FALSE(a.Exists());

  // Deleting a link removes the link only; a folder goes only when empty.
  ASSERT_EQ(::symlink((t / "new").c_str(), (t / "link").c_str()), 0);
  EXPECT_TRUE(FolderItem(t / "link").Delete());
  EXPECT_TRUE(dir.Directory());
  // A folder that still has entries is not deleted.
  EXPECT_FALSE(dir.Delete());
  EXPECT_TRUE(FolderItem(t / "new/a.txt").Delete());
  EXPECT_TRUE(FolderItem(t / "new/b.txt").Delete());
  EXPECT_TRUE(dir.Delete());
  EXPECT_FALSE(dir.Exists());
}

TEST(FolderItem, MoveIntoALinkedFolderOnlyWhenLinksAreFollowed) {
  TempFolder t;
  t.Folder("real");
  ASSERT_EQ(::symlink((t / "real").c_str(), (t / "link").c_str()), 0);
  t.Write("a.txt", "A");
  FolderItem a(t / "a.txt");
  // With Refuse, a destination that is a link to a folder is rejected and nothing moves. The
  // default follows the link.
  EXPECT_FALSE(a.MoveTo(FolderItem(t / "link"), {}, FolderItem::FolderLink::Refuse));
  EXPECT_FALSE(a.LastError().empty());
  EXPECT_EQ(TempFolder::Read(t / "a.txt"), "A");
  EXPECT_FALSE(TempFolder::Exists(t / "real/a.txt"));
  EXPECT_TRUE(a.MoveTo(FolderItem(t / "link")));
  EXPECT_EQ(TempFolder::Read(t / "real/a.txt"), "A");
  // A link of the name counts as taken, even one that points nowhere.
  t.Write("b.txt", "B");
  ASSERT_EQ(::symlink((t / "nowhere").c_str(), (t / "real/b.txt").c_str()), 0);
  // A dangling link named b.txt in the destination blocks the move, and nothing is made where the
  // link points.
  EXPECT_FALSE(FolderItem(t / "b.txt").MoveTo(FolderItem(t / "real"), {}, FolderItem::FolderLink::Refuse));
  EXPECT_EQ(TempFolder::Read(t / "b.txt"), "B");
  EXPECT_FALSE(TempFolder::Exists(t / "nowhere"));
}

TEST(SpecialFolder, PreferencesFollowXdgAndAreCreated) {
  TempFolder t;
  // The variable is saved and restored, so later checks see the environment as it was.
  std::string old = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", (t / "config").c_str(), 1);
  FolderItem prefs = SpecialFolder::Preferences();
  // Preferences are XDG_CONFIG_HOME plus "Tallowby", and the folder is created when asked for.
  EXPECT_EQ(prefs.Path(), t / "config/Tallowby");
  EXPECT_TRUE(prefs.Directory());
  SpecialFolder::OverridePreferences(t / "elsewhere");
  EXPECT_EQ(SpecialFolder::Preferences().Path(), t / "elsewhere");
  EXPECT_TRUE(FolderItem(t / "elsewhere").Directory());
  SpecialFolder::OverridePreferences("");
  if (old.empty()) {
    unsetenv("XDG_CONFIG_HOME");
  } else {
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
  }
}

TEST(SpecialFolder, HomeAndApplicationFolder) {
  std::string old = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/ann", 1);
  // Home comes from HOME unless an override is set.
  EXPECT_EQ(SpecialFolder::Home()->Path(), "/home/ann");
  SpecialFolder::OverrideHome("/srv/bob");
  EXPECT_EQ(SpecialFolder::Home()->Path(), "/srv/bob");
  SpecialFolder::OverrideHome("");
  setenv("HOME", old.c_str(), 1);

  // The folder of this test program.
  FolderItem app = SpecialFolder::ApplicationFolder();
  EXPECT_TRUE(app.Directory());
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // The application folder is the folder holding the running program, read from /proc/self/exe.
  EXPECT_EQ(app.Child(FolderItem(std::string(exe, n)).NameBytes()).Path(), std::string(exe, n));
  SpecialFolder::OverrideApplicationFolder("/opt/tallowby");
  EXPECT_EQ(SpecialFolder::ApplicationFolder().Path(), "/opt/tallowby");
  SpecialFolder::OverrideApplicationFolder("");
}

}  // namespace
