// What varmik leaves after a termination signal while gnuplot draws, and the
// modes of the files it replaces, run as a process in scratch folders with a
// stand-in gnuplot that blocks and signals varmik.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "temperature/map_fixture.h"
#include "testing/child.h"
#include "testing/stand_in_display.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::FileNames;
using nms::test_support::ScratchDir;

const char kOlderPicture[] = "an older picture\n";

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// SIGQUIT would leave a core file in the scratch folder.
void NoCoreFiles() {
  const rlimit none{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &none), 0);
}

TEST(VarmikSignals, ATerminationSignalWhileGnuplotDrawsLeavesNoTemporaryAndEndsGnuplot) {
  NoCoreFiles();
  const std::set<std::string> run_files = {"initdata.dat", "resdata.dat", "bordfin.dat",
                                           "bordala.dat",  "datcrd",      "rescrd",
                                           "griddat.dat",  "map.cmd",     "p.svg"};
  struct Signal {
    const char* name;
    int number;
  };
  const Signal signals[] = {{"HUP", SIGHUP}, {"INT", SIGINT}, {"QUIT", SIGQUIT}, {"TERM", SIGTERM}};
  struct Pass {
    const char* what;
    std::vector<std::string> args;
    const char* at;     // a text of the pass's commands
    bool leaves_table;  // tempfile was written before
  };
  const Pass passes[] = {
      {"the contour table", {"--picture", "p.svg"}, "set table", false},
      {"the picture", {"--picture", "p.svg"}, "set term svg", true},
      {"the window", {"--show"}, "set term x11", true},
  };
  // The window needs a display to be started at all.
  const nms::test_support::StandInDisplay display;
  ASSERT_FALSE(display.display().empty());
  for (const Pass& pass : passes) {
    for (const Signal& signal : signals) {
      const std::string what = std::string(pass.what) + ", SIG" + signal.name;
      ScratchDir dir, aside;
      nms::varmik::map_fixture::CopyExample(dir, "finland");
      dir.Write("p.svg", kOlderPicture);
      ASSERT_EQ(chmod(dir.file("p.svg").c_str(), 0600), 0);
      const std::string pid = aside.file("gnuplot.pid");
      auto env = nms::test_support::BlockingGnuplotEnv(pass.at, signal.name, pid);
      env["HOME"] = dir.path();
      env["DISPLAY"] = display.display();
      const ChildResult r = nms::test_support::RunProgram(nms::varmik::map_fixture::kVarmik,
                                                          pass.args, dir.path(), env);
      EXPECT_FALSE(r.exited) << what << ": " << r.err;
      EXPECT_EQ(r.signal, signal.number) << what;
      std::set<std::string> expected = run_files;
      if (pass.leaves_table) expected.insert("tempfile");
      EXPECT_EQ(FileNames(dir.path()), expected) << what;  // no .NAME.XXXXXX among them
      EXPECT_EQ(dir.Read("p.svg"), kOlderPicture) << what;
      EXPECT_EQ(ModeOf(dir.file("p.svg")), 0600u) << what;
      EXPECT_TRUE(nms::test_support::EndsWithin(pid, 5)) << what << ": gnuplot lives on";
    }
  }
}

TEST(VarmikSignals, AReplacedFileKeepsTheOlderFilesPermissionBits) {
  ScratchDir dir, aside;
  nms::varmik::map_fixture::CopyExample(dir, "finland");
  const mode_t mask = umask(022);
  // A private picture, a coordinate file only the group may read, and a
  // picture that is new.
  dir.Write("p.svg", kOlderPicture);
  ASSERT_EQ(chmod(dir.file("p.svg").c_str(), 0600), 0);
  dir.Write("datcrd", "older\n");
  ASSERT_EQ(chmod(dir.file("datcrd").c_str(), 0640), 0);
  auto env = nms::test_support::BlockingGnuplotEnv("", "TERM", aside.file("gnuplot.pid"));
  env["HOME"] = dir.path();
  for (const char* picture : {"p.svg", "new.svg"}) {
    const ChildResult r = nms::test_support::RunProgram(nms::varmik::map_fixture::kVarmik,
                                                        {"--picture", picture}, dir.path(), env);
    EXPECT_TRUE(r.exited && r.status == 0) << r.err;
    EXPECT_EQ(dir.Read(picture), "a picture\n");
  }
  umask(mask);
  EXPECT_EQ(ModeOf(dir.file("p.svg")), 0600u);
  EXPECT_EQ(ModeOf(dir.file("datcrd")), 0640u);
  EXPECT_NE(dir.Read("datcrd"), "older\n");
  EXPECT_EQ(ModeOf(dir.file("new.svg")), 0644u);
  EXPECT_EQ(ModeOf(dir.file("rescrd")), 0644u);
}

}  // namespace
