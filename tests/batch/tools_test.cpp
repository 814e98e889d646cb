// The file tools: repair, verification, detection and removal of old originals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "batch/support/BatchSupport.h"

using batch_test::BatchFixture;

namespace {

class Tools : public BatchFixture, public ::testing::Test {};

const char kRepairedSummary[] =
    "Bad UTF-8 characters have been replaced with multiple '?' characters.\n\n"
    "The new files are placed next to the original, so this is a safe, non-destructive operation.";

}  // namespace

TEST_F(Tools, RepairWritesOnlyTheBadFileBesideItsOriginal) {
  std::string a = Put("a.txt", "fine\n");
  std::string b = Put("b.txt", "also fine \xC3\xA9\n");
  std::string c = Put("c.txt", "bad \xFF\xC3 end\n");
  ListAll({a, b, c});
  files.MoveOriginals = true;  // the repair never moves originals
  EXPECT_EQ(files.Repair(Step()).ToUTF8(), kRepairedSummary);
  EXPECT_EQ(TempFolder::Read(tmp / "Tallowby_FixedUTF8/c.txt"), "bad ?? end\n");
  EXPECT_EQ(TempFolder::Read(c), "bad \xFF\xC3 end\n");
  EXPECT_FALSE(TempFolder::Exists(tmp / "Tallowby_FixedUTF8/a.txt"));
  EXPECT_FALSE(TempFolder::Exists(tmp / "Tallowby_Originals"));
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(steps, 3);
}

TEST_F(Tools, RepairWithNothingBad) {
  ListAll({Put("a.txt", "fine\n"), Put("b.txt", "")});
  EXPECT_EQ(files.Repair(Step()).ToUTF8(), "No bad UTF-8 found.");
  EXPECT_FALSE(TempFolder::Exists(tmp / "Tallowby_FixedUTF8"));
}

TEST_F(Tools, AnUnreadableFileIsReportedNotTakenAsEmpty) {
  std::string a = Put("a.txt", "fine\n");
  ListAll({a});
  ::unlink(a.c_str());
  std::filesystem::create_directory(a);
  files.Repair(Step());
  files.UniVerify(false, Step());
  files.GuessUnicode(false, Step());
  std::vector<std::string> logged = Logged();
  ASSERT_EQ(logged.size(), 3u);
  for (const std::string& line : logged) EXPECT_EQ(line.rfind("Can't read file: " + a + "\n", 0), 0u) << line;
}

TEST_F(Tools, VerifyOfValidFilesLogsNothing) {
  ListAll({Put("a.txt", "plain\n"), Put("b.txt", "\xEF\xBB\xBF" "caf\xC3\xA9\n")});
  EXPECT_EQ(files.UniVerify(false, Step()).ToUTF8(), "All files are encoded in Unicode, OK!");
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(steps, 2);
}

TEST_F(Tools, VerifyNamesTheBadFileByItsDisplayPath) {
  std::string b = Put("b.txt", "\xEF\xBB\xBF" "caf\xE9\n");
  ListAll({b});
  files.UniVerify(false, Step());
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].rfind("The file '" + b + "' is supposed to be in UTF-8", 0), 0u) << Logged()[0];
}

TEST_F(Tools, GuessGivesOneLinePerFile) {
  std::string bom = Put("bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9\n");
  std::string latin = Put("latin.txt", "caf\xE9\n");
  std::string utf16 = Put("le.txt", std::string("h\0i\0 \0\xE9\0", 8));
  ListAll({bom, latin, utf16});
  EXPECT_EQ(files.GuessUnicode(false, Step()).ToUTF8(), "");
  EXPECT_EQ(Logged(), (std::vector<std::string>{bom + ": The BOM says this is: UTF-8",
                                                latin + ": No BOM found, and it isn't UTF-8.",
                                                utf16 + ": The text looks like: UTF-16-LE"}));
}

TEST_F(Tools, GuessShortensLongFolders) {
  const std::string deep = std::string(60, 'x') + "/" + std::string(60, 'y');
  std::string a = Put(deep + "/a.txt", "abc\n");
  ListAll({a});
  files.GuessUnicode(false, Step());
  const std::string folder = a.substr(0, a.rfind('/'));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"..." + folder.substr(folder.size() - 104) + "/a.txt: The text is ASCII."}));
}

TEST_F(Tools, RemoveOriginalsDeletesEachFolderOnceThenFindsNone) {
  for (int i = 0; i < 5; ++i) {
    Add(Put("one/f" + std::to_string(i) + ".txt", "x"), true);
    Add(Put("two/f" + std::to_string(i) + ".txt", "x"), true);
  }
  Put("one/Tallowby_Originals/f0.txt", "old");
  Put("one/Tallowby_Originals/deeper/f1.txt", "old");
  EXPECT_EQ(files.RemoveOriginals(Step()).ToUTF8(), "Removed the old originals.");
  EXPECT_FALSE(TempFolder::Exists(tmp / "one/Tallowby_Originals"));
  EXPECT_TRUE(TempFolder::Exists(tmp / "one/f0.txt"));
  EXPECT_EQ(files.RemoveOriginals(Step()).ToUTF8(), "There were no old originals to remove!");
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(steps, 20);
}

TEST_F(Tools, RemoveOriginalsFollowsNoLink) {
  std::string keep = Put("elsewhere/precious.txt", "keep me");
  Put("inside/Tallowby_Originals/old.txt", "old");
  ASSERT_EQ(::symlink((tmp / "elsewhere").c_str(), (tmp / "inside/Tallowby_Originals/link").c_str()), 0);
  // A link named like the folder is no folder of originals.
  Put("other/a.txt", "x");
  ASSERT_EQ(::symlink((tmp / "elsewhere").c_str(), (tmp / "other/Tallowby_Originals").c_str()), 0);
  ListAll({Put("inside/a.txt", "x"), tmp / "other/a.txt"});
  EXPECT_EQ(files.RemoveOriginals(Step()).ToUTF8(), "Removed the old originals.");
  EXPECT_FALSE(TempFolder::Exists(tmp / "inside/Tallowby_Originals"));
  EXPECT_TRUE(TempFolder::Exists(tmp / "other/Tallowby_Originals"));
  EXPECT_EQ(TempFolder::Read(keep), "keep me");
}
