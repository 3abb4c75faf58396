// The dravin program run as a process, with the stand-in gnuplot recording
// every plot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "descent/route_test_util.h"
#include "testing/child.h"

namespace {

using nms::test_support::Lines;
using nms::test_support::ReadFile;
using nms::test_support::RunProgram;
using nms::test_support::ScratchDir;
using nms::dravin::route_test::kRouteCmd;
using nms::dravin::route_test::Pairs;

const std::string kDravin = NMS_BINARY_DIR "/descent/dravin";

constexpr int kSteps = 20;
constexpr int kOnlinePlots = 9;

const char* kTableHeader = "   i     xroute       yroute        function value";

// The route files hold six significant digits, the table seven: values
// compared across them agree to a few units of the sixth digit.
constexpr double kSixDigits = 1e-5;

// The table's values are printed to seven significant digits; a route value
// may appear to rise by at most that rounding.
constexpr double kPrintedRounding = 1e-6;

struct Row {
  int k;
  double x, y, f;
};

bool Near(double a, double b, double rel) {
  return std::fabs(a - b) <= rel * std::fabs(b) + 1e-300;
}

// Parses a table row and checks that printing its values again gives the
// same text: the row is in the table's format exactly.
bool ParseRow(const std::string& line, Row& row) {
  if (std::sscanf(line.c_str(), "%d %lf %lf %lf", &row.k, &row.x, &row.y, &row.f) != 4) {
    return false;
  }
  char again[160];
  std::snprintf(again, sizeof again, "%4d   %12.6e   %12.6e  %12.6e", row.k, row.x, row.y, row.f);
  return line == again;
}

TEST(Dravin, TwentyStepsNinePlotsAndTheRoute) {
  ScratchDir dir, log;
  const auto r = RunProgram(
      kDravin, {}, dir.path(),
      {{"PATH", nms::test_support::PathWithFakeGnuplot()}, {"FAKE_GNUPLOT_LOG", log.path()}});
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  // Standard output: the step lines, then the table.
  const auto out = Lines(r.out);
  ASSERT_EQ(out.size(), static_cast<size_t>(kSteps + 1 + kSteps)) << r.out;
  for (int k = 0; k < kSteps; ++k) EXPECT_EQ(out[k], "Step " + std::to_string(k));
  EXPECT_EQ(out[kSteps], kTableHeader);
  std::vector<Row> rows(kSteps);
  for (int k = 0; k < kSteps; ++k) {
    ASSERT_TRUE(ParseRow(out[kSteps + 1 + k], rows[k])) << out[kSteps + 1 + k];
    EXPECT_EQ(rows[k].k, k);
  }
  EXPECT_GE(rows[0].x, 0.0);
  EXPECT_LE(rows[0].x, 2.0);
  EXPECT_GE(rows[0].y, 0.0);
  EXPECT_LE(rows[0].y, 2.0);
  for (int k = 1; k < kSteps; ++k) {
    EXPECT_LE(rows[k].f, rows[k - 1].f * (1 + kPrintedRounding)) << "step " << k;
    const double fk =
        100 * std::pow(rows[k].x * rows[k].x - rows[k].y, 2) + std::pow(rows[k].x - 1, 2);
    EXPECT_NEAR(rows[k].f, fk, 1e-4 * (1 + fk)) << "the value belongs to the point, row " << k;
  }

  // Exactly ten gnuplot runs, each on "plot.cmd" in the working directory.
  auto run_dir = [&](int n) { return log.path() + "/run-" + std::to_string(n); };
  for (int n = 1; n <= kOnlinePlots + 1; ++n) {
    ASSERT_EQ(access(run_dir(n).c_str(), F_OK), 0) << "run " << n;
    EXPECT_EQ(ReadFile(run_dir(n) + "/args"), "plot.cmd\n");
    EXPECT_EQ(ReadFile(run_dir(n) + "/cwd"), dir.path() + "\n");
    EXPECT_EQ(ReadFile(run_dir(n) + "/files/plot.cmd"), kRouteCmd) << "run " << n;
  }
  EXPECT_NE(access(run_dir(kOnlinePlots + 2).c_str(), F_OK), 0) << "more than ten runs";

  // The online plots belong to the steps 2, 4, ..., 18: each profile starts at
  // the value of the point where its step began and the point reached is the
  // start of the next step.
  for (int n = 1; n <= kOnlinePlots; ++n) {
    const int k = 2 * n;
    const auto profile = Pairs(ReadFile(run_dir(n) + "/files/zsteep.dat"));
    const auto reached = Pairs(ReadFile(run_dir(n) + "/files/zsteep2.dat"));
    EXPECT_EQ(Lines(ReadFile(run_dir(n) + "/files/zsteep.dat")).size(), 50u) << "plot " << n;
    EXPECT_EQ(Lines(ReadFile(run_dir(n) + "/files/zsteep2.dat")).size(), 1u) << "plot " << n;
    ASSERT_EQ(profile.size(), 50u);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(profile[0].first, 0.0);
    EXPECT_TRUE(Near(profile[0].second, rows[k].f, kSixDigits))
        << "plot " << n << ": " << profile[0].second << " vs " << rows[k].f;
    EXPECT_EQ(reached[0].first, 1.0);
    EXPECT_TRUE(Near(reached[0].second, rows[k + 1].f, kSixDigits))
        << "plot " << n << ": " << reached[0].second << " vs " << rows[k + 1].f;
  }

  // The final plot shows the route: 20 lines in both files, the table's
  // points, not the point reached by the last step.
  const int last = kOnlinePlots + 1;
  const std::string route = ReadFile(run_dir(last) + "/files/zsteep.dat");
  EXPECT_EQ(ReadFile(run_dir(last) + "/files/zsteep2.dat"), route);
  EXPECT_EQ(Lines(route).size(), static_cast<size_t>(kSteps));
  const auto points = Pairs(route);
  ASSERT_EQ(points.size(), static_cast<size_t>(kSteps));
  for (int k = 0; k < kSteps; ++k) {
    EXPECT_TRUE(Near(points[k].first, rows[k].x, kSixDigits)) << k;
    EXPECT_TRUE(Near(points[k].second, rows[k].y, kSixDigits)) << k;
  }
  // The files left behind are the final plot's.
  EXPECT_EQ(dir.Read("zsteep.dat"), route);
  EXPECT_EQ(dir.Read("zsteep2.dat"), route);
  EXPECT_EQ(dir.Read("plot.cmd"), kRouteCmd);
}

TEST(Dravin, TheSameSeedTakesTheSameRouteAndAnotherSeedAnotherStart) {
  // Standard output, and the route file the run leaves, of a run with `args`.
  const auto run = [](const std::vector<std::string>& args) {
    ScratchDir dir;
    const auto r =
        RunProgram(kDravin, args, dir.path(), {{"PATH", nms::test_support::PathWithFakeGnuplot()}});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    return std::make_pair(r.out, dir.Read("zsteep.dat"));
  };
  const auto first_row = [](const std::string& out) { return Lines(out)[kSteps + 1]; };
  for (const char* seed : {"0", "1", "12345", "4294967295"}) {
    const auto a = run({"--seed", seed});
    const auto b = run({std::string("--seed=") + seed});
    EXPECT_EQ(a, b) << "seed " << seed;
    ASSERT_EQ(Lines(a.first).size(), static_cast<size_t>(2 * kSteps + 1)) << a.first;
    Row row;
    ASSERT_TRUE(ParseRow(first_row(a.first), row));
    EXPECT_GE(row.x, 0.0);
    EXPECT_LE(row.x, 2.0);
    EXPECT_GE(row.y, 0.0);
    EXPECT_LE(row.y, 2.0);
  }
  // Leading zeros name the same number.
  EXPECT_EQ(run({"--seed", "007"}), run({"--seed", "7"}));
  std::set<std::string> starts;
  // 0 among them: the C library's generator takes a seed of 0 as 1.
  for (const char* seed : {"0", "1", "2", "3", "4294967295"}) {
    starts.insert(first_row(run({"--seed", seed}).first));
  }
  EXPECT_EQ(starts.size(), 5u) << "each seed its own start";
}

}  // namespace
