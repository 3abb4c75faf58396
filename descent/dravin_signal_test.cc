// What dravin leaves after a termination signal while gnuplot draws its
// picture, and the mode of a picture it replaces, run as a process in
// scratch folders with a stand-in gnuplot that blocks and signals dravin.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <set>
#include <string>

#include "testing/child.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::FileNames;
using nms::test_support::RunProgram;
using nms::test_support::ScratchDir;

const std::string kDravin = NMS_BINARY_DIR "/descent/dravin";
const char kOlderPicture[] = "an older picture\n";

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(DravinSignals, ATerminationSignalWhileGnuplotDrawsLeavesNoTemporaryAndEndsGnuplot) {
  // SIGQUIT would leave a core file in the scratch folder.
  const rlimit none{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &none), 0);
  const struct {
    const char* name;
    int number;
  } signals[] = {{"HUP", SIGHUP}, {"INT", SIGINT}, {"QUIT", SIGQUIT}, {"TERM", SIGTERM}};
  for (const auto& signal : signals) {
    ScratchDir dir, aside;
    dir.Write("p.svg", kOlderPicture);
    ASSERT_EQ(chmod(dir.file("p.svg").c_str(), 0600), 0);
    const std::string pid = aside.file("gnuplot.pid");
    const ChildResult r =
        RunProgram(kDravin, {"--seed", "1", "--picture", "p.svg"}, dir.path(),
                   nms::test_support::BlockingGnuplotEnv("set term svg", signal.name, pid));
    EXPECT_FALSE(r.exited) << signal.name << ": " << r.err;
    EXPECT_EQ(r.signal, signal.number) << signal.name;
    // No .p.svg.XXXXXX among them.
    EXPECT_EQ(FileNames(dir.path()),
              (std::set<std::string>{"mnmx.dat", "p.svg", "plot.cmd", "zsteep.dat", "zsteep2.dat"}))
        << signal.name;
    EXPECT_EQ(dir.Read("p.svg"), kOlderPicture) << signal.name;
    EXPECT_EQ(ModeOf(dir.file("p.svg")), 0600u) << signal.name;
    EXPECT_TRUE(nms::test_support::EndsWithin(pid, 5)) << signal.name << ": gnuplot lives on";
  }
}

TEST(DravinSignals, AReplacedPictureKeepsTheOlderFilesPermissionBits) {
  ScratchDir dir, aside;
  const mode_t mask = umask(022);
  dir.Write("p.svg", kOlderPicture);
  ASSERT_EQ(chmod(dir.file("p.svg").c_str(), 0600), 0);
  const auto env = nms::test_support::BlockingGnuplotEnv("", "TERM", aside.file("gnuplot.pid"));
  for (const char* picture : {"p.svg", "new.svg"}) {
    const ChildResult r =
        RunProgram(kDravin, {"--seed", "1", "--picture", picture}, dir.path(), env);
    EXPECT_TRUE(r.exited && r.status == 0) << r.err;
    EXPECT_EQ(dir.Read(picture), "a picture\n");
  }
  umask(mask);
  EXPECT_EQ(ModeOf(dir.file("p.svg")), 0600u);
  EXPECT_EQ(ModeOf(dir.file("new.svg")), 0644u);
}

}  // namespace
