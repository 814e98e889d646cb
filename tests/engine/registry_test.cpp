/*
 * Checks the registry of encodings, which is shared static state. It covers lookups by display
 * name, internet name, platform encoding, base number, UTF form and the form of data, and shows
 * how adds, separators and the automatic entry set the indexes. The fixture empties the registry
 * before and after each test, so every test starts from nothing. Tests that need the full settings
 * layout build it with FillBuiltInRegistry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/BetterConvResult.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "platform/Reporter.h"
#include "platform/TextEncoding.h"
#include "quibbet/Quibbet.h"
#include "support/registry_fill.h"

namespace {

namespace BES = BetterEncodingStuff;

class Registry : public testing::Test {
 protected:
  // Releasing on both sides keeps entries added by one test from shifting the indexes another test
  // expects.
  void SetUp() override { BES::Release(); }
  void TearDown() override { BES::Release(); }
};

// An encoding that the platform cannot convert, or nullptr when every candidate converts here.
const TextEncoding* Unconvertible() {
  // A platform lookup may return null, so each candidate is checked for null before CanConvert is
  // asked.
  for (const TextEncoding* e : {Encodings::MacArmenian(), Encodings::MacVietnamese(), GetTextEncoding(0x624, 0, 0)})
    if (e && !e->CanConvert()) return e;
  return nullptr;
}

TEST_F(Registry, EmptyRegistryFindsNothing) {
  // Count is the highest index rather than the number of entries: -1 when empty, 0 after one add.
  EXPECT_EQ(BES::Count(), -1);
  EXPECT_TRUE(BES::encs().empty());
  EXPECT_EQ(BES::IndexOf(std::make_shared<BetterEncoding>()), -1);
  EXPECT_EQ(BES::IndexOf(Encodings::UTF8()), -1);
  EXPECT_EQ(BES::IndexOf(String("UTF-8")), -1);
  EXPECT_EQ(BES::IndexOfBase(0), -1);
  EXPECT_EQ(BES::Get(String("UTF-8")), nullptr);
  EXPECT_EQ(BES::Get(Encodings::ISOLatin1()), nullptr);
  EXPECT_EQ(BES::Get(8, true), nullptr);
  EXPECT_EQ(BES::GetNetName(String("utf-8")), nullptr);
  EXPECT_EQ(BES::UTF8(), nullptr);
  // Not cached while nothing is found.
  BES::Add(8, true);
  ASSERT_NE(BES::UTF8(), nullptr);
  EXPECT_EQ(BES::UTF8(), BES::Item(0));
}

TEST_F(Registry, NilArgumentsFindNothing) {
  engine_test::FillBuiltInRegistry();
  EXPECT_EQ(BES::IndexOf(BetterEncodingPtr()), -1);
  EXPECT_EQ(BES::IndexOf(static_cast<const TextEncoding*>(nullptr)), -1);
  EXPECT_EQ(BES::Get(static_cast<const TextEncoding*>(nullptr)), nullptr);
}

TEST_F(Registry, LaterEntryOfTheSameNameWins) {
  BES::Add(Encodings::ISOLatin1(), String("Twin"));
  BES::Add(Encodings::ISOLatin2(), String("Twin"));
  BES::Add(8, true);
  // Three adds give Count 2, so indexes run 0 to 2, with UTF-8 at 2.
  ASSERT_EQ(BES::Count(), 2);
  // Both are named "Twin (...)" after their internet names, so look them up by that.
  EXPECT_EQ(BES::IndexOf(BES::Item(0)->Name()), 0);
  BES::Add(Encodings::ISOLatin1(), String("Twin"));
  // Re-adding Latin1 under the same name lands at index 3, and the name lookup now returns that
  // entry instead of entry 0.
  EXPECT_EQ(BES::IndexOf(BES::Item(0)->Name()), 3);
  EXPECT_EQ(BES::Get(BES::Item(0)->Name()), BES::Item(3));
  // Letter case does not matter.
  EXPECT_EQ(BES::IndexOf(String("utf-8")), 2);
  EXPECT_EQ(BES::Get(String("uTf-8")), BES::Item(2));
}

TEST_F(Registry, BothUTF16OrdersShareTheInternetName) {
  BES::Add(16, true);
  BES::Add(16, false);
  for (const char* name : {"UTF-16", "utf-16", "Utf-16"}) {
    BetterEncodingPtr e = BES::GetNetName(String(name));
    ASSERT_NE(e, nullptr) << name;
    // The little-endian entry, added second at index 1, answers for the shared internet name in
    // every letter case.
    EXPECT_EQ(e, BES::Item(1)) << name;
    EXPECT_FALSE(e->BE);
  }
  EXPECT_EQ(BES::GetNetName(String("UTF-32")), nullptr);
}

TEST_F(Registry, PlatformInternetNamesAreRecorded) {
  BES::Add(Encodings::ISOLatin1(), String("ISO Latin1"));
  EXPECT_EQ(BES::GetNetName(String("iso-8859-1")), BES::Item(0));
  EXPECT_EQ(BES::GetNetName(String("ISO-8859-1")), BES::Item(0));
  // The name is otherwise taken as it is.
  EXPECT_EQ(BES::GetNetName(String(" iso-8859-1")), nullptr);
}

TEST_F(Registry, MachineOrderUTF16FindsTheLittleEndianEntry) {
  engine_test::FillBuiltInRegistry();
  BetterEncodingPtr e = BES::Get(Encodings::UTF16());
  ASSERT_NE(e, nullptr);
  // With the built-in list, index 1 is big-endian UTF-16 and index 2 is UTF-16-LE; the platform's
  // plain UTF16 resolves to index 2.
  EXPECT_EQ(e->Name().ToUTF8(), "UTF-16-LE");
  EXPECT_EQ(BES::IndexOf(Encodings::UTF16()), 2);
  EXPECT_EQ(BES::IndexOf(Encodings::UTF16BE()), 1);
}

TEST_F(Registry, UnconvertibleEncodingIsDropped) {
  const TextEncoding* none = Unconvertible();
  if (!none) GTEST_SKIP() << "every candidate encoding converts here";
  BES::Add(8, true);
  BES::Add(none, String("Unconvertible"));
  // Count 0 means only the UTF-8 entry remains, so the unconvertible entry left nothing behind in
  // any lookup.
  EXPECT_EQ(BES::Count(), 0);
  EXPECT_EQ(BES::GetNetName(String(none->internetName.c_str())), nullptr);
  EXPECT_EQ(BES::IndexOf(none), -1);
}

TEST_F(Registry, NilEncodingAddsNothing) {
  BES::Add(static_cast<const TextEncoding*>(nullptr), String("Nothing"));
  BES::Add(String("No such base"), 0x7FFF);
  // Neither a null encoding nor an unknown base number creates an entry, so the registry stays at
  // -1.
  EXPECT_EQ(BES::Count(), -1);
}

TEST_F(Registry, AddByBaseNumber) {
  BES::Add(String("ShiftJIS"), 0xA01);
  ASSERT_EQ(BES::Count(), 0);
  EXPECT_TRUE(BES::Item(0)->BaseEquals(0xA01));
  EXPECT_EQ(BES::IndexOfBase(0xA01), 0);
  EXPECT_EQ(BES::IndexOfBase(0xA02), -1);
}

TEST_F(Registry, SeparatorsCountButMatchNothing) {
  BES::Add(8, true);
  BES::AddSep();
  // The separator is a null slot that still raises Count, and Item past the last slot throws
  // instead of returning null.
  EXPECT_EQ(BES::Count(), 1);
  EXPECT_EQ(BES::Item(1), nullptr);
  EXPECT_EQ(BES::IndexOf(String("")), -1);
  EXPECT_THROW(BES::Item(2), std::out_of_range);
}

TEST_F(Registry, IndexOfEntryUsesEquals) {
  BES::Add(Encodings::ISOLatin1(), String("ISO Latin1"));
  BES::Add(16, false);
  // Lookup by entry compares with Equals: a new entry with the same platform encoding but a
  // different name still matches index 0.
  EXPECT_EQ(BES::IndexOf(std::make_shared<BetterEncoding>(Encodings::ISOLatin1(), String("other"))), 0);
  EXPECT_EQ(BES::IndexOf(std::make_shared<BetterEncoding>(Encodings::UTF16LE(), String("x"))), 1);
  EXPECT_EQ(BES::IndexOf(std::make_shared<BetterEncoding>(16, true)), -1);
  EXPECT_EQ(BES::Get(16, false), BES::Item(1));
  EXPECT_EQ(BES::Get(16, true), nullptr);
}

TEST_F(Registry, EncodingNameAndEntryOfData) {
  engine_test::FillBuiltInRegistry();
  struct Case {
    int utf;
    bool bigEndian;
    const char* name;
  };
  for (Case c : {Case{8, true, "UTF-8"}, Case{8, false, "UTF-8"}, Case{16, true, "UTF-16"}, Case{16, false, "UTF-16-LE"},
                 Case{32, true, "UTF-32"}, Case{32, false, "UTF-32-LE"}, Case{0, true, ""}}) {
    Quibbet data("x", c.utf, c.bigEndian);
    EXPECT_EQ(BES::EncodingName(data).ToUTF8(), c.name) << c.utf << c.bigEndian;
    BetterEncodingPtr e = BES::BetterEncoding(data);
    // UTF-8 entries carry the big-endian flag, so UTF-8 data flagged otherwise finds none.
    if (c.utf == 0 || (!c.bigEndian && c.utf == 8)) {
      EXPECT_EQ(e, nullptr);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->Name().ToUTF8(), c.name);
    }
  }
}

TEST_F(Registry, SameNameIgnoresLetterCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  for (const Case& c : {Case{"UTF-8", "utf-8", true}, Case{"UTF-8", "UTF-16", false}, Case{"", "", true},
                        Case{"Mac Roman", "mac roman", true}, Case{"Mac Roman", "Mac Roman ", false},
                        // Beyond ASCII the Unicode rules decide: the Kelvin sign folds to k.
                        Case{"Bock", "BOC\xE2\x84\xAA", true}, Case{"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},
                        Case{"ab\xC3\xA9", "ab", false}, Case{"\xC3\xA9", "\xC3\xA8", false}}) {
    // Each pair is checked in both orders, so the comparison must be symmetric.
    EXPECT_EQ(BES::SameName(std::string_view(c.a), std::string_view(c.b)), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(BES::SameName(std::string_view(c.b), std::string_view(c.a)), c.same) << c.b << " / " << c.a;
  }
}

TEST_F(Registry, SystemDefaultIsAnEncoding) { EXPECT_NE(BES::SystemDefault(), nullptr); }

TEST_F(Registry, BuiltInListHasUniqueNamesAndSeparators) {
  engine_test::FillBuiltInRegistry();
  int separators = 0;
  std::set<std::string> names;
  // The loop runs to Count inclusive because Count is the last index; a null item is a separator.
  for (int32_t i = 0; i <= BES::Count(); ++i) {
    BetterEncodingPtr e = BES::Item(i);
    if (!e) {
      ++separators;
      continue;
    }
    EXPECT_TRUE(e->CanConvert());
    EXPECT_FALSE(e->Name().IsEmpty());
    EXPECT_TRUE(names.insert(e->Name().ToUTF8()).second) << "duplicate " << e->Name().ToUTF8();
    // Built-in names hold neither separator of the name grammar.
    EXPECT_EQ(e->Name().ToUTF8().find(", "), std::string::npos);
    EXPECT_EQ(e->Name().ToUTF8().find(" to "), std::string::npos);
  }
  EXPECT_EQ(separators, 8);
  EXPECT_EQ(BES::Item(0)->Name().ToUTF8(), "UTF-8");
  EXPECT_EQ(BES::Item(4)->Name().ToUTF8(), "UTF-32-LE");
  EXPECT_EQ(BES::Item(5), nullptr);
  int32_t last = BES::Count();
  // The automatic entry sits last, after one separator, with "XML Entities" just before that
  // separator.
  EXPECT_EQ(BES::Item(last)->Name().ToUTF8(), "(Automatic)");
  EXPECT_EQ(BES::Item(last - 1), nullptr);
  EXPECT_EQ(BES::Item(last - 2)->Name().ToUTF8(), "XML Entities");
  // At most the 5 UTF forms, 113 platform encodings, "XML Entities" and "(Automatic)".
  EXPECT_LE(names.size(), 120u);
  EXPECT_GE(names.size(), 60u);
  EXPECT_EQ(BES::UTF8(), BES::Item(0));
}

// The names of the registry from the entry named first up to the next separator.
std::vector<std::string> GroupFrom(const std::string& first) {
  std::vector<std::string> names;
  for (int32_t i = 0; i <= BES::Count(); ++i) {
    BetterEncodingPtr e = BES::Item(i);
    if (!names.empty() && !e) break;
    if (e && (!names.empty() || e->Name().ToUTF8() == first)) names.push_back(e->Name().ToUTF8());
  }
  return names;
}

// The encodings converted by built-in tables stand in their places; the ones still without a converter
// drop out.
TEST_F(Registry, BuiltInTablesStandInTheirPlacesOfTheList) {
  engine_test::FillBuiltInRegistry();
  EXPECT_EQ(GroupFrom("ASCII (US-ASCII)"),
            (std::vector<std::string>{"ASCII (US-ASCII)", "Mac Roman (MACINTOSH)", "DOS Latin1 (IBM850)",
                                      "Japanese (X-MAC-JAPANESE)", "Chinese Traditional (X-MAC-CHINESETRAD)"}));
  EXPECT_EQ(GroupFrom("Mac Arabic (X-MAC-ARABIC)"),
            (std::vector<std::string>{
                "Mac Arabic (X-MAC-ARABIC)", "Mac Celtic (X-MAC-CELTIC)",
                "Mac CentralEurRoman (X-MAC-CENTRALEURROMAN)", "Mac ChineseSimplified (X-MAC-CHINESESIMPLIFIED)",
                "Mac Croatian (X-MAC-CROATIAN)", "Mac Cyrillic (X-MAC-CYRILLIC)", "Mac Devanagari (X-MAC-DEVANAGARI)",
                "Mac Dingbats (X-MAC-DINGBATS)", "Mac Gaelic (X-MAC-GAELIC)", "Mac Greek (X-MAC-GREEK)",
                "Mac Gujarati (X-MAC-GUJARATI)", "Mac Gurmukhi (X-MAC-GURMUKHI)", "Mac Hebrew (X-MAC-HEBREW)",
                "Mac Inuit (X-MAC-INUIT)", "Mac Icelandic (X-MAC-ICELANDIC)", "Mac Korean (X-MAC-KOREAN)",
                "Mac Romanian (X-MAC-ROMANIAN)", "Mac Symbol (X-MAC-SYMBOL)", "Mac Thai (X-MAC-THAI)",
                "Mac Turkish (X-MAC-TURKISH)"}));
  std::vector<std::string> others = GroupFrom("KOI8_R (KOI8-R)");
  ASSERT_GE(others.size(), 12u);
  // The first name of the group is KOI8_R itself, so the check compares the next eleven entries.
  EXPECT_EQ(std::vector<std::string>(others.begin() + 1, others.begin() + 12),
            (std::vector<std::string>{"JIS X0201 76 (JIS_X0201)", "JIS X0208 83 (JIS_C6226-1983)",
                                      "JIS X0208 90 (X-JIS-X0208-1990)", "JIS X0212 90 (JIS_X0212-1990)",
                                      "GB 2312 80 (GB_2312-80)", "GBK 95 (GBK)", "KSC 87 (X-KSC-5601-1987)",
                                      "KSC 92 Johab (JOHAB)", "CNS P1 (X-CNS11643-1)", "CNS P2 (X-CNS11643-2)",
                                      "CNS P3 (X-CNS11643-3)"}));
  EXPECT_NE(std::find(others.begin(), others.end(), "NextStepLatin (X-NEXTSTEP)"), others.end());
}

TEST_F(Registry, AdjustedAutomaticEntryAnswersForItsForm) {
  engine_test::FillBuiltInRegistry();
  BetterEncodingPtr automatic = BES::Item(BES::Count());
  ASSERT_TRUE(automatic->IsAutomatic());
  // A conversion from the automatic entry settles it on the text's form first.
  BetterConvResult result;
  // The length is given explicitly so that the trailing NUL stays part of the four bytes.
  result.Data = String(std::string("\xFF\xFE" "a\0", 4));
  BetterConverter(automatic, BES::Get(String("UTF-32"))).Convert(result);
  ASSERT_FALSE(result.HasError()) << result.ErrMsg.ToUTF8();
  // After the conversion, the little-endian UTF-16 lookup by form returns the automatic entry
  // itself, while the lookup by name still finds the built-in entry at index 2.
  EXPECT_EQ(BES::Get(16, false), automatic);
  EXPECT_EQ(BES::IndexOf(String("UTF-16-LE")), 2);
  // Plain ASCII settles it on UTF-8; a first UTF8() now keeps the automatic entry for good.
  result.Data = String("abc");
  BetterConverter(automatic, BES::Get(String("UTF-32"))).Convert(result);
  // This is the first UTF8 lookup since the registry was filled, so the result it stores is the
  // automatic entry; later calls return it even after the entry settles on another form.
  EXPECT_EQ(BES::UTF8(), automatic);
  // Conversions through UTF-8 still work once it has moved on to another form.
  result.Data = String(std::string("\xFF\xFE" "b\0", 4));
  BetterConverter latin1(automatic, BES::Get(Encodings::ISOLatin1()));
  latin1.LineProcessType = 2;
  latin1.Convert(result);
  EXPECT_FALSE(result.HasError()) << result.ErrMsg.ToUTF8();
  EXPECT_EQ(result.Data.Bytes(), "b");
}

}  // namespace
