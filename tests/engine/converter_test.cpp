/*
 * Checks what BetterConverter holds when built, when CanConvert says yes, and that Convert and
 * Name throw std::invalid_argument when either entry is missing. A converter is just the two entry
 * pointers plus three processing kinds, so these tests need no registry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/BetterConverter.h"
#include "platform/TextEncoding.h"

namespace {

TEST(BetterConverter, StartsWithNoProcessing) {
  auto utf8 = std::make_shared<BetterEncoding>();
  // A default BetterEncoding is a UTF-8 entry; the converter keeps the very pointers it was given,
  // and all three processing kinds start at 0, which names no processing.
  BetterConverter c(utf8, utf8);
  EXPECT_EQ(c.pFrom, utf8);
  EXPECT_EQ(c.pTo, utf8);
  EXPECT_EQ(c.PreProcessType, 0);
  EXPECT_EQ(c.LineProcessType, 0);
  EXPECT_EQ(c.PostProcessType, 0);
}

TEST(BetterConverter, CanConvertNeedsBothEntries) {
  auto utf8 = std::make_shared<BetterEncoding>();
  // A default-built converter has no entries at all, so it counts as missing both sides.
  EXPECT_FALSE(BetterConverter().CanConvert());
  EXPECT_FALSE(BetterConverter(utf8, nullptr).CanConvert());
  EXPECT_FALSE(BetterConverter(nullptr, utf8).CanConvert());
  EXPECT_TRUE(BetterConverter(utf8, std::make_shared<BetterEncoding>(16, false)).CanConvert());
}

// When the same entry stands on both sides, CanConvert gives the entry's own answer instead of
// treating the pair as a no-op.
TEST(BetterConverter, OneEntryOnBothSidesAnswersAsTheEntry) {
  auto latin1 = std::make_shared<BetterEncoding>(Encodings::WindowsLatin1(), String("Windows Latin1"));
  EXPECT_TRUE(BetterConverter(latin1, latin1).CanConvert());
  for (const TextEncoding* e : {Encodings::MacJapanese(), Encodings::MacChineseTrad(), GetTextEncoding(0xEC, 0, 0)}) {
    // Candidates that are null or that the platform can convert are skipped, so on some platforms
    // this loop checks nothing.
    if (!e || e->CanConvert()) continue;
    auto none = std::make_shared<BetterEncoding>(e, String("Unconvertible"));
    EXPECT_FALSE(BetterConverter(none, none).CanConvert());
    EXPECT_FALSE(BetterConverter(std::make_shared<BetterEncoding>(), none).CanConvert());
    EXPECT_FALSE(BetterConverter(none, latin1).CanConvert());
  }
}

TEST(BetterConverter, ConvertOrNameWithoutBothEntriesThrows) {
  BetterConvResult result;
  result.Data = String("x");
  // Convert throws before touching the result, which is why the data still reads "x" at the end.
  EXPECT_THROW(BetterConverter(std::make_shared<BetterEncoding>(), nullptr).Convert(result), std::invalid_argument);
  EXPECT_THROW(BetterConverter().Convert(result), std::invalid_argument);
  EXPECT_THROW(BetterConverter(nullptr, std::make_shared<BetterEncoding>()).Name(), std::invalid_argument);
  EXPECT_EQ(result.Data.Bytes(), "x");
}

}  // namespace
