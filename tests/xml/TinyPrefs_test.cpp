// The preferences store on real files in a temporary folder.
#include "xml/TinyPrefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "../platform/support/Watchdog.h"
#include "platform/Reporter.h"

namespace {

namespace fs = std::filesystem;

// scope_ is declared after rec_, so it is built after and destroyed before the recorder it refers
// to.
class TinyPrefsTest : public testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, so tmpl holds the real folder name only after the call;
  // a null return fails the test before any path is set.
  void SetUp() override {
    char tmpl[] = "/tmp/tallowby-prefs-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    file_ = dir_ + "/Tallowby.xml";
  }
  void TearDown() override {
    // Run after every test, so the folder override set in FileNameIsTakenFromThePreferencesFolder
    // does not carry over into the next test.
    SpecialFolder::OverridePreferences("");
    // remove_all is recursive, so it also clears any .bad copies, FIFOs and subfolders a test left
    // behind.
    fs::remove_all(dir_);
  }

  // The stream is a temporary, so the bytes are flushed and the file closed at the end of this
  // statement, before a store opens it.
  void Write(const std::string& bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
  // Binary mode keeps CR and NUL bytes, so the comparisons below are exact.
  std::string Read() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  FolderItem File() const { return FolderItem(file_); }

  RecordingReporter rec_;
  ScopedReporter scope_{rec_};
  std::string dir_;
  std::string file_;
};

// No Save call is made; destroying the store at the end of the block is what writes the file.
// Entries come out sorted by key ("empty" before "winfiles_move" before "winfiles_subfolders"
// before "winfiles_types") whatever order they were set in, each as open tag, CDATA section and
// close tag on separate lines, with true stored as "1".
TEST_F(TinyPrefsTest, WritesTheExactFormat) {
  {
    TinyPrefs p(File());
    p.ValueData("winfiles_types", Quibbet("txt;html"));
    p.ValueInt("winfiles_move", 2);
    p.ValueBool("winfiles_subfolders", true);
    p.ValueData("empty", Quibbet::Empty());
  }
  EXPECT_EQ(Read(),
            "<empty>\n<![CDATA[]]>\n</empty>\n"
            "<winfiles_move>\n<![CDATA[2]]>\n</winfiles_move>\n"
            "<winfiles_subfolders>\n<![CDATA[1]]>\n</winfiles_subfolders>\n"
            "<winfiles_types>\n<![CDATA[txt;html]]>\n</winfiles_types>\n");
  // Neither loading nor writing produced any reporter call.
  EXPECT_TRUE(rec_.calls.empty());
}

// Even with no entries the file is created with zero bytes, and loading that empty file counts as
// no damage.
TEST_F(TinyPrefsTest, EmptyStoreWritesEmptyFile) {
  { TinyPrefs p(File()); }
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_EQ(Read(), "");
  TinyPrefs again(File());
  EXPECT_EQ(again.ValueData("x"), "");
}

// Byte values 0 through 255, once each and in order.
std::string AllBytes() {
  std::string s;
  for (int v = 0; v < 256; ++v) s += static_cast<char>(v);
  return s;
}

TEST_F(TinyPrefsTest, EveryValueReadsBackByteForByte) {
  // The values include the CDATA terminator "]]>" and near misses of it, markup, CR, NUL and bytes
  // above 127. Whatever form the store writes them in, each must read back unchanged.
  const std::string values[] = {
      "", "plain", "a\nb\r\nc\r", "<&>\"'", "]]>", "a]]>b]]>c", "]]>]]>", "]", "]]", "x]]", "]]]>>", "]]]]>>>",
      "<![CDATA[x]]>", "<a>t</a>", "  padded  ", "\xC3\xA9\xFF\xFE", std::string(1, '\0'), AllBytes(),
      AllBytes() + "]]>" + AllBytes(),
  };
  {
    TinyPrefs p(File());
    for (size_t i = 0; i < std::size(values); ++i) p.ValueData("k" + std::to_string(i), Quibbet(values[i], 0));
    // Keys holding high bytes, and keys using the punctuation allowed after the first character,
    // must round-trip as well.
    p.ValueData("\xC3\xA9l\xC3\xA9ment", Quibbet("high bytes in the key"));
    p.ValueData("_:-.x9", Quibbet("punctuation in the key"));
  }
  TinyPrefs back(File());
  for (size_t i = 0; i < std::size(values); ++i) {
    Quibbet v = back.ValueData("k" + std::to_string(i));
    EXPECT_EQ(v.Str(), values[i]) << "value " << i;
  }
  EXPECT_EQ(back.ValueData("\xC3\xA9l\xC3\xA9ment"), "high bytes in the key");
  EXPECT_EQ(back.ValueData("_:-.x9"), "punctuation in the key");
}

// Keys that are empty, that start with a digit, '-', '.', '?' or '!', or that hold a blank or one
// of < > / = & are dropped without a report; only "good" reaches the file.
TEST_F(TinyPrefsTest, InvalidKeysAreNotWritten) {
  {
    TinyPrefs p(File());
    for (const char* key : {"", "1a", "-a", ".a", "a b", "a<b", "a>", "a/b", "a=b", "a&b", "?a", "!a"})
      p.ValueData(key, Quibbet("v"));
    p.ValueData("good", Quibbet("v"));
  }
  EXPECT_EQ(Read(), "<good>\n<![CDATA[v]]>\n</good>\n");
  // Letters, '_', ':' and bytes of 128 and up may start a key; digits, '-' and '.' are accepted
  // after the first character.
  for (const char* key : {"a", "_a", ":a", "a1", "A-b.c", "\x80"}) EXPECT_TRUE(TinyPrefs::IsValidKey(key)) << key;
}

TEST_F(TinyPrefsTest, MissingOrDamagedFileGivesEmptyStore) {
  // The contents are an entry cut short, an end tag naming another element, bare text with '>',
  // and bytes starting FF FE. Each one loads as an empty store and logs once, so four files give
  // four Log calls.
  const char* files[] = {"<a>\n<![CDATA[1]]>\n", "<a>1</b>", "garbage > here", "\xFF\xFE\x00<"};
  for (const char* content : files) {
    Write(content);
    TinyPrefs p(File());
    EXPECT_EQ(p.ValueData("a"), "") << content;
  }
  // Each damaged file was kept and named in the feedback window.
  EXPECT_EQ(rec_.Count(RecordingReporter::Kind::Log), static_cast<int>(std::size(files)));
  // Cleared so the missing-file load below can be checked to report nothing.
  rec_.Clear();
  fs::remove(file_);
  TinyPrefs p(File());
  // On a missing key the typed reads give zero, false and black.
  EXPECT_EQ(p.ValueInt("a"), 0);
  EXPECT_FALSE(p.ValueBool("a"));
  EXPECT_EQ(p.ValueColor("a"), (QuibbetColor{0, 0, 0}));
  EXPECT_TRUE(rec_.calls.empty());
}

// Empty or whitespace-only content is read as an empty store with no .bad copy and no report; the
// rewrite at destruction leaves zero bytes.
TEST_F(TinyPrefsTest, EmptyOrBlankFileIsNoDamage) {
  for (const char* content : {"", " \n\t\r\n"}) {
    Write(content);
    { TinyPrefs p(File()); }
    EXPECT_EQ(Read(), "");
    EXPECT_FALSE(fs::exists(file_ + ".bad"));
  }
  EXPECT_TRUE(rec_.calls.empty());
}

// What a file that could not be read or understood held stays on disk beside the new one, under a
// name that no earlier kept file has, and the feedback window says where.
TEST_F(TinyPrefsTest, UnreadableOrDamagedFileIsKeptAsideAndSaid) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: a named pipe in place of the file
  } cases[] = {
      {"named pipe", ""},
      {"entry cut short", "<winfiles_types>\n<![CDATA[txt;html]]>\n"},
      {"end tag that does not match", "<a>1</b>"},
      {"text and no element", "garbage > here"},
      {"UTF-16 with a byte-order mark", std::string("\xFF\xFE<\0a\0>\0", 8)},
  };
  // Copies kept in earlier iterations stay in the folder, so each new one takes the next free
  // name: ".bad" first, then ".bad 2", ".bad 3" and so on.
  const std::string names[] = {"Tallowby.xml.bad", "Tallowby.xml.bad 2", "Tallowby.xml.bad 3",
                               "Tallowby.xml.bad 4", "Tallowby.xml.bad 5"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // A pipe left in place would hang the test's own reading and writing too.
    Watchdog guard(5, c.what);
    rec_.Clear();
    // The pipe is the first case, so no file exists yet for mkfifo to collide with.
    if (c.bytes.empty()) {
      ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    } else {
      // Write truncates the "kept" file left by the previous iteration.
      Write(c.bytes);
    }
    {
      TinyPrefs p(File());
      EXPECT_EQ(p.ValueData("a"), "");
      p.ValueData("kept", Quibbet("yes"));
    }
    const std::string aside = dir_ + "/" + names[i];
    if (c.bytes.empty()) {
      // The pipe is moved aside as it is, so the kept entry is still a FIFO.
      EXPECT_TRUE(fs::is_fifo(aside));
    } else {
      std::ifstream in(aside, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    }
    // The new file holds only what was set during this run, not anything from the damaged one.
    EXPECT_EQ(Read(), "<kept>\n<![CDATA[yes]]>\n</kept>\n");
    ASSERT_EQ(rec_.Count(RecordingReporter::Kind::Log), 1);
    const std::string said = rec_.Texts(RecordingReporter::Kind::Log)[0];
    // The single Log message names both the original path and the place its content went; load
    // damage produces no Note.
    EXPECT_NE(said.find(file_), std::string::npos) << said;
    EXPECT_NE(said.find(aside), std::string::npos) << said;
    EXPECT_EQ(rec_.Count(RecordingReporter::Kind::Note), 0);
  }
  // Every file kept earlier is still there as it was.
  EXPECT_TRUE(fs::is_fifo(dir_ + "/Tallowby.xml.bad"));
  // Five kept entries plus the current Tallowby.xml.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 6);
}

// A file that can be neither read nor moved aside is left alone, and nothing replaces it.
TEST_F(TinyPrefsTest, DamagedFileThatCannotBeMovedIsNeverReplaced) {
  // A subfolder of its own, so the entry count at the end covers only these files.
  const std::string folder = dir_ + "/prefs";
  fs::create_directory(folder);
  const std::string file = folder + "/Tallowby.xml";
  std::ofstream(file, std::ios::binary) << "<a>cut short";
  // Every name it would take for the kept file is taken.
  std::ofstream(folder + "/Tallowby.xml.bad") << "earlier";
  // Together with ".bad", this fills 1000 names: ".bad", then ".bad 2" through ".bad 1000".
  for (int n = 2; n <= 1000; ++n) std::ofstream(folder + "/Tallowby.xml.bad " + std::to_string(n)) << n;
  {
    TinyPrefs p{FolderItem(file)};
    p.ValueData("a", Quibbet("new"));
    std::string why;
    EXPECT_FALSE(p.Save(&why));
    EXPECT_FALSE(why.empty());
  }
  std::ifstream in(file, std::ios::binary);
  // The damaged content is left byte for byte, and the earlier ".bad" is not overwritten.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<a>cut short");
  std::ifstream earlier(folder + "/Tallowby.xml.bad", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
  // The 1000 taken names plus the original make 1001 entries, so no temporary or new file was left
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1001);
  EXPECT_EQ(rec_.Count(RecordingReporter::Kind::Log), 1);
  // Saving is refused, and that is said when the store goes.
  ASSERT_EQ(rec_.Count(RecordingReporter::Kind::Note), 1);
  EXPECT_NE(rec_.Texts(RecordingReporter::Kind::Note)[0].find(file), std::string::npos);
}

// Mode 0000 keeps out everyone but root, so the load runs as another user in a child process.
TEST_F(TinyPrefsTest, FileWithoutReadPermissionIsKeptAside) {
  Write("<a>\n<![CDATA[precious]]>\n</a>\n");
  // The folder is opened to 0777 so the other user can still create the new file and the .bad copy
  // beside it.
  ASSERT_EQ(chmod(file_.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  // The id change happens only in the child. gtest assertions there would not reach the parent, so
  // the result comes back through the exit status.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only a child running as root changes ids, and it exits with 77 if the change fails; the
    // parent turns 77 into a skip. A non-root owner is already denied reading by mode 0.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    RecordingReporter rec;
    ScopedReporter scope(rec);
    {
      TinyPrefs p(File());
      p.ValueData("b", Quibbet("2"));
    }
    // _exit ends the child without running exit handlers or static destructors copied from the
    // parent; status 0 means exactly one Log and no Note.
    _exit(rec.Count(RecordingReporter::Kind::Log) == 1 && rec.Count(RecordingReporter::Kind::Note) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as another user here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The kept copy can still carry mode 0, so it is made readable before its bytes are checked.
  ASSERT_EQ(chmod((file_ + ".bad").c_str(), 0600), 0);
  std::ifstream in(file_ + ".bad", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<a>\n<![CDATA[precious]]>\n</a>\n");
  EXPECT_EQ(Read(), "<b>\n<![CDATA[2]]>\n</b>\n");
}

// These rows show how files written by hand are read. The prolog and comments are skipped, and a
// key's value joins the text of its children. Entities and attributes are not interpreted. A later
// duplicate wins. Text before a CDATA section keeps that section's markup. Line breaks around
// sections are dropped but kept inside them, and sections next to each other, even with white
// between, are joined.
TEST_F(TinyPrefsTest, ReadsHandWrittenFiles) {
  const struct {
    const char* content;
    const char* key;
    const char* value;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- prefs -->\n<a><![CDATA[v]]></a>", "a", "v"},
      {"<root><a>1</a><b>2</b></root>", "root", "12"},
      {"<a>x &amp; y</a>", "a", "x &amp; y"},
      {"<a x='1'>v</a>", "a", "v"},
      {"<a>1</a><a>2</a>", "a", "2"},
      {"<a>t<![CDATA[v]]></a>", "a", "t<![CDATA[v]]>"},
      {"<a>\r\n<![CDATA[v\r\nw]]>\r\n</a>\r\n", "a", "v\r\nw"},
      {"<a><![CDATA[x]]><![CDATA[y]]></a>", "a", "xy"},
      {"<a><![CDATA[x]]> <![CDATA[y]]></a>", "a", "xy"},
  };
  for (const auto& c : cases) {
    Write(c.content);
    TinyPrefs p(File());
    Quibbet v = p.ValueData(c.key);
    EXPECT_EQ(v, c.value) << c.content;
  }
  // Only top-level elements become keys, so a nested <a> is not found.
  Write("<root><a>1</a></root>");
  TinyPrefs p(File());
  EXPECT_EQ(p.ValueData("a"), "");

  // Self-closing and empty elements count as present with an empty value.
  Write("<a/><b></b>");
  TinyPrefs empty(File());
  empty.Default("a", false, Quibbet("default"));
  empty.Default("c", false, Quibbet("default"));
  EXPECT_EQ(empty.ValueData("a"), "");  // present though empty: hides the default
  EXPECT_EQ(empty.ValueData("b"), "");
  EXPECT_EQ(empty.ValueData("c"), "default");
}

TEST_F(TinyPrefsTest, LaterDuplicateWinsAndIsWrittenOnce) {
  // Of the two <a> entries only the second is kept, and the rewrite at destruction holds it once.
  Write("<a>\n<![CDATA[1]]>\n</a>\n<a>\n<![CDATA[2]]>\n</a>\n");
  { TinyPrefs p(File()); }
  EXPECT_EQ(Read(), "<a>\n<![CDATA[2]]>\n</a>\n");
}

TEST_F(TinyPrefsTest, TypedAccessors) {
  TinyPrefs p(File());
  p.ValueInt("n", 1);
  EXPECT_TRUE(p.ValueBool("n"));
  p.ValueBool("b", false);
  EXPECT_EQ(p.ValueData("b"), "0");
  // ValueBool is true only for the exact text "1"; "true", a padded "1", "0" and the empty value
  // all read as false.
  for (const char* notTrue : {"0", "true", "1 ", " 1", ""}) {
    p.ValueData("b", Quibbet(notTrue));
    EXPECT_FALSE(p.ValueBool("b")) << notTrue;
  }
  // Both int32 extremes survive the round trip through their text form.
  for (int32_t n : {0, -1, 42, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    p.ValueInt("n", n);
    EXPECT_EQ(p.ValueInt("n"), n);
  }
  // Colors are stored as six uppercase hex digits RRGGBB: 255, 128, 1 gives "FF8001". Lowercase
  // digits are also read, as "00ff00" shows.
  p.ValueColor("c", QuibbetColor{255, 128, 1});
  EXPECT_EQ(p.ValueData("c"), "FF8001");
  EXPECT_EQ(p.ValueColor("c"), (QuibbetColor{255, 128, 1}));
  p.ValueData("c", Quibbet("00ff00"));
  EXPECT_EQ(p.ValueColor("c"), (QuibbetColor{0, 255, 0}));
}

// NumberOfText skips leading blanks and takes a sign. It drops the fraction toward zero and
// applies an exponent, and it ignores trailing junk. Results are clamped to the int32 range, and
// "nan", "inf" and hex give 0. For example "-2.9" gives -2, "1e-3" gives 0 and "2147483648" gives
// 2147483647.
TEST(TinyPrefsNumber, ValLikeReadingIsDefined) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12", 12},          {" -7", -7},     {"+5", 5},      {"2.9", 2},         {"-2.9", -2},
      {"1e3", 1000},       {"1E+2", 100},   {"12abc", 12},  {"abc", 0},         {"", 0},
      {"-", 0},            {".5", 0},       {"5.", 5},      {"1e", 1},          {"1e-3", 0},
      {"99999999999", 2147483647},          {"-99999999999", -2147483647 - 1},
      {"2147483648", 2147483647},           {"-2147483649", -2147483647 - 1},
      {"1e999", 2147483647},                {"-1e999", -2147483647 - 1},
      {"1e-999", 0},       {"nan", 0},      {"inf", 0},     {"0x10", 0},
      {"123456789012345678901234567890", 2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(TinyPrefs::NumberOfText(c.text), c.value) << c.text;
}

TEST_F(TinyPrefsTest, DefaultsAndErase) {
  TinyPrefs p(File());
  p.ValueData("k", Quibbet("stored"));
  // With the flag false a stored value keeps precedence. With it true, the read below shows the
  // new default also displacing the stored value.
  p.Default("k", false, Quibbet("def"));
  EXPECT_EQ(p.ValueData("k"), "stored");
  p.Default("k", true, Quibbet("def2"));
  EXPECT_EQ(p.ValueData("k"), "def2");
  // An empty value counts as present and hides the default; only Erase, or setting a nil Quibbet,
  // uncovers it again.
  p.ValueData("k", Quibbet::Empty());
  EXPECT_EQ(p.ValueData("k"), "");
  p.Erase("k");
  EXPECT_EQ(p.ValueData("k"), "def2");
  p.ValueData("k", Quibbet("x"));
  p.ValueData("k", Quibbet());  // nil removes
  EXPECT_EQ(p.ValueData("k"), "def2");
}

TEST_F(TinyPrefsTest, FileNameIsTakenFromThePreferencesFolder) {
  const std::string prefs = dir_ + "/config/Tallowby";
  SpecialFolder::OverridePreferences(prefs);
  {
    // A bare file name is resolved inside the overridden preferences folder.
    TinyPrefs p("Tallowby.xml");
    EXPECT_EQ(p.File().Path(), prefs + "/Tallowby.xml");
    p.ValueData("a", Quibbet("1"));
    // The folder went away during the run: saving makes it again.
    fs::remove_all(dir_ + "/config");
  }
  std::ifstream in(prefs + "/Tallowby.xml", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "<a>\n<![CDATA[1]]>\n</a>\n");
  TinyPrefs back("Tallowby.xml");
  EXPECT_EQ(back.ValueData("a"), "1");
}

TEST_F(TinyPrefsTest, FailedSaveLeavesTargetAndIsReported) {
  // A folder where the file should be.
  fs::create_directory(file_);
  std::ofstream(file_ + "/keep") << "sentinel";
  {
    TinyPrefs p(File());
    p.ValueData("a", Quibbet("1"));
    std::string why;
    EXPECT_FALSE(p.Save(&why));
    EXPECT_FALSE(why.empty());
  }
  // The failed save touched nothing: the folder and its sentinel remain, and no temporary file is
  // left in dir_. The only report is one Note, naming the path, when the store is destroyed.
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(file_), fs::directory_iterator()), 1);
  ASSERT_EQ(rec_.Count(RecordingReporter::Kind::Note), 1);
  EXPECT_NE(rec_.Texts(RecordingReporter::Kind::Note)[0].find(file_), std::string::npos);
}

TEST_F(TinyPrefsTest, FailedSaveKeepsOldFileWhenFolderCannotBeMade) {
  // The folder of the file is blocked by a file of that name.
  std::ofstream(dir_ + "/blocked") << "old";
  // "blocked" is a regular file, so the parent folders of this path cannot be created.
  TinyPrefs p(FolderItem(dir_ + "/blocked/sub/Tallowby.xml"));
  p.ValueData("a", Quibbet("1"));
  std::string why;
  EXPECT_FALSE(p.Save(&why));
  std::ifstream in(dir_ + "/blocked");
  std::string old;
  in >> old;
  EXPECT_EQ(old, "old");
}

TEST_F(TinyPrefsTest, SaveReplacesOldFileWhole) {
  Write("<a>\n<![CDATA[old]]>\n</a>\n<b>\n<![CDATA[gone]]>\n</b>\n");
  // An uncommon mode is set so the check below shows the replacement file keeps the old file's
  // permissions.
  chmod(file_.c_str(), 0640);
  {
    TinyPrefs p(File());
    EXPECT_EQ(p.ValueData("a"), "old");
    p.Erase("b");
    p.ValueData("a", Quibbet("new"));
    EXPECT_TRUE(p.Save());
  }
  // Erased key b is gone, and only one entry is left in the folder, so no temporary file stayed
  // behind.
  EXPECT_EQ(Read(), "<a>\n<![CDATA[new]]>\n</a>\n");
  struct stat st;
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
