// dravin's command line, run as a process in a scratch folder: --help and
// --version answer and exit 0, any other argument and any bad value of
// --seed or --picture is a usage error, exit 2; neither starts the run nor
// writes a file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/child.h"

namespace {

using nms::test_support::ReadFile;
using nms::test_support::RunProgram;
using nms::test_support::ScratchDir;

const std::string kDravin = NMS_BINARY_DIR "/descent/dravin";

const char* const kUsage =
    "Usage: dravin [--picture FILE.png|FILE.svg|FILE.pdf] [--seed N] [--help] [--version]\n";

// The names in a folder and its subfolders with their contents (the target
// for links).
std::map<std::string, std::string> Listing(const ScratchDir& dir) {
  std::map<std::string, std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string name = e.path().string();
    names[name] = e.is_symlink()        ? "-> " + std::filesystem::read_symlink(e.path()).string()
                  : e.is_regular_file() ? ReadFile(name)
                                        : "folder";
  }
  return names;
}

bool Empty(const ScratchDir& dir) {
  return std::filesystem::is_empty(std::filesystem::path(dir.path()));
}

TEST(DravinCommandLine, HelpVersionAndUsageErrorsWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_has;  // in standard output, or in standard error when status is 2
  };
  const Case cases[] = {
      {{"--help"}, 0, kUsage},
      {{"--version"}, 0, "dravin 0.1.0\n"},
      {{"--seed", "4", "--help"}, 0, kUsage},
      {{"--bogus"}, 2, std::string("dravin: unknown argument '--bogus'\n") + kUsage},
      {{"-h"}, 2, "Usage: dravin"},
      {{"extra", "--help"}, 2, "unknown argument 'extra'"},
      {{"--seed"}, 2, std::string("dravin: --seed needs a number\n") + kUsage},
      {{"--seed", "-1"}, 2, "dravin: the seed '-1' is not a whole number from 0 to 4294967295\n"},
      {{"--seed", "+1"}, 2, "the seed '+1' is not"},
      {{"--seed", "1.5"}, 2, "the seed '1.5' is not"},
      {{"--seed", "1e3"}, 2, "the seed '1e3' is not"},
      {{"--seed", " 1"}, 2, "the seed ' 1' is not"},
      {{"--seed", ""}, 2, "the seed '' is not"},
      {{"--seed=x"}, 2, "the seed 'x' is not"},
      {{"--seed", "4294967296"}, 2, "the seed '4294967296' is not"},
      {{"--seed", "99999999999999999999999"}, 2, "is not a whole number"},
      {{"--seed", "1", "--seed", "1"}, 2, "dravin: --seed is given twice\n"},
      {{"--picture"}, 2, "dravin: --picture needs a file name\n"},
      {{"--picture", "route.gif"},
       2,
       "dravin: the picture 'route.gif' must end in .png, .svg or .pdf\n"},
      {{"--picture", ".png"}, 2, "the picture '.png' must end in"},
      {{"--picture="}, 2, "the picture '' must end in"},
      {{"--picture", "a.png", "--picture", "b.png"}, 2, "dravin: --picture is given twice\n"},
      {{"--picture", "a.png", "--seed", "x"}, 2, "the seed 'x' is not"},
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
  for (const char* text : {"zsteep.dat", "zsteep2.dat", "plot.cmd", "mnmx.dat", "--picture FILE",
                           "--seed N", "dravin --seed 7 --picture route.png"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(RunProgram(kDravin, {"--version"}, dir.path()).out, "dravin 0.1.0\n");
}

TEST(DravinCommandLine, PictureThatIsARunFileIsRefusedBeforeAnythingIsWritten) {
  // The run writes these; the picture, written after them, must be none of
  // them, whether they exist yet or not, under their own name or a link.
  for (const char* run_file : {"zsteep.dat", "zsteep2.dat", "plot.cmd", "mnmx.dat"}) {
    const std::string older = "older " + std::string(run_file);
    struct Case {
      const char* how;
      bool exists;  // the run file is there before the run
      std::function<void(const ScratchDir&)> make;
    };
    const Case cases[] = {
        {"a dangling link", false,
         [&](const ScratchDir& d) { ASSERT_EQ(symlink(run_file, d.file("p.png").c_str()), 0); }},
        {"a link", true,
         [&](const ScratchDir& d) { ASSERT_EQ(symlink(run_file, d.file("p.png").c_str()), 0); }},
        {"a hard link", true,
         [&](const ScratchDir& d) {
           ASSERT_EQ(link(d.file(run_file).c_str(), d.file("p.png").c_str()), 0);
         }},
        {"a link to a link in a folder", false,
         [&](const ScratchDir& d) {
           ASSERT_EQ(mkdir(d.file("sub").c_str(), 0777), 0);
           ASSERT_EQ(symlink((std::string("../") + run_file).c_str(), d.file("sub/l").c_str()), 0);
           ASSERT_EQ(symlink("sub/l", d.file("p.png").c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
      ScratchDir dir;
      if (c.exists) dir.Write(run_file, older);
      c.make(dir);
      const auto before = Listing(dir);
      const auto r =
          RunProgram(kDravin, {"--picture", "p.png"}, dir.path(), {{"PATH", "/nonexistent"}});
      ASSERT_TRUE(r.exited);
      EXPECT_EQ(r.status, 2) << run_file << ", " << c.how;
      EXPECT_EQ(r.err, "dravin: the picture 'p.png' is the same file as " + std::string(run_file) +
                           ", which the run writes\n" + kUsage)
          << c.how;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(Listing(dir), before) << run_file << ", " << c.how;
      if (c.exists) {
        EXPECT_EQ(dir.Read(run_file), older);
      }
    }
  }
}

}  // namespace
