/*
 * Checks the Quibbet byte-string type and its helpers: nil versus empty, byte access, 1-based
 * slicing and searching, comparison, number parsing, UTF-8 encoding, byte maps, windows, colors
 * and FastString appends. It also covers file reading, StreamOut and the working directory.
 * Positions are 1-based and 0 means not found, and derived values keep the source's UTF and
 * byte-order tags. The file tests run in a fresh temporary directory created in SetUp and removed
 * in TearDown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "quibbet/FastString.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetByteMap.h"
#include "quibbet/QuibbetCharSet.h"
#include "../platform/support/Watchdog.h"

namespace {

// Used both as a count and as a finish position meaning up to the last byte.
constexpr int64_t kEnd = Quibbet::kToEnd;

// A default Quibbet and one built from a null pointer are nil, while Quibbet("") is empty. Both
// compare equal to nullptr and to each other; only IsNil and Exists tell them apart.
TEST(QuibbetNil, MissingAndEmptyDifferButBothCompareEqualToNil) {
  Quibbet missing;
  Quibbet empty("");
  Quibbet text("a");
  EXPECT_TRUE(missing.IsNil());
  EXPECT_FALSE(empty.IsNil());
  EXPECT_TRUE(missing == nullptr);
  EXPECT_TRUE(empty == nullptr);
  EXPECT_FALSE(text == nullptr);
  EXPECT_TRUE(IsEmpty(missing) && IsEmpty(empty) && !IsEmpty(text));
  EXPECT_FALSE(Exists(missing));
  EXPECT_TRUE(Exists(empty));
  EXPECT_TRUE(Quibbet(static_cast<const char*>(nullptr)).IsNil());
  EXPECT_FALSE(Quibbet::Empty().IsNil());
  // Copies keep the difference; a nil and an empty value hold the same (no) bytes.
  Quibbet copy = empty;
  EXPECT_FALSE(copy.IsNil());
  EXPECT_TRUE(missing == empty);
}

// ByteValue is 1-based, returns 0 to 255 and gives -1 outside 1..Length. A value built from a
// std::string is tagged UTF 8 and big-endian.
TEST(QuibbetBytes, KeepsEveryByteIncludingZeroAndHighBytes) {
  const std::string raw("a\0\xFF\x80z", 5);
  Quibbet q(raw);
  ASSERT_EQ(q.Length(), 5);
  EXPECT_EQ(q.ByteValue(2), 0);
  EXPECT_EQ(q.ByteValue(3), 255);
  EXPECT_EQ(q.ByteValue(4), 128);
  EXPECT_EQ(q.ByteValue(0), -1);
  EXPECT_EQ(q.ByteValue(6), -1);
  EXPECT_EQ(q.ToString(), raw);
  EXPECT_EQ(q.Bytes()[2], 0xFF);
  EXPECT_EQ(q.UTF(), 8);
  EXPECT_TRUE(q.BigEndian());
}

// op is a captureless lambda, so each row can hold it as a plain function pointer.
struct SliceCase {
  const char* name;
  Quibbet (*op)(const Quibbet&);
  const char* expected;
};

const Quibbet kHello("Hello, world");

// On "Hello, world", Mid(8,5) takes bytes 8 to 12, "world". Mid(0,3) counts position 0 as one of
// the three bytes, giving only "He". Range(a,b) excludes b, and RevMid(7) drops the last 7 of 12
// bytes. Out-of-range requests give empty results.
const SliceCase kSlices[] = {
    {"Mid middle", [](const Quibbet& q) { return q.Mid(8, 5); }, "world"},
    {"Mid to end", [](const Quibbet& q) { return q.Mid(8); }, "world"},
    {"Mid to end by constant", [](const Quibbet& q) { return q.Mid(8, kEnd); }, "world"},
    {"Mid past end clipped", [](const Quibbet& q) { return q.Mid(11, 10); }, "ld"},
    {"Mid start past end", [](const Quibbet& q) { return q.Mid(13, 2); }, ""},
    {"Mid zero length", [](const Quibbet& q) { return q.Mid(3, 0); }, ""},
    {"Mid start 0 counts from before the first byte", [](const Quibbet& q) { return q.Mid(0, 3); }, "He"},
    {"Left", [](const Quibbet& q) { return q.Left(5); }, "Hello"},
    {"Left beyond", [](const Quibbet& q) { return q.Left(100); }, "Hello, world"},
    {"Left negative", [](const Quibbet& q) { return q.Left(-1); }, ""},
    {"Right", [](const Quibbet& q) { return q.Right(5); }, "world"},
    {"RevMid drops the last bytes", [](const Quibbet& q) { return q.RevMid(7); }, "Hello"},
    {"RevMid all", [](const Quibbet& q) { return q.RevMid(50); }, ""},
    {"Range excludes after", [](const Quibbet& q) { return q.Range(1, 6); }, "Hello"},
    {"Range to end", [](const Quibbet& q) { return q.Range(8, kEnd); }, "world"},
    {"Range empty", [](const Quibbet& q) { return q.Range(4, 4); }, ""},
    {"Range reversed", [](const Quibbet& q) { return q.Range(5, 2); }, ""},
    {"Trim", [](const Quibbet&) { return Quibbet(" \t\r\n a b \r\n").Trim(); }, "a b"},
    {"Trim all white", [](const Quibbet&) { return Quibbet(" \t ").Trim(); }, ""},
    {"Join", [](const Quibbet& q) { return q.Left(5) + Quibbet("!"); }, "Hello!"},
};

TEST(QuibbetSlices, Table) {
  for (const SliceCase& c : kSlices) {
    Quibbet r = c.op(kHello);
    EXPECT_EQ(r.ToString(), c.expected) << c.name;
    // No slice here may be nil, even an empty one.
    EXPECT_FALSE(r.IsNil()) << c.name;
  }
}

// A slice keeps the UTF-16 little-endian tags of its source.
TEST(QuibbetSlices, KeepTheTags) {
  Quibbet q("\0A\0B", 16, true);
  // Giving the length as 4 keeps the zero bytes that a plain literal would stop at.
  q = Quibbet(std::string("\0A\0B", 4), 16, false);
  Quibbet m = q.Mid(3);
  EXPECT_EQ(m.UTF(), 16);
  EXPECT_FALSE(m.BigEndian());
}

// got is evaluated while the array is built, so every call runs before any check.
struct SearchCase {
  const char* name;
  int64_t got;
  int64_t expected;
};

TEST(QuibbetSearch, Table) {
  // Positions: abc at 1-3 and 4-6, ABC at 7-9, spaces at 10-11, x at 12, tab at 13, "end" at
  // 14-16.
  Quibbet q("abcabcABC  x\tend");
  QuibbetCharSet vowels("aeiou");
  QuibbetCharSet letters("abcABC");
  // The lexical InStr folds case and finds "abc" at 4. An empty needle gives 0, and a start below
  // 1 is raised to 1. A third argument is an inclusive last position: x at 12 is found with 12 but
  // not with 11. OutWhite(10) passes both spaces and lands on 12.
  const SearchCase cases[] = {
      {"InStr first", q.InStr(1, "bc"), 2},
      {"InStr from start", q.InStr(3, "bc"), 5},
      {"InStr none", q.InStr(6, "bc"), 0},
      {"InStr exact case", q.InStr(1, "ABC"), 7},
      {"InStr lexical", q.InStr(2, "ABC", true), 4},
      {"InStr empty needle", q.InStr(1, ""), 0},
      {"InStr start past end", q.InStr(99, "a"), 0},
      {"InStr start below 1", q.InStr(-5, "a"), 1},
      {"InStr needle at the very end", q.InStr(1, "end"), 14},
      {"InByte", q.InByte(1, 'c'), 3},
      {"InByte from", q.InByte(4, 'c'), 6},
      {"InByte bounded", q.InByte(4, 'x', 11), 0},
      {"InByte bounded inclusive", q.InByte(4, 'x', 12), 12},
      {"InByte none", q.InByte(1, 'z'), 0},
      {"InRevByte", q.InRevByte('a'), 4},
      {"InRevByte from", q.InRevByte('a', 3), 1},
      {"InRevByte none", q.InRevByte('z'), 0},
      {"InCharSet", q.InCharSet(2, vowels), 4},
      {"InCharSet none", q.InCharSet(5, vowels, 13), 0},
      {"InCharSet at the end", q.InCharSet(5, vowels), 14},
      {"OutCharSet", q.OutCharSet(1, letters), 10},
      {"OutCharSet none in range", q.OutCharSet(1, letters, 9), 0},
      {"OutWhite", q.OutWhite(10), 12},
      {"OutWhite bounded", q.OutWhite(10, 11), 0},
      {"OutWhite tab", q.OutWhite(13), 14},
  };
  for (const SearchCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  // A nil value searches as empty and finds nothing.
  EXPECT_EQ(Quibbet().InStr(1, "a"), 0);
  EXPECT_EQ(Quibbet().InRevByte('a'), 0);
}

// High bytes compare as unsigned values. OutCharSet from 2 passes the two set bytes and stops at
// z, at 4.
TEST(QuibbetSearch, HighBytesAreSearchedAsUnsigned) {
  Quibbet q(std::string("a\xE9\x80z", 4));
  EXPECT_EQ(q.InByte(1, 0xE9), 2);
  EXPECT_EQ(q.InRevByte(0x80), 3);
  QuibbetCharSet high(std::string("\x80\xE9", 2));
  EXPECT_EQ(q.InCharSet(1, high), 2);
  EXPECT_EQ(q.OutCharSet(2, high), 4);
}

// Lexical comparison folds ASCII letters only. MidEquals is false when the span starts at 0 or
// runs past the end. Ordering compares bytes as unsigned, so 0x7F sorts before 0x80.
TEST(QuibbetCompare, ExactUnlessLexical) {
  Quibbet q("Encoding=UTF-8");
  EXPECT_TRUE(q.Equals(Quibbet("Encoding=UTF-8")));
  EXPECT_FALSE(q.Equals(Quibbet("encoding=utf-8")));
  EXPECT_TRUE(q.Equals(Quibbet("encoding=utf-8"), true));
  EXPECT_FALSE(q.Equals(Quibbet("Encoding=UTF-"), true));
  EXPECT_TRUE(q.MidEquals(10, "UTF"));
  EXPECT_FALSE(q.MidEquals(10, "utf"));
  EXPECT_TRUE(q.MidEquals(10, "utf", true));
  EXPECT_FALSE(q.MidEquals(13, "-8x"));
  EXPECT_FALSE(q.MidEquals(0, "E"));
  // Case folding touches ASCII letters only.
  EXPECT_FALSE(Quibbet("\xC9").Equals(Quibbet("\xE9"), true));
  EXPECT_FALSE(Quibbet("@").Equals(Quibbet("`"), true));
  EXPECT_TRUE(q == "Encoding=UTF-8");
  EXPECT_TRUE(q == std::string("Encoding=UTF-8"));
  EXPECT_TRUE(Quibbet("a") < Quibbet("b"));
  EXPECT_TRUE(Quibbet("\x7F") < Quibbet("\x80"));
}

// TextInteger skips leading blanks, accepts a sign and stops at the first non-digit. HexInteger
// accepts no sign, so "-17x" and "+8" give 0. Both read start through finish inclusive ("1234"
// from 2 to 3 is 23), return 0 for empty or out-of-range input, and clamp overflow to INT64_MAX or
// INT64_MIN.
TEST(QuibbetNumbers, Table) {
  struct Case {
    const char* text;
    int64_t start, finish, dec, hex;
  } cases[] = {
      {"42", 1, kEnd, 42, 0x42},
      {"  -17x", 1, kEnd, -17, 0},
      {"+8", 1, kEnd, 8, 0},
      {"1234", 2, 3, 23, 0x23},
      {"ff00FF", 1, kEnd, 0, 0xFF00FF},
      {"", 1, kEnd, 0, 0},
      {"abc", 9, kEnd, 0, 0},
      {"99999999999999999999999", 1, kEnd, INT64_MAX, INT64_MAX},
      {"-99999999999999999999999", 1, kEnd, INT64_MIN, 0},
  };
  for (const Case& c : cases) {
    Quibbet q(c.text);
    EXPECT_EQ(q.TextInteger(c.start, c.finish), c.dec) << c.text;
    EXPECT_EQ(q.HexInteger(c.start, c.finish), c.hex) << c.text;
  }
}

// Code points become UTF-8 of one to four bytes, and anything above 0x10FFFF gives an empty value.
// ChrB makes one raw byte.
TEST(QuibbetChr, EncodesCodePointsAsUTF8) {
  EXPECT_EQ(Quibbet::Chr('A'), "A");
  EXPECT_EQ(Quibbet::Chr(0xE9), "\xC3\xA9");
  EXPECT_EQ(Quibbet::Chr(0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(Quibbet::Chr(0x1F600), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Quibbet::Chr(0x110000), "");
  EXPECT_EQ(Quibbet::ChrB(13).Length(), 1);
  EXPECT_EQ(Quibbet::ChrB(0xFF).ByteValue(1), 255);
}

// Each byte of the first string maps to the byte at the same index in the second, and unlisted
// bytes such as newline pass through. MapBytes builds a new value and leaves the source unchanged.
TEST(QuibbetMapBytes, MapsEveryByteAndKeepsTags) {
  QuibbetByteMap map(std::string("\x01\x1F\xFF", 3), "   ");
  Quibbet q(std::string("a\x01\n\x1F\xFF", 5), 16, false);
  Quibbet m = q.MapBytes(map);
  EXPECT_EQ(m, "a \n  ");
  EXPECT_EQ(m.UTF(), 16);
  EXPECT_EQ(q.ByteValue(2), 1) << "the source stays unchanged";
}

TEST(QuibbetSlider, WindowOnAValue) {
  // The window runs from start up to but not including end, so 5 to 10 on the 9-byte "key=value"
  // is "value".
  QuibbetSlider s(Quibbet("key=value"), 5, 10);
  EXPECT_EQ(s.Length(), 5);
  EXPECT_EQ(s.Value(), "value");
  s.SetWindow(1, 4);
  EXPECT_EQ(s.Value(), "key");
}

// The first component becomes the top byte, so {0x12,0xAB,0xFE} packs to 0x12ABFE. AppendHex with
// width 6 keeps leading zeros, and HexInteger reads the value back.
TEST(QuibbetColor, RoundTrips) {
  QuibbetColor c{0x12, 0xAB, 0xFE};
  EXPECT_EQ(ColorToInteger(c), 0x12ABFE);
  EXPECT_EQ(IntegerToColor(0x12ABFE), c);
  FastString f;
  f.AppendHex(ColorToInteger(QuibbetColor{0, 0, 5}), 6);
  EXPECT_EQ(f.ToQuibbet(), "000005");
  EXPECT_EQ(IntegerToColor(f.ToQuibbet().HexInteger()), (QuibbetColor{0, 0, 5}));
}

// AppendSection takes a 1-based start and a length and adds nothing past the end. AppendHex pads
// to the width but never truncates, so 0x101 gives "101". AppendIntegerAsText zero-pads ("007")
// and handles INT64_MIN. TakeQuibbet hands over the contents with the given tags and leaves the
// buffer empty.
TEST(FastStringAppend, Table) {
  FastString f(8);
  f.AppendData("ab");
  f.AppendByte(0);
  f.AppendByte(0xFF);
  f.AppendSection(Quibbet("0123456789"), 3, 4);
  f.AppendSection(Quibbet("xyz"), 2, kEnd);
  f.AppendSection(Quibbet("xyz"), 9, 1);
  f.AppendUTF8(0x10400);
  f.AppendHex(0x41, 2);
  f.AppendHex(0x101, 2);
  f.AppendHex(0, 2);
  f.AppendIntegerAsText(-42, 1);
  f.AppendIntegerAsText(7, 3);
  f.AppendIntegerAsText(INT64_MIN, 1);
  // The literals are split so a hex escape cannot swallow the digits after it, and the length is
  // given because of the zero byte.
  std::string expected("ab\0\xFF" "2345" "yz" "\xF0\x90\x90\x80" "41" "101" "00" "-42" "007" "-9223372036854775808",
                       4 + 4 + 2 + 4 + 2 + 3 + 2 + 3 + 3 + 20);
  EXPECT_EQ(f.ToQuibbet().ToString(), expected);
  EXPECT_EQ(f.Length(), static_cast<int64_t>(expected.size()));
  Quibbet tagged = f.TakeQuibbet(16, false);
  EXPECT_EQ(tagged.UTF(), 16);
  EXPECT_FALSE(tagged.BigEndian());
  EXPECT_EQ(f.Length(), 0);
  EXPECT_TRUE(f.Flush()) << "a plain buffer has nothing to fail";
}

// Gives each file test its own directory, which TearDown then removes with its contents.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/quibbet_core_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

using QuibbetFile = TempDir;

// An empty file reads as empty and non-nil with err 0. A missing path or a directory reads as nil
// with a nonzero err.
TEST_F(QuibbetFile, ReadTellsUnreadableFromEmpty) {
  std::string empty = dir_ + "/empty.txt";
  std::ofstream(empty).close();
  int err = -1;
  Quibbet e = QuibbetOfFile(empty, &err);
  EXPECT_FALSE(e.IsNil());
  EXPECT_EQ(e.Length(), 0);
  EXPECT_EQ(err, 0);

  Quibbet missing = QuibbetOfFile(dir_ + "/none.txt", &err);
  EXPECT_TRUE(missing.IsNil());
  EXPECT_NE(err, 0);

  std::string folder = dir_ + "/folder.txt";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  Quibbet dir = QuibbetOfFile(folder, &err);
  EXPECT_TRUE(dir.IsNil()) << "a folder where a file is expected cannot be read";
  EXPECT_NE(err, 0);
}

// Device files and a FIFO with no writer all read as nil. The FIFO sets EINVAL, and the Watchdog
// bounds the call, because opening a FIFO for reading normally blocks until a writer appears.
TEST_F(QuibbetFile, ReadOfANamedPipeReturnsAtOnceAsUnreadable) {
  std::string pipe = dir_ + "/Tallowby.xml";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    int err = 0;
    EXPECT_TRUE(QuibbetOfFile(device, &err).IsNil()) << device;
    EXPECT_NE(err, 0) << device;
  }
  Watchdog guard(5, "QuibbetOfFile of a named pipe without a writer");
  int err = 0;
  EXPECT_TRUE(QuibbetOfFile(pipe, &err).IsNil());
  EXPECT_EQ(err, EINVAL);
}

TEST_F(QuibbetFile, ReadKeepsAllBytes) {
  std::string path = dir_ + "/data.bin";
  std::string bytes;
  // i*7 % 256 covers every byte value, since 7 and 256 share no factor.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7 % 256);
  std::ofstream(path, std::ios::binary) << bytes;
  Quibbet q = QuibbetOfFile(path);
  EXPECT_EQ(q.ToString(), bytes);
  EXPECT_EQ(q.UTF(), 8);
}

// Passing true truncates the file and false appends to it. Length counts every byte appended,
// including bytes already flushed. The last block shows that data still buffered is written when
// the FastString leaves scope without Close.
TEST_F(QuibbetFile, StreamOutWritesErasesAndAppends) {
  std::string path = dir_ + "/out.txt";
  std::string big(300000, 'x');
  {
    FastString out = StreamOut(path, true);
    EXPECT_FALSE(out.Failed());
    out.AppendData("head ");
    out.AppendData(big);
    out.AppendByte('!');
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(out.Length(), static_cast<int64_t>(6 + big.size()));
  }
  EXPECT_EQ(QuibbetOfFile(path).ToString(), "head " + big + "!");
  {
    FastString out = StreamOut(path, false);
    out.AppendData("+tail");
    EXPECT_TRUE(out.Close());
  }
  EXPECT_EQ(QuibbetOfFile(path).Right(6), "!+tail");
  {
    FastString out = StreamOut(path, true);
    out.AppendData("new");
  }
  EXPECT_EQ(QuibbetOfFile(path), "new");
}

// Opening a directory or a path under a missing directory marks the stream failed with a nonzero
// Error. Appends are still accepted, but Flush and Close return false.
TEST_F(QuibbetFile, StreamOutReportsAFileThatCannotBeOpened) {
  std::string folder = dir_ + "/sub";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  FastString out = StreamOut(folder, true);
  EXPECT_TRUE(out.Failed());
  EXPECT_NE(out.Error(), 0);
  out.AppendData("lost");
  EXPECT_FALSE(out.Flush());
  EXPECT_FALSE(out.Close());
  FastString missingDir = StreamOut(dir_ + "/no/such/file", true);
  EXPECT_TRUE(missingDir.Failed());
}

// The directory name holds a multibyte sequence, a space and a lone high byte, so it must pass
// through as raw bytes. GetCWD is compared with realpath, which resolves any symbolic links in the
// temporary path.
TEST_F(QuibbetFile, WorkingDirectoryAsPathBytes) {
  Quibbet before = GetCWD();
  ASSERT_FALSE(before.IsNil());
  std::string odd = dir_ + "/caf\xC3\xA9 \xFF";
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  ASSERT_TRUE(chdir(Quibbet(odd)));
  char* real = realpath(odd.c_str(), nullptr);
  EXPECT_EQ(GetCWD().ToString(), std::string(real));
  free(real);
  EXPECT_FALSE(chdir(Quibbet(dir_ + "/missing")));
  EXPECT_FALSE(chdir(Quibbet()));
  // Going back to the starting directory keeps later tests, and the rm -rf in TearDown, out of the
  // removed tree.
  ASSERT_TRUE(chdir(before));
}

}  // namespace
