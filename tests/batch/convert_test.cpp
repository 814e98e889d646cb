// Batch conversion: the preview choice, the side folders, move mode and what a failure leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "batch/core/BatchPlace.h"
#include "batch/support/BatchSupport.h"
#include "platform/support/AddressLimit.h"
#include "engine/TextEncodeByScript.h"
#include "engine/support/scripts.h"

using batch_test::BatchFixture;
using batch_test::Entry;
using batch_test::MakeConverter;

namespace {

class Convert : public BatchFixture, public ::testing::Test {};

// UTF-8 "Grüße\n" as UTF-16LE with CR LF.
const std::string kGruesseUTF16CRLF("G\0r\0\xFC\0\xDF\0""e\0\r\0\n\0", 14);

}  // namespace

// ---- Preview ----

TEST_F(Convert, PreviewPrefersTheSelectedRowThatHoldsData) {
  std::string empty = Put("a.txt", "");
  std::string first = Put("b.txt", "first");
  std::string second = Put("c.txt", "second");
  ListAll({empty, first, second});
  bool truncated = true;
  String name;
  EXPECT_EQ(files.PreviewFileData(-1, truncated, name).ToUTF8(), "first");
  EXPECT_EQ(name.ToUTF8(), "b.txt");
  EXPECT_FALSE(truncated);
  EXPECT_EQ(files.PreviewFileData(2, truncated, name).ToUTF8(), "second");
  // A selected empty file gives way to the first row that holds data.
  EXPECT_EQ(files.PreviewFileData(0, truncated, name).ToUTF8(), "first");
}

// The run that follows the preview names the file that is gone, once.
TEST_F(Convert, PreviewOfAVanishedSelectedRowPassesItOverUnlogged) {
  std::string first = Put("b.txt", "first");
  std::string gone = Put("c.txt", "gone");
  ListAll({first, gone});
  ::unlink(gone.c_str());
  bool truncated;
  String name;
  EXPECT_EQ(files.PreviewFileData(1, truncated, name).ToUTF8(), "first");
  EXPECT_TRUE(Logged().empty());
}

TEST_F(Convert, NoFileWithDataGivesAnEmptyPreview) {
  ListAll({Put("a.txt", "")});
  bool truncated = true;
  String name("x");
  EXPECT_TRUE(files.PreviewFileData(-1, truncated, name).IsEmpty());
  EXPECT_FALSE(truncated);
  EXPECT_TRUE(name.IsEmpty());
}

// With no file giving a preview, each listed file that could not be read is logged as a run logs it, and
// one that was read and is empty is not: only a list of empty files is left for the box.
struct NoPreviewCase {
  const char* name;
  std::function<void(BatchFixture&, const std::string& file)> change;
  const char* why;  // after "Can't read file: " and the path; nullptr: gone; "": nothing logged
};
void PrintTo(const NoPreviewCase& c, std::ostream* os) { *os << c.name; }

class NoPreview : public BatchFixture, public ::testing::TestWithParam<NoPreviewCase> {};

TEST_P(NoPreview, TheFilesThatCouldNotBeReadAreLoggedAsARunLogsThem) {
  const NoPreviewCase& c = GetParam();
  const std::string file = Put("d/f.txt", "");
  const std::string empty = Put("e.txt", "");
  ListAll({file, empty});
  c.change(*this, file);
  bool truncated;
  String name;
  // What the preview passed over is logged once, by the listing of unreadable files alone.
  ASSERT_TRUE(files.PreviewFileData(-1, truncated, name).IsEmpty());
  files.LogUnreadable(Step());
  std::vector<std::string> expected;
  if (c.why == nullptr) expected.push_back("Can't find the file \u201C" + file + "\u201D. Perhaps it was moved?");
  else if (*c.why != '\0') expected.push_back("Can't read file: " + file + "\n" + c.why);
  EXPECT_EQ(Logged(), expected);
  EXPECT_EQ(steps, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NoPreview,
    ::testing::Values(
        NoPreviewCase{"empty", [](BatchFixture&, const std::string&) {}, ""},
        // An editor that saves by renaming a new file over the old one.
        NoPreviewCase{"replaced_by_a_rename",
                      [](BatchFixture& f, const std::string& file) {
                        ASSERT_EQ(::rename(f.Put("d/f.new", "new text\n").c_str(), file.c_str()), 0);
                      },
                      "It was moved or replaced after it was listed."},
        NoPreviewCase{"folder_swapped",
                      [](BatchFixture& f, const std::string&) {
                        ASSERT_EQ(::rename((f.tmp / "d").c_str(), (f.tmp / "old").c_str()), 0);
                        f.Put("d/f.txt", "new text\n");
                      },
                      "Its folder was moved or replaced after it was listed."},
        NoPreviewCase{"gone", [](BatchFixture&, const std::string& file) { ::unlink(file.c_str()); }, nullptr}),
    [](const ::testing::TestParamInfo<NoPreviewCase>& info) { return std::string(info.param.name); });

struct PreviewCase {
  const char* name;
  std::string bytes;
  std::string preview;
  bool truncated;
};

class Preview : public BatchFixture, public ::testing::TestWithParam<PreviewCase> {};

TEST_P(Preview, CutsLongFilesBeforeTheirLastBlankOrLineBreak) {
  const PreviewCase& c = GetParam();
  Add(Put("f.txt", c.bytes), true);
  bool truncated = !c.truncated;
  String name;
  String preview = files.PreviewFileData(-1, truncated, name);
  EXPECT_EQ(truncated, c.truncated);
  EXPECT_EQ(preview.LenB(), static_cast<int64_t>(c.preview.size()));
  EXPECT_TRUE(preview.View() == c.preview);
}

std::string Repeat(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Boundary, Preview,
    ::testing::Values(
        PreviewCase{"exactly_10000_is_whole", std::string(9990, 'a') + " bcdefghi\n", std::string(9990, 'a') + " bcdefghi\n", false},
        PreviewCase{"10001_is_cut_before_last_blank", std::string(9990, 'a') + " bcdefghij\n",
                    std::string(9990, 'a'), true},
        PreviewCase{"no_blank_stays_10000", std::string(10001, 'a'), std::string(10000, 'a'), true},
        // UTF-16BE "a a a ...": a byte search for the blank would cut inside a unit.
        PreviewCase{"utf16be_cut_on_a_unit", "\xFE\xFF" + Repeat(std::string("\0a\0 ", 4), 2600),
                    "\xFE\xFF" + Repeat(std::string("\0a\0 ", 4), 2498) + std::string("\0a", 2), true},
        PreviewCase{"utf16le_without_blank", "\xFF\xFE" + Repeat(std::string("\x3D\xD8\x00\xDE", 4), 2600) + "!",
                    // The high half of the pair at the cut goes too.
                    "\xFF\xFE" + Repeat(std::string("\x3D\xD8\x00\xDE", 4), 2499), true},
        PreviewCase{"utf32le_cut_on_a_unit", "\xFF\xFE\0\0" + Repeat(std::string("b\0\0\0\n\0\0\0", 8), 1300),
                    "\xFF\xFE\0\0" + Repeat(std::string("b\0\0\0\n\0\0\0", 8), 1249) + std::string("b\0\0\0", 4),
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Output folders ----

TEST_F(Convert, SideFolderNamesHaveNoBlanks) {
  auto c = MakeConverter("UTF-8", "Mac Roman");
  files.MoveOriginals = false;
  // The short name of a platform entry carries the platform's name.
  EXPECT_EQ(files.MakeDirName(*c->pTo).ToUTF8(), "Tallowby_MacRoman(MACINTOSH)");
  files.MoveOriginals = true;
  EXPECT_EQ(files.MakeDirName(*c->pTo).ToUTF8(), "Tallowby_Originals");
}

TEST_F(Convert, SideFolderModeWritesBesideAndTheSecondRunReplaces) {
  std::string a = Put("d/a.txt", "Gr\xC3\xBC\xC3\x9F" "e\n");
  ListAll({a});
  files.MoveOriginals = false;
  auto c = MakeConverter("UTF-8", "UTF-16-LE", 3);
  files.ConvertAll(*c, Step());
  EXPECT_EQ(TempFolder::Read(tmp / "d/Tallowby_UTF-16-LE/a.txt"), kGruesseUTF16CRLF);
  EXPECT_EQ(TempFolder::Read(a), "Gr\xC3\xBC\xC3\x9F" "e\n");
  Put("d/a.txt", "neu\n");
  files.ConvertAll(*c, Step());
  EXPECT_EQ(TempFolder::Read(tmp / "d/Tallowby_UTF-16-LE/a.txt"), std::string("n\0e\0u\0\r\0\n\0", 10));
  EXPECT_EQ(steps, 2);
  EXPECT_TRUE(Logged().empty());
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "d/Tallowby_UTF-16-LE"), {}), 1);
}

TEST_F(Convert, MoveModeFirstAndSecondRunKeepEveryOriginal) {
  std::string a = Put("d/a.txt", "Gr\xC3\xBC\xC3\x9F" "e\n");
  ::chmod(a.c_str(), 0640);
  ListAll({a});
  files.MoveOriginals = true;
  auto c = MakeConverter("UTF-8", "UTF-16-LE", 3);
  files.ConvertAll(*c, Step());
  EXPECT_EQ(TempFolder::Read(tmp / "d/Tallowby_Originals/a.txt"), "Gr\xC3\xBC\xC3\x9F" "e\n");
  EXPECT_EQ(TempFolder::Read(a), kGruesseUTF16CRLF);
  EXPECT_EQ(batch_test::ModeOf(a), 0640u);

  // Second run: the first original stays, the file being replaced is kept as "a 2.txt".
  auto back = MakeConverter("UTF-16-LE", "UTF-8");
  files.ConvertAll(*back, Step());
  EXPECT_EQ(TempFolder::Read(tmp / "d/Tallowby_Originals/a.txt"), "Gr\xC3\xBC\xC3\x9F" "e\n");
  EXPECT_EQ(TempFolder::Read(tmp / "d/Tallowby_Originals/a 2.txt"), kGruesseUTF16CRLF);
  EXPECT_EQ(TempFolder::Read(a), "Gr\xC3\xBC\xC3\x9F" "e\r\n");
  files.ConvertAll(*c, Step());
  EXPECT_EQ(TempFolder::Read(tmp / "d/Tallowby_Originals/a 3.txt"), "Gr\xC3\xBC\xC3\x9F" "e\r\n");
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "d"), {}), 2);
}

TEST(NumberedName, GoesBeforeTheExtensionAndFitsInAName) {
  const std::string n250(250, 'n');
  const struct {
    std::string name;
    int number;
    std::string numbered;
  } cases[] = {
      {"a.txt", 2, "a 2.txt"},
      {"a.b.txt", 3, "a.b 3.txt"},
      {"Makefile", 2, "Makefile 2"},
      {".profile", 2, ".profile 2"},
      {n250.substr(0, 249) + ".txt", 2, n250.substr(0, 249) + " 2.txt"},
      {n250 + "n.txt", 2, n250.substr(0, 249) + " 2.txt"},
      {n250 + "n.txt", 12345, n250.substr(0, 245) + " 12345.txt"},
      {n250 + "abcde", 2, n250 + "abc 2"},
      // A character is never cut: "é" is two bytes, "€" three.
      {n250.substr(0, 247) + "\xC3\xA9.txt", 2, n250.substr(0, 247) + "\xC3\xA9 2.txt"},
      {n250.substr(0, 248) + "\xC3\xA9.txt", 2, n250.substr(0, 248) + " 2.txt"},
      {n250.substr(0, 249) + "\xC3\xA9.txt", 2, n250.substr(0, 249) + " 2.txt"},
      {n250.substr(0, 248) + "\xE2\x82\xAC.txt", 2, n250.substr(0, 248) + " 2.txt"},
      // No character starts anywhere near the cut (not UTF-8): cut at the byte rather than to nothing.
      {std::string(251, '\x80') + ".txt", 2, std::string(249, '\x80') + " 2.txt"},
      {"\xC3\xA9" + std::string(250, '\x80') + ".txt", 2, "\xC3\xA9" + std::string(247, '\x80') + " 2.txt"},
      {n250.substr(0, 246) + "\xE2\x82\x80\x80\x80.txt", 2, n250.substr(0, 246) + " 2.txt"},
      // An extension too long to keep beside a number is shortened with the rest.
      {"a." + std::string(252, 'x'), 2, "a." + std::string(251, 'x') + " 2"},
  };
  for (const auto& c : cases) {
    const std::string got = BatchPlace::NumberedName(c.name, c.number);
    EXPECT_EQ(got, c.numbered) << c.name;
    EXPECT_LE(got.size(), 255u) << c.name;
  }
}

TEST_F(Convert, AConversionErrorInOneFileOfThreeIsNamedAndTheOthersAreConverted) {
  std::string a = Put("a.txt", "one\n");
  std::string b = Put("b.txt", "bad \xFF byte\n");
  std::string c3 = Put("c.txt", "three\n");
  ListAll({a, b, c3});
  files.MoveOriginals = false;
  auto c = MakeConverter("UTF-8", "UTF-16-LE");
  files.ConvertAll(*c, Step());
  EXPECT_TRUE(TempFolder::Exists(tmp / "Tallowby_UTF-16-LE/a.txt"));
  EXPECT_FALSE(TempFolder::Exists(tmp / "Tallowby_UTF-16-LE/b.txt"));
  EXPECT_TRUE(TempFolder::Exists(tmp / "Tallowby_UTF-16-LE/c.txt"));
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].rfind("Can't convert file: " + b + "\n", 0), 0u) << Logged()[0];
  EXPECT_NE(Logged()[0].find("byte position 5"), std::string::npos) << Logged()[0];
  EXPECT_EQ(steps, 3);
}

TEST_F(Convert, VanishedEmptyAndUnreadableFiles) {
  std::string gone = Put("gone.txt", "x");
  std::string empty = Put("empty.txt", "");
  std::string dir = Put("dir.txt", "x");
  std::string fine = Put("fine.txt", "fine");
  ListAll({gone, empty, dir, fine});
  ::unlink(gone.c_str());
  // A folder now stands where the listed file was: it cannot be read and is never taken as empty.
  ::unlink(dir.c_str());
  std::filesystem::create_directory(dir);
  files.MoveOriginals = true;
  auto c = MakeConverter("UTF-8", "UTF-16-LE");
  files.ConvertAll(*c, Step());
  std::vector<std::string> logged = Logged();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], "Can't find the file \u201C" + gone + "\u201D. Perhaps it was moved?");
  EXPECT_EQ(logged[1].rfind("Can't read file: " + dir + "\n", 0), 0u) << logged[1];
  EXPECT_FALSE(TempFolder::Exists(tmp / "Tallowby_Originals/empty.txt"));
  EXPECT_EQ(TempFolder::Read(empty), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(TempFolder::Read(tmp / "Tallowby_Originals/fine.txt"), "fine");
  EXPECT_EQ(steps, 4);
}

TEST_F(Convert, AFailedWriteLeavesTheOriginalAndIsLogged) {
  std::string a = Put("a.txt", "one\n");
  std::string b = Put("b.txt", "two\n");
  // A folder where the output file is expected.
  std::filesystem::create_directories(tmp / "Tallowby_UTF-16-LE/a.txt");
  ListAll({a, b});
  files.MoveOriginals = false;
  auto c = MakeConverter("UTF-8", "UTF-16-LE");
  files.ConvertAll(*c, Step());
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].rfind("Can't write file: " + tmp / "Tallowby_UTF-16-LE/a.txt\n", 0), 0u) << Logged()[0];
  EXPECT_EQ(TempFolder::Read(a), "one\n");
  EXPECT_TRUE(TempFolder::Exists(tmp / "Tallowby_UTF-16-LE/b.txt"));
}

TEST_F(Convert, ASideFolderThatIsAFileIsLoggedAndNothingMoves) {
  std::string a = Put("a.txt", "one\n");
  Put("Tallowby_Originals", "not a folder");
  ListAll({a});
  files.MoveOriginals = true;
  auto c = MakeConverter("UTF-8", "UTF-16-LE");
  files.ConvertAll(*c, Step());
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].rfind("Can't create folder: " + tmp / "Tallowby_Originals\n", 0), 0u) << Logged()[0];
  EXPECT_EQ(TempFolder::Read(a), "one\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 2);
}

TEST_F(Convert, AFailedMoveLeavesTheOriginalByteIdenticalAndAbortsTheRun) {
  std::string a = Put("a.txt", "first\n");
  std::string l = Put("l.txt", "second\n");
  std::string z = Put("z.txt", "after\n");
  ListAll({a, l, z});
  files.MoveOriginals = true;
  auto c = MakeConverter("UTF-8", "UTF-16-LE");
  // After the first file, nothing more can go into the folder of originals: the second move fails.
  std::optional<batch_test::NoNewEntries> locked;
  files.ConvertAll(*c, [&] {
    ++steps;
    if (!locked) locked.emplace(tmp / "Tallowby_Originals");
  });
  if (!locked->Holds()) GTEST_SKIP() << "this file system cannot refuse new entries to root";
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].rfind("Unable to move the file and so conversion has been aborted.\n" + l + "\n", 0), 0u)
      << Logged()[0];
  EXPECT_EQ(TempFolder::Read(l), "second\n");
  // Files before it keep their output; the run ends there.
  EXPECT_EQ(TempFolder::Read(tmp / "Tallowby_Originals/a.txt"), "first\n");
  EXPECT_EQ(TempFolder::Read(z), "after\n");
  EXPECT_FALSE(TempFolder::Exists(tmp / "Tallowby_Originals/l.txt"));
  EXPECT_EQ(steps, 1);
  // No half-made file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 4);
}

TEST_F(Convert, AFileWithTheLongestNameIsConvertedAgainInMoveMode) {
  // 251 bytes and ".txt": the numbered name of the second run must be shortened to fit.
  const std::string stem = std::string(248, 'n') + "\xC3\xA9";
  const std::string longName = stem + ".txt";
  std::string l = Put(longName, "first\n");
  ListAll({l});
  files.MoveOriginals = true;
  files.ConvertAll(*MakeConverter("UTF-8", "UTF-16-LE"), Step());
  files.ConvertAll(*MakeConverter("UTF-16-LE", "UTF-8"), Step());
  EXPECT_EQ(Logged(), std::vector<std::string>{});
  EXPECT_EQ(TempFolder::Read(l), "first\n");
  EXPECT_EQ(TempFolder::Read(tmp / ("Tallowby_Originals/" + longName)), "first\n");
  // The "é" does not fit whole beside the number, so it goes whole.
  EXPECT_EQ(TempFolder::Read(tmp / ("Tallowby_Originals/" + std::string(248, 'n') + " 2.txt")),
            std::string("f\0i\0r\0s\0t\0\n\0", 12));
  EXPECT_EQ(steps, 2);
}

TEST_F(Convert, ReplacementsAreNamedPerFile) {
  std::string a = Put("a.txt", "caf\xC3\xA9 \xCE\xA9\n");  // "café Ω"
  std::string b = Put("b.txt", "plain\n");
  ListAll({a, b});
  files.MoveOriginals = false;
  auto c = MakeConverter("UTF-8", "Windows Latin1");
  files.ConvertAll(*c, Step());
  EXPECT_EQ(TempFolder::Read(tmp / "Tallowby_WindowsLatin1(WINDOWS-1252)/a.txt"), "caf\xE9 ?\n");
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0], "Converted with replacements: " + a +
                             "\n1 characters could not be converted and were replaced.");
}

// Written as look-alikes, full-width letters and the ideographic space are still named as replaced.
TEST_F(Convert, LookAlikesAreNamedAsReplacements) {
  std::string a = Put("a.txt", "\xEF\xBC\xA1\xEF\xBC\xA2\xE3\x80\x80x\n");  // "ＡＢ　x"
  ListAll({a});
  files.MoveOriginals = false;
  auto c = MakeConverter("UTF-8", "Windows Latin1");
  files.ConvertAll(*c, Step());
  EXPECT_EQ(TempFolder::Read(tmp / "Tallowby_WindowsLatin1(WINDOWS-1252)/a.txt"), "AB x\n");
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0], "Converted with replacements: " + a +
                             "\n3 characters could not be converted and were replaced.");
}

// A custom target writes the bytes its script gives; a character it could not write as itself is counted
// once, as a platform target's are, and the file is named. "XML Entities" writes every character.
TEST_F(Convert, CustomTargetsNameTheirReplacements) {
  std::string a = Put("a.txt", "h\xC3\xA9llo w\xC3\xB6rld\n");  // "héllo wörld"
  std::string b = Put("b.txt", "plain\n");
  ListAll({a, b});
  files.MoveOriginals = false;
  auto letters = std::make_shared<BetterEncoding>(
      std::make_shared<TextEncodeByScript>(Quibbet(engine_test::LettersOnlyScript()), String("Letters")));
  BetterConverter toLetters(Entry("UTF-8"), letters);
  files.ConvertAll(toLetters, Step());
  const std::string lost = "\xEF\xBF\xBD\xEF\xBF\xBD";
  EXPECT_EQ(TempFolder::Read(tmp / "Tallowby_Letters/a.txt"), "he" + lost + "llo wo" + lost + "rld\n");
  EXPECT_EQ(TempFolder::Read(tmp / "Tallowby_Letters/b.txt"), "plain\n");
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0], "Converted with replacements: " + a +
                             "\n2 characters could not be converted and were replaced.");

  rec.Clear();
  BetterConverter toXML(Entry("UTF-8"), Entry("XML Entities"));
  files.ConvertAll(toXML, Step());
  EXPECT_EQ(TempFolder::Read(tmp / "Tallowby_XMLEntities/a.txt").substr(0, 18), "&#x68;&#xE9;&#x6C;");
  EXPECT_TRUE(Logged().empty());
}

TEST_F(Convert, WindowsLatin1ToUTF8) {
  std::string a = Put("a.txt", "caf\xE9 \x80\n");
  ListAll({a});
  files.MoveOriginals = false;
  auto c = MakeConverter("Windows Latin1", "UTF-8");
  files.ConvertAll(*c, Step());
  EXPECT_EQ(TempFolder::Read(tmp / "Tallowby_UTF-8/a.txt"), "caf\xC3\xA9 \xE2\x82\xAC\n");
  EXPECT_TRUE(Logged().empty());
}

// A file too large for memory is that file's failure: logged with its path and why, nothing written or moved
// for it, and the files after it still converted. The run goes in a child that can grow only a little more
// than reading the file takes, so converting it (to UTF-8, up to three bytes a byte) cannot fit.
class TooLargeForMemory : public BatchFixture, public ::testing::TestWithParam<bool> {};

TEST_P(TooLargeForMemory, IsThatFilesFailureAndTheRunGoesOn) {
  if (!kAddressLimitWorks) GTEST_SKIP() << "the address sanitizer takes no address-space limit";
  constexpr size_t kLarge = size_t{32} << 20;
  std::string pattern = "caf\xE9 \x80 na\xEFve\n";
  std::string bytes;
  bytes.reserve(kLarge);
  while (bytes.size() < kLarge) bytes += pattern;
  const std::string large = Put("large.txt", bytes);
  const std::string small = Put("small.txt", "caf\xE9\n");
  ListAll({large, small});
  files.MoveOriginals = GetParam();
  auto c = MakeConverter("Windows Latin1", "UTF-8");
  const ChildRun run = RunUnderAddressLimit(2 * bytes.size(), [&] {
    files.ConvertAll(*c, Step());
    std::string out = std::to_string(steps);
    for (const std::string& line : Logged()) out += '\0' + line;
    return out;
  });
  ASSERT_TRUE(run.exited) << "the child died of signal " << run.signal;
  ASSERT_NE(run.code, kNoLimit) << "no address-space limit could be set";
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string logged = "Can't convert file: " + large + "\nThere is not enough memory to convert it.";
  EXPECT_EQ(run.out, "2" + std::string(1, '\0') + logged);
  EXPECT_TRUE(TempFolder::Read(large) == bytes) << "the large original changed";
  const std::string folder = GetParam() ? "Tallowby_Originals" : "Tallowby_UTF-8";
  EXPECT_FALSE(TempFolder::Exists(tmp / (folder + "/large.txt")));
  EXPECT_EQ(TempFolder::Read(GetParam() ? small : tmp / (folder + "/small.txt")), "caf\xC3\xA9\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, TooLargeForMemory, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "MoveOriginals" : "SideFolder");
                         });

// Same form on both sides: text that is not in the source's form fails as it would on its way to any other
// form; nothing is written or moved for it, and the valid file beside it is converted.
class SameFormRun : public BatchFixture, public ::testing::TestWithParam<bool> {};

TEST_P(SameFormRun, TextNotInTheFormIsLoggedAndNothingIsWrittenForIt) {
  const std::string sjis = "\x82\xA0\x82\xA2\n";  // "あい" in Shift_JIS
  std::string bad = Put("bad.txt", sjis);
  std::string good = Put("good.txt", "a\r\n");
  ListAll({bad, good});
  files.MoveOriginals = GetParam();
  const std::string folder = GetParam() ? "Tallowby_Originals" : "Tallowby_UTF-8";
  auto c = MakeConverter("UTF-8", "UTF-8");
  files.ConvertAll(*c, Step());
  // Something logged: the run ends with the feedback window, not its success summary.
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0], "Can't convert file: " + bad +
                             "\nThe text is not valid UTF-8: there is bad data at byte position 1.");
  EXPECT_EQ(TempFolder::Read(bad), sjis);
  EXPECT_FALSE(TempFolder::Exists(tmp / (folder + "/bad.txt")));
  EXPECT_EQ(TempFolder::Read(GetParam() ? good : tmp / (folder + "/good.txt")), "a\r\n");
  EXPECT_EQ(steps, 2);
}

INSTANTIATE_TEST_SUITE_P(SideFolderAndMove, SameFormRun, ::testing::Bool());
