// Marching squares against surfaces whose isolines are known exactly.
#include "drawing/isolines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using nms::drawing::Grid;
using nms::drawing::Isoline;
using nms::drawing::Length;
using nms::drawing::Piece;

// Interpolation along an edge is exact for a linear surface; on a curved one
// the straight chord between crossings departs from the curve by at most
// h^2 / (8 r) for a grid step h and radius of curvature r: below 1e-3 for the
// circles here (h = 0.1, r >= 2), with room for the crossing's own error.
constexpr double kLinearTolerance = 1e-12;
constexpr double kCircleTolerance = 2e-3;

// A grid of step 0.1 (running sums) over 0..9 by -0.5..16, with surface f, inside where
// `inside` says.
Grid MakeGrid(const std::function<double(double, double)>& f,
              const std::function<bool(double, double)>& inside = nullptr) {
  Grid g;
  for (double x = 0.0; x <= 9.0; x += 0.1) g.x.push_back(x);
  for (double y = -0.5; y <= 16.0; y += 0.1) g.y.push_back(y);
  for (const double y : g.y) {
    for (const double x : g.x) {
      g.t.push_back(f(x, y));
      g.inside.push_back(!inside || inside(x, y) ? 1 : 0);
    }
  }
  return g;
}

bool Closed(const Piece& p) {
  return p.x.size() > 2 && p.x.front() == p.x.back() && p.y.front() == p.y.back();
}

TEST(Isoline, APlaneGivesOneStraightPieceAcrossTheGrid) {
  const Grid g = MakeGrid([](double x, double y) { return 2 * x + 0 * y; });
  const std::vector<Piece> pieces = Isoline(g, 8.1);  // x = 4.05
  ASSERT_EQ(pieces.size(), 1u);
  const Piece& p = pieces[0];
  EXPECT_FALSE(Closed(p));
  EXPECT_EQ(p.x.size(), g.y.size());  // one crossing per row
  for (std::size_t k = 0; k < p.x.size(); ++k) EXPECT_NEAR(p.x[k], 4.05, kLinearTolerance);
  EXPECT_NEAR(Length(p), 16.5, 1e-9);
  // Levels beyond the values: nothing.
  EXPECT_TRUE(Isoline(g, -1).empty());
  EXPECT_TRUE(Isoline(g, 100).empty());
}

TEST(Isoline, ACircleIsOneClosedPieceOnTheCircle) {
  const Grid g = MakeGrid([](double x, double y) { return std::hypot(x - 4.5, y - 8); });
  for (const double r : {2.0, 3.3, 4.4}) {
    const std::vector<Piece> pieces = Isoline(g, r);
    ASSERT_EQ(pieces.size(), 1u) << r;
    const Piece& p = pieces[0];
    EXPECT_TRUE(Closed(p)) << r;
    for (std::size_t k = 0; k < p.x.size(); ++k) {
      EXPECT_NEAR(std::hypot(p.x[k] - 4.5, p.y[k] - 8), r, kCircleTolerance) << r;
    }
    EXPECT_NEAR(Length(p), 2 * M_PI * r, 2 * M_PI * r * 1e-3) << r;
  }
}

TEST(Isoline, OnlyCellsInsideTheMapAreaCarryLines) {
  // The circle of radius 3 over a map area of x < 4.5: its left half only,
  // ending within one cell of the edge.
  const Grid g = MakeGrid([](double x, double y) { return std::hypot(x - 4.5, y - 8); },
                          [](double x, double) { return x < 4.5; });
  const std::vector<Piece> pieces = Isoline(g, 3.0);
  ASSERT_EQ(pieces.size(), 1u);
  const Piece& p = pieces[0];
  EXPECT_FALSE(Closed(p));
  double most_x = -1;
  for (std::size_t k = 0; k < p.x.size(); ++k) most_x = std::max(most_x, p.x[k]);
  EXPECT_LE(most_x, 4.4 + 1e-9);
  EXPECT_GE(most_x, 4.3);
  EXPECT_NEAR(Length(p), M_PI * 3, 0.25);
  // Nothing inside: nothing.
  EXPECT_TRUE(
      Isoline(MakeGrid([](double x, double) { return x; }, [](double, double) { return false; }),
              4.05)
          .empty());
}

TEST(Isoline, SaddlesAreJoinedByTheMeanOfTheCell) {
  // t = (x - 4.55)(y - 8.05): the zero isoline is the two lines x = 4.55 and
  // y = 8.05, crossing in the middle of a cell whose mean is 0 (>= the
  // level): the upper corners join, giving four pieces that each end there.
  const Grid g = MakeGrid([](double x, double y) { return (x - 4.55) * (y - 8.05); });
  const std::vector<Piece> pieces = Isoline(g, 1.0);
  // A level off the saddle: two hyperbola branches, t = 1.
  ASSERT_EQ(pieces.size(), 2u);
  for (const Piece& p : pieces) {
    for (std::size_t k = 0; k < p.x.size(); ++k) {
      // Linear interpolation of a bilinear surface along an edge is exact.
      EXPECT_NEAR((p.x[k] - 4.55) * (p.y[k] - 8.05), 1.0, 1e-9);
    }
  }
  const std::vector<Piece> level0 = Isoline(g, 0.0);
  std::size_t points = 0;
  for (const Piece& p : level0) {
    for (std::size_t k = 0; k < p.x.size(); ++k) {
      ++points;
      EXPECT_NEAR((p.x[k] - 4.55) * (p.y[k] - 8.05), 0.0, 1e-9);
    }
  }
  EXPECT_EQ(points, g.x.size() + g.y.size());  // each line crosses every row or column
}

}  // namespace
