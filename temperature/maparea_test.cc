#include "temperature/maparea.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "temperature/varmik.h"
#include "testing/child.h"

namespace {

using nms::test_support::RunChild;
using nms::test_support::ScratchDir;
using nms::varmik::maparea::AreaRange;
using nms::varmik::maparea::BorderRings;
using nms::varmik::maparea::Grid;
using nms::varmik::maparea::Inside;
using nms::varmik::maparea::IsothermLevels;
using nms::varmik::maparea::LevelText;
using nms::varmik::maparea::Range;
using nms::varmik::maparea::ReadRings;
using nms::varmik::maparea::Ring;
using nms::varmik::maparea::Rings;
using nms::varmik::maparea::SurfaceGrid;

// A square from 0 to 4 with comments, a line of text and a trailing comment,
// then after a blank line a two-point piece (no ring), then a square hole
// from 1 to 3 ended by the file's end without a blank line.
constexpr const char* kOuterAndHole =
    "# outer border\n"
    "0 0\n4 0   # corner\n4 4\nnot a point\n0 4\n# still the same ring\n0 0\n"
    "\n"
    "7 7\n8 8\n"
    "  \n"
    "1 1\n3 1\n3 3\n1 3";

// The surface of coefficients c0 .. c5.
nms::varmik::Surface Coefficients(std::vector<double> c) {
  return {NRVec<double>(c.data(), static_cast<int>(c.size()))};
}

Rings Square(double x0, double y0, double x1, double y1) {
  return {Ring{{x0, x1, x1, x0}, {y0, y0, y1, y1}}};
}

TEST(MapAreaRings, ReadAsGnuplotReadsLineData) {
  ScratchDir dir;
  dir.Write("border.dat", kOuterAndHole);
  const Rings rings = ReadRings(dir.file("border.dat").c_str());
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0].x, (std::vector<double>{0, 4, 4, 0, 0}));
  EXPECT_EQ(rings[0].y, (std::vector<double>{0, 0, 4, 4, 0}));
  EXPECT_EQ(rings[1].x, (std::vector<double>{1, 3, 3, 1}));
  EXPECT_EQ(rings[1].y, (std::vector<double>{1, 1, 3, 3}));

  EXPECT_TRUE(ReadRings(dir.file("missing.dat").c_str()).empty());
  EXPECT_TRUE(ReadRings(dir.path().c_str()).empty());  // a folder cannot be read
  dir.Write("empty.dat", "# nothing\n\n\n");
  EXPECT_TRUE(ReadRings(dir.file("empty.dat").c_str()).empty());
  // A pipe in the border file's place is not waited for; a device that never
  // ends is not read.
  ASSERT_EQ(mkfifo(dir.file("pipe.dat").c_str(), 0600), 0);
  EXPECT_TRUE(ReadRings(dir.file("pipe.dat").c_str()).empty());
  EXPECT_TRUE(ReadRings("/dev/zero").empty());
}

TEST(MapAreaRings, EvenOddOverAllRings) {
  ScratchDir dir;
  dir.Write("border.dat", kOuterAndHole);
  const Rings holed = ReadRings(dir.file("border.dat").c_str());
  // Two squares overlapping in [2, 4] x [0, 2]: the overlap is outside.
  Rings overlapping = Square(0, 0, 4, 2);
  overlapping.push_back(Square(2, 0, 6, 2)[0]);
  struct Case {
    const Rings* rings;
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {&holed, 0.5, 0.5, true},    {&holed, 3.5, 2.0, true},    {&holed, 2.0, 2.0, false},
      {&holed, 5.0, 2.0, false},   {&holed, -1, 2.0, false},    {&holed, 2.0, 4.5, false},
      {&holed, 0.5, 1.0, true},  // level with the hole's corners, left of it
      {&overlapping, 1, 1, true},  {&overlapping, 3, 1, false}, {&overlapping, 5, 1, true},
      {&overlapping, 7, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Inside(*c.rings, c.x, c.y), c.inside) << c.x << "," << c.y;
  }
  EXPECT_TRUE(Inside(Rings(), -100, 1e9));
}

TEST(MapAreaRings, BorderRingsReadBothFilesInTheCurrentFolder) {
  ScratchDir dir;
  dir.Write("bordfin.dat", "0 0\n4 0\n4 4\n0 4\n");
  dir.Write("bordala.dat", "1 1\n3 1\n3 3\n1 3\n\n10 10\n11 10\n11 11\n");
  auto count = [] {
    const Rings rings = BorderRings();
    std::printf("%zu %g %g %d %d\n", rings.size(), rings[0].x[1], rings[2].x[0],
                Inside(rings, 0.5, 0.5) ? 1 : 0, Inside(rings, 2, 2) ? 1 : 0);
  };
  EXPECT_EQ(RunChild(count, "", dir.path()).out, "3 4 10 1 0\n");
  EXPECT_EQ(
      RunChild([] { std::printf("%zu\n", BorderRings().size()); }, "", ScratchDir().path()).out,
      "0\n");
}

// The grid's points and values are griddat.dat's: every line of the file is
// the "%-6.2f" text of x[i], y[j] and t, in the same order.
TEST(MapAreaGrid, SameRunningSumsAndValuesAsTheGridFile) {
  const nms::varmik::Surface c = Coefficients({0.5, -0.25, 0.25, 1, -0.5, 2});
  const Grid grid = SurfaceGrid(c, Rings());
  ASSERT_EQ(grid.x.size(), 91u);
  ASSERT_EQ(grid.y.size(), 166u);
  EXPECT_EQ(grid.x.back(), 8.999999999999984);
  EXPECT_EQ(grid.y.back(), 15.99999999999996);
  EXPECT_LT(grid.y[5], 0.0);
  ASSERT_EQ(grid.t.size(), 91u * 166u);
  for (char in : grid.inside) EXPECT_EQ(in, 1);

  ScratchDir dir;
  const auto made = RunChild([&] { MakeIsoFile(c.coef); }, "", dir.path());
  ASSERT_TRUE(made.exited && made.status == 0) << made.out << made.err;
  std::istringstream file(dir.Read("griddat.dat"));
  std::string line;
  char text[64];
  for (std::size_t j = 0; j < grid.y.size(); ++j) {
    for (std::size_t i = 0; i < grid.x.size(); ++i) {
      ASSERT_TRUE(std::getline(file, line));
      const double t = grid.t[j * grid.x.size() + i];
      std::snprintf(text, sizeof text, "%-6.2f%-6.2f%-6.2f", grid.x[i], grid.y[j], t);
      ASSERT_EQ(line, text) << i << "," << j;
      NRVec<double> p(2);
      p[0] = grid.x[i];
      p[1] = grid.y[j];
      ASSERT_EQ(t, Quadratic(p, c.coef));
    }
    ASSERT_TRUE(std::getline(file, line));
    ASSERT_EQ(line, "");
  }
}

// The grid's mask, found a row at a time, is Inside() at every point, on the
// bundled samples' borders (hundreds of points, islands and lakes).
TEST(MapAreaGrid, MaskIsInsideAtEveryPoint) {
  const nms::varmik::Surface c = Coefficients({0, 0, 0, 0, 0, 1});
  for (const char* region : {"finland", "sweden"}) {
    const std::string folder = std::string(NMS_SOURCE_DIR) + "/examples/" + region + "/";
    Rings rings = ReadRings((folder + "bordfin.dat").c_str());
    for (Ring& r : ReadRings((folder + "bordala.dat").c_str())) rings.push_back(r);
    ASSERT_GE(rings.size(), 2u) << region;
    const Grid grid = SurfaceGrid(c, rings);
    int inside = 0;
    for (std::size_t j = 0; j < grid.y.size(); ++j) {
      for (std::size_t i = 0; i < grid.x.size(); ++i) {
        const bool want = Inside(rings, grid.x[i], grid.y[j]);
        ASSERT_EQ(grid.inside[j * grid.x.size() + i], want ? 1 : 0) << region << i << "," << j;
        inside += want;
      }
    }
    // The country covers a good part of the box, not all of it.
    EXPECT_GT(inside, 1000) << region;
    EXPECT_LT(inside, 91 * 166 / 2) << region;
  }
}

TEST(MapAreaGrid, RangeOverTheInsidePoints) {
  // T = x - y: over the square x in [2.05, 4.05], y in [3.05, 5.05] the
  // lowest value is at the grid point (2.1, 5.0), the highest at (4.0, 3.1).
  const nms::varmik::Surface c = Coefficients({0, 0, 0, 1, -1, 0});
  const Rings square = Square(2.05, 3.05, 4.05, 5.05);
  const Grid grid = SurfaceGrid(c, square);
  int inside = 0;
  for (char in : grid.inside) inside += in;
  EXPECT_EQ(inside, 20 * 20);
  const Range r = AreaRange(grid);
  // The grid's running sums differ from the decimals by a few ulps.
  constexpr double kRunningSumSlack = 1e-12;
  EXPECT_NEAR(r.lo, 2.1 - 5.0, kRunningSumSlack);
  EXPECT_NEAR(r.x_lo, 2.1, kRunningSumSlack);
  EXPECT_NEAR(r.y_lo, 5.0, kRunningSumSlack);
  EXPECT_NEAR(r.hi, 4.0 - 3.1, kRunningSumSlack);
  EXPECT_NEAR(r.x_hi, 4.0, kRunningSumSlack);
  EXPECT_NEAR(r.y_hi, 3.1, kRunningSumSlack);

  // A ring beyond the grid leaves no point inside: the range of the box.
  const Range box = AreaRange(SurfaceGrid(c, Square(20, 20, 30, 30)));
  EXPECT_EQ(box.lo, 0.0 - 15.99999999999996);
  EXPECT_EQ(box.x_lo, 0.0);
  EXPECT_NEAR(box.hi, 9.0 + 0.5, kRunningSumSlack);
  EXPECT_NEAR(box.y_hi, -0.5, kRunningSumSlack);
}

TEST(MapAreaLevels, RoundStepsWithinTheRange) {
  struct Case {
    double lo, hi;
    std::vector<double> levels;
  };
  const Case cases[] = {
      {-1.85, 8.40, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {6.6, 24.4, {8, 10, 12, 14, 16, 18, 20, 22, 24}},
      {0, 10, {0, 2, 4, 6, 8, 10}},
      {-500, 0, {-500, -400, -300, -200, -100, 0}},
      {8.55, 9.40, {8.6, 8.7, 8.8, 8.9, 9.0, 9.1, 9.2, 9.3, 9.4}},
      {0.05, 0.95, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}},
      {-3.1, 7.4, {-2, 0, 2, 4, 6}},
      {0.3, 1.2, {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2}},
      {-0.5, 0.5, {-0.4, -0.2, 0, 0.2, 0.4}},
      {12000, 57000, {15000, 20000, 25000, 30000, 35000, 40000, 45000, 50000, 55000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsothermLevels(c.lo, c.hi), c.levels) << c.lo << " to " << c.hi;
  }
  // No isotherms of a flat, empty or not finite range.
  EXPECT_TRUE(IsothermLevels(20, 20).empty());
  EXPECT_TRUE(IsothermLevels(5, 5.000000000000018).empty());  // flat up to rounding
  EXPECT_EQ(IsothermLevels(1e-12, 2e-12).size(), 6u);         // small, but not rounding
  EXPECT_TRUE(IsothermLevels(3, 2).empty());
  EXPECT_TRUE(IsothermLevels(NAN, 2).empty());
  EXPECT_TRUE(IsothermLevels(0, INFINITY).empty());
}

// Over many ranges of every scale: ascending, within the range, at most 10
// and at least 4, on one round step, each reading back from its text.
TEST(MapAreaLevels, AboutFiveToTenOnOneRoundStep) {
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> unit(-1, 1);
  int fewest = 100;
  for (int trial = 0; trial < 5000; ++trial) {
    const double scale = std::pow(10.0, std::floor(12 * unit(random)));
    const double a = scale * 50 * unit(random);
    const double b = a + scale * (1 + 99 * (unit(random) + 1) / 2);
    const std::vector<double> levels = IsothermLevels(a, b);
    ASSERT_GE(levels.size(), 4u) << a << " " << b;
    ASSERT_LE(levels.size(), 10u) << a << " " << b;
    fewest = std::min<int>(fewest, static_cast<int>(levels.size()));
    const double step = levels[1] - levels[0];
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    bool round = false;
    for (double m : {1.0, 2.0, 2.5, 5.0}) round = round || std::fabs(mantissa - m) < 1e-6;
    EXPECT_TRUE(round) << step;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      EXPECT_GE(levels[i], a);
      EXPECT_LE(levels[i], b);
      if (i > 0) {
        EXPECT_NEAR(levels[i] - levels[i - 1], step, step * 1e-6);
      }
      EXPECT_EQ(std::strtod(LevelText(levels[i]).c_str(), nullptr), levels[i]);
    }
  }
  EXPECT_GE(fewest, 4);
}

TEST(MapAreaLevels, LevelText) {
  struct Case {
    double level;
    const char* text;
  };
  const Case cases[] = {
      {-1, "-1"},      {2.5, "2.5"},       {0.25, "0.25"}, {-0.0, "0"},
      {0.0, "0"},      {8.6, "8.6"},       {-500, "-500"}, {0.1 + 0.2, "0.30000000000000004"},
      {1e20, "1e+20"}, {-3e-12, "-3e-12"},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelText(c.level), c.text) << c.level;
}

}  // namespace
