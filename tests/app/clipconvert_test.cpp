// The clipboard action's conversion: what goes back to the clipboard, and what never does.

#include "app/core/ClipConvert.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "engine/TextEncodeByScript.h"
#include "engine/XMLEntitiesConverter.h"
#include "quibbet/Quibbet.h"

#include "../platform/support/AddressLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

std::shared_ptr<BetterConverter> Converter(BetterEncodingPtr from, BetterEncodingPtr to) {
  return std::make_shared<BetterConverter>(std::move(from), std::move(to));
}

class ClipConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BetterEncodingStuff::Release();
    BetterEncodingStuff::Add(8, true);
    BetterEncodingStuff::Add(16, true);
  }
  void TearDown() override { BetterEncodingStuff::Release(); }
};

TEST_F(ClipConvertTest, EmptyTextAsksNothing) {
  int asked = 0;
  const ClipConvert::Result r = ClipConvert::Run(String(""), [&](BetterEncodingPtr, const String&) {
    ++asked;
    return std::shared_ptr<BetterConverter>();
  });
  EXPECT_EQ(r.outcome, ClipConvert::Outcome::Empty);
  EXPECT_EQ(asked, 0);
}

// The settings window sees the text once, as UTF-8, with the registry's UTF-8 entry as the source.
TEST_F(ClipConvertTest, CancelGivesNothingBack) {
  String seen;
  BetterEncodingPtr source;
  const ClipConvert::Result r = ClipConvert::Run(String("caf\xC3\xA9"), [&](BetterEncodingPtr enc, const String& t) {
    seen = t;
    source = enc;
    return std::shared_ptr<BetterConverter>();
  });
  EXPECT_EQ(r.outcome, ClipConvert::Outcome::Cancelled);
  EXPECT_EQ(seen.Bytes(), "caf\xC3\xA9");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->Name().Bytes(), "UTF-8");
}

// Tagged with the target's encoding, the result reads back as the same characters.
TEST_F(ClipConvertTest, ConvertedTextIsTaggedWithTheTarget) {
  const BetterEncodingPtr utf16 = BetterEncodingStuff::Get(16, true);
  const ClipConvert::Result r = ClipConvert::Run(
      String("caf\xC3\xA9"), [&](BetterEncodingPtr enc, const String&) { return Converter(enc, utf16); });
  ASSERT_EQ(r.outcome, ClipConvert::Outcome::Converted);
  EXPECT_EQ(r.text.Bytes(), std::string("\0c\0a\0f\0\xE9", 8));
  EXPECT_EQ(r.text.ToUTF8(), "caf\xC3\xA9");
}

// A failed conversion hands back no text (the clipboard keeps its own) and says why.
TEST_F(ClipConvertTest, AFailureGivesTheMessageOnly) {
  const BetterEncodingPtr utf16 = BetterEncodingStuff::Get(16, true);
  const BetterEncodingPtr utf8 = BetterEncodingStuff::Get(8, true);
  const ClipConvert::Result r =
      ClipConvert::Run(String("abc"), [&](BetterEncodingPtr, const String&) { return Converter(utf16, utf8); });
  EXPECT_EQ(r.outcome, ClipConvert::Outcome::Failed);
  EXPECT_FALSE(r.message.IsEmpty());
  EXPECT_TRUE(r.text.IsEmpty());
}

// A text too large for memory fails with the reason and gives nothing back, and the next one converts. It runs
// in a child whose address space can grow by only a part of the text: with a little room the copy that the
// conversion works on does not fit, with more the conversion's own output does not.
struct MemoryCase {
  const char* name;
  double room;  // in texts' lengths
};
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class ClipConvertMemory : public ClipConvertTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(ClipConvertMemory, ATextTooLargeForMemoryIsAFailureWithTheReason) {
  if (!kAddressLimitWorks) GTEST_SKIP() << "the address sanitizer takes no address-space limit";
  std::string bytes;
  for (size_t i = 0; i < (size_t{16} << 20); ++i) bytes += "\xC3\xA9";
  const String text(std::move(bytes), Encodings::UTF8());
  const BetterEncodingPtr utf16 = BetterEncodingStuff::Get(16, true);
  auto toUTF16 = [&](BetterEncodingPtr enc, const String&) { return Converter(enc, utf16); };
  const ChildRun run = RunUnderAddressLimit(static_cast<uint64_t>(GetParam().room * text.LenB()), [&] {
    const ClipConvert::Result large = ClipConvert::Run(text, toUTF16);
    const ClipConvert::Result small = ClipConvert::Run(String("caf\xC3\xA9"), toUTF16);
    return std::to_string(static_cast<int>(large.outcome)) + "|" + large.message.ToUTF8() + "|" +
           std::to_string(large.text.LenB()) + "|" + std::to_string(static_cast<int>(small.outcome)) + "|" +
           small.text.ToUTF8();
  });
  ASSERT_TRUE(run.exited) << "the child died of signal " << run.signal;
  ASSERT_NE(run.code, kNoLimit) << "no address-space limit could be set";
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, std::to_string(static_cast<int>(ClipConvert::Outcome::Failed)) +
                         "|There is not enough memory to convert it.|0|" +
                         std::to_string(static_cast<int>(ClipConvert::Outcome::Converted)) + "|caf\xC3\xA9");
}

INSTANTIATE_TEST_SUITE_P(Rooms, ClipConvertMemory,
                         ::testing::Values(MemoryCase{"no_room_for_the_copy", 0.5},
                                           MemoryCase{"no_room_for_the_result", 1.5}),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

// The clipboard holds text, so a result goes back only when its bytes read as the text they are: a custom
// encoding's bytes that are not UTF-8 (here the euro sign as byte 0x80) would arrive as U+FFFD.
struct TargetCase {
  const char* name;
  std::function<BetterEncodingPtr()> target;
  const char* text;
  const char* back;  // the converted bytes; nullptr when the clipboard must keep its own
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

BetterEncodingPtr Script(const char* script, const char* name) {
  return std::make_shared<BetterEncoding>(std::make_shared<TextEncodeByScript>(Quibbet(script), String(name)));
}

class ClipConvertTargets : public ClipConvertTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ClipConvertTargets, OnlyTextTheClipboardHoldsAsItIsGoesBack) {
  const TargetCase& c = GetParam();
  const BetterEncodingPtr target = c.target();
  const ClipConvert::Result r =
      ClipConvert::Run(String(c.text), [&](BetterEncodingPtr enc, const String&) { return Converter(enc, target); });
  if (c.back == nullptr) {
    EXPECT_EQ(r.outcome, ClipConvert::Outcome::Failed);
    EXPECT_TRUE(r.text.IsEmpty());
    EXPECT_NE(r.message.ToUTF8().find("'" + target->Name().ToUTF8() + "'"), std::string::npos) << r.message.ToUTF8();
    EXPECT_NE(r.message.ToUTF8().find("clipboard was left as it was"), std::string::npos) << r.message.ToUTF8();
  } else {
    EXPECT_EQ(r.outcome, ClipConvert::Outcome::Converted) << r.message.ToUTF8();
    EXPECT_EQ(r.text.Bytes(), c.back);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ClipConvertTargets,
    ::testing::Values(
        TargetCase{"custom_bytes_not_utf8", [] { return Script("&#x80;=&#x20AC;", "Euro"); }, "1 \xE2\x82\xAC",
                   nullptr},
        TargetCase{"custom_bytes_that_are_utf8", [] { return Script("x=y", "Swap"); }, "yay", "xax"},
        TargetCase{"xml_entities",
                   [] {
                     return std::make_shared<BetterEncoding>(
                         std::make_shared<XMLEntitiesConverter>(Quibbet(""), String("XML Entities")));
                   },
                   "\xC3\xA9!", "&#xE9;&#x21;"},
        TargetCase{"legacy", [] { return std::make_shared<BetterEncoding>(Encodings::ISOLatin1(), String("Latin 1")); },
                   "caf\xC3\xA9", "caf\xE9"},
        // The check mark becomes "?" at 0x3F, which reads as "?" though Mac Hebrew writes "?" as 0xBF itself.
        TargetCase{"legacy_character_at_two_codes",
                   [] { return std::make_shared<BetterEncoding>(Encodings::MacHebrew(), String("Mac Hebrew")); },
                   "a\xE2\x9C\x93", "a?"},
        // A set without single bytes writes its substitute at a code it does not define.
        TargetCase{"legacy_code_the_set_does_not_define",
                   [] { return std::make_shared<BetterEncoding>(GetTextEncoding(0x623), String("JIS X0212 90")); },
                   "a", nullptr}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

}  // namespace
