// The choice of the vector kernels: by name, by the processor, and by TALLOWBY_KERNEL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "quibbet/QuibbetKernels.h"

namespace {

// First in this file, before any test switches kernels: the choice made at first use.
TEST(QuibbetKernels, FirstChoiceHonoursTheEnvironment) {
  // Available lists the kernels the processor runs, narrowest first, so its last entry is the
  // widest.
  std::vector<QuibbetKernel> all = QuibbetKernels::Available();
  const char* asked = std::getenv("TALLOWBY_KERNEL");
  QuibbetKernel k;
  // A known name in TALLOWBY_KERNEL that the processor runs is the first choice. An unknown name,
  // or a kernel the processor lacks, falls back to the widest available.
  if (asked && QuibbetKernels::FromName(asked, k) && QuibbetKernels::Runs(k))
    EXPECT_EQ(QuibbetKernels::Active(), k) << asked;
  else
    EXPECT_EQ(QuibbetKernels::Active(), all.back()) << "the widest kernel the processor runs";
}

TEST(QuibbetKernels, NamesReadBack) {
  struct Case {
    const char* name;
    bool known;
    QuibbetKernel kernel;
  };
  // FromName ignores case ("AVX2") but nothing else: "avx", the empty name and a trailing blank
  // are refused. Name gives the lowercase form back.
  const Case cases[] = {{"sse2", true, QuibbetKernel::SSE2},     {"AVX2", true, QuibbetKernel::AVX2},
                        {"avx512", true, QuibbetKernel::AVX512}, {"avx", false, QuibbetKernel::SSE2},
                        {"", false, QuibbetKernel::SSE2},        {"avx2 ", false, QuibbetKernel::SSE2}};
  for (const Case& c : cases) {
    QuibbetKernel k = QuibbetKernel::SSE2;
    EXPECT_EQ(QuibbetKernels::FromName(c.name, k), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(k, c.kernel) << c.name;
      std::string lower = c.name;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(QuibbetKernels::Name(k), lower);
    }
  }
}

TEST(QuibbetKernels, UseTakesOnlyKernelsTheProcessorRuns) {
  std::vector<QuibbetKernel> all = QuibbetKernels::Available();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), QuibbetKernel::SSE2) << "the baseline runs on every x86-64";
  QuibbetKernel own = QuibbetKernels::Active();
  // Use returns false for a kernel the processor lacks and leaves the active kernel as it was.
  // Runs must agree with membership in Available.
  for (QuibbetKernel k : {QuibbetKernel::SSE2, QuibbetKernel::AVX2, QuibbetKernel::AVX512}) {
    bool runs = QuibbetKernels::Runs(k);
    EXPECT_EQ(std::find(all.begin(), all.end(), k) != all.end(), runs);
    QuibbetKernel before = QuibbetKernels::Active();
    EXPECT_EQ(QuibbetKernels::Use(k), runs);
    EXPECT_EQ(QuibbetKernels::Active(), runs ? k : before);
  }
  // Restores the kernel active when the test began.
  QuibbetKernels::Use(own);
}

}  // namespace
