/*
 * Checks the kinds of BetterEncoding entry: UTF forms, platform encodings, custom script entries
 * and automatic entries. It covers how each is named, its byte-order mark, its platform encoding,
 * equality and whether it can convert. Tests that could raise internal-error notes install a
 * RecordingReporter through ScopedReporter and count the notes afterwards, for example the
 * complaint an unnamed entry makes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/BetterEncoding.h"
#include "engine/TextEncodeByScript.h"
#include "engine/UTFGuesser.h"
#include "platform/Reporter.h"
#include "platform/TextEncoding.h"
#include "quibbet/Quibbet.h"

namespace {

// Matched as a substring, because the recorded note text may carry more around it.
const std::string kEmptyName = "BetterEncoding has an empty name!";

// Internal-error boxes shown while the recorder was installed.
int EmptyNameReports(const RecordingReporter& rec) {
  // Only notes recorded while a ScopedReporter held rec are counted; other report kinds are
  // ignored.
  int n = 0;
  for (const std::string& t : rec.Texts(RecordingReporter::Kind::Note))
    if (t.find(kEmptyName) != std::string::npos) ++n;
  return n;
}

struct UnicodePlatformCase {
  const char* label;
  const TextEncoding* (*encoding)();
  int32_t utf;
  bool bigEndian;
  const char* name;
};

class UnicodePlatformEncoding : public testing::TestWithParam<UnicodePlatformCase> {};

// The Unicode encodings of the platform become UTF entries, whatever display name they are given.
TEST_P(UnicodePlatformEncoding, BecomesUTFEntry) {
  const UnicodePlatformCase& c = GetParam();
  // The display name is discarded here: Name and ShortName come from the form alone, and NickName
  // stays empty. The machine-order rows expect little-endian, so UTF16 gives 16 with BE false.
  BetterEncoding e(c.encoding(), String("Any Name"));
  EXPECT_EQ(e.UTF, c.utf);
  EXPECT_EQ(e.BE, c.bigEndian);
  EXPECT_TRUE(e.IsUTF());
  EXPECT_FALSE(e.IsSystem());
  EXPECT_TRUE(e.NickName.IsEmpty());
  EXPECT_EQ(e.Name().ToUTF8(), c.name);
  EXPECT_EQ(e.ShortName().ToUTF8(), c.name);
  EXPECT_EQ(e.InternalEnc(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, UnicodePlatformEncoding,
    testing::Values(UnicodePlatformCase{"UTF8", Encodings::UTF8, 8, true, "UTF-8"},
                    UnicodePlatformCase{"UTF16_machine_order", Encodings::UTF16, 16, false, "UTF-16-LE"},
                    UnicodePlatformCase{"UCS4_machine_order", Encodings::UCS4, 32, false, "UTF-32-LE"},
                    UnicodePlatformCase{"UTF16BE", Encodings::UTF16BE, 16, true, "UTF-16"},
                    UnicodePlatformCase{"UTF16LE", Encodings::UTF16LE, 16, false, "UTF-16-LE"},
                    UnicodePlatformCase{"UTF32BE", Encodings::UTF32BE, 32, true, "UTF-32"},
                    UnicodePlatformCase{"UTF32LE", Encodings::UTF32LE, 32, false, "UTF-32-LE"}),
    [](const testing::TestParamInfo<UnicodePlatformCase>& info) { return info.param.label; });

struct NameCase {
  const char* label;
  int32_t utf;
  bool bigEndian;
  const char* name;
  const char* shortName;
  const char* netName;
  std::string bom;
};

class UTFEntryNames : public testing::TestWithParam<NameCase> {};

TEST_P(UTFEntryNames, NamesAndMark) {
  const NameCase& c = GetParam();
  RecordingReporter rec;
  ScopedReporter scope(rec);
  // Built straight from a width and byte-order flag; the "none" row passes width 0.
  BetterEncoding e(c.utf, c.bigEndian);
  EXPECT_EQ(e.Name().ToUTF8(), c.name);
  EXPECT_EQ(e.ShortName().ToUTF8(), c.shortName);
  EXPECT_EQ(e.NetName().ToUTF8(), c.netName);
  EXPECT_EQ(e.GetBOM().Bytes(), c.bom);
  // BOMLen must match the mark's byte count, e.g. 4 for the UTF-32 rows and 0 for the entry with
  // no form.
  EXPECT_EQ(e.BOMLen(), static_cast<int32_t>(c.bom.size()));
  // Only the entry without a form has no name, and it says so.
  EXPECT_EQ(EmptyNameReports(rec), c.name[0] ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, UTFEntryNames,
    testing::Values(NameCase{"utf8", 8, true, "UTF-8", "UTF-8", "UTF-8", "\xEF\xBB\xBF"},
                    NameCase{"utf16be", 16, true, "UTF-16", "UTF-16", "UTF-16", "\xFE\xFF"},
                    NameCase{"utf16le", 16, false, "UTF-16-LE", "UTF-16-LE", "UTF-16", "\xFF\xFE"},
                    NameCase{"utf32be", 32, true, "UTF-32", "UTF-32", "UTF-32", std::string("\0\0\xFE\xFF", 4)},
                    NameCase{"utf32le", 32, false, "UTF-32-LE", "UTF-32-LE", "UTF-32", std::string("\xFF\xFE\0\0", 4)},
                    // Neither a nickname nor a form: no name, and an odd short name.
                    NameCase{"none", 0, false, "", "(Unknown encoding)-LE", "", ""}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.label; });

// NameEquals compares against Name() ignoring letter case, so it must match the full name with any
// suffix.
TEST(BetterEncoding, NameEqualsIgnoresLetterCase) {
  RecordingReporter rec;
  ScopedReporter scope(rec);
  EXPECT_TRUE(BetterEncoding(16, false).NameEquals("utf-16-le"));
  EXPECT_FALSE(BetterEncoding(16, false).NameEquals("UTF-16"));
  // Any little-endian form takes the "-LE" suffix, even UTF-8 built with BE false.
  EXPECT_TRUE(BetterEncoding(8, false).NameEquals("UTF-8-LE"));
  EXPECT_TRUE(BetterEncoding(Encodings::ISOLatin1(), String("ISO Latin1")).NameEquals("iso latin1 (iso-8859-1)"));
  // The bare display name fails, because a platform entry's Name carries the internet-name suffix.
  EXPECT_FALSE(BetterEncoding(Encodings::ISOLatin1(), String("ISO Latin1")).NameEquals("ISO Latin1"));
  // The entry with no form has an empty name, which matches ""; the reporter catches the
  // empty-name note it raises.
  EXPECT_TRUE(BetterEncoding(0, false).NameEquals(""));
  auto automatic = std::make_shared<BetterEncoding>(std::make_shared<UTFGuesser>());
  // Setting a form on an automatic entry leaves its name "(Automatic)".
  automatic->UTF = 16;
  EXPECT_TRUE(automatic->NameEquals("(automatic)"));
}

TEST(BetterEncoding, DefaultIsUTF8) {
  // The default entry is UTF-8 with big-endian order, matching the first row of UTFEntryNames.
  BetterEncoding e;
  EXPECT_EQ(e.UTF, 8);
  EXPECT_TRUE(e.BE);
  EXPECT_EQ(e.Name().ToUTF8(), "UTF-8");
  EXPECT_EQ(e.UTFStartName().ToUTF8(), "UTF-8");
}

struct PlatformNameCase {
  const char* label;
  const TextEncoding* (*encoding)();
  const char* display;
  const char* name;
};

class PlatformEntryNames : public testing::TestWithParam<PlatformNameCase> {};

TEST_P(PlatformEntryNames, NickNameCarriesTheInternetName) {
  const PlatformNameCase& c = GetParam();
  RecordingReporter rec;
  ScopedReporter scope(rec);
  // Name is the display name plus the upper-cased internet name in parentheses, unless the two
  // match ignoring case. "Mac Roman" becomes "Mac Roman (MACINTOSH)", while "iso-8859-1" stays
  // alone.
  BetterEncoding e(c.encoding(), String(c.display));
  EXPECT_TRUE(e.IsSystem());
  EXPECT_FALSE(e.IsUTF());
  EXPECT_EQ(e.InternalEnc(), c.encoding());
  EXPECT_EQ(e.Name().ToUTF8(), c.name);
  EXPECT_EQ(e.ShortName().ToUTF8(), c.name);
  // NetName is the platform's internet name exactly as stored, without the upper-casing used in
  // Name.
  EXPECT_EQ(e.NetName().ToUTF8(), c.encoding()->internetName);
  EXPECT_TRUE(e.GetBOM().IsEmpty());
  EXPECT_EQ(e.BOMLen(), 0);
  EXPECT_EQ(EmptyNameReports(rec), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlatformEntryNames,
    testing::Values(
        PlatformNameCase{"suffix_added", Encodings::ISOLatin1, "ISO Latin1", "ISO Latin1 (ISO-8859-1)"},
        // Differs from the internet name only in letter case: the display name alone.
        PlatformNameCase{"same_but_case", Encodings::ISOLatin1, "iso-8859-1", "iso-8859-1"},
        PlatformNameCase{"same_exactly", Encodings::KOI8_R, "KOI8-R", "KOI8-R"},
        PlatformNameCase{"suffix_upper_cased", Encodings::MacRoman, "Mac Roman", "Mac Roman (MACINTOSH)"}),
    [](const testing::TestParamInfo<PlatformNameCase>& info) { return info.param.label; });

TEST(BetterEncoding, PlatformEntryWithEmptyDisplayNameStillHasAName) {
  RecordingReporter rec;
  ScopedReporter scope(rec);
  // Every platform encoding has an internet name, so the suffix alone names it.
  BetterEncoding e(Encodings::ISOLatin2(), String(""));
  // With an empty display name, only the space and the parenthesised suffix remain, and no
  // empty-name note is raised.
  EXPECT_EQ(e.Name().ToUTF8(), " (ISO-8859-2)");
  EXPECT_EQ(EmptyNameReports(rec), 0);
}

TEST(BetterEncoding, BaseEquals) {
  BetterEncoding latin1(Encodings::ISOLatin1(), String("ISO Latin1"));
  // BaseEquals compares the number against the platform encoding's base value.
  EXPECT_TRUE(latin1.BaseEquals(static_cast<int32_t>(Encodings::ISOLatin1()->base)));
  EXPECT_FALSE(latin1.BaseEquals(static_cast<int32_t>(Encodings::ISOLatin2()->base)));
  // UTF entries have no platform encoding, whatever the number.
  BetterEncoding utf8;
  EXPECT_FALSE(utf8.BaseEquals(0));
  EXPECT_FALSE(utf8.BaseEquals(static_cast<int32_t>(Encodings::UTF8()->base)));
}

struct EncodingCase {
  const char* label;
  int32_t utf;
  bool bigEndian;
  bool force16;
  const TextEncoding* (*expected)();  // nullptr: no platform encoding
};

class EncodingOfEntry : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingOfEntry, DescribesTheBytes) {
  const EncodingCase& c = GetParam();
  // Encoding(force16) maps a UTF form to a platform encoding only for UTF-8 and UTF-16BE. UTF-16LE
  // maps only when forced, and then to the machine-order UTF16; UTF-32 maps to none either way.
  BetterEncoding e(c.utf, c.bigEndian);
  EXPECT_EQ(e.Encoding(c.force16), c.expected ? c.expected() : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, EncodingOfEntry,
    testing::Values(EncodingCase{"utf8", 8, true, false, Encodings::UTF8},
                    EncodingCase{"utf16be", 16, true, false, Encodings::UTF16BE},
                    EncodingCase{"utf16le", 16, false, false, nullptr},
                    EncodingCase{"utf16le_forced", 16, false, true, Encodings::UTF16},
                    EncodingCase{"utf32be", 32, true, false, nullptr},
                    EncodingCase{"utf32le_forced", 32, false, true, nullptr}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.label; });

TEST(BetterEncoding, EncodingOfPlatformEntryIsItsOwn) {
  // A platform entry returns its own encoding whatever the flag.
  BetterEncoding e(Encodings::WindowsLatin1(), String("Windows Latin1"));
  EXPECT_EQ(e.Encoding(false), Encodings::WindowsLatin1());
  EXPECT_EQ(e.Encoding(true), Encodings::WindowsLatin1());
}

TEST(BetterEncoding, EqualsRules) {
  auto latin1 = std::make_shared<BetterEncoding>(Encodings::ISOLatin1(), String("ISO Latin1"));
  auto latin1Again = std::make_shared<BetterEncoding>(Encodings::ISOLatin1(), String("Another name"));
  auto latin2 = std::make_shared<BetterEncoding>(Encodings::ISOLatin2(), String("ISO Latin2"));
  auto utf16be = std::make_shared<BetterEncoding>(16, true);
  auto utf16le = std::make_shared<BetterEncoding>(16, false);
  auto utf16leAgain = std::make_shared<BetterEncoding>(Encodings::UTF16LE(), String("x"));
  auto utf8 = std::make_shared<BetterEncoding>();

  // Comparing with null gives false, not a crash.
  EXPECT_FALSE(latin1->Equals(nullptr));
  // Platform entries compare by encoding, so a different display name still counts as equal.
  EXPECT_TRUE(latin1->Equals(latin1Again));
  EXPECT_FALSE(latin1->Equals(latin2));
  EXPECT_FALSE(latin1->Equals(utf8));
  EXPECT_FALSE(utf8->Equals(latin1));
  // A platform UTF-16LE entry became a UTF entry when built, so it equals the one built from width
  // and byte order.
  EXPECT_TRUE(utf16le->Equals(utf16leAgain));
  EXPECT_FALSE(utf16le->Equals(utf16be));
  EXPECT_FALSE(utf16be->Equals(utf8));
  // The same holds for UTF-8, whose platform entry compares equal to the default entry.
  EXPECT_TRUE(utf8->Equals(std::make_shared<BetterEncoding>(Encodings::UTF8(), String("y"))));
}

TEST(BetterEncoding, CustomEntriesEqualOnlyWithTheSameScript) {
  // Two scripts with the same text and name are still separate objects.
  auto script = std::make_shared<TextEncodeByScript>(Quibbet("a=b\n"), String("Mine"));
  auto other = std::make_shared<TextEncodeByScript>(Quibbet("a=b\n"), String("Mine"));
  auto a = std::make_shared<BetterEncoding>(script);
  auto b = std::make_shared<BetterEncoding>(script);
  auto c = std::make_shared<BetterEncoding>(other);
  EXPECT_TRUE(a->IsCustom());
  EXPECT_EQ(a->Name().ToUTF8(), "Mine");
  // Custom entries are equal only when they share the same script object, so c, built from the
  // twin script, differs.
  EXPECT_TRUE(a->Equals(b));
  EXPECT_FALSE(a->Equals(c));
  EXPECT_FALSE(a->Equals(std::make_shared<BetterEncoding>()));
  EXPECT_TRUE(a->NetName().IsEmpty());
  EXPECT_TRUE(a->GetBOM().IsEmpty());
  EXPECT_EQ(a->BOMLen(), 0);
  EXPECT_TRUE(a->CanConvert());
  // A custom entry has no platform encoding even with the force flag set.
  EXPECT_EQ(a->Encoding(true), nullptr);
}

TEST(BetterEncoding, AutomaticEntries) {
  RecordingReporter rec;
  ScopedReporter scope(rec);
  // Each entry gets its own guesser, yet the two still compare equal.
  auto a = std::make_shared<BetterEncoding>(std::make_shared<UTFGuesser>());
  auto b = std::make_shared<BetterEncoding>(std::make_shared<UTFGuesser>());
  EXPECT_TRUE(a->IsAutomatic());
  EXPECT_TRUE(a->Equals(b));
  EXPECT_EQ(a->Name().ToUTF8(), "(Automatic)");
  EXPECT_EQ(a->ShortName().ToUTF8(), "(Automatic)");
  EXPECT_TRUE(a->NetName().IsEmpty());
  // Never equal to a concrete entry, even one of the form it settled on.
  a->UTF = 8;
  a->BE = true;
  // Both directions are checked: an automatic entry set to UTF-8 big-endian differs from a real
  // UTF-8 entry either way round.
  EXPECT_FALSE(a->Equals(std::make_shared<BetterEncoding>()));
  EXPECT_FALSE(std::make_shared<BetterEncoding>()->Equals(a));
  EXPECT_EQ(a->Name().ToUTF8(), "(Automatic)");
  // The byte-order mark does follow the form set on it: UTF-8 gives EF BB BF.
  EXPECT_EQ(a->GetBOM().Bytes(), "\xEF\xBB\xBF");
  // No reports at all, so an automatic entry never raises the empty-name note.
  EXPECT_TRUE(rec.calls.empty());
}

TEST(BetterEncoding, CanConvert) {
  EXPECT_TRUE(BetterEncoding(16, false).CanConvert());
  EXPECT_TRUE(BetterEncoding(Encodings::WindowsLatin1(), String("Windows Latin1")).CanConvert());
  // An encoding the platform has no converter for.
  const TextEncoding* none = nullptr;
  // The last candidate that exists and cannot convert is used; the number passed to
  // GetTextEncoding is taken as it stands.
  for (const TextEncoding* e : {Encodings::MacArmenian(), Encodings::MacVietnamese(), GetTextEncoding(0x624, 0, 0)}) {
    if (e && !e->CanConvert()) none = e;
  }
  if (!none) GTEST_SKIP() << "every candidate encoding converts here";
  EXPECT_FALSE(BetterEncoding(none, String("Unconvertible")).CanConvert());
}

TEST(BetterEncoding, ConvertToUTF8OfUTF8EntryKeepsEverything) {
  BetterEncoding utf8;
  // The text holds a UTF-8 mark and an invalid byte, with no encoding attached.
  String text(std::string("\xEF\xBB\xBF" "a\xFF"), nullptr);
  // A UTF-8 entry passes the bytes through untouched: the mark and the invalid byte both survive.
  EXPECT_EQ(utf8.ConvertToUTF8(text).Bytes(), text.Bytes());
}

}  // namespace
