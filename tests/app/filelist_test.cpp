// The list file of the File List action: its lines resolved from the home folder, never from the working
// directory.

#include "app/core/FileList.h"
#include "helpers/WenlosHandyStuff.h"
#include "quibbet/Quibbet.h"

#include "../platform/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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

}  // namespace
