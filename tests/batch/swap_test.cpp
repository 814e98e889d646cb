// A folder or file of the list replaced after listing, by a link to somewhere else or by another file:
// a run acts only in the folder and on the file that were listed, and never outside the tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "batch/support/BatchSupport.h"

using batch_test::BatchFixture;
using batch_test::MakeConverter;

namespace {

// Windows Latin-1 "café\n": valid for the conversion, broken UTF-8 for the repair.
const std::string kOriginal = "caf\xE9\n";
const std::string kSecret = "the secret caf\xE9\n";

enum class Run { SideFolder, MoveOriginals, Repair, RemoveOriginals };

struct SwapFixture : BatchFixture {
  TempFolder outside;
  std::string x;

  // The tree "tree/d/x.txt" listed by adding "tree" with its sub-folders, and outside it a folder of
  // someone else's that looks like the listed one.
  SwapFixture() {
    x = Put("tree/d/x.txt", kOriginal);
    Put("tree/d/Tallowby_Originals/old.txt", "old\n");
    outside.Folder("victim/Tallowby_Originals");
    outside.Write("victim/x.txt", kSecret);
    outside.Write("victim/Tallowby_Originals/old.txt", "someone else's\n");
    outside.Write("secret.txt", kSecret);
    ::chmod((outside / "secret.txt").c_str(), 0600);
    Add(tmp / "tree", true, true);
  }

  // The folder "tree/d" moved aside and a link to the outside folder put in its place.
  void SwapFolder() {
    ASSERT_EQ(::rename((tmp / "tree/d").c_str(), (tmp / "tree/d-real").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "victim").c_str(), (tmp / "tree/d").c_str()), 0);
  }

  String RunOnce(Run run) {
    switch (run) {
      case Run::Repair: return files.Repair(Step());
      case Run::RemoveOriginals: return files.RemoveOriginals(Step());
      default:
        files.MoveOriginals = run == Run::MoveOriginals;
        files.ConvertAll(*MakeConverter("Windows Latin1", "UTF-8"), Step());
        return String("Converted all the files OK!");
    }
  }
};

struct SwapCase {
  const char* name;
  Run run;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class FolderSwapped : public SwapFixture, public ::testing::TestWithParam<SwapCase> {};
class FileSwapped : public SwapFixture, public ::testing::TestWithParam<SwapCase> {};
class Swap : public SwapFixture, public ::testing::Test {};

// The runs that read the listed file, and all of them.
const SwapCase kReading[] = {{"side_folder", Run::SideFolder}, {"move_originals", Run::MoveOriginals}, {"repair", Run::Repair}};
const auto kRuns = ::testing::Values(kReading[0], kReading[1], kReading[2], SwapCase{"remove_originals", Run::RemoveOriginals});

}  // namespace

TEST_P(FolderSwapped, NothingOutsideTheTreeIsTouchedAndTheFileFails) {
  ASSERT_EQ(files.Count(), 1);
  const auto outsideBefore = TempFolder::Tree(outside.Path());
  SwapFolder();
  const auto treeBefore = TempFolder::Tree(tmp / "tree");

  RunOnce(GetParam().run);

  EXPECT_EQ(TempFolder::Tree(outside.Path()), outsideBefore);
  EXPECT_EQ(TempFolder::Tree(tmp / "tree"), treeBefore);
  // Logged with the path and why, so the run shows the feedback window and not its summary.
  ASSERT_EQ(Logged().size(), 1u);
  const std::string why = "\nIts folder was moved or replaced after it was listed.";
  const std::string expected = GetParam().run == Run::RemoveOriginals
                                   ? "Can't delete: " + tmp / "tree/d/Tallowby_Originals" + why
                                   : "Can't read file: " + x + why;
  EXPECT_EQ(Logged()[0], expected);
  EXPECT_EQ(steps, 1);
}

TEST_P(FolderSwapped, TheFolderPutBackIsWorkedOnAgain) {
  SwapFolder();
  ASSERT_EQ(::unlink((tmp / "tree/d").c_str()), 0);
  ASSERT_EQ(::rename((tmp / "tree/d-real").c_str(), (tmp / "tree/d").c_str()), 0);
  const String summary = RunOnce(GetParam().run);
  EXPECT_EQ(Logged(), std::vector<std::string>{});
  if (GetParam().run == Run::RemoveOriginals) {
    EXPECT_EQ(summary.ToUTF8(), "Removed the old originals.");
    EXPECT_FALSE(TempFolder::Exists(tmp / "tree/d/Tallowby_Originals"));
  } else if (GetParam().run == Run::MoveOriginals) {
    EXPECT_EQ(TempFolder::Read(tmp / "tree/d/Tallowby_Originals/x.txt"), kOriginal);
  } else {
    EXPECT_TRUE(TempFolder::Exists(tmp / "tree/d/Tallowby_UTF-8/x.txt") ||
                TempFolder::Exists(tmp / "tree/d/Tallowby_FixedUTF8/x.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, FolderSwapped, kRuns, [](const auto& info) { return std::string(info.param.name); });

TEST_P(FileSwapped, NothingOfWhatTheLinkPointsToIsReadOrMoved) {
  const auto outsideBefore = TempFolder::Tree(outside.Path());
  ASSERT_EQ(::unlink(x.c_str()), 0);
  ASSERT_EQ(::symlink((outside / "secret.txt").c_str(), x.c_str()), 0);
  const auto treeBefore = TempFolder::Tree(tmp / "tree");

  // Not even the preview shows it.
  bool truncated;
  String name;
  EXPECT_TRUE(files.PreviewFileData(-1, truncated, name).IsEmpty());
  RunOnce(GetParam().run);

  EXPECT_EQ(TempFolder::Tree(outside.Path()), outsideBefore);
  EXPECT_EQ(batch_test::ModeOf(outside / "secret.txt"), 0600u);
  EXPECT_EQ(TempFolder::Tree(tmp / "tree"), treeBefore);
  EXPECT_EQ(Logged(), std::vector<std::string>{"Can't read file: " + x + "\nIt was moved or replaced after it was listed."});
}

TEST_P(FileSwapped, AnotherFileOfTheSameNameIsNotTheListedOne) {
  Put("tree/d/x.new", kSecret);
  ASSERT_EQ(::rename((tmp / "tree/d/x.new").c_str(), x.c_str()), 0);
  const auto treeBefore = TempFolder::Tree(tmp / "tree");
  RunOnce(GetParam().run);
  EXPECT_EQ(TempFolder::Tree(tmp / "tree"), treeBefore);
  EXPECT_EQ(Logged(), std::vector<std::string>{"Can't read file: " + x + "\nIt was moved or replaced after it was listed."});
}

TEST_P(FileSwapped, AddingItAgainListsTheFileAsItIsNow) {
  Put("tree/d/x.new", kOriginal);
  ASSERT_EQ(::rename((tmp / "tree/d/x.new").c_str(), x.c_str()), 0);
  // Once by itself, once with its folder: the row stays one, and the run takes the new file.
  Add(x, true);
  Add(tmp / "tree", true, true);
  ASSERT_EQ(files.Count(), 1);
  RunOnce(GetParam().run);
  EXPECT_EQ(Logged(), std::vector<std::string>{});
  EXPECT_EQ(TempFolder::Read(x), GetParam().run == Run::MoveOriginals ? "caf\xC3\xA9\n" : kOriginal);
}

INSTANTIATE_TEST_SUITE_P(Runs, FileSwapped, ::testing::ValuesIn(kReading), [](const auto& info) { return std::string(info.param.name); });

// A file converted in move mode stays listed as the file that now holds its name, so the next run
// converts it rather than calling it replaced.
TEST_F(Swap, AFileReplacedByTheRunItselfIsStillTheListedOne) {
  RunOnce(Run::MoveOriginals);
  RunOnce(Run::MoveOriginals);
  EXPECT_EQ(Logged(), std::vector<std::string>{});
  EXPECT_EQ(TempFolder::Read(tmp / "tree/d/Tallowby_Originals/x.txt"), kOriginal);
  EXPECT_EQ(TempFolder::Read(tmp / "tree/d/Tallowby_Originals/x 2.txt"), "caf\xC3\xA9\n");
}

// A thread swaps the folder for the link and back while runs go on: whatever the timing, nothing
// outside changes, and every run either converts the listed file or logs why not.
TEST_F(Swap, ARacingSwapNeverReachesOutside) {
  ASSERT_EQ(::unlink((tmp / "tree/d/Tallowby_Originals/old.txt").c_str()), 0);
  // Plain ASCII, so that converting it again and again gives the same bytes.
  Put("tree/d/x.txt", "plain text\n");
  outside.Write("victim/x.txt", "plain secret\n");
  const auto outsideBefore = TempFolder::Tree(outside.Path());
  const int runs = 300;
  {
    batch_test::RacingSwap swap(tmp / "tree/d", outside / "victim");
    for (int i = 0; i < runs; ++i) RunOnce(i % 3 == 0 ? Run::SideFolder : Run::MoveOriginals);
  }

  EXPECT_EQ(TempFolder::Tree(outside.Path()), outsideBefore);
  EXPECT_EQ(steps, runs);
  EXPECT_EQ(TempFolder::Read(x), "plain text\n");
  // Every original the move runs put aside is the listed file's text.
  for (const auto& [path, bytes] : TempFolder::Tree(tmp / "tree/d/Tallowby_Originals")) {
    EXPECT_EQ(bytes, "plain text\n") << path;
  }
}

// A new file never takes set-user-ID, set-group-ID or sticky bits from the original, nor from the
// file it replaces; its other bits come from the original as read.
TEST(SetIdBits, NeverReachANewFile) {
  const struct {
    mode_t original;
    mode_t expected;
  } cases[] = {{04755, 0755}, {02755, 0755}, {06777, 0777}, {01644, 0644}, {0640, 0640}};
  for (const auto& c : cases) {
    BatchFixture f;
    const std::string x = f.Put("x.txt", "text\n");
    const std::string earlier = f.Put("Tallowby_UTF-16-LE/x.txt", "earlier output\n");
    ASSERT_EQ(::chmod(x.c_str(), c.original), 0);
    ASSERT_EQ(::chmod(earlier.c_str(), c.original), 0);
    f.ListAll({x});
    f.files.MoveOriginals = false;
    f.files.ConvertAll(*MakeConverter("UTF-8", "UTF-16-LE"), f.Step());
    // The output replaces an earlier one: its bits stay, less the set-id ones.
    EXPECT_EQ(batch_test::ModeOf(earlier), c.expected) << std::oct << c.original;
    f.files.MoveOriginals = true;
    f.files.ConvertAll(*MakeConverter("UTF-8", "UTF-16-LE"), f.Step());
    EXPECT_EQ(batch_test::ModeOf(x), c.expected) << std::oct << c.original;
    EXPECT_EQ(batch_test::ModeOf(f.tmp / "Tallowby_Originals/x.txt"), c.original) << std::oct << c.original;
    EXPECT_EQ(f.Logged(), std::vector<std::string>{});
  }
}
