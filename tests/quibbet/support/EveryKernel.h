// A test suite run once with each vector kernel the processor runs: TEST_P on a suite derived
// from EveryKernel, instantiated with TALLOWBY_EVERY_KERNEL(suite).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "quibbet/QuibbetKernels.h"

class EveryKernel : public ::testing::TestWithParam<QuibbetKernel> {
 protected:
  void SetUp() override {
    own_ = QuibbetKernels::Active();
    ASSERT_TRUE(QuibbetKernels::Use(GetParam()));
  }
  void TearDown() override { QuibbetKernels::Use(own_); }

 private:
  QuibbetKernel own_ = QuibbetKernel::SSE2;
};

inline std::string KernelName(const ::testing::TestParamInfo<QuibbetKernel>& k) {
  return std::string(QuibbetKernels::Name(k.param));
}

#define TALLOWBY_EVERY_KERNEL(suite)                                                                      \
  INSTANTIATE_TEST_SUITE_P(EveryKernel, suite, ::testing::ValuesIn(QuibbetKernels::Available()), KernelName)
