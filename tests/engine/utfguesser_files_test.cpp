// Whole files as the batch tools read them: every file of tests/data/guesser against the verdict,
// the entry and the feedback message that expected.tsv gives for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/BetterEncodingStuff.h"
#include "engine/UTFGuesser.h"
#include "platform/Reporter.h"
#include "support/registry_fill.h"

namespace {

// Data folder from the TALLOWBY_TEST_DATA build definition; the trailing slash lets a file name be
// appended directly, as in kDir + row.file.
const std::string kDir = std::string(TALLOWBY_TEST_DATA) + "/guesser/";

// One row of expected.tsv in cell order: file name, XML flag, verdict text, entry name and
// feedback message.
struct Row {
  std::string file;
  bool xml = false;
  std::string verdict, entry, message;
};

std::vector<Row> Expected() {
  std::vector<Row> rows;
  // If expected.tsv cannot be opened, the loop reads nothing and the empty result fails the
  // ASSERT_FALSE in the test.
  std::ifstream in(kDir + "expected.tsv");
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with '#' are notes, not rows.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');) cells.push_back(cell);
    // Pads short rows with empty cells and drops extra ones. A row holding only a file name
    // therefore expects XML off, an empty verdict, no entry and no message; only the text "1"
    // turns XML on.
    cells.resize(5);
    rows.push_back({cells[0], cells[1] == "1", cells[2], cells[3], cells[4]});
  }
  return rows;
}

class GuesserFiles : public ::testing::Test {
 protected:
  void SetUp() override { engine_test::FillBuiltInRegistry(); }
  void TearDown() override { BetterEncodingStuff::Release(); }
};

TEST_F(GuesserFiles, EachFileGivesItsVerdictEntryAndMessage) {
  std::vector<Row> rows = Expected();
  ASSERT_FALSE(rows.empty());
  std::set<std::string> listed;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    listed.insert(row.file);
    Quibbet data = QuibbetOfFile(kDir + row.file);
    ASSERT_TRUE(Exists(data));

    UTFGuesser guesser(data, row.xml, true);
    EXPECT_EQ(guesser.Guess().ToUTF8(), row.verdict);
    BetterEncodingPtr entry = guesser.Encoding();
    // A missing entry compares as the empty string, so rows expecting none leave that cell empty.
    EXPECT_EQ(entry ? entry->Name().ToUTF8() : "", row.entry);

    RecordingReporter rec;
    ScopedReporter scoped(rec);
    // Verify runs on a second guesser built from the same bytes, not on the one Guess already ran
    // on.
    UTFGuesser verifier(data, row.xml, true);
    verifier.Verify(String::FromUTF8(row.file));
    std::vector<std::string> logged = rec.Texts(RecordingReporter::Kind::Log);
    // Every recorded call must be a Log one; a call of any other kind makes the two counts differ.
    EXPECT_EQ(rec.calls.size(), logged.size());
    // logged.front() is evaluated only when the expectation fails, which is when logged is
    // non-empty.
    if (row.message.empty())
      EXPECT_TRUE(logged.empty()) << logged.front();
    else
      EXPECT_EQ(logged, std::vector<std::string>{row.message});
  }
  // The reverse check: each file in the folder other than expected.tsv must have a row, so a new
  // fixture without one fails.
  for (const auto& item : std::filesystem::directory_iterator(kDir)) {
    std::string name = item.path().filename().string();
    if (name != "expected.tsv") {
      EXPECT_TRUE(listed.count(name)) << name << " has no row in expected.tsv";
    }
  }
}

}  // namespace
