// The list file of the File List action: its lines resolved from the home folder, never from the working
// directory.

#include "app/core/FileList.h"
#include "helpers/WenlosHandyStuff.h"
#include "quibbet/Quibbet.h"

#include "../platform/support/AddressLimit.h"
#include "../platform/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home.Folder("Documents");
    home.Write("Documents/a.txt", "x");
    home.Write("b.txt", "x");
    home.Write("with blank .txt", "x");
  }
  FolderItem Home() const { return FolderItem(home.Path()); }
  TempFolder home;
};

struct LineCase {
  const char* name;
  std::string_view line;
  bool withHome;
  const char* path;  // relative to the home folder; nullptr for nothing
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class FileListLines : public FileListTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(FileListLines, ResolveFromTheHomeFolder) {
  const LineCase& c = GetParam();
  const std::optional<FolderItem> h = c.withHome ? std::optional<FolderItem>(Home()) : std::nullopt;
  const std::optional<FolderItem> item = FileList::LinePath(c.line, h);
  if (c.path == nullptr) {
    EXPECT_FALSE(item.has_value());
  } else {
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->Path(), home / c.path);
  }
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Lines, FileListLines,
    ::testing::Values(LineCase{"relative", "Documents/a.txt", true, "Documents/a.txt"},
                      LineCase{"home_relative", "~/b.txt", true, "b.txt"},
                      LineCase{"file_url", "file://~/b.txt", true, "b.txt"},
                      // The scheme in any letter case.
                      LineCase{"file_url_upper_case", "FILE://~/b.txt", true, "b.txt"},
                      LineCase{"file_url_mixed_case_relative", "File://Documents/a.txt", true, "Documents/a.txt"},
                      LineCase{"file_url_alone", "FiLe://", true, nullptr},
                      // A line names the path before its first NUL byte.
                      LineCase{"nul_ends_the_path", "b.txt\0junk"sv, true, "b.txt"},
                      LineCase{"nul_before_a_slash", "b.txt\0/x"sv, true, "b.txt"},
                      LineCase{"nul_in_a_folder_name", "Documents\0x/a.txt"sv, true, "Documents"},
                      LineCase{"nul_after_file_url", "FILE://~/b.txt\0\0"sv, true, "b.txt"},
                      LineCase{"nul_first", "\0b.txt"sv, true, nullptr},
                      LineCase{"relative_without_a_home", "Documents/a.txt", false, nullptr},
                      // "~/" without a home folder is never the root.
                      LineCase{"home_relative_without_a_home", "~/b.txt", false, nullptr},
                      LineCase{"home_alone_without_a_home", "~/", false, nullptr}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(FileListTest, AbsoluteLinesNeedNoHome) {
  const std::string abs = home / "b.txt";
  EXPECT_EQ(FileList::LinePath(abs, std::nullopt)->Path(), abs);
  EXPECT_EQ(FileList::LinePath("file://" + abs, std::nullopt)->Path(), abs);
  EXPECT_EQ(FileList::LinePath("FILE://" + abs, std::nullopt)->Path(), abs);
}

// Order kept, a missing line and a line with a trailing blank reported as they stand; the working directory
// neither read nor changed.
TEST_F(FileListTest, ResolveKeepsOrderAndReportsMissingLines) {
  const std::string cwd = WenlosHandyStuff::CurrPath();
  const std::string abs = home / "b.txt";
  const Quibbet contents("Documents/a.txt\r\n\nmissing.txt\n" + abs + "\rwith blank .txt \n\n");
  const FileList::Result r = FileList::Resolve(contents, Home());
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0].Path(), home / "Documents/a.txt");
  EXPECT_EQ(r.items[1].Path(), abs);
  EXPECT_EQ(r.messages, (std::vector<std::string>{"missing.txt: Can't find this file.",
                                                   "with blank .txt : Can't find this file."}));
  EXPECT_EQ(WenlosHandyStuff::CurrPath(), cwd);
}

// Through the line splitter too: the file before the NUL is listed, a missing one reported as its whole line.
TEST_F(FileListTest, ResolveLinesWithANulByte) {
  const FileList::Result r = FileList::Resolve(Quibbet(std::string("b.txt\0junk\nmissing\0x\n", 21)), Home());
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].Path(), home / "b.txt");
  EXPECT_EQ(r.messages, (std::vector<std::string>{std::string("missing\0x: Can't find this file.", 32)}));
}

TEST_F(FileListTest, OnlyEmptyLinesGiveNothing) {
  const FileList::Result r = FileList::Resolve(Quibbet("\n\r\n\n"), Home());
  EXPECT_TRUE(r.items.empty());
  EXPECT_TRUE(r.messages.empty());
}

// The list file itself: one that cannot be read says so with its path and the reason; an empty one has no
// lines to give.
TEST_F(FileListTest, AListFileThatCannotBeReadIsTheFailure) {
  const std::string list = home.Write("list.txt", "b.txt\nmissing.txt\n");
  const FileList::Result good = FileList::Read(FolderItem(list), Home());
  EXPECT_EQ(good.failure, "");
  ASSERT_EQ(good.items.size(), 1u);
  EXPECT_EQ(good.messages, std::vector<std::string>{"missing.txt: Can't find this file."});

  const std::string empty = home.Write("empty.txt", "");
  const std::string folder = home / "Documents";
  const std::string missing = home / "gone.txt";
  const std::pair<std::string, std::string> cases[] = {
      {empty, "Can't read file: " + empty},
      {folder, "Can't read file: " + folder + "\nIs a directory"},
      {missing, "Can't read file: " + missing + "\nNo such file or directory"}};
  for (const auto& [path, failure] : cases) {
    SCOPED_TRACE(path);
    const FileList::Result r = FileList::Read(FolderItem(path), Home());
    EXPECT_EQ(r.failure, failure);
    EXPECT_TRUE(r.items.empty());
    EXPECT_TRUE(r.messages.empty());
  }
}

// 20 MB of short lines that name nothing need more than 400 MB as messages: that list fails as a whole, with
// its path and the reason, and a small list after it is read as ever. Without a home folder the large list's
// relative lines name nothing without a look at the disk, which would take long for ten million lines.
TEST_F(FileListTest, AListTooLargeForMemoryFailsAndTheNextOneIsRead) {
  if (!kAddressLimitWorks) GTEST_SKIP() << "the address sanitizer takes no address-space limit";
  std::string lines;
  while (lines.size() < (size_t{20} << 20)) lines += "x\n";
  const std::string large = home.Write("large.txt", lines);
  lines = std::string();
  const std::string small = home.Write("small.txt", "b.txt\nmissing.txt\n");
  const ChildRun run = RunUnderAddressLimit(size_t{400} << 20, [&] {
    const FileList::Result a = FileList::Read(FolderItem(large), std::nullopt);
    const FileList::Result b = FileList::Read(FolderItem(small), Home());
    std::string out = a.failure + "|" + std::to_string(a.items.size()) + "|" + std::to_string(a.messages.size());
    out += "|" + b.failure + "|" + std::to_string(b.items.size());
    for (const FolderItem& item : b.items) out += "|" + item.Path();
    for (const std::string& m : b.messages) out += "|" + m;
    return out;
  });
  ASSERT_TRUE(run.exited) << "the child died of signal " << run.signal;
  ASSERT_NE(run.code, kNoLimit) << "no address-space limit could be set";
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "Can't read file: " + large + "\nThere is not enough memory to read it.|0|0||1|" +
                         (home / "b.txt") + "|missing.txt: Can't find this file.");
}

}  // namespace
