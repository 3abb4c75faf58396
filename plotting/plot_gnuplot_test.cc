// The plot driver's files drawn by the real gnuplot on its text terminal
// (GNUTERM=dumb): no complaint from gnuplot, the PostScript pass, and data-file
// names that must not run commands.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "plotting/plot.h"
#include "plotting/plot_common.h"
#include "testing/child.h"
#include "testing/real_gnuplot.h"

namespace {

namespace real_gnuplot = nms::test_support::real_gnuplot;
using nms::test_support::ChildResult;
using nms::test_support::ScratchDir;

// A plot call in a child process in `dir`, the real gnuplot drawing as text.
ChildResult RunWithRealGnuplot(const ScratchDir& dir, const std::function<void()>& call) {
  return nms::test_support::RunChild(
      [&] {
        setenv("PATH", real_gnuplot::kSystemPath, 1);
        setenv("GNUTERM", "dumb", 1);
        call();
      },
      "", dir.path());
}

TEST(PlotGnuplot, DrawsTheCommandFileWithoutComplaint) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  dir.Write("zsteep.dat", "0 1\n0.04 0.9\n0.08 1.3\n");
  dir.Write("zsteep2.dat", "1 0.77111\n");
  const ChildResult r = RunWithRealGnuplot(
      dir, [] { plot("zsteep.dat", "-r3", "zsteep2.dat", ".g4", "zsteep.dat", "xk", nullptr); });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(real_gnuplot::Complaints(r.err).empty()) << r.err;
  EXPECT_NE(r.out.find("+----"), std::string::npos) << "no text picture:\n" << r.out;
}

TEST(PlotGnuplot, PostScriptPassWritesPlotPs) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  dir.Write("a.dat", "0 2\n1 4\n");
  const ChildResult r = RunWithRealGnuplot(dir, [] {
    setplotprint(1);
    plot("a.dat", "-r3", nullptr);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(real_gnuplot::Complaints(r.err).empty()) << r.err;
  EXPECT_EQ(dir.Read("plot.ps").rfind("%!PS-Adobe", 0), 0u);
}

TEST(PlotGnuplot, QuoteInANameCannotInjectACommand) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  // Written unescaped, this name would close the string after "a" and run
  // the rest as commands, creating "injected".
  const char* name = "a'; system 'touch injected'; print '.dat";
  ScratchDir dir;
  dir.Write(name, "0 2\n1 4\n");
  const ChildResult r = RunWithRealGnuplot(dir, [name] { plot(name, "-r3", nullptr); });
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(dir.Exists("injected"));
  EXPECT_TRUE(real_gnuplot::Complaints(r.err).empty()) << r.err;
  EXPECT_NE(r.out.find("+----"), std::string::npos) << "the file was not drawn:\n" << r.out;
}

// gnuplot's text picture without its timestamp line, which holds the time of
// the run.
std::string PictureWithoutTimestamp(const std::string& out) {
  static const std::regex kClock("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
  std::string picture;
  for (const std::string& line : nms::test_support::Lines(out)) {
    if (!std::regex_search(line, kClock)) picture += line + "\n";
  }
  return picture;
}

TEST(PlotGnuplot, SpecialNamesRunNothingAndDrawTheFile) {
  if (!real_gnuplot::Installed()) {
    GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  }
  // Points far from gnuplot's default sampling range [-10, 10], so that the
  // axes tell this file from "+" and "++", and from inline data.
  const std::string data = "1000 5000\n2000 7000\n";
  ScratchDir reference_dir;
  reference_dir.Write("a.dat", data);
  const ChildResult reference =
      RunWithRealGnuplot(reference_dir, [] { plot("a.dat", "-r3", nullptr); });
  ASSERT_EQ(reference.status, 0);
  const std::string picture = PictureWithoutTimestamp(reference.out);
  ASSERT_NE(picture.find("2000"), std::string::npos) << picture;

  for (const char* name : {"<touch M7", "<&0", "-", "+", "++", "$D", "~/a.dat"}) {
    ScratchDir dir;
    if (std::string(name).rfind("~/", 0) == 0) {
      ASSERT_EQ(mkdir(dir.file("~").c_str(), 0755), 0);
    }
    dir.Write(name, data);
    const ChildResult r = RunWithRealGnuplot(dir, [name] {
      setenv("HOME", "/nonexistent", 1);
      plot(name, "-r3", nullptr);
    });
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_FALSE(dir.Exists("M7"));
    EXPECT_TRUE(real_gnuplot::Complaints(r.err).empty()) << name << "\n" << r.err;
    EXPECT_EQ(PictureWithoutTimestamp(r.out), picture) << name;
  }
}

}  // namespace
