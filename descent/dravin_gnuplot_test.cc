// dravin with the real gnuplot on its text terminal (GNUTERM=dumb): every one
// of its ten plots draws without a complaint from gnuplot, and the run ends
// with the route table.
#include <gtest/gtest.h>

#include <string>

#include "testing/child.h"
#include "testing/real_gnuplot.h"

namespace {

namespace real_gnuplot = nms::test_support::real_gnuplot;
using nms::test_support::Lines;
using nms::test_support::ScratchDir;

const std::string kDravin = NMS_BINARY_DIR "/descent/dravin";

constexpr int kSteps = 20;
constexpr int kPlots = 10;

TEST(DravinGnuplot, EveryPlotDrawsWithoutComplaint) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  // Empty standard input: each "pause -1" returns at once.
  const auto r = nms::test_support::RunProgram(
      kDravin, {}, dir.path(), {{"PATH", real_gnuplot::kSystemPath}, {"GNUTERM", "dumb"}});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(real_gnuplot::Complaints(r.err).empty()) << r.err;
  // Ten text pictures, each framed above and below, and the table at the end.
  int frames = 0;
  const auto out = Lines(r.out);
  for (const std::string& line : out) {
    if (line.find("+-----") != std::string::npos) ++frames;
  }
  EXPECT_EQ(frames, 2 * kPlots) << r.out;
  ASSERT_GE(out.size(), static_cast<size_t>(kSteps + 1));
  EXPECT_EQ(out[0], "Step 0");
  EXPECT_EQ(out[out.size() - kSteps - 1], "   i     xroute       yroute        function value");
}

}  // namespace
