// Tests of the print flag and the window flag.
#include <gtest/gtest.h>

#include <climits>

#include "plotting/plot_common.h"

namespace {

TEST(PlotPrint, StartsAtZeroAndKeepsAnyValue) {
  // The flag is process-wide: this holds only if nothing in the process stored another value
  // before.
  EXPECT_EQ(getplotprint(), 0);
  for (int v : {1, 2, -1, INT_MAX, INT_MIN, 0}) {
    setplotprint(v);
    EXPECT_EQ(getplotprint(), v);
    EXPECT_EQ(getplotprint(), v) << "reading does not change it";
  }
}

TEST(PlotWindow, StartsAtOneAndKeepsAnyValue) {
  EXPECT_EQ(getplotwindow(), 1);
  // Ending on 1 puts the start value back, as the 0 does above.
  for (int v : {0, 2, -1, INT_MAX, INT_MIN, 1}) {
    setplotwindow(v);
    EXPECT_EQ(getplotwindow(), v);
  }
}

}  // namespace
