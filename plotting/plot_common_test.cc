// Tests of the print flag.
#include <gtest/gtest.h>

#include <climits>

#include "plotting/plot_common.h"

namespace {

TEST(PlotPrint, StartsAtZeroAndKeepsAnyValue) {
  EXPECT_EQ(getplotprint(), 0);
  for (int v : {1, 2, -1, INT_MAX, INT_MIN, 0}) {
    setplotprint(v);
    EXPECT_EQ(getplotprint(), v);
    EXPECT_EQ(getplotprint(), v) << "reading does not change it";
  }
}

}  // namespace
