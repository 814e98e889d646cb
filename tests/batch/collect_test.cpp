// Collecting files into the batch list: the walk, its rules and the names shown.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "batch/support/BatchSupport.h"

using batch_test::BatchFixture;

namespace {

// BatchFixture supplies the temporary folder tmp, the list files, and the Put, Add, Listed, Beeps
// and Logged helpers used below.
class Collect : public BatchFixture, public ::testing::Test {};

// std::filesystem::canonical resolves links and "..", so expected paths take the same form the
// list reports; it throws if the path does not exist.
std::string Canon(const std::string& p) { return std::filesystem::canonical(p).string(); }

}  // namespace

TEST_F(Collect, FolderWithoutSubfoldersTakesItsListedTypesOnly) {
  Put("d/a.txt", "a");
  Put("d/b.html", "b");
  Put("d/c.bin", "c");
  Put("d/sub/e.txt", "e");
  // Added unnamed without subfolders, c.bin is dropped for its type and d/sub is not entered.
  Add(tmp / "d", false, false);
  // Sorted by name bytes, walked from the last to the first.
  EXPECT_EQ(Listed(), (std::vector<std::string>{Canon(tmp / "d/b.html"), Canon(tmp / "d/a.txt")}));
  EXPECT_EQ(Beeps(), 0);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(Collect, SubfoldersAreEnteredWhenAsked) {
  Put("d/a.txt", "a");
  Put("d/sub/e.txt", "e");
  Add(tmp / "d", false, true);
  // e.txt comes first because "sub" sorts after "a.txt" and the walk runs from the last name to
  // the first.
  EXPECT_EQ(Listed(), (std::vector<std::string>{Canon(tmp / "d/sub/e.txt"), Canon(tmp / "d/a.txt")}));
}

TEST_F(Collect, TheSameFolderTwiceAddsNothing) {
  Put("d/a.txt", "a");
  Add(tmp / "d", false);
  Add(tmp / "d", false);
  // The same file named through another spelling of its path is the same file.
  Add(tmp / "d/../d/a.txt", true);
  // Three adds of the same folder and file leave one row and no beep, so a duplicate is passed
  // over quietly.
  EXPECT_EQ(files.Count(), 1);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(Collect, DotFilesAreSkippedInFoldersButListedWhenNamed) {
  Put("d/.hidden.txt", "x");
  Put("d/.dotdir/in.txt", "x");
  Add(tmp / "d", false, true);
  // The walk skips both the dot file and everything under the dot folder.
  EXPECT_EQ(files.Count(), 0);
  Add(tmp / "d/.hidden.txt", true);
  EXPECT_EQ(Listed(), (std::vector<std::string>{Canon(tmp / "d/.hidden.txt")}));
}

TEST_F(Collect, TallowbyNamesAreNeverListedButOtherCaseIs) {
  Put("d/Tallowby_x.txt", "x");
  Put("d/Tallowby_Originals/a.txt", "x");
  Put("d/tallowby_y.txt", "y");
  Add(tmp / "d", false, true);
  // Only the exact "Tallowby_" prefix is excluded, so "tallowby_y.txt" is listed. Skipped names in
  // a walk give no beep.
  EXPECT_EQ(Listed(), (std::vector<std::string>{Canon(tmp / "d/tallowby_y.txt")}));
  EXPECT_EQ(Beeps(), 0);
  Add(tmp / "d/Tallowby_x.txt", true);
  EXPECT_EQ(files.Count(), 1);
  // Named explicitly, a Tallowby_ file is refused with a beep, and the count stays at the one
  // earlier row.
  EXPECT_EQ(Beeps(), 1);
}

struct TypeCase {
  const char* name;
  const char* types;
  const char* file;
  bool listed;
};

class Types : public BatchFixture, public ::testing::TestWithParam<TypeCase> {};

TEST_P(Types, DecideWhatAFolderScanTakes) {
  const TypeCase& c = GetParam();
  // CollectTypes replaces the type list before Put and Add, so each case starts from its own list.
  files.CollectTypes(String(c.types));
  Put(std::string("d/") + c.file, "x");
  Add(tmp / "d", false);
  EXPECT_EQ(files.Count(), c.listed ? 1 : 0);
}

// Extensions match regardless of case, é against É included. An empty entry (",,") matches names
// without a dot, a trailing dot counts as an empty extension, and "*" takes every file.
INSTANTIATE_TEST_SUITE_P(Table, Types,
                         ::testing::Values(TypeCase{"upper_case_ext", "txt, html", "READ.TXT", true},
                                           TypeCase{"unlisted_ext", "txt, html", "read.me", false},
                                           TypeCase{"no_dot_without_empty_entry", "txt, html", "Makefile", false},
                                           TypeCase{"empty_entry_takes_no_dot", "txt,, html", "Makefile", true},
                                           TypeCase{"trailing_dot_is_empty_ext", "txt,", "notes.", true},
                                           TypeCase{"star_takes_all", "txt, *", "photo.jpg", true},
                                           TypeCase{"entry_case_ignored", " TXT ", "a.txt", true},
                                           TypeCase{"non_ascii_entry", "\xC3\xA9t\xC3\xA9", "a.\xC3\x89T\xC3\x89", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Collect, CollectTypesTrimsKeepsCaseAndEmptyEntries) {
  files.CollectTypes(String("txt, *"));
  // "*" sets AnyFileType and is not kept in Types.
  EXPECT_TRUE(files.AnyFileType);
  ASSERT_EQ(files.Types.size(), 1u);
  EXPECT_EQ(files.Types[0].ToUTF8(), "txt");

  files.CollectTypes(String("*"));
  EXPECT_TRUE(files.AnyFileType);
  EXPECT_TRUE(files.Types.empty());

  files.CollectTypes(String("  TXT ,,html"));
  EXPECT_FALSE(files.AnyFileType);
  ASSERT_EQ(files.Types.size(), 3u);
  // Entries are trimmed of blanks but keep their case. The empty entry between the commas stays as
  // "".
  EXPECT_EQ(files.Types[0].ToUTF8(), "TXT");
  EXPECT_EQ(files.Types[1].ToUTF8(), "");
  EXPECT_EQ(files.Types[2].ToUTF8(), "html");

  files.CollectTypes(String(BatchFiles::kDefaultTypes));
  EXPECT_EQ(files.Types.size(), 14u);
}

TEST_F(Collect, AnUnlistedTypeIsListedWhenNamed) {
  Put("photo.jpg", "x");
  // Named explicitly (true), a file is listed whatever its type.
  Add(tmp / "photo.jpg", true);
  EXPECT_EQ(files.Count(), 1);
  // Handed in with others (a drop of several items), the same rule as in a folder applies.
  Put("other.jpg", "x");
  Add(tmp / "other.jpg", false);
  EXPECT_EQ(files.Count(), 1);
  // Added unnamed, other.jpg gets the folder rule: refused, with the beep counted here.
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(Collect, FilesDownToDepthFifteen) {
  // d/f1.txt is at depth 1, d/1/f2.txt at depth 2, ...
  std::string dir = "d";
  // Depths run from 1 to 17, one file per level. Only the files at depths 1 through 15 are taken.
  for (int depth = 1; depth <= 17; ++depth) {
    Put(dir + "/f" + std::to_string(depth) + ".txt", "x");
    dir += "/" + std::to_string(depth);
  }
  Add(tmp / "d", false, true);
  EXPECT_EQ(files.Count(), 15);
  std::vector<std::string> listed = Listed();
  // The deepest listed file is the last row, and the depth cut logs nothing.
  EXPECT_EQ(listed.back().substr(listed.back().rfind('/')), "/f15.txt");
  EXPECT_TRUE(Logged().empty());
}

TEST_F(Collect, ALinkToAFolderOutsideTheTreeIsNotFollowed) {
  Put("outside/secret.txt", "x");
  Put("d/a.txt", "a");
  // Both links point out of the tree. The test expects neither the folder link nor the file link
  // to be listed.
  ASSERT_EQ(::symlink((tmp / "outside").c_str(), (tmp / "d/link").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "outside/secret.txt").c_str(), (tmp / "d/linked.txt").c_str()), 0);
  // A loop back to the top must not run away either.
  ASSERT_EQ(::symlink((tmp / "d").c_str(), (tmp / "d/loop").c_str()), 0);
  Add(tmp / "d", false, true);
  EXPECT_EQ(Listed(), (std::vector<std::string>{Canon(tmp / "d/a.txt")}));
}

TEST_F(Collect, ANamedLinkStandsForItsTarget) {
  Put("real/a.txt", "a");
  ASSERT_EQ(::symlink((tmp / "real/a.txt").c_str(), (tmp / "alias.txt").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "real").c_str(), (tmp / "folder-link").c_str()), 0);
  Add(tmp / "alias.txt", true);
  Add(tmp / "real/a.txt", true);
  Add(tmp / "folder-link", false);
  // The alias resolves to real/a.txt, so the direct add and the folder link through "real" both
  // find the same file and add nothing. No beep is counted for these duplicates.
  EXPECT_EQ(Listed(), (std::vector<std::string>{Canon(tmp / "real/a.txt")}));
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(Collect, ADanglingNamedLinkIsReported) {
  ASSERT_EQ(::symlink((tmp / "nowhere.txt").c_str(), (tmp / "dangling.txt").c_str()), 0);
  Add(tmp / "dangling.txt", true);
  EXPECT_EQ(files.Count(), 0);
  // A named link with no target fails like a missing file: no row, a log line with the link's own
  // path, and a beep.
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Can't read file: " + tmp / "dangling.txt"}));
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(Collect, PipesAreNeverOpenedNorListed) {
  Put("d/a.txt", "a");
  // mkfifo creates a named pipe with a listed extension. The walk must still pass it over.
  ASSERT_EQ(::mkfifo((tmp / "d/pipe.txt").c_str(), 0600), 0);
  Add(tmp / "d", false);
  EXPECT_EQ(Listed(), (std::vector<std::string>{Canon(tmp / "d/a.txt")}));
  // Named explicitly it is still refused, with a beep, and nothing waits on it.
  Add(tmp / "d/pipe.txt", true);
  EXPECT_EQ(files.Count(), 1);
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(Collect, AMissingItemIsLoggedWithItsPath) {
  Add(tmp / "gone.txt", true);
  EXPECT_EQ(files.Count(), 0);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Can't read file: " + tmp / "gone.txt"}));
  EXPECT_EQ(Beeps(), 1);
  // GotNewFile with std::nullopt beeps again but adds no log line; the count stays at one line.
  files.GotNewFile(std::nullopt, 0, false, false);
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(Logged().size(), 1u);
}

TEST_F(Collect, ProgressEveryNinthFile) {
  for (int i = 0; i < 21; ++i) Put("d/f" + std::to_string(100 + i) + ".txt", "x");
  std::vector<int64_t> at;
  files.OnNinthFile = [&] { at.push_back(files.Count()); };
  Add(tmp / "d", false);
  // With 21 files, OnNinthFile sees counts of 2, 11 and 20, nine apart.
  EXPECT_EQ(at, (std::vector<int64_t>{2, 11, 20}));
}

TEST_F(Collect, RemovedRowsCanComeBack) {
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) Put(std::string("d/") + n, "x");
  Add(tmp / "d", false);
  ASSERT_EQ(files.Count(), 4);  // d, c, b, a
  // The rows are d, c, b, a at indices 0 to 3. Removing rows 3 and 1 (the repeated 1 removes
  // nothing more) leaves d and b.
  files.RemoveRows({3, 1, 1});
  EXPECT_EQ(Listed(), (std::vector<std::string>{Canon(tmp / "d/d.txt"), Canon(tmp / "d/b.txt")}));
  // Adding the folder again keeps d and b where they are and appends only c and a, which were
  // removed, in walk order.
  Add(tmp / "d", false);
  EXPECT_EQ(Listed(), (std::vector<std::string>{Canon(tmp / "d/d.txt"), Canon(tmp / "d/b.txt"),
                                                Canon(tmp / "d/c.txt"), Canon(tmp / "d/a.txt")}));
}

TEST(TrimRightParentName, ShortensLongFoldersAndShowsTheRootAsEmpty) {
  const std::string folder = "/" + std::string(149, 'x');
  String shown = BatchFiles::TrimRightParentName(FolderItem(folder + "/a.txt"));
  // The parent "/" plus 149 x's is 150 characters. It is shown as "..." and its last 104
  // characters.
  EXPECT_EQ(shown.ToUTF8(), "..." + folder.substr(folder.size() - 104));
  EXPECT_EQ(BatchFiles::TrimRightParentName(FolderItem("/a.txt")).ToUTF8(), "");
  // A parent of exactly 104 characters is shown whole. The root as parent shows as "".
  EXPECT_EQ(BatchFiles::TrimRightParentName(FolderItem("/" + std::string(103, 'y') + "/a.txt")).ToUTF8(),
            "/" + std::string(103, 'y'));
  // The kept tail counts characters: 104 two-byte letters.
  std::string greek;
  for (int i = 0; i < 120; ++i) greek += "\xCE\xB1";
  EXPECT_EQ(BatchFiles::TrimRightParentName(FolderItem("/" + greek + "/a.txt")).ToUTF8(),
            "..." + greek.substr(greek.size() - 208));
  // FileName appends "/a.txt" to the same trimmed parent.
  BetterConvResult r;
  r.SourceData = FolderItem(folder + "/a.txt");
  EXPECT_EQ(BatchFiles::FileName(r).ToUTF8(), "..." + folder.substr(folder.size() - 104) + "/a.txt");
}

TEST_F(Collect, AVanishedFileIsReportedByName) {
  std::string a = Put("a.txt", "a");
  Add(a, true);
  ASSERT_EQ(::unlink(a.c_str()), 0);
  // Once the file is unlinked, TryGetFile(0) fails and logs the name in curly quotes. The row
  // stays in the list.
  EXPECT_FALSE(files.TryGetFile(0));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Can't find the file \u201C" + a + "\u201D. Perhaps it was moved?"}));
  EXPECT_EQ(files.Count(), 1);
}

// A folder that may be entered but not listed (or not even entered) is told with its reason, never
// listed as empty: named, where it beeps, and met in a walk.
TEST(CollectDeathTest, AFolderThatCannotBeListedIsToldWithItsReason) {
  // 0333 gives no read permission, 0311 allows entry only, and 0000 allows neither. Each mode gets
  // a fresh fixture, with tmp opened to 0755 so an unprivileged child can reach it. The child
  // exits 2 if it cannot drop privileges and 1 on a mismatch; only exit 0 passes. Named, the
  // locked folder must beep and log once. After rec.Clear(), the walk must list only a.txt, with
  // no beep and the same log line. The folder is set back to 0755 afterwards.
  for (const mode_t mode : {mode_t{0333}, mode_t{0311}, mode_t{0000}}) {
    BatchFixture f;
    ASSERT_EQ(::chmod(f.tmp.Path().c_str(), 0755), 0);
    const std::string a = f.Put("top/a.txt", "a");
    f.Put("top/locked/b.txt", "b");
    const std::string locked = f.tmp / "top/locked";
    ASSERT_EQ(::chmod(locked.c_str(), mode), 0);
    const std::string told = "Can't read file: " + locked + std::string(EndOfLine) + "Permission denied";
    EXPECT_EXIT(
        {
          if (!batch_test::BecomeUnprivileged()) std::_Exit(2);
          f.Add(locked, false);
          const bool named = f.files.Count() == 0 && f.Beeps() == 1 && f.Logged() == std::vector<std::string>{told};
          f.rec.Clear();
          f.Add(f.tmp / "top", false, true);
          const bool walked = f.Listed() == std::vector<std::string>{a} && f.Beeps() == 0 &&
                              f.Logged() == std::vector<std::string>{told};
          if (!named || !walked) {
            // The logged lines go to stderr so a failed death test shows what was actually
            // reported.
            for (const std::string& line : f.Logged()) std::fprintf(stderr, "logged: %s\n", line.c_str());
            std::_Exit(1);
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << std::oct << mode;
    ::chmod(locked.c_str(), 0755);
  }
}
