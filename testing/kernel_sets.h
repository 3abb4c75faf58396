// Internal to the test support: not installed.
//
// Test support: the kit's kernel tables as the parameter of a test suite.
// Every test of a fast form runs once per table: two-wide, then four-wide.
// Where this build or processor has no four-wide table, that case is
// reported as skipped, with the reason, never left out in silence.
//
//   class LuFast : public nms::test_support::OverKernelSets {};
//   TEST_P(LuFast, ...) { ... Kernels() ... }
//   NMS_OVER_KERNEL_SETS(LuFast);
#ifndef NMS_TESTING_KERNEL_SETS_H_
#define NMS_TESTING_KERNEL_SETS_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/kernels/kernels.h"

namespace nms::test_support {

struct KernelSet {
  const char* name;                           // "two_wide" or "four_wide"
  const nms::kit::kernels::Kernels* kernels;  // null where the table is absent
};

// Names the case in the tests' listing.
inline void PrintTo(const KernelSet& set, std::ostream* os) { *os << set.name; }

// {two-wide, four-wide}, the four-wide one null where it is absent.
inline std::vector<KernelSet> KernelSets() {
  return {{"two_wide", &nms::kit::kernels::Baseline()}, {"four_wide", nms::kit::kernels::Avx2()}};
}

// A fixture over KernelSets(): skips the case of an absent table.
class OverKernelSets : public ::testing::TestWithParam<KernelSet> {
 protected:
  void SetUp() override {
    if (GetParam().kernels == nullptr) {
      GTEST_SKIP() << "no four-wide kernels: this build has no AVX2 file or this processor "
                      "does not run AVX2";
    }
  }
  const nms::kit::kernels::Kernels& Kernels() const { return *GetParam().kernels; }
  const char* SetName() const { return GetParam().kernels->name; }
};

inline std::string KernelSetName(const ::testing::TestParamInfo<KernelSet>& info) {
  return info.param.name;
}

}  // namespace nms::test_support

// Instantiates the TEST_P cases of `suite` once per kernel table.
#define NMS_OVER_KERNEL_SETS(suite)                                              \
  INSTANTIATE_TEST_SUITE_P(KernelSets, suite,                                    \
                           ::testing::ValuesIn(nms::test_support::KernelSets()), \
                           nms::test_support::KernelSetName)

#endif  // NMS_TESTING_KERNEL_SETS_H_
