// The settings window's text work without widgets: the preview's conversion and byte map, the count of
// characters, where the pane's pieces end, the history file's format and the custom encoding files.

#include "settings/ConversionPreview.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../platform/support/TempFolder.h"
#include "engine/BetterEncodingStuff.h"
#include "engine/BuiltInEncodings.h"
#include "platform/Reporter.h"

namespace {

class Registry : public testing::Test {
 protected:
  void SetUp() override {
    BetterEncodingStuff::Release();
    BetterEncodingStuff::AddBuiltIn();
    BetterEncodingStuff::AddSep();
    BetterEncodingStuff::AddAutomatic();
  }
  void TearDown() override { BetterEncodingStuff::Release(); }
  RecordingReporter reporter_;
  ScopedReporter scoped_{reporter_};
};

uint8_t Shown(uint8_t b) { return b < 32 && b != 9 && b != 10 && b != 13 ? 32 : b; }

}  // namespace

TEST(RemoveLowBytes, BlanksEveryControlByteButTabLineFeedAndReturn) {
  const QuibbetByteMap map = ConversionPreview::MakeRemoveLowBytes();
  for (int b = 0; b < 256; ++b) EXPECT_EQ(map.Map(static_cast<uint8_t>(b)), Shown(static_cast<uint8_t>(b))) << b;
}

// Every length around the 16-byte blocks, with one byte at every position.
TEST_F(Registry, PreviewMapsControlBytesWhereverTheyStand) {
  const QuibbetByteMap map = ConversionPreview::MakeRemoveLowBytes();
  BetterConverter same(BetterEncodingStuff::UTF8(), BetterEncodingStuff::UTF8());
  for (uint8_t b : {0, 8, 9, 10, 11, 13, 31, 32}) {
    for (size_t length = 1; length <= 50; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(b);
        std::string expected = text;
        expected[at] = static_cast<char>(Shown(b));
        BetterConvResult data;
        ASSERT_TRUE(ConversionPreview::Make(same, String(text), false, true, map, data));
        ASSERT_EQ(data.Data.Bytes(), expected) << int(b) << " " << length << " " << at;
      }
    }
  }
}

TEST_F(Registry, PartialPreviewGetsTheMarkerInTheTargetsOwnForm) {
  const QuibbetByteMap map = ConversionPreview::MakeRemoveLowBytes();
  BetterConverter toUTF16(BetterEncodingStuff::UTF8(), BetterEncodingStuff::Get(16, true));
  BetterConvResult data;
  ASSERT_TRUE(ConversionPreview::Make(toUTF16, String("hi"), true, false, map, data));
  // The zero bytes of the target's own bytes are blanks; the marker, added after, is not mapped.
  std::string expected("\x20h\x20i", 4);
  for (char c : std::string("\n<end of preview>")) expected += std::string(1, '\0') + c;
  EXPECT_EQ(data.Data.Bytes(), expected);

  ASSERT_TRUE(ConversionPreview::Make(toUTF16, String("hi"), true, true, map, data));
  EXPECT_EQ(data.Data.Bytes(), "hi\n<end of preview>");
  EXPECT_EQ(data.Data.Encoding(), Encodings::UTF8());
}

// UTF-8 on both sides included: its text is checked as on the way to any other form.
TEST_F(Registry, FailedConversionSaysSoAndAReusedRecordStartsAfresh) {
  const QuibbetByteMap map = ConversionPreview::MakeRemoveLowBytes();
  for (BetterEncodingPtr target : {BetterEncodingStuff::Get(16, false), BetterEncodingStuff::UTF8()}) {
    BetterConverter c(BetterEncodingStuff::UTF8(), target);
    BetterConvResult data;
    EXPECT_FALSE(ConversionPreview::Make(c, String(std::string("ok\xC3(")), false, true, map, data));
    EXPECT_EQ(data.ErrMsg.ToUTF8(), "The text is not valid UTF-8: there is bad data at byte position 3.");
    EXPECT_TRUE(data.Data.IsEmpty());
    EXPECT_TRUE(ConversionPreview::Make(c, String("ok"), false, true, map, data));
    EXPECT_FALSE(data.HasError());
    EXPECT_EQ(data.Data.Bytes(), "ok");
  }
}

// The pane skips its own check and count of a text the preview says is valid UTF-8: only a round trip from
// a Unicode target that succeeded says so, with its characters, the marker of a partial preview included.
TEST_F(Registry, PreviewIsKnownValidUTF8OnlyAfterARoundTripBetweenUnicodeForms) {
  const QuibbetByteMap map = ConversionPreview::MakeRemoveLowBytes();
  // Long enough for the counters of the 16-byte blocks to be added up on the way.
  std::string good;
  while (good.size() < 5000) good += "h\xC3\xA9\x01 \xF0\x9F\x98\x80\n";
  struct Case {
    const char* name;
    BetterEncodingPtr to;
    bool roundTrip;
    std::string text;
    bool known;
  };
  const std::vector<Case> cases = {
      {"UTF-8", BetterEncodingStuff::UTF8(), true, good, true},
      {"UTF-16BE", BetterEncodingStuff::Get(16, true), true, good, true},
      {"UTF-32LE", BetterEncodingStuff::Get(32, false), true, good, true},
      {"UTF-16BE own bytes", BetterEncodingStuff::Get(16, true), false, good, false},
      {"UTF-16LE own bytes", BetterEncodingStuff::Get(16, false), false, good, false},
      {"UTF-8 own bytes", BetterEncodingStuff::UTF8(), false, good, false},
      {"Latin1", BetterEncodingStuff::Get(Encodings::WindowsLatin1()), true, "h\xC3\xA9\n", false},
      {"failed", BetterEncodingStuff::UTF8(), true, "ok\xC3(", false},
  };
  for (const Case& c : cases) {
    BetterConverter settings(BetterEncodingStuff::UTF8(), c.to);
    BetterConvResult data;
    ConversionPreview::KnownUTF8 known{!c.known, -1};
    ConversionPreview::Make(settings, String(c.text), true, c.roundTrip, map, data, &known);
    EXPECT_EQ(known.valid, c.known) << c.name;
    // A result in UTF-16 has its low surrogates counted, with the blanks made and the marker added.
    const TextEncoding* tag = data.Data.Encoding();
    int64_t lows = -1;
    if (tag == Encodings::UTF16BE() || tag == Encodings::UTF16LE()) {
      lows = 0;
      const std::string& bytes = data.Data.Bytes();
      for (size_t i = tag == Encodings::UTF16BE() ? 0 : 1; i < bytes.size(); i += 2) {
        lows += (static_cast<uint8_t>(bytes[i]) & 0xFC) == 0xDC;
      }
      EXPECT_GT(lows, 0) << c.name;
    }
    EXPECT_EQ(known.lowSurrogates, lows) << c.name;
    if (!known.valid) continue;
    EXPECT_TRUE(ConversionPreview::IsValidUTF8(data.Data.View())) << c.name;
    EXPECT_EQ(known.characters, ConversionPreview::CountUTF8Characters(data.Data.View())) << c.name;
  }
}

// The pane reads a text into UTF-8 by its tag as the platform's converter does, valid Unicode forms included
// (a byte order mark, characters beyond the BMP); a form that is not valid and a legacy one are converted by
// the platform; text tagged UTF-8 or not tagged is its own bytes.
TEST(UTF8Form, ReadsTheTextByItsTagAsThePlatformDoes) {
  const std::string utf8 = "\xEF\xBB\xBFh\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\r\n";
  struct Case {
    const char* name;
    String text;
    bool valid;
  };
  std::vector<Case> cases = {
      {"UTF-16BE", String::FromUTF8(utf8).ConvertEncoding(Encodings::UTF16BE()), true},
      {"UTF-16LE", String::FromUTF8(utf8).ConvertEncoding(Encodings::UTF16LE()), true},
      {"UTF-16", String::FromUTF8(utf8).ConvertEncoding(Encodings::UTF16()), true},
      {"UTF-32BE", String::FromUTF8(utf8).ConvertEncoding(Encodings::UTF32BE()), true},
      {"UTF-32LE", String::FromUTF8(utf8).ConvertEncoding(Encodings::UTF32LE()), true},
      {"UCS4", String::FromUTF8(utf8).ConvertEncoding(Encodings::UCS4()), true},
      // A target's own bytes with the zero bytes made blanks: U+2068 U+20E9, then an unpaired low surrogate.
      {"UTF-16BE blanks", String(std::string("\x20h\x20\xE9\xDC\x00", 6), Encodings::UTF16BE()), false},
      {"UTF-32LE blanks", String(std::string("h   ", 4), Encodings::UTF32LE()), false},
      {"Shift_JIS", String::FromUTF8("h\xE4\xB8\xAD\n").ConvertEncoding(Encodings::ByName("Shift_JIS")), false},
      {"Latin1", String(std::string("h\xE9\n"), Encodings::WindowsLatin1()), false},
      {"UTF-8", String::FromUTF8(utf8), false},
      {"untagged", String(std::string("h\xFF\xE9")), false},
  };
  for (Case& c : cases) {
    ASSERT_NE(c.text.Encoding() == nullptr, std::string(c.name) != "untagged") << c.name;
    const String before = c.text;
    std::string storage;
    bool valid = true;
    const std::string utf8(ConversionPreview::UTF8Form(c.text, storage, &valid));
    EXPECT_EQ(utf8, before.ToUTF8()) << c.name;
    EXPECT_EQ(valid, c.valid) << c.name;
    // The text is left as it was.
    EXPECT_EQ(c.text.Bytes(), before.Bytes()) << c.name;
    EXPECT_EQ(c.text.Encoding(), before.Encoding()) << c.name;
  }
}

// Valid UTF-16 or UTF-32 is read piece by piece into the UTF-8 the whole text reads as, never cut inside a
// surrogate pair (a character beyond the BMP falls across every 64 KiB of the UTF-16), and counted in its
// units; anything else is left to the whole-text road.
TEST(PiecewiseUTF8, ReadsValidUnicodeAsTheWholeTextReads) {
  std::string utf8 = "h\r\n";
  while (utf8.size() < 300 * 1024) utf8 += "\xF0\x9F\x98\x80";
  utf8 += "\xC3\xA9\n";
  struct Case {
    const char* name;
    String text;
    bool read;
  };
  std::vector<Case> cases = {
      {"UTF-16BE", String::FromUTF8(utf8).ConvertEncoding(Encodings::UTF16BE()), true},
      {"UTF-16LE", String::FromUTF8(utf8).ConvertEncoding(Encodings::UTF16LE()), true},
      {"UTF-16", String::FromUTF8(utf8).ConvertEncoding(Encodings::UTF16()), true},
      {"UTF-32BE", String::FromUTF8(utf8).ConvertEncoding(Encodings::UTF32BE()), true},
      {"UCS4", String::FromUTF8(utf8).ConvertEncoding(Encodings::UCS4()), true},
      {"UTF-16BE unpaired", String(std::string("\x20h\xDC\x00", 4), Encodings::UTF16BE()), false},
      {"UTF-32LE blanks", String(std::string("h   ", 4), Encodings::UTF32LE()), false},
      {"UTF-8", String::FromUTF8(utf8), false},
      {"Latin1", String(std::string("h\xE9\n"), Encodings::WindowsLatin1()), false},
  };
  for (Case& c : cases) {
    const String before = c.text;
    for (const bool lowsKnown : {false, true}) {
      int64_t lows = -1;
      // Every character but the ASCII ones and the Latin letter is a surrogate pair.
      if (lowsKnown && std::string(c.name).rfind("UTF-16", 0) == 0) lows = ConversionPreview::CountUTF8Characters(utf8) - 5;
      ConversionPreview::PiecewiseUTF8 reader;
      int64_t characters = -1;
      ASSERT_EQ(reader.Start(c.text, lows, &characters), c.read) << c.name;
      EXPECT_EQ(c.text.Bytes(), before.Bytes()) << c.name;
      EXPECT_EQ(c.text.Encoding(), before.Encoding()) << c.name;
      if (!c.read) continue;
      EXPECT_EQ(characters, ConversionPreview::CountUTF8Characters(utf8)) << c.name;
      std::string_view read;
      for (size_t want = 0; !reader.Complete(); want += 10000) {
        read = reader.Upto(want);
        ASSERT_TRUE(read.size() > want || reader.Complete()) << c.name;
        ASSERT_TRUE(ConversionPreview::IsValidUTF8(read)) << c.name << " " << want;
        ASSERT_EQ(read, std::string_view(utf8).substr(0, read.size())) << c.name;
      }
      EXPECT_EQ(reader.Upto(utf8.size()), utf8) << c.name;
    }
  }
}

TEST(IsValidUTF8, RejectsWhatIsNotUTF8) {
  EXPECT_TRUE(ConversionPreview::IsValidUTF8(""));
  EXPECT_TRUE(ConversionPreview::IsValidUTF8("h\xC3\xA9 \xF0\x9F\x98\x80"));
  for (const char* bad : {"\xFF", "h\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
    EXPECT_FALSE(ConversionPreview::IsValidUTF8(bad)) << bad;
  }
}

TEST(CountUTF8Characters, MatchesACountOfLeadBytes) {
  std::mt19937 rng(7);
  for (size_t length : {0, 1, 15, 16, 17, 100, 4079, 4080, 4081, 70000}) {
    std::string text(length, '\0');
    for (char& c : text) c = static_cast<char>(rng());
    int64_t expected = 0;
    for (char c : text) expected += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    EXPECT_EQ(ConversionPreview::CountUTF8Characters(text), expected) << length;
  }
  EXPECT_EQ(ConversionPreview::CountUTF8Characters("h\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80\r\n"), 7);
}

// Where the pane's pieces of a long text end: after a line break, never inside CR LF or a character.
struct PieceCase {
  const char* name;
  std::string text;
  size_t from, want, end;
};
class PieceEnd : public testing::TestWithParam<PieceCase> {};
TEST_P(PieceEnd, AtALineOrACharacter) {
  const PieceCase& c = GetParam();
  EXPECT_EQ(ConversionPreview::ChunkEnd(c.text, c.from, c.want), c.end);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PieceEnd,
    testing::Values(PieceCase{"AfterLF", "ab\ncd\nef", 0, 5, 3}, PieceCase{"LFAtTheLimit", "ab\ncd\nef", 0, 6, 6},
                    PieceCase{"CRLFKeptWhole", "abcd\r\nef", 0, 5, 6}, PieceCase{"LoneCR", "abcd\ref", 0, 6, 5},
                    PieceCase{"NoBreakCharacterBoundary", "ab\xC3\xA9\xC3\xA9", 0, 3, 2},
                    PieceCase{"NoBreakAtALeadByte", "ab\xC3\xA9\xC3\xA9", 0, 4, 4},
                    PieceCase{"FromTheMiddle", "ab\ncd\nef\ngh", 3, 4, 6}, PieceCase{"RestShorter", "ab\ncd", 3, 10, 5},
                    PieceCase{"OnlyContinuationBytes", "\x80\x80\x80\x80", 0, 2, 2}),
    [](const testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

TEST(History, RowsAreTheFieldsBeforeEachCR) {
  using Rows = std::vector<std::string>;
  EXPECT_EQ(ConversionPreview::HistoryRows(""), Rows());
  EXPECT_EQ(ConversionPreview::HistoryRows("a\rb\r"), Rows({"a", "b"}));
  EXPECT_EQ(ConversionPreview::HistoryRows("a\rb"), Rows({"a"}));  // the unfinished last line is lost
  EXPECT_EQ(ConversionPreview::HistoryRows("a\r\nb\r\n"), Rows({"a", "\nb"}));
  EXPECT_EQ(ConversionPreview::HistoryRows("\r\r"), Rows({"", ""}));
  EXPECT_EQ(ConversionPreview::HistoryFileText({}), "");
  EXPECT_EQ(ConversionPreview::HistoryFileText({"UTF-8 to UTF-16", "x"}), "UTF-8 to UTF-16\rx\r");
}

TEST(LinesText, OneSentencePerKind) {
  EXPECT_EQ(ConversionPreview::LinesText(0), "The text has no lines.");
  EXPECT_EQ(ConversionPreview::LinesText(1), "The text has LF (Unix) line endings.");
  EXPECT_EQ(ConversionPreview::LinesText(2), "The text has CR (Mac) line endings.");
  EXPECT_EQ(ConversionPreview::LinesText(3), "The text has CRLF (Windows) line endings.");
  EXPECT_EQ(ConversionPreview::LinesText(-1), "Mixed line endings found! This is usually bad.");
  EXPECT_EQ(ConversionPreview::LinesText(4), std::nullopt);
}

TEST(CustomEncodingFiles, ExactLowerCaseSuffixLastItemFirst) {
  TempFolder app;
  const std::string folder = app.Folder("Encodings");
  for (const char* name : {"a.enc", "b.enc", "file.Enc", "file.enc.txt", "file.x.enc", ".enc", "enc"})
    app.Write(std::string("Encodings/") + name, "x=y");
  app.Folder("Encodings/sub.enc");  // a folder takes the same name test
  std::vector<std::string> names, paths;
  const auto listed = ConversionPreview::CustomEncodingFiles(FolderItem(folder), nullptr);
  ASSERT_TRUE(listed);
  for (const auto& f : *listed) {
    names.push_back(f.name);
    paths.push_back(f.file.Path());
  }
  EXPECT_EQ(names, std::vector<std::string>({"sub", "file.x", "b", "a", ""}));
  EXPECT_EQ(paths.front(), folder + "/sub.enc");
  EXPECT_TRUE(ConversionPreview::CustomEncodingFiles(FolderItem(app / "missing"), nullptr).value().empty());
  EXPECT_TRUE(ConversionPreview::CustomEncodingFiles(FolderItem(app.Write("plain", "x")), nullptr).value().empty());
}

// A folder of scripts that may be entered but not listed is no folder without scripts.
TEST(CustomEncodingFilesDeathTest, AFolderThatCannotBeListedIsAFailureWithItsReason) {
  TempFolder app;
  ASSERT_EQ(::chmod(app.Path().c_str(), 0755), 0);
  const std::string folder = app.Folder("Encodings");
  app.Write("Encodings/a.enc", "x=y");
  ASSERT_EQ(::chmod(folder.c_str(), 0311), 0);
  EXPECT_EXIT(
      {
        // As someone the bits apply to: root lists any folder.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
          std::_Exit(2);
        std::string why;
        const auto files = ConversionPreview::CustomEncodingFiles(FolderItem(folder), &why);
        std::_Exit(!files && why == "Permission denied" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(folder.c_str(), 0755);
}
