// Tests of the route picture's geometry: its region, its contour levels, the
// points where the labels of a level may stand, and its title.
#include "descent/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using nms::dravin::picture::Box;
using nms::dravin::picture::Label;
using nms::dravin::picture::Route;

TEST(RoutePicture, LevelsAreOneAndThreeTimesPowersOfTenWithinTheRange) {
  const std::vector<double> all = {0.01, 0.03, 0.1, 0.3, 1, 3, 10, 30, 100, 300, 1000};
  struct Case {
    double lo, hi;
    std::vector<double> levels;
  };
  const Case cases[] = {
      {0, 1e9, all},
      {0.05, 50, {0.1, 0.3, 1, 3, 10, 30}},
      {0.1, 30, {0.3, 1, 3, 10}},  // strictly inside: the ends have no line
      {2, 2.5, {}},
      {1e4, 1e5, {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> got = nms::dravin::picture::Levels(c.lo, c.hi);
    ASSERT_EQ(got.size(), c.levels.size()) << c.lo << " " << c.hi;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k], c.levels[k], 1e-12 * c.levels[k]) << c.lo << " " << c.hi;
    }
  }
  // Evenly spaced in log10 f, half a decade apart to within the rounding of 3.
  for (std::size_t k = 1; k < all.size(); ++k) {
    EXPECT_NEAR(std::log10(all[k] / all[k - 1]), 0.5, 0.03);
  }
}

TEST(RoutePicture, RegionHoldsRouteAndMinimumWithAMarginInAShapeThatFits) {
  const Route routes[] = {
      {{0.4, 0.78}, {1.07, 0.61}, {30, 0.05}},
      {{1.83, 0.77}, {0.27, 0.6}, {957, 0.05}},  // wide: grows in height
      {{0.9, 0.95}, {1.9, 0.9}, {100, 0.01}},    // tall: grows in width
      {{1.0}, {1.0}, {0}},                       // the minimum alone
  };
  for (const Route& r : routes) {
    const Box b = nms::dravin::picture::Region(r);
    const double w = b.xhi - b.xlo, h = b.yhi - b.ylo;
    std::vector<double> xs = r.x, ys = r.y;
    xs.push_back(1);
    ys.push_back(1);
    for (std::size_t k = 0; k < xs.size(); ++k) {
      EXPECT_GE(xs[k] - b.xlo, 0.05) << "margin";
      EXPECT_GE(b.xhi - xs[k], 0.05);
      EXPECT_GE(ys[k] - b.ylo, 0.05);
      EXPECT_GE(b.yhi - ys[k], 0.05);
    }
    EXPECT_LE(w, nms::dravin::picture::kMaxAspect * h * (1 + 1e-12));
    EXPECT_LE(h, nms::dravin::picture::kMaxAspect * w * (1 + 1e-12));
  }
}

TEST(RoutePicture, LevelCrossingsLieWhereTheInterpolantMeetsTheLevel) {
  // z = x + 2 y on the grid x = 0, 1, 2 and y = 0, 1: a plane, so that its
  // linear interpolant along an edge is the plane itself.
  const std::vector<double> x = {0, 1, 2}, y = {0, 1};
  std::vector<double> z;
  for (double xi : x) {
    for (double yj : y) z.push_back(xi + 2 * yj);
  }
  const std::vector<Label> at = nms::dravin::picture::LevelCrossings(x, y, z, 1.5);
  // Edges crossed: (0,0)-(0,1) at y 0.75, (1,0)-(2,0) at x 1.5, (1,0)-(1,1)
  // at y 0.25.
  ASSERT_EQ(at.size(), 3u);
  for (const Label& p : at) EXPECT_DOUBLE_EQ(p.x + 2 * p.y, 1.5) << p.x << " " << p.y;
  // A level at a grid value: the edges that only touch it are not crossed.
  for (const Label& p : nms::dravin::picture::LevelCrossings(x, y, z, 2)) {
    EXPECT_DOUBLE_EQ(p.x + 2 * p.y, 2.0);
  }
  EXPECT_TRUE(nms::dravin::picture::LevelCrossings(x, y, z, 9).empty());
}

TEST(RoutePicture, TitleNamesStartFinalValueStepsAndSeed) {
  const Route r = {{0.54951, 0.7, 0.77807}, {0.092947, 0.5, 0.60081}, {4.5712, 1, 0.051422}};
  const unsigned seed = 5;
  EXPECT_EQ(nms::dravin::picture::RouteTitle(r, &seed),
            "Steepest descent on Rosenbrock's function, seed 5\\n"
            "from (0.5495, 0.0929): f = 0.0514 after 2 steps");
  EXPECT_EQ(nms::dravin::picture::RouteTitle(r, nullptr),
            "Steepest descent on Rosenbrock's function\\n"
            "from (0.5495, 0.0929): f = 0.0514 after 2 steps");
}

}  // namespace
