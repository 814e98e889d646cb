// A folder replaced by a link while it is being listed: between resolving the name the user gave and
// opening what it names. What the list shows and what a run acts on must be one and the same folder,
// so nothing outside the tree is ever written, moved or removed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "batch/support/BatchSupport.h"

using batch_test::BatchFixture;
using batch_test::MakeConverter;

namespace {

// Runs once, right after the next name is resolved.
std::function<void()> afterResolving;

}  // namespace

// Stands in for the C library's realpath in this test program, so the test can act at that moment.
extern "C" char* realpath(const char* path, char* resolved) noexcept {
  using Fn = char* (*)(const char*, char*);
  static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "realpath"));
  char* out = real(path, resolved);
  if (afterResolving) std::exchange(afterResolving, nullptr)();
  return out;
}

namespace {

// Windows Latin-1 "café\n".
const std::string kOriginal = "caf\xE9\n";

enum class RunKind { SideFolder, MoveOriginals, RemoveOriginals };

struct SwapCase {
  const char* name;
  const char* named;  // what the user adds, under the temporary folder
  bool isExplicit;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class SwappedWhileListed : public BatchFixture, public ::testing::TestWithParam<SwapCase> {
 protected:
  TempFolder outside;

  SwappedWhileListed() {
    Put("tree/x.txt", kOriginal);
    Put("tree/d/x.txt", kOriginal);
    outside.Folder("victim/d/Tallowby_Originals");
    for (const char* name : {"victim/x.txt", "victim/d/x.txt"}) {
      outside.Write(name, "someone else's caf\xE9\n");
      ::chmod((outside / name).c_str(), 0600);
    }
    outside.Write("victim/d/Tallowby_Originals/only-copy.txt", "the only copy\n");
  }

  // "tree" moved aside and a link to the outside folder put in its place, to stay there.
  void SwapTree() {
    ASSERT_EQ(::rename((tmp / "tree").c_str(), (tmp / "tree-real").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "victim").c_str(), (tmp / "tree").c_str()), 0);
  }

  void RunOnce(RunKind run) {
    if (run == RunKind::RemoveOriginals) {
      files.RemoveOriginals(Step());
      return;
    }
    files.MoveOriginals = run == RunKind::MoveOriginals;
    files.ConvertAll(*MakeConverter("Windows Latin1", "UTF-8"), Step());
  }
};

}  // namespace

TEST_P(SwappedWhileListed, TheItemIsRefusedAndNothingOutsideChanges) {
  const auto outsideBefore = TempFolder::Tree(outside.Path());
  afterResolving = [this] { SwapTree(); };
  Add(tmp / GetParam().named, GetParam().isExplicit, true);
  ASSERT_FALSE(afterResolving) << "the name was never resolved";

  EXPECT_EQ(files.Count(), 0);
  EXPECT_EQ(Logged(), std::vector<std::string>{"Can't read file: " + tmp / GetParam().named +
                                               "\nIt was moved or replaced while it was being listed."});
  EXPECT_EQ(Beeps(), 1);
  for (RunKind run : {RunKind::SideFolder, RunKind::MoveOriginals, RunKind::RemoveOriginals}) RunOnce(run);
  EXPECT_EQ(TempFolder::Tree(outside.Path()), outsideBefore);
}

// Without a swap the same names list their files, so the refusal above is the swap's alone.
TEST_P(SwappedWhileListed, UnswappedTheFilesAreListedAndConverted) {
  Add(tmp / GetParam().named, GetParam().isExplicit, true);
  ASSERT_GE(files.Count(), 1);
  RunOnce(RunKind::SideFolder);
  EXPECT_EQ(Logged(), std::vector<std::string>{});
  EXPECT_EQ(TempFolder::Read(tmp / "tree/d/Tallowby_UTF-8/x.txt"), "caf\xC3\xA9\n");
}

// A thread swaps "tree" for the link and back while it is listed and run on again and again. When the
// name is resolved while it is the link, the list shows the outside paths (a link the user names
// stands for its target); whenever the list shows the tree, nothing outside changes, whatever the
// timing.
TEST_P(SwappedWhileListed, ARacingSwapNeverReachesOutsideUnderTheTreesName) {
  // Plain ASCII, so that converting it again and again gives the same bytes.
  for (const char* name : {"tree/x.txt", "tree/d/x.txt"}) Put(name, "plain text\n");
  for (const char* name : {"victim/x.txt", "victim/d/x.txt"}) outside.Write(name, "plain secret\n");
  batch_test::RacingSwap swap(tmp / "tree", outside / "victim");
  const RunKind kinds[] = {RunKind::SideFolder, RunKind::MoveOriginals, RunKind::RemoveOriginals};
  int underTree = 0;
  for (int i = 0; i < 3000; ++i) {
    files.Clear();
    Add(tmp / GetParam().named, GetParam().isExplicit, true);
    const std::vector<std::string> shown = Listed();
    if (shown.empty() || shown[0].rfind(tmp.Path() + "/", 0) != 0) continue;
    ++underTree;
    const auto outsideBefore = TempFolder::Tree(outside.Path());
    RunOnce(kinds[i % 3]);
    ASSERT_EQ(TempFolder::Tree(outside.Path()), outsideBefore) << "run " << i;
  }
  EXPECT_GT(underTree, 0);
}

INSTANTIATE_TEST_SUITE_P(Names, SwappedWhileListed,
                         ::testing::Values(SwapCase{"named_folder", "tree", false},
                                           SwapCase{"named_file", "tree/d/x.txt", true}),
                         [](const auto& info) { return std::string(info.param.name); });
