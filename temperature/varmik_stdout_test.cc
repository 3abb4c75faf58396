// varmik with a standard output that cannot be written (/dev/full, a closed
// pipe): the run ends with status 1 and one line on standard error naming
// standard output, whether it ends normally, after --help or after a
// data-file failure, whose lines go to standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temperature/map_fixture.h"
#include "testing/child.h"

namespace {

using nms::test_support::BrokenOutput;
using nms::test_support::ScratchDir;

TEST(VarmikStandardOutput, AWriteThatFailsEndsWithStatusOneAndOneLine) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool cities;      // the sample's city and border files are there
    const char* err;  // all of standard error, "@" standing for the reason
  };
  const Case cases[] = {
      {"a run", {}, true, "varmik: standard output: @\n"},
      {"--help", {"--help"}, true, "varmik: standard output: @\n"},
      {"no initdata.dat",
       {},
       false,
       "initdata.dat: cannot be opened: No such file or directory\n"
       "varmik: standard output: @\n"},
  };
  for (const Case& c : cases) {
    for (const BrokenOutput broken : {BrokenOutput::kFullDevice, BrokenOutput::kClosedPipe}) {
      const bool full = broken == BrokenOutput::kFullDevice;
      SCOPED_TRACE(std::string(c.what) + (full ? ", /dev/full" : ", closed pipe"));
      ScratchDir dir, log;
      for (const char* f : {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"}) {
        if (!c.cities) break;
        dir.Write(
            f, nms::test_support::ReadFile(NMS_SOURCE_DIR "/examples/finland/" + std::string(f)));
      }
      auto env = nms::varmik::map_fixture::RunEnv(dir, nms::test_support::PathWithFakeGnuplot());
      env["FAKE_GNUPLOT_LOG"] = log.path();
      const auto r = nms::test_support::RunProgramWithBrokenOutput(
          nms::varmik::map_fixture::kVarmik, c.args, dir.path(), env, broken);
      ASSERT_TRUE(r.exited);
      EXPECT_EQ(r.status, 1);
      std::string err = c.err;
      const std::size_t at = err.find('@');
      if (at != std::string::npos) {
        err.replace(at, 1, full ? "No space left on device" : "Broken pipe");
      }
      EXPECT_EQ(r.err, err);
      // A run still does its work: the map script is written and drawn.
      if (c.args.empty() && c.cities) {
        EXPECT_TRUE(dir.Exists("map.cmd"));
        EXPECT_TRUE(log.Exists("run-1"));
      }
    }
  }
}

}  // namespace
