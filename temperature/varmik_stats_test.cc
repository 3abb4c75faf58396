// varmik --stats and the warning about a surface that strays beyond the data,
// as a user sees them: runs in a scratch directory with the stand-in gnuplot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temperature/map_fixture.h"
#include "testing/child.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::ScratchDir;
using nms::varmik::map_fixture::City;
using nms::varmik::map_fixture::CityFile;

constexpr const char* kRunFiles[] = {"datcrd", "rescrd", "griddat.dat", "map.cmd"};

ChildResult Varmik(const ScratchDir& dir, const std::vector<std::string>& args) {
  return nms::test_support::RunProgram(nms::varmik::map_fixture::kVarmik, args, dir.path(),
                                       {{"PATH", nms::test_support::PathWithFakeGnuplot()},
                                        {"FAKE_GNUPLOT_LOG", dir.file("gnuplot-log")}});
}

void CopySample(const ScratchDir& dir, const char* region) {
  nms::varmik::map_fixture::CopyExample(dir, region);
}

// The lines after the result table's last row, which --stats adds.
std::vector<std::string> StatsLines(const std::string& out) {
  const std::size_t at = out.rfind("\n\n");
  if (at == std::string::npos) return {};
  return nms::test_support::Lines(out.substr(at + 2));
}

// A plain run and a run with --stats in two folders holding the same files.
struct Pair {
  ScratchDir plain_dir, stats_dir;
  ChildResult plain, stats;
};

template <class Setup>
void RunBoth(Pair& p, Setup setup) {
  setup(p.plain_dir);
  setup(p.stats_dir);
  p.plain = Varmik(p.plain_dir, {});
  p.stats = Varmik(p.stats_dir, {"--stats"});
}

// --stats leaves the plain run as it is and adds an empty line and its five
// lines after the table: the same standard output before them, the same
// standard error, files and status.
TEST(VarmikStats, ThePlainRunFollowedByFiveLines) {
  for (const char* region : {"finland", "sweden"}) {
    Pair p;
    RunBoth(p, [&](const ScratchDir& d) { CopySample(d, region); });
    ASSERT_TRUE(p.plain.exited && p.plain.status == 0) << region << p.plain.err;
    ASSERT_TRUE(p.stats.exited && p.stats.status == 0) << region << p.stats.err;
    ASSERT_EQ(p.stats.out.rfind(p.plain.out, 0), 0u) << region << p.stats.out;
    const std::string added = p.stats.out.substr(p.plain.out.size());
    EXPECT_EQ(added.rfind("\ndata cities: ", 0), 0u) << region << added;
    EXPECT_EQ(nms::test_support::Lines(added).size(), 6u) << region << added;
    EXPECT_EQ(p.stats.err, p.plain.err) << region;
    EXPECT_EQ(p.plain.err.find("warning"), std::string::npos) << region << p.plain.err;
    for (const char* f : kRunFiles) {
      EXPECT_EQ(p.stats_dir.Read(f), p.plain_dir.Read(f)) << region << " " << f;
    }
  }
}

TEST(VarmikStats, WithoutCheckCities) {
  ScratchDir dir;
  nms::varmik::map_fixture::WriteCities(dir, nms::varmik::map_fixture::ExactDataCities(), {});
  const ChildResult r = Varmik(dir, {"--stats"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  const std::vector<std::string> lines = StatsLines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  // The data lie exactly on a quadratic: residuals are rounding, and which
  // city has the largest is rounding's choice.
  EXPECT_EQ(lines[0].rfind("data cities: 8, RMS residual 0.00 \u00b0C, largest 0.00 at ", 0), 0u)
      << lines[0];
  EXPECT_EQ(lines[1], "check cities: 0");
  EXPECT_EQ(lines[2].rfind("leave-one-out: RMS error 0.00 \u00b0C, largest 0.00 at ", 0), 0u)
      << lines[2];
}

// Where a data city alone decides part of the fit, leaving it out leaves the
// fit undetermined: the line says so instead of dividing by 1 - 1.
TEST(VarmikStats, LeaveOneOutIsNotDefinedWhereALeverageIsOne) {
  std::vector<City> six = nms::varmik::map_fixture::ExactDataCities();
  six.resize(6);
  const std::vector<City> line_and_one = {{"L1", "1", "1", "3"}, {"L2", "2", "1", "4"},
                                          {"L3", "3", "1", "6"}, {"L4", "4", "1", "5"},
                                          {"L5", "5", "1", "7"}, {"Off", "3", "5", "2"}};
  const std::string why = ": too few cities, or the others on one line or conic)";
  struct Case {
    const char* what;
    std::vector<City> data;
    std::string line;
  };
  const Case cases[] = {
      {"six cities for six coefficients", six,
       "leave-one-out: not defined: the other data cities do not determine the fit without "
       "Bravo and 5 more (their leverage is 1" +
           why},
      {"one city off a line", line_and_one,
       "leave-one-out: not defined: the other data cities do not determine the fit without "
       "Off (its leverage is 1" +
           why},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    nms::varmik::map_fixture::WriteCities(dir, c.data, {});
    const ChildResult r = Varmik(dir, {"--stats"});
    ASSERT_TRUE(r.exited && r.status == 0) << c.what << r.err;
    const std::vector<std::string> lines = StatsLines(r.out);
    ASSERT_EQ(lines.size(), 5u) << c.what << r.out;
    EXPECT_EQ(lines[2], c.line) << c.what;
  }
}

// T = 0.25 x^2 + 0.25 y^2 + x + 0.5 y + 5, exact in single precision at the
// cities below, over a map area that is the whole box (0, 9) x (0, 16).
std::string SurfaceCities(const std::vector<std::pair<int, int>>& at) {
  std::vector<City> cities;
  for (const auto& [x, y] : at) {
    const double t = 0.25 * x * x + 0.25 * y * y + x + 0.5 * y + 5;
    cities.push_back({"C" + std::to_string(cities.size()), std::to_string(x), std::to_string(y),
                      std::to_string(t)});
  }
  return CityFile(cities);
}

// Stations crowded in one corner leave the surface free far from them: the
// run warns, with or without --stats, naming the worst point. Spread over the
// box, the same surface stays within the data's temperatures.
TEST(VarmikStats, WarnsWhenStationsCrowdInOneCorner) {
  const std::string corner =
      SurfaceCities({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}, {2, 1}, {1, 2}, {2, 2}});
  const std::string spread =
      SurfaceCities({{0, 0}, {9, 0}, {0, 16}, {9, 16}, {4, 8}, {2, 12}, {7, 3}, {6, 11}});
  const std::string warning =
      "varmik: warning: the fitted surface reaches 106.25 \u00b0C at 9.00,16.00 in the map "
      "area, beyond the data's 5.00 to 10.00 \u00b0C: the quadratic extrapolates there; "
      "stations nearby would hold it\n";
  struct Case {
    const char* what;
    std::string data;
    std::string err;
  };
  const Case cases[] = {{"corner", corner, warning}, {"spread", spread, ""}};
  for (const Case& c : cases) {
    Pair p;
    RunBoth(p, [&](const ScratchDir& d) {
      d.Write("initdata.dat", c.data);
      d.Write("resdata.dat", "0\n");
      d.Write("bordfin.dat", "0 0\n9 0\n9 16\n0 16\n");
      d.Write("bordala.dat", "");
    });
    EXPECT_TRUE(p.plain.exited && p.plain.status == 0) << c.what;
    EXPECT_EQ(p.plain.err, c.err) << c.what;
    EXPECT_EQ(p.stats.err, c.err) << c.what;
  }
}

// Two data cities far outside the box (x = -3e38 and 3e38, 8 degrees apart)
// leave a surface that varies by some 1e-75 over the map area: flat beside
// the data, so no isotherm levels (not levels of 1e-75 degrees).
TEST(VarmikStats, ASurfaceFlatBesideTheDataHasNoLevels) {
  ScratchDir dir;
  nms::varmik::map_fixture::WriteCities(
      dir, {{"West", "-3e38", "5", "4"}, {"East", "3e38", "5", "12"}}, {});
  const ChildResult r = Varmik(dir, {"--stats"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  const std::vector<std::string> lines = StatsLines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[3],
            "map area: the fitted surface runs from 0.00 to 0.00 \u00b0C; the data from 4.00 to "
            "12.00 \u00b0C");
  EXPECT_EQ(lines[4], "isotherms: none, the surface is flat over the map area");
}

}  // namespace
