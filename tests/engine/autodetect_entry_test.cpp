// The "(Automatic)" entry: it settles on the encoding of each text before it is converted, and
// conversions from it go through the pipeline in the form it found.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/BetterConvResult.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "engine/UTFGuesser.h"
#include "support/registry_fill.h"
#include "utfguesser_fixtures.h"

using namespace guesser_test;

namespace {

BetterEncodingPtr MakeAutomatic() {
  return std::make_shared<BetterEncoding>(std::make_shared<UTFGuesser>(Quibbet::Empty(), false, true));
}

// The built-in registry with the automatic entry added last, as the settings window does.
class AutomaticEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_test::FillBuiltInRegistry();
    automatic = MakeAutomatic();
    BetterEncodingStuff::Add(automatic);
  }
  void TearDown() override { BetterEncodingStuff::Release(); }

  void AdjustTo(const std::string& bytes) {
    BetterConvResult r;
    r.Data = String(bytes, Encodings::ISOLatin1());
    automatic->AdjustEncodingFor(r);
    // The text itself is left alone, byte-order mark and tag included.
    EXPECT_EQ(r.Data.Bytes(), bytes);
    EXPECT_EQ(r.Data.Encoding(), Encodings::ISOLatin1());
  }

  BetterEncodingPtr automatic;
};

TEST_F(AutomaticEntry, FreshEntry) {
  EXPECT_EQ(automatic->Name().ToUTF8(), "(Automatic)");
  EXPECT_EQ(automatic->ShortName().ToUTF8(), "(Automatic)");
  EXPECT_EQ(automatic->NetName().ToUTF8(), "");
  EXPECT_TRUE(automatic->IsAutomatic());
  EXPECT_FALSE(automatic->IsUTF());
  EXPECT_FALSE(automatic->IsSystem());
  EXPECT_FALSE(automatic->IsCustom());
  EXPECT_EQ(BetterEncodingStuff::Item(BetterEncodingStuff::Count()), automatic);
  EXPECT_TRUE(automatic->Equals(MakeAutomatic()));
}

struct AdjustCase {
  const char* name;
  std::string bytes;
  int32_t utf;
  bool bigEndian;
  const TextEncoding* (*system)();  // nullptr: no platform encoding
  const char* bom;                  // GetBOM in hex
};

void PrintTo(const AdjustCase& c, std::ostream* os) { *os << c.name; }

class Adjust : public AutomaticEntry, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(Adjust, TakesTheKindItFindsAndKeepsItsNames) {
  const AdjustCase& c = GetParam();
  // Start from another kind each time, so nothing is left over from it.
  AdjustTo("caf\x80 encoding=\"windows-1252\"");
  ASSERT_TRUE(automatic->IsSystem());
  AdjustTo(c.bytes);
  EXPECT_EQ(automatic->UTF, c.utf);
  EXPECT_EQ(automatic->BE, c.bigEndian);
  EXPECT_EQ(automatic->InternalEnc(), c.system ? c.system() : nullptr);
  EXPECT_EQ(automatic->IsUTF(), c.utf != 0);
  EXPECT_EQ(automatic->GetBOM().Bytes(), Hex(c.bom));
  EXPECT_EQ(automatic->Name().ToUTF8(), "(Automatic)");
  EXPECT_EQ(automatic->ShortName().ToUTF8(), "(Automatic)");
  EXPECT_EQ(automatic->NetName().ToUTF8(), "");
  EXPECT_TRUE(automatic->IsAutomatic());
  EXPECT_FALSE(automatic->IsCustom());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Adjust,
    ::testing::Values(AdjustCase{"empty", "", 8, true, nullptr, "EF BB BF"},
                      AdjustCase{"ascii", "plain", 8, true, nullptr, "EF BB BF"},
                      AdjustCase{"utf8", "caf\xC3\xA9", 8, true, nullptr, "EF BB BF"},
                      AdjustCase{"utf16le_bom", Hex("FF FE") + U16LE(U"Hi"), 16, false, nullptr, "FF FE"},
                      AdjustCase{"utf16le", U16LE(U"Hi there"), 16, false, nullptr, "FF FE"},
                      AdjustCase{"utf16be", U16BE(U"Hi there"), 16, true, nullptr, "FE FF"},
                      AdjustCase{"utf32be_bom", Hex("00 00 FE FF") + U32BE(U"Hi"), 32, true, nullptr, "00 00 FE FF"},
                      AdjustCase{"utf32le_bom", Hex("FF FE 00 00") + U32LE(U"Hi"), 32, false, nullptr, "FF FE 00 00"},
                      AdjustCase{"latin1", "caf\xE9", 0, false, Encodings::ISOLatin1, ""},
                      AdjustCase{"declared_latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", 0,
                                 false, Encodings::ISOLatin1, ""}),
    [](const ::testing::TestParamInfo<AdjustCase>& info) { return std::string(info.param.name); });

TEST_F(AutomaticEntry, AdjustsAgainWhenItIsItsOwnAnswer) {
  // Standing last in the registry, the adjusted entry is what a lookup of UTF-16-LE finds first.
  AdjustTo(U16LE(U"Hi"));
  ASSERT_EQ(BetterEncodingStuff::Get(16, false), automatic);
  AdjustTo(U16LE(U"again"));
  EXPECT_EQ(automatic->UTF, 16);
  EXPECT_FALSE(automatic->BE);
  AdjustTo("plain");
  EXPECT_EQ(automatic->UTF, 8);
  EXPECT_TRUE(automatic->BE);
  EXPECT_FALSE(automatic->Equals(std::make_shared<BetterEncoding>()));  // never equal to a UTF entry
}

TEST_F(AutomaticEntry, WithoutAnEntryItConvertsAsUTF8) {
  BetterEncodingStuff::Release();
  AdjustTo(U16LE(U"Hi"));  // no UTF-16-LE entry to be found either
  EXPECT_EQ(automatic->UTF, 8);
  EXPECT_TRUE(automatic->BE);
  EXPECT_EQ(automatic->InternalEnc(), nullptr);
}

TEST_F(AutomaticEntry, OtherEntriesIgnoreTheAdjustment) {
  BetterEncodingPtr utf16le = BetterEncodingStuff::Get(16, false);
  ASSERT_NE(utf16le, nullptr);
  BetterConvResult r;
  r.Data = String("plain");
  utf16le->AdjustEncodingFor(r);
  EXPECT_EQ(utf16le->UTF, 16);
  EXPECT_FALSE(utf16le->BE);
}

struct PipelineCase {
  const char* name;
  std::string input;
  std::string utf8;  // what the conversion to UTF-8 gives
};

void PrintTo(const PipelineCase& c, std::ostream* os) { *os << c.name; }

class ConvertFromAutomatic : public AutomaticEntry, public ::testing::WithParamInterface<PipelineCase> {};

const std::u32string kText = U"Grüße, 世界 \U0001F600\n";
const std::string kTextUTF8 = "Gr\xC3\xBC\xC3\x9F" "e, \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x98\x80\n";

TEST_P(ConvertFromAutomatic, ToUTF8) {
  const PipelineCase& c = GetParam();
  BetterConverter conv(automatic, BetterEncodingStuff::UTF8());
  ASSERT_TRUE(conv.CanConvert());
  BetterConvResult r;
  r.Data = String(c.input);
  conv.Convert(r);
  EXPECT_EQ(r.ErrMsg.ToUTF8(), "");
  EXPECT_EQ(r.Data.Bytes(), c.utf8);
  EXPECT_EQ(r.Encodingg, BetterEncodingStuff::UTF8());
}

// The full road (with Unicode processing) and the shortcut between UTF forms, for each form.
TEST_P(ConvertFromAutomatic, ToUTF16LEThroughNFC) {
  const PipelineCase& c = GetParam();
  BetterConverter conv(automatic, BetterEncodingStuff::Get(16, false));
  conv.PostProcessType = 3;
  BetterConvResult r;
  r.Data = String(c.input);
  conv.Convert(r);
  EXPECT_EQ(r.ErrMsg.ToUTF8(), "");
  std::u32string expect;
  Quibbet want(c.utf8, 8, true);
  for (uint32_t cp : want.Characters()) expect += static_cast<char32_t>(cp);
  EXPECT_EQ(r.Data.Bytes(), U16LE(expect));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ConvertFromAutomatic,
    ::testing::Values(PipelineCase{"ascii", "plain text\n", "plain text\n"},
                      PipelineCase{"utf8", kTextUTF8, kTextUTF8},
                      PipelineCase{"utf8_bom", Hex("EF BB BF") + kTextUTF8, kTextUTF8},
                      PipelineCase{"utf16be_bom", Hex("FE FF") + U16BE(kText), kTextUTF8},
                      PipelineCase{"utf16le_bom", Hex("FF FE") + U16LE(kText), kTextUTF8},
                      PipelineCase{"utf16le", U16LE(U"Hello, world\n"), "Hello, world\n"},
                      PipelineCase{"utf16be", U16BE(U"Hello, world\n"), "Hello, world\n"},
                      PipelineCase{"utf32be_bom", Hex("00 00 FE FF") + U32BE(kText), kTextUTF8},
                      PipelineCase{"utf32le_bom", Hex("FF FE 00 00") + U32LE(kText), kTextUTF8},
                      PipelineCase{"latin1", "Gr\xFC\xDF" "e\n", "Gr\xC3\xBC\xC3\x9F" "e\n"},
                      PipelineCase{"declared_cp1252", "caf\x80 encoding=\"windows-1252\"",
                                   "caf\xE2\x82\xAC encoding=\"windows-1252\""}),
    [](const ::testing::TestParamInfo<PipelineCase>& info) { return std::string(info.param.name); });

TEST_F(AutomaticEntry, ConverterSeesTheLastTextItAdjustedTo) {
  BetterConverter conv(automatic, BetterEncodingStuff::UTF8());
  BetterConvResult a;
  a.Data = String(Hex("FF FE") + U16LE(U"one"));
  conv.Convert(a);
  EXPECT_EQ(a.Data.Bytes(), "one");
  EXPECT_EQ(automatic->UTF, 16);
  BetterConvResult b;
  b.Data = String("caf\xE9");
  conv.Convert(b);
  EXPECT_EQ(b.Data.Bytes(), "caf\xC3\xA9");
  EXPECT_EQ(automatic->InternalEnc(), Encodings::ISOLatin1());
}

}  // namespace
