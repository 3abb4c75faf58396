// dravin's command line, run as a process in a scratch folder: --help and
// --version answer and exit 0, any other argument is a usage error, exit 2;
// neither starts the run nor writes a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/child.h"

namespace {

using nms::test_support::RunProgram;
using nms::test_support::ScratchDir;

const std::string kDravin = NMS_BINARY_DIR "/descent/dravin";

bool Empty(const ScratchDir& dir) {
  return std::filesystem::is_empty(std::filesystem::path(dir.path()));
}

TEST(DravinCommandLine, HelpVersionAndUsageErrorsWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out_has;  // in standard output, or in standard error when status is 2
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: dravin [--help] [--version]\n"},
      {{"--version"}, 0, "dravin 0.1.0\n"},
      {{"--bogus"}, 2, "dravin: unknown argument '--bogus'\nUsage: dravin [--help] [--version]\n"},
      {{"-h"}, 2, "Usage: dravin"},
      {{"extra", "--help"}, 2, "unknown argument 'extra'"},
  };
  for (const Case& k : cases) {
    ScratchDir dir;
    // No gnuplot on the path: a run that started would still write its files.
    const auto r = RunProgram(kDravin, k.args, dir.path(), {{"PATH", "/nonexistent"}});
    ASSERT_TRUE(r.exited) << k.args[0];
    EXPECT_EQ(r.status, k.status) << k.args[0];
    if (k.status == 0) {
      EXPECT_NE(r.out.find(k.out_has), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(k.out_has), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(Empty(dir)) << k.args[0];
  }
  ScratchDir dir;
  const auto help = RunProgram(kDravin, {"--help"}, dir.path());
  for (const char* file : {"zsteep.dat", "zsteep2.dat", "plot.cmd", "mnmx.dat"}) {
    EXPECT_NE(help.out.find(file), std::string::npos) << file;
  }
  EXPECT_EQ(RunProgram(kDravin, {"--version"}, dir.path()).out, "dravin 0.1.0\n");
}

}  // namespace
