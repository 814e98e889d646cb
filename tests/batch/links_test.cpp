// Links at the places a batch run writes to: the side folders and the files in them stay inside the
// folder that holds the original, and nothing outside it is ever written, moved into or deleted.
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
const std::string kConverted = "caf\xC3\xA9\n";
const std::string kRepaired = "caf?\n";

enum class Run { SideFolder, MoveOriginals, Repair };

struct LinkCase {
  const char* name;
  Run run;
  const char* link;      // made in the tree beside the original "x.txt"
  const char* pointsTo;  // in the outside folder; need not exist
  bool failed;           // "Can't create folder: " and the link's path logged
  // The tree beside the original afterwards: "OLD" the original's bytes, "NEW" the new text.
  std::map<std::string, std::string> after;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

// The tree beside a folder outside it, which holds "other.txt" and "dir/keep.txt".
struct OutsideFixture : BatchFixture {
  TempFolder outside;

  OutsideFixture() {
    outside.Write("other.txt", "someone else's\n");
    ::chmod((outside / "other.txt").c_str(), 0640);
    outside.Folder("dir");
    outside.Write("dir/keep.txt", "keep me\n");
  }

  void RunOnce(Run run) {
    if (run == Run::Repair) {
      files.Repair(Step());
      return;
    }
    files.MoveOriginals = run == Run::MoveOriginals;
    files.ConvertAll(*MakeConverter("Windows Latin1", "UTF-8"), Step());
  }
};

class Links : public OutsideFixture, public ::testing::TestWithParam<LinkCase> {};
class LinksThenRemove : public OutsideFixture, public ::testing::Test {};

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TEST_P(Links, NothingOutsideTheTreeIsWrittenOrMovedInto) {
  const LinkCase& c = GetParam();
  const std::string original = Put("d/x.txt", kOriginal);
  std::filesystem::create_directories(std::filesystem::path(tmp / ("d/" + std::string(c.link))).parent_path());
  ASSERT_EQ(::symlink((outside / c.pointsTo).c_str(), (tmp / ("d/" + std::string(c.link))).c_str()), 0);
  const auto outsideBefore = TempFolder::Tree(outside.Path());
  ListAll({original});

  RunOnce(c.run);

  EXPECT_EQ(TempFolder::Tree(outside.Path()), outsideBefore);
  EXPECT_EQ(batch_test::ModeOf(outside / "other.txt"), 0640u);
  std::map<std::string, std::string> expected;
  for (const auto& [path, what] : c.after) {
    expected[path] = what == "OLD" ? kOriginal : what == "NEW" ? (c.run == Run::Repair ? kRepaired : kConverted) : what;
    // A new file is made afresh, not given the bits of what a link there pointed to.
    if (what == "NEW" && c.run != Run::MoveOriginals) {
      EXPECT_EQ(batch_test::ModeOf(tmp / ("d/" + path)), NewFileMode()) << path;
    }
  }
  EXPECT_EQ(TempFolder::Tree(tmp / "d"), expected);
  if (c.failed) {
    // Logged, so the run shows the feedback window rather than its success summary.
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].rfind("Can't create folder: " + tmp / ("d/" + std::string(c.link)) + "\n", 0), 0u)
        << Logged()[0];
  } else {
    EXPECT_EQ(Logged(), std::vector<std::string>{});
  }
  EXPECT_EQ(steps, 1);
}

INSTANTIATE_TEST_SUITE_P(
    OutputPlaces, Links,
    ::testing::Values(
        LinkCase{"side_folder_links_to_a_folder", Run::SideFolder, "Tallowby_UTF-8", "dir", true,
                 {{"x.txt", "OLD"}, {"Tallowby_UTF-8", "<link>"}}},
        LinkCase{"side_folder_links_to_a_file", Run::SideFolder, "Tallowby_UTF-8", "other.txt", true,
                 {{"x.txt", "OLD"}, {"Tallowby_UTF-8", "<link>"}}},
        LinkCase{"output_file_links_to_a_file", Run::SideFolder, "Tallowby_UTF-8/x.txt", "other.txt", false,
                 {{"x.txt", "OLD"}, {"Tallowby_UTF-8", "<folder>"}, {"Tallowby_UTF-8/x.txt", "NEW"}}},
        LinkCase{"output_file_links_nowhere", Run::SideFolder, "Tallowby_UTF-8/x.txt", "new.txt", false,
                 {{"x.txt", "OLD"}, {"Tallowby_UTF-8", "<folder>"}, {"Tallowby_UTF-8/x.txt", "NEW"}}},
        LinkCase{"output_file_links_to_a_folder", Run::SideFolder, "Tallowby_UTF-8/x.txt", "dir", false,
                 {{"x.txt", "OLD"}, {"Tallowby_UTF-8", "<folder>"}, {"Tallowby_UTF-8/x.txt", "NEW"}}},
        LinkCase{"originals_folder_links_to_a_folder", Run::MoveOriginals, "Tallowby_Originals", "dir", true,
                 {{"x.txt", "OLD"}, {"Tallowby_Originals", "<link>"}}},
        LinkCase{"originals_folder_links_nowhere", Run::MoveOriginals, "Tallowby_Originals", "gone", true,
                 {{"x.txt", "OLD"}, {"Tallowby_Originals", "<link>"}}},
        LinkCase{"original_named_link_in_originals", Run::MoveOriginals, "Tallowby_Originals/x.txt", "other.txt",
                 false,
                 {{"x.txt", "NEW"},
                  {"Tallowby_Originals", "<folder>"},
                  {"Tallowby_Originals/x.txt", "<link>"},
                  {"Tallowby_Originals/x 2.txt", "OLD"}}},
        LinkCase{"original_named_link_in_originals_points_nowhere", Run::MoveOriginals, "Tallowby_Originals/x.txt",
                 "new.txt", false,
                 {{"x.txt", "NEW"},
                  {"Tallowby_Originals", "<folder>"},
                  {"Tallowby_Originals/x.txt", "<link>"},
                  {"Tallowby_Originals/x 2.txt", "OLD"}}},
        LinkCase{"repair_folder_links_to_a_folder", Run::Repair, "Tallowby_FixedUTF8", "dir", true,
                 {{"x.txt", "OLD"}, {"Tallowby_FixedUTF8", "<link>"}}},
        LinkCase{"repaired_file_links_to_a_file", Run::Repair, "Tallowby_FixedUTF8/x.txt", "other.txt", false,
                 {{"x.txt", "OLD"}, {"Tallowby_FixedUTF8", "<folder>"}, {"Tallowby_FixedUTF8/x.txt", "NEW"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A move-mode run where one folder of originals is a link and another holds one, then "Remove Old
// Originals": the first original never leaves its folder, and nothing outside is deleted.
TEST_F(LinksThenRemove, NothingOutsideIsDeleted) {
  const std::string one = Put("one/x.txt", kOriginal);
  const std::string two = Put("two/x.txt", kOriginal);
  ASSERT_EQ(::symlink((outside / "dir").c_str(), (tmp / "one/Tallowby_Originals").c_str()), 0);
  Put("two/Tallowby_Originals/old.txt", "old\n");
  ASSERT_EQ(::symlink((outside / "other.txt").c_str(), (tmp / "two/Tallowby_Originals/x.txt").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "dir").c_str(), (tmp / "two/Tallowby_Originals/dir").c_str()), 0);
  const auto outsideBefore = TempFolder::Tree(outside.Path());
  ListAll({one, two});

  RunOnce(Run::MoveOriginals);
  EXPECT_EQ(files.RemoveOriginals(Step()).ToUTF8(), "Removed the old originals.");

  EXPECT_EQ(TempFolder::Tree(outside.Path()), outsideBefore);
  EXPECT_EQ(TempFolder::Read(one), kOriginal);
  EXPECT_EQ(TempFolder::Read(two), kConverted);
  EXPECT_FALSE(TempFolder::Exists(tmp / "two/Tallowby_Originals"));
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].rfind("Can't create folder: " + tmp / "one/Tallowby_Originals\n", 0), 0u) << Logged()[0];
}
