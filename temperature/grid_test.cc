// The surface on griddat.dat's grid and its range over the map area.
#include "temperature/grid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "temperature/surface.h"
#include "temperature/varmik.h"
#include "testing/child.h"

namespace {

using nms::test_support::RunChild;
using nms::test_support::ScratchDir;
using nms::varmik::maparea::AreaRange;
using nms::varmik::maparea::Grid;
using nms::varmik::maparea::Inside;
using nms::varmik::maparea::Range;
using nms::varmik::maparea::ReadRings;
using nms::varmik::maparea::Ring;
using nms::varmik::maparea::Rings;
using nms::varmik::maparea::SurfaceGrid;

// The surface of coefficients c0 .. c5.
nms::varmik::Surface Coefficients(std::vector<double> c) {
  return {NRVec<double>(c.data(), static_cast<int>(c.size()))};
}

Rings Square(double x0, double y0, double x1, double y1) {
  return {Ring{{x0, x1, x1, x0}, {y0, y0, y1, y1}}};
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

}  // namespace
