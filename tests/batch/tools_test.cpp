// The file tools: repair, verification, detection and removal of old originals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "batch/support/BatchSupport.h"
#include "platform/support/AddressLimit.h"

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

// A folder of originals that holds a folder its runner may not list: an empty one goes with the rest
// without a word; what cannot go is named with the reason.
TEST(ToolsDeathTest, RemoveOriginalsTellsOnlyWhatIsLeftWithTheReason) {
  struct Case {
    const char* name;
    mode_t mode;    // of Tallowby_Originals/sub
    bool holding;   // sub holds a file
    const char* left;  // what is told after the path and a line break; "" for nothing
  };
  for (const Case& c : {Case{"empty_0000", 0000, false, ""}, Case{"empty_0333", 0333, false, ""},
                        Case{"holding_0333", 0333, true, "Tallowby_Originals/sub: Permission denied"},
                        Case{"holding_0555", 0555, true, "Tallowby_Originals/sub/old.txt: Permission denied"}}) {
    BatchFixture f;
    ASSERT_EQ(::chmod(f.tmp.Path().c_str(), 0777), 0);
    f.Add(f.Put("a.txt", "x"), true);
    f.Put("Tallowby_Originals/a.txt", "old");
    const std::string sub = f.tmp.Folder("Tallowby_Originals/sub");
    if (c.holding) f.Put("Tallowby_Originals/sub/old.txt", "old");
    ASSERT_EQ(::chmod((f.tmp / "Tallowby_Originals").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(sub.c_str(), c.mode), 0);
    EXPECT_EXIT(
        {
          if (!batch_test::BecomeUnprivileged()) std::_Exit(2);
          const std::string summary = f.files.RemoveOriginals(f.Step()).ToUTF8();
          std::vector<std::string> want;
          if (*c.left) want.push_back("Can't delete everything in: " + f.tmp / "Tallowby_Originals\n" + c.left);
          const bool gone = !TempFolder::Exists(f.tmp / "Tallowby_Originals");
          if (summary != "Removed the old originals." || f.Logged() != want || gone != !*c.left) {
            for (const std::string& line : f.Logged()) std::fprintf(stderr, "logged: %s\n", line.c_str());
            std::_Exit(1);
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
    ::chmod(sub.c_str(), 0755);
  }
}

// A file too large for memory is that file's failure in every tool that reads files whole: logged with its
// path and why, nothing written for it, and the tool goes on with the next file. The tool runs in a child
// that can grow only a little more than reading the file takes.
struct MemoryCase {
  const char* name;
  std::function<String(const BatchFiles&, const std::function<void()>&)> tool;
  const char* failed;  // the line's start before the path
};
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class ToolTooLargeForMemory : public BatchFixture, public ::testing::TestWithParam<MemoryCase> {};

TEST_P(ToolTooLargeForMemory, IsThatFilesFailureAndTheToolGoesOn) {
  if (!kAddressLimitWorks) GTEST_SKIP() << "the address sanitizer takes no address-space limit";
  const MemoryCase& c = GetParam();
  // Larger than the C library's largest threshold for mapping a block of its own, so every copy takes new
  // address space.
  constexpr size_t kLarge = size_t{64} << 20;
  std::string bytes;
  const bool repair = std::string(c.name) == "Repair";
  // Repair needs something to mend; the XML checks copy a text that declares no encoding.
  while (bytes.size() < kLarge) bytes += repair ? "caf\xC3\xA9 \x80 na\xC3\xAFve\n" : "<a>caf\xC3\xA9</a>\n";
  const std::string large = Put("large.txt", bytes);
  const std::string small = Put("small.txt", "caf\xE9\n");
  // Repair works from the last row up: the large file comes first in every tool.
  if (repair) ListAll({small, large});
  else ListAll({large, small});
  const ChildRun run = RunUnderAddressLimit(bytes.size() + bytes.size() / 8, [&] {
    c.tool(files, Step());
    std::string out = std::to_string(steps);
    for (const std::string& line : Logged()) out += '\n' + line;
    return out;
  });
  ASSERT_TRUE(run.exited) << "the child died of signal " << run.signal;
  ASSERT_NE(run.code, kNoLimit) << "no address-space limit could be set";
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string told = c.failed + large + "\nThere is not enough memory to check it.";
  EXPECT_EQ(run.out.rfind("2\n" + told, 0), 0u) << run.out.substr(0, 600);
  // The small file was worked on after it: repaired, or told.
  if (repair) EXPECT_EQ(TempFolder::Read(tmp / "Tallowby_FixedUTF8/small.txt"), "caf?\n");
  else EXPECT_NE(run.out.find("small.txt", told.size()), std::string::npos) << run.out.substr(0, 600);
  EXPECT_FALSE(TempFolder::Exists(tmp / "Tallowby_FixedUTF8/large.txt"));
  EXPECT_TRUE(TempFolder::Read(large) == bytes) << "the large original changed";
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolTooLargeForMemory,
    ::testing::Values(
        MemoryCase{"Repair", [](const BatchFiles& f, const auto& next) { return f.Repair(next); },
                   "Can't repair file: "},
        MemoryCase{"VerifyXML", [](const BatchFiles& f, const auto& next) { return f.UniVerify(true, next); },
                   "Can't check file: "},
        MemoryCase{"DetectXML", [](const BatchFiles& f, const auto& next) { return f.GuessUnicode(true, next); },
                   "Can't check file: "}),
    [](const auto& info) { return std::string(info.param.name); });
