// Conversions kept as files: for every <name>.conv in tests/data/engine/conversions, the converter
// read back from the name in that file turns <name>.in into <name>.out byte for byte, or fails with
// the message in <name>.err.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/BetterConvResult.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "platform/Reporter.h"
#include "support/registry_fill.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::path(TALLOWBY_TEST_DATA) / "engine" / "conversions";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Cases() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kFolder))
    if (entry.path().extension() == ".conv") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ConversionFiles : public testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() { engine_test::FillBuiltInRegistry(); }
  static void TearDownTestSuite() { BetterEncodingStuff::Release(); }
};

TEST_P(ConversionFiles, Converts) {
  const fs::path base = kFolder / GetParam();
  std::string name = ReadFile(base.string() + ".conv");
  RecordingReporter rec;
  ScopedReporter scope(rec);
  BetterConverter converter;
  converter.SetName(String::FromUTF8(name));
  ASSERT_TRUE(rec.calls.empty()) << "the name does not parse: " << name;
  ASSERT_TRUE(converter.CanConvert());
  // Every name reads back as it was written (bar the older ", then " joints).
  std::string canonical = name;
  for (size_t at; (at = canonical.find(", then ")) != std::string::npos;) canonical.replace(at, 7, ", ");
  EXPECT_EQ(converter.Name().ToUTF8(), canonical);

  BetterConvResult result;
  result.Data = String(ReadFile(base.string() + ".in"));
  converter.Convert(result);
  fs::path err = base.string() + ".err";
  EXPECT_EQ(result.ErrMsg.ToUTF8(), fs::exists(err) ? ReadFile(err) : std::string());
  EXPECT_EQ(result.Data.Bytes(), ReadFile(base.string() + ".out"));
  EXPECT_EQ(result.Replacements, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, ConversionFiles, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
