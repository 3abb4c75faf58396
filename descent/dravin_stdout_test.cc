// dravin with a standard output that cannot be written (/dev/full, a closed
// pipe): the run still does its work and ends with status 1 and one line on
// standard error naming standard output; so does --help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/child.h"

namespace {

using nms::test_support::BrokenOutput;
using nms::test_support::ScratchDir;

const std::string kDravin = NMS_BINARY_DIR "/descent/dravin";

TEST(DravinStandardOutput, AWriteThatFailsEndsWithStatusOneAndOneLine) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--help"}}) {
    for (const BrokenOutput broken : {BrokenOutput::kFullDevice, BrokenOutput::kClosedPipe}) {
      const bool full = broken == BrokenOutput::kFullDevice;
      SCOPED_TRACE(std::string(args.empty() ? "a run" : "--help") +
                   (full ? ", /dev/full" : ", closed pipe"));
      ScratchDir dir, log;
      const auto r = nms::test_support::RunProgramWithBrokenOutput(
          kDravin, args, dir.path(),
          {{"PATH", nms::test_support::PathWithFakeGnuplot()}, {"FAKE_GNUPLOT_LOG", log.path()}},
          broken);
      ASSERT_TRUE(r.exited);
      EXPECT_EQ(r.status, 1);
      // The route table is still waiting in the buffer at the exit, so the
      // failure's reason is known.
      EXPECT_EQ(r.err, std::string("dravin: standard output: ") +
                           (full ? "No space left on device" : "Broken pipe") + "\n");
      if (args.empty()) {
        EXPECT_TRUE(dir.Exists("zsteep.dat"));
        EXPECT_TRUE(log.Exists("run-10"));  // nine online plots and the route
      }
    }
  }
}

}  // namespace
