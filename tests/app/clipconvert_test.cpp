// The clipboard action's conversion: what goes back to the clipboard, and what never does.

#include "app/core/ClipConvert.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"

#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
