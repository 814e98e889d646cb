/*
 * Exercises the file, path, delete and dialog helpers of WenlosHandyStuff against real files in
 * throwaway TempFolders. Reading and writing go through the two Data overloads. The reader takes a
 * byte limit and an optional reason string, and the writer takes a type, a String and the same
 * reason string. The checks expect a replaced file to keep its mode, its links and its neighbours.
 * Path checks run inside a temporary working folder and rely on the home folder set once at the
 * top, and dialog checks capture every beep, note and question through a RecordingReporter.
 */
#include "helpers/WenlosHandyStuff.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "../platform/support/TempFolder.h"
#include "../platform/support/Watchdog.h"
#include "helpers/DialogStuff.h"
#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"

namespace WHS = WenlosHandyStuff;
using Kind = RecordingReporter::Kind;

namespace {

// The path functions read the home folder once per run.
const bool kHomeSet = (SpecialFolder::OverrideHome("/Users/ann"), true);

// Collects the raw byte names of a folder's entries, so a check can see that a write, or a failed
// write, left no extra file behind.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> out;
  FolderItem f(folder);
  for (const FolderItem& i : f.Items()) out.insert(i.NameBytes());
  return out;
}

// Only the permission bits are kept and the file type bits are masked off, so a result compares
// directly with a value like 0640.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// ---- Reading ----

TEST(Data, ReadTellsEmptyFromUnreadable) {
  TempFolder t;
  t.Write("empty", "");
  t.Write("300", std::string(300, 'x'));
  t.Write("bad-utf8", std::string("\xFF\xFE\x00z", 4));
  t.Folder("dir");

  // A limit of -1 reads the whole file. An empty file must still give a value, just an empty one,
  // so callers can tell it from a failed read.
  std::optional<String> empty = WHS::Data(FolderItem(t / "empty"), -1);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->IsEmpty());
  // The limit caps the bytes read: 10000 over a 300-byte file gives 300, 5 gives the first five,
  // and 0 gives nothing.
  EXPECT_EQ(WHS::Data(FolderItem(t / "300"), 10000)->LenB(), 300);
  EXPECT_EQ(WHS::Data(FolderItem(t / "300"), 5)->Bytes(), "xxxxx");
  EXPECT_EQ(WHS::Data(FolderItem(t / "300"), 0)->LenB(), 0);
  // Bytes that are not valid UTF-8 come back unchanged and are still tagged UTF-8.
  std::optional<String> raw = WHS::Data(FolderItem(t / "bad-utf8"), -1);
  EXPECT_EQ(raw->Bytes(), std::string("\xFF\xFE\x00z", 4));
  EXPECT_EQ(raw->Encoding(), Encodings::UTF8());

  ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0);  // must not hang waiting for a writer
  // Opening a FIFO for reading blocks until a writer appears, so the loop below runs under a
  // watchdog.
  Watchdog guard(5, "Data of a named pipe without a writer");
  // A missing name, a folder and a pipe must each give no value and a non-empty reason.
  for (const char* name : {"missing", "dir", "pipe"}) {
    std::string why;
    EXPECT_FALSE(WHS::Data(FolderItem(t / name), -1, &why)) << name;
    EXPECT_FALSE(why.empty()) << name;
  }
}

// ---- Safe writing ----

TEST(Data, WriteCreatesAFileAndLeavesNothingElse) {
  TempFolder t;
  FolderItem f(t / "out.txt");
  EXPECT_TRUE(WHS::Data(f, "text/plain", String("new text")));
  EXPECT_EQ(TempFolder::Read(f.Path()), "new text");
  // Only the target remains in the folder, so no temporary file is left behind.
  EXPECT_EQ(Names(t.Path()), std::set<std::string>{"out.txt"});
  // umask can only be read by setting it, so it is set to 0 and the old mask is put straight back.
  // With a mask of 022, a new file gets 0666 & ~022 = 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(f.Path()), 0666 & ~mask);
}

TEST(Data, WriteReplacesKeepingPermissionBits) {
  TempFolder t;
  // The new text is shorter than the old contents, so any leftover tail of the old file would show
  // up in the read below.
  std::string p = t.Write("Tallowby.his", "old contents that are longer");
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  EXPECT_TRUE(WHS::Data(FolderItem(p), "text/plain", String("new")));
  EXPECT_EQ(TempFolder::Read(p), "new");
  // The replaced file keeps 0640 rather than the mode a new file would get from the umask.
  EXPECT_EQ(ModeOf(p), 0640u);
  EXPECT_EQ(Names(t.Path()), std::set<std::string>{"Tallowby.his"});
  // Empty text makes an empty file.
  EXPECT_TRUE(WHS::Data(FolderItem(p), "text/plain", String("")));
  EXPECT_EQ(TempFolder::Read(p), "");
}

TEST(Data, WriteFailsCleanlyWhereTheFolderRefuses) {
  TempFolder t;
  t.Write("file", "I am a file");
  t.Folder("target-is-a-folder");
  // Each case names a target the folder cannot hold, and the folder whose listing must stay the
  // same.
  struct Case {
    std::string target;
    std::string folder;  // whose entries must not change
  } cases[] = {
      {t / "file/child.txt", t.Path()},             // a file where a folder is expected
      {t / "missing/child.txt", t.Path()},          // no such folder
      {t / "target-is-a-folder", t.Path()},         // a folder where a file is expected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::set<std::string> before = Names(c.folder);
    std::string why;
    EXPECT_FALSE(WHS::Data(FolderItem(c.target), "text/plain", String("data"), &why));
    EXPECT_FALSE(why.empty());
    // The listings before and after must match, so a failed write leaves no temporary entry.
    EXPECT_EQ(Names(c.folder), before);
  }
  EXPECT_EQ(TempFolder::Read(t / "file"), "I am a file");
  EXPECT_TRUE(FolderItem(t / "target-is-a-folder").Directory());
  // The folder that stood where a file was wanted stays an empty folder.
  EXPECT_EQ(FolderItem(t / "target-is-a-folder").Count(), 0);
}

TEST(Data, WriteThatFailsMidwayLeavesTheTargetAsItWas) {
  TempFolder t;
  std::string p = t.Write("big.txt", "the old file");
  // The file size limit makes the write itself fail part of the way.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // With a 4096-byte size limit, a 100000-byte write fails partway.
  struct rlimit small = old;
  small.rlim_cur = 4096;
  // SIGXFSZ is ignored so that going past the limit makes the write return an error instead of
  // ending the process. Both the limit and the old handler are restored before any check runs.
  auto previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string why;
  bool ok = WHS::Data(FolderItem(p), "text/plain", String(std::string(100000, 'n')), &why);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(why.empty());
  // The old contents survive, and no partly written temporary file is left.
  EXPECT_EQ(TempFolder::Read(p), "the old file");
  EXPECT_EQ(Names(t.Path()), std::set<std::string>{"big.txt"});
}

TEST(Data, WriteThroughALinkReplacesTheFileItPointsTo) {
  TempFolder t;
  t.Folder("real");
  std::string target = t.Write("real/prefs.txt", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  t.Folder("links");
  ASSERT_EQ(::symlink(target.c_str(), (t / "links/prefs.txt").c_str()), 0);
  // Writing through a link replaces the file it points to, not the link.
  EXPECT_TRUE(WHS::Data(FolderItem(t / "links/prefs.txt"), "text/plain", String("new")));
  EXPECT_TRUE(FolderItem(t / "links/prefs.txt").IsSymlink());
  EXPECT_EQ(TempFolder::Read(target), "new");
  // The link stays a link, and the real file gets the text and keeps its 0600 mode. Neither folder
  // gains an entry.
  EXPECT_EQ(ModeOf(target), 0600u);
  EXPECT_EQ(Names(t / "links"), std::set<std::string>{"prefs.txt"});
  EXPECT_EQ(Names(t / "real"), std::set<std::string>{"prefs.txt"});
}

TEST(Data, WriteNeverTouchesAFileNamedLikeItsTemporaryFile) {
  // Temporary names as they were once (the target's name, "temp", four digits) and as they are now.
  for (const char* pattern : {"a.txttemp%04d", ".Tallowby-temp%04d"}) {
    SCOPED_TRACE(pattern);
    TempFolder t;
    TempFolder outside;
    std::string sentinel = outside.Write("sentinel", "keep me");
    // Every four-digit temporary name is taken: files, and links to a file outside.
    for (int i = 0; i < 1000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, pattern, i);
      if (i % 100 == 0) {
        ASSERT_EQ(::symlink(sentinel.c_str(), (t / name).c_str()), 0);
      } else {
        t.Write(name, name);
      }
    }
    t.Write("a.txt", "old");
    EXPECT_TRUE(WHS::Data(FolderItem(t / "a.txt"), "text/plain", String("new")));
    EXPECT_EQ(TempFolder::Read(t / "a.txt"), "new");
    EXPECT_EQ(TempFolder::Read(sentinel), "keep me");
    // 1000 taken names plus a.txt make 1001, so the write neither added nor removed an entry.
    EXPECT_EQ(Names(t.Path()).size(), 1001u);
    char first[32];
    std::snprintf(first, sizeof first, pattern, 1);
    // A taken name keeps the content it was given, which here is its own name.
    EXPECT_EQ(TempFolder::Read(t / first), first);
  }
}

TEST(Data, WritesFilesWhoseNamesAreAsLongAsTheSystemAllows) {
  TempFolder t;
  const std::string accented = "\xC3\xA9";  // two bytes
  // The names are 244+4=248, 247+4=251 and 251+4=255 bytes long. The last case, 127 two-byte
  // letters plus "x", is also 255 bytes, the usual limit for a single name on Linux file systems.
  struct Case {
    const char* what;
    std::string name;
  } cases[] = {
      {"248 bytes", std::string(244, 'n') + ".txt"},
      {"251 bytes", std::string(247, 'n') + ".his"},
      {"255 bytes", std::string(251, 'n') + ".txt"},
      {"255 bytes of two-byte letters and one more", [&] {
         std::string s;
         for (int i = 0; i < 127; ++i) s += accented;
         return s + "x";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GE(c.name.size(), 248u);
    ASSERT_LE(c.name.size(), 255u);
    std::string why;
    // Once made new, once replaced.
    EXPECT_TRUE(WHS::Data(FolderItem(t / c.name), "text/plain", String("first"), &why)) << why;
    EXPECT_TRUE(WHS::Data(FolderItem(t / c.name), "text/plain", String("second"), &why)) << why;
    EXPECT_EQ(TempFolder::Read(t / c.name), "second");
    // Only the one name remains after both writes. The file is then unlinked, so each case starts
    // from an empty folder.
    EXPECT_EQ(Names(t.Path()), std::set<std::string>{c.name});
    ::unlink((t / c.name).c_str());
  }
}

// ---- Paths ----

class Paths : public testing::Test {
 protected:
  // Moves into the temporary folder for each check and keeps the old working folder to return to
  // in TearDown, or "/" if it cannot be read.
  void SetUp() override {
    char buf[4096];
    saved_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(::chdir(t_.Path().c_str()), 0);
    // The working folder is taken in FolderItem's own form, so expected paths compare exactly with
    // what the helpers return.
    cwd_ = FolderItem(t_.Path()).Path();
  }
  void TearDown() override { (void)::chdir(saved_.c_str()); }
  TempFolder t_;
  std::string cwd_;
  std::string saved_;
};

TEST_F(Paths, UnixPathJoin) {
  // The home path here comes from the override set at the top of the file.
  ASSERT_EQ(WHS::PathToHome(), "/Users/ann");
  struct Case {
    std::string in, out;
  } cases[] = {
      {"~/notes.txt", "/Users/ann/notes.txt"},
      {"/etc/hosts", "/etc/hosts"},
      {"notes.txt", cwd_ + "/notes.txt"},
      {"APP/x", cwd_ + "/x"},
      {"app/x", cwd_ + "/app/x"},  // APP/ counts only in capitals
      {"./a/b", cwd_ + "/a/b"},
      {"../up", cwd_ + "/../up"},
      {"", cwd_ + "/"},
  };
  // Relative input is joined to the working folder, "~/" is joined to the home folder, and an
  // absolute path stays as given. "APP/" is dropped only in capitals, ".." is kept rather than
  // resolved, and empty input gives the working folder with a slash.
  for (const Case& c : cases) EXPECT_EQ(WHS::UnixPathJoin(c.in), c.out) << c.in;
}

TEST_F(Paths, UnixPathOfAPath) {
  t_.Folder("docs");
  t_.Write("docs/a.txt", "A");
  struct Case {
    std::string in;
    bool found;
    std::string path;
    bool exists;
  } cases[] = {
      {"file://" + cwd_ + "/docs/a.txt", true, cwd_ + "/docs/a.txt", true},
      {"FILE://" + cwd_ + "/docs/a.txt", true, cwd_ + "/docs/a.txt", true},
      {"docs/a.txt", true, cwd_ + "/docs/a.txt", true},
      {"docs/new.txt", true, cwd_ + "/docs/new.txt", false},   // the last component may be missing
      {"missing/a.txt", false, "", false},                      // a folder on the way may not
      {"docs/a.txt/deeper", false, "", false},                  // nor be a file
      {cwd_ + "//docs///a.txt", true, cwd_ + "/docs/a.txt", true},
      {"docs/", true, cwd_ + "/docs", true},
      {"~/nothing-here.txt", false, "", false},                  // the home folder does not exist
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::optional<FolderItem> f = WHS::UnixPath(c.in);
    ASSERT_EQ(f.has_value(), c.found);
    if (!f) continue;
    EXPECT_EQ(f->Path(), c.path);
    EXPECT_EQ(f->Exists(), c.exists);
  }
}

TEST_F(Paths, DumbPathCreatesFoldersOnTheWayWhenAsked) {
  // Asked to create, DumbPath makes x and y but not z.txt itself.
  std::optional<FolderItem> f = WHS::DumbPath(cwd_ + "/x/y/z.txt", true);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Path(), cwd_ + "/x/y/z.txt");
  EXPECT_TRUE(FolderItem(cwd_ + "/x/y").Directory());
  EXPECT_FALSE(f->Exists());
  // When not asked to create, a missing folder on the way gives no value and nothing is created.
  EXPECT_FALSE(WHS::DumbPath(cwd_ + "/p/q.txt", false));
  EXPECT_FALSE(FolderItem(cwd_ + "/p").Exists());
  std::string rest = "/Volumes/Data/x";
  // Both paths map to the root disk. The rest of a path under /Volumes stays whole, while /usr/lib
  // is left as "usr/lib" without its leading slash.
  EXPECT_EQ(WHS::DiskForPath(rest).Path(), "/");
  EXPECT_EQ(rest, "/Volumes/Data/x");
  rest = "/usr/lib";
  EXPECT_EQ(WHS::DiskForPath(rest).Path(), "/");
  EXPECT_EQ(rest, "usr/lib");
}

TEST(UnixPathOfAnItem, LevelsCountFromTheItemUp) {
  struct Case {
    const char* path;
    int level;
    const char* out;
  } cases[] = {
      {"/Users/ann/a.txt", 0, "/Users/ann/a.txt"}, {"/Users/ann/a.txt", 1, "/Users/ann"},
      {"/Users/ann/a.txt", 2, "/Users"},           {"/Users/ann/a.txt", 3, ""},
      {"/Users/ann/a.txt", 7, ""},                 {"/", 0, ""},
      {"/tmp", 0, "/tmp"},
  };
  // Level 0 is the item, and each level goes one parent up. For /Users/ann/a.txt, level 2 is
  // /Users and level 3, which would be the root, gives "". The root itself and any level past the
  // top also give "".
  for (const Case& c : cases) EXPECT_EQ(WHS::UnixPath(FolderItem(c.path), c.level), c.out) << c.path << c.level;
}

TEST(Extension, AfterTheLastDot) {
  // A leading dot counts as a dot, so ".bashrc" gives "bashrc". A name that ends in a dot, or has
  // none, gives "".
  const char* cases[][2] = {{"readme", ""}, {"archive.tar.gz", "gz"}, {"ends.", ""}, {".bashrc", "bashrc"}, {"", ""}};
  for (auto& c : cases) EXPECT_EQ(WHS::Extension(Quibbet(c[0])).Bytes(), c[1]) << c[0];
}

TEST_F(Paths, CurrPathIsTheWorkingDirectory) { EXPECT_EQ(WHS::CurrPath(), cwd_); }

// ---- Deleting ----

TEST(UltraDelete, RemovesTheTreeButNothingALinkPointsTo) {
  TempFolder t;
  TempFolder outside;
  std::string sentinelDir = outside.Folder("keep");
  outside.Write("keep/inside.txt", "inside");
  std::string sentinelFile = outside.Write("file.txt", "file");

  t.Folder("tree/sub/deeper");
  t.Write("tree/a.txt", "a");
  t.Write("tree/.hidden", "h");
  t.Write("tree/sub/deeper/b.txt", "b");
  // One link points to a folder outside and one to a file outside. Deleting the tree, hidden file
  // included, must remove the links themselves and leave what they point to.
  ASSERT_EQ(::symlink(sentinelDir.c_str(), (t / "tree/sub/dirlink").c_str()), 0);
  ASSERT_EQ(::symlink(sentinelFile.c_str(), (t / "tree/filelink").c_str()), 0);

  EXPECT_TRUE(WHS::UltraDelete(FolderItem(t / "tree")));
  EXPECT_FALSE(TempFolder::Exists(t / "tree"));
  EXPECT_EQ(TempFolder::Read(outside / "keep/inside.txt"), "inside");
  EXPECT_EQ(TempFolder::Read(sentinelFile), "file");

  // A link given itself is removed as a link.
  ASSERT_EQ(::symlink(sentinelDir.c_str(), (t / "toplink").c_str()), 0);
  EXPECT_TRUE(WHS::UltraDelete(FolderItem(t / "toplink")));
  EXPECT_FALSE(TempFolder::Exists(t / "toplink"));
  EXPECT_EQ(TempFolder::Read(outside / "keep/inside.txt"), "inside");

  t.Write("single.txt", "s");
  EXPECT_TRUE(WHS::UltraDelete(FolderItem(t / "single.txt")));
  EXPECT_FALSE(TempFolder::Exists(t / "single.txt"));
  // No item at all counts as success.
  EXPECT_TRUE(WHS::UltraDelete(std::nullopt));
}

TEST(UltraDelete, GoesOnPastWhatItCannotDeleteAndSaysSo) {
  TempFolder t;
  t.Folder("tree");
  t.Write("tree/a.txt", "a");
  t.Write("tree/z.txt", "z");
  std::string deep = "tree/m";
  // The deep branch is "m" followed by forty "/d" levels.
  for (int i = 0; i < 40; ++i) deep += "/d";
  t.Folder(deep);
  // With few files allowed open, the deep branch cannot be opened all the way down.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  struct rlimit few = old;
  // Twenty open files are too few to descend the whole deep branch.
  few.rlim_cur = 20;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  // The limit is put back right after the call, so the checks below can open files.
  bool all = WHS::UltraDelete(FolderItem(t / "tree"));
  ::setrlimit(RLIMIT_NOFILE, &old);

  EXPECT_FALSE(all);
  EXPECT_FALSE(TempFolder::Exists(t / "tree/a.txt"));
  EXPECT_FALSE(TempFolder::Exists(t / "tree/z.txt"));
  // The files beside the failing branch are gone, so the delete went on past the failure and still
  // reported false.
  EXPECT_TRUE(TempFolder::Exists(t / "tree/m"));
  // Once it can, the rest goes.
  EXPECT_TRUE(WHS::UltraDelete(FolderItem(t / "tree")));
  EXPECT_FALSE(TempFolder::Exists(t / "tree"));
}

TEST(UltraDelete, DeletesTreesDeeperThanTheLongestPath) {
  TempFolder t;
  std::string deep = t / "m";
  ASSERT_EQ(::mkdir(deep.c_str(), 0777), 0);
  int fd = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  std::string name(200, 'd');
  // Each level is made and entered relative to an open folder descriptor, because the full path
  // grows past PATH_MAX and could not be passed whole.
  for (int i = 0; i < 25; ++i) {  // 5000 bytes of path, more than PATH_MAX
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0777), 0);
    int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  ::close(fd);
  EXPECT_TRUE(WHS::UltraDelete(FolderItem(deep)));
  EXPECT_FALSE(TempFolder::Exists(deep));
}

TEST(UltraDelete, RefusesDotComponentsAndLeavesEverythingAround) {
  TempFolder t;
  t.Folder("P/target/sub");
  t.Write("P/target/a.txt", "a");
  t.Write("P/target/sub/b.txt", "b");
  t.Folder("P/sentinel");
  t.Write("P/sentinel/keep.txt", "keep");
  t.Write("P/beside.txt", "beside");
  t.Folder("Q/inner");
  t.Write("Q/q.txt", "q");
  const auto before = TempFolder::Tree(t.Path());
  // Each spelling names an existing folder through "." or ".."; for example, "P/target/.." is P
  // and "Q/." is Q. Both UltraDelete and UltraDeleteSub must refuse all of them and leave the tree
  // exactly as it was.
  const std::string cases[] = {
      "P/target/..", "P/target/../", "P/target/.", "P/./target", "P/target/sub/../..",
      "P/target/../target", "Q/.", "Q/./", "Q/inner/..", "P/target/sub/.",
  };
  for (const std::string& rel : cases) {
    SCOPED_TRACE(rel);
    EXPECT_FALSE(WHS::UltraDelete(FolderItem(t / rel)));
    EXPECT_FALSE(WHS::UltraDeleteSub(FolderItem(t / rel)));
    ASSERT_EQ(TempFolder::Tree(t.Path()), before);
  }
  // Spelled plainly, the same folder goes and its neighbours stay.
  EXPECT_TRUE(WHS::UltraDelete(FolderItem(t / "P/target")));
  EXPECT_FALSE(TempFolder::Exists(t / "P/target"));
  EXPECT_EQ(TempFolder::Read(t / "P/sentinel/keep.txt"), "keep");
  EXPECT_EQ(TempFolder::Read(t / "P/beside.txt"), "beside");
}

TEST(UltraDelete, KnowsTheHomeFolderHoweverItIsSpelled) {
  TempFolder t;
  t.Folder("home/docs");
  t.Write("home/docs/letter.txt", "dear");
  // alias links to the temporary folder itself, so alias/home is the home folder reached by
  // another path.
  ASSERT_EQ(::symlink(t.Path().c_str(), (t / "alias").c_str()), 0);
  SpecialFolder::OverrideHome(t / "home");
  RecordingReporter rec;
  ScopedReporter scope(rec);
  const auto before = TempFolder::Tree(t / "home");
  for (const char* rel : {"home", "home/", "alias/home", "alias//home/"}) {
    SCOPED_TRACE(rel);
    EXPECT_FALSE(WHS::UltraDelete(FolderItem(t / rel)));
    ASSERT_EQ(TempFolder::Tree(t / "home"), before);
  }
  // One beep per refused spelling, four in all.
  EXPECT_EQ(rec.Count(Kind::Beep), 4);
  // What it holds is not the home folder.
  EXPECT_TRUE(WHS::UltraDelete(FolderItem(t / "alias/home/docs")));
  EXPECT_FALSE(TempFolder::Exists(t / "home/docs"));
  // Restores the home override from the top of the file for later checks.
  SpecialFolder::OverrideHome("/Users/ann");
}

// Runs in a child shut into a temporary folder (chroot), so that a delete that misses the root's
// guard can only empty that folder.
TEST(UltraDelete, NeverTheRootHoweverItIsSpelled) {
  TempFolder t;
  t.Folder("tmp");
  t.Folder("keep/deeper");
  t.Write("keep/deeper/file.txt", "kept");
  const auto before = TempFolder::Tree(t.Path());
  // The deletes run in a forked child, so the chroot does not affect this process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit code 77 means the child could not chroot, usually for lack of privilege, and the parent
    // then skips.
    if (::chroot(t.Path().c_str()) != 0 || ::chdir("/") != 0) ::_exit(77);
    int refused = 0;
    // Each of the seven spellings of the root must be refused, so the child exits 0 only when
    // refused reaches 7.
    for (const char* path : {"/", "//", "/.", "/./", "/tmp/..", "/tmp/../.", "/keep/deeper/../.."})
      refused += !WHS::UltraDelete(FolderItem(path));
    ::_exit(refused == 7 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no chroot here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The folder used as the child's root must keep every entry it had.
  EXPECT_EQ(TempFolder::Tree(t.Path()), before);
}

// ---- Message boxes and assertions ----

class Boxes : public testing::Test {
 protected:
  RecordingReporter rec_;
  // rec_ is declared before scope_, so it is built first and outlives the scope that refers to it.
  ScopedReporter scope_{rec_};
};

std::string Lines(int n, const char* eol = "\n") {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) s += eol;
    s += "line " + std::to_string(i);
  }
  return s;
}

TEST(TrimForMsgBox, CutsAtThe31stLineOr2048Bytes) {
  const std::string twoByte = [] {
    std::string s;
    // 1250 two-byte letters make 2500 bytes. Cutting at byte 2048 falls between letters, after
    // 1024 of them.
    for (int i = 0; i < 1250; ++i) s += "é";
    return s;
  }();
  // The limit is 2048 bytes or 31 lines, whichever comes first, and cut text gets "...". A final
  // break after the 31st line counts as starting a 32nd and is cut, while "short\n" stays whole.
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"2048 bytes whole", std::string(2048, 'a'), std::string(2048, 'a')},
      {"2049 bytes cut", std::string(2049, 'a'), std::string(2048, 'a') + "..."},
      {"31 lines whole", Lines(31), Lines(31)},
      {"32 lines cut after the 31st", Lines(32), Lines(31) + "..."},
      {"32 CR LF lines", Lines(32, "\r\n"), Lines(31, "\r\n") + "..."},
      {"two-byte characters cut by bytes", twoByte, twoByte.substr(0, 2048) + "..."},
      {"empty", "", ""},
      {"short with a final break", "short\n", "short\n"},
      {"31 lines and a final break", Lines(31) + "\n", Lines(31) + "..."},
      {"long first line then more", std::string(3000, 'b') + "\nx", std::string(2048, 'b') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The input is built with a second argument of 0, and each result must still report UTF 8.
    Quibbet out = WHS::TrimForMsgBox(Quibbet(c.in, 0));
    EXPECT_EQ(out.Str(), c.out);
    EXPECT_EQ(out.UTF(), 8);
  }
  Quibbet mine(std::string("abc"), 0);
  // The return value is ignored here: the argument itself is converted to UTF 8.
  WHS::TrimForMsgBox(mine);
  EXPECT_EQ(mine.UTF(), 8);
}

TEST_F(Boxes, BeepBoxBeepsThenShowsTheTrimmedText) {
  // Forty lines are trimmed to 31 plus "..." before the note. Empty text still gives a beep and an
  // empty note.
  WHS::BeepBox(Quibbet(Lines(40)));
  WHS::BeepBox(Quibbet(""));
  std::vector<RecordingReporter::Call> expected = {
      {Kind::Beep, "", NoteIcon::Note},
      {Kind::Note, Lines(31) + "...", NoteIcon::Note},
      {Kind::Beep, "", NoteIcon::Note},
      {Kind::Note, "", NoteIcon::Note},
  };
  EXPECT_EQ(rec_.calls, expected);
}

TEST_F(Boxes, FailedAssertBeepsTwiceAndShowsInternalError) {
  // A true condition or a non-empty String shows nothing.
  WHS::Assert(true, "not shown");
  WHS::Assert(String("value"), "not shown");
  EXPECT_TRUE(rec_.calls.empty());

  WHS::Assert(false, "BetterEncoding has an empty name!");
  WHS::Assert(String(""), "empty value");
  WHS::ErrorBox("direct");
  // A failed Assert gives two beeps before its note, where ErrorBox alone gives one. Both prefix
  // the text with "Internal Error:" and a blank line.
  std::vector<RecordingReporter::Call> expected = {
      {Kind::Beep, "", NoteIcon::Note},
      {Kind::Beep, "", NoteIcon::Note},
      {Kind::Note, "Internal Error:\n\nBetterEncoding has an empty name!", NoteIcon::Note},
      {Kind::Beep, "", NoteIcon::Note},
      {Kind::Beep, "", NoteIcon::Note},
      {Kind::Note, "Internal Error:\n\nempty value", NoteIcon::Note},
      {Kind::Beep, "", NoteIcon::Note},
      {Kind::Note, "Internal Error:\n\ndirect", NoteIcon::Note},
  };
  EXPECT_EQ(rec_.calls, expected);
}

TEST_F(Boxes, AskBeepsAndTrimsAskYesNoDoesNeither) {
  // The answers are handed out in order to the first three questions.
  rec_.answers = {false, true, true};
  EXPECT_FALSE(WHS::Ask("Continue?"));
  EXPECT_TRUE(WHS::Ask(String(Lines(40))));
  EXPECT_TRUE(DialogStuff::AskYesNo(String(Lines(40))));
  EXPECT_FALSE(DialogStuff::AskYesNo("Unanswered"));  // closing the box counts as Cancel
  // Ask beeps and trims to 31 lines, while AskYesNo shows all forty lines with no beep and no
  // trimming.
  std::vector<RecordingReporter::Call> expected = {
      {Kind::Beep, "", NoteIcon::Note},
      {Kind::Ask, "Continue?", NoteIcon::Note},
      {Kind::Beep, "", NoteIcon::Note},
      {Kind::Ask, Lines(31) + "...", NoteIcon::Note},
      {Kind::Ask, Lines(40), NoteIcon::Note},
      {Kind::Ask, "Unanswered", NoteIcon::Note},
  };
  EXPECT_EQ(rec_.calls, expected);
}

TEST_F(Boxes, TextsInOtherEncodingsReachTheReporterAsUTF8) {
  // The ISO Latin-1 byte 0xE9 must reach the reporter as UTF-8.
  WHS::ErrorBox(String(std::string("caf\xE9"), Encodings::ISOLatin1()));
  ASSERT_EQ(rec_.Texts(Kind::Note).size(), 1u);
  EXPECT_EQ(rec_.Texts(Kind::Note)[0], "Internal Error:\n\ncafé");
}

}  // namespace
