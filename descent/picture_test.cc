// Tests of the route picture's geometry without gnuplot: its region, its
// contour levels, the placed contours and labels, and its title.
#include "descent/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using nms::dravin::picture::Box;
using nms::dravin::picture::Label;
using nms::dravin::picture::Route;
using nms::dravin::picture::kGridPoints;

std::string LevelText(double level) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", level);
  return text;
}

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

// Rosenbrock's function in long double, independent of the program's.
double F(double x, double y) {
  const long double a = 1.0L - x, b = y - static_cast<long double>(x) * x;
  return static_cast<double>(a * a + 100 * b * b);
}

// log10 f as the picture contours it: floored at -12, where f is 0.
double LogF(double x, double y) { return std::max(-12.0, std::log10(F(x, y))); }

// A contour point lies on an edge of the grid (kGridPoints along the longer
// side of the region) where the linear interpolant of log10 f between the
// edge's ends meets the level: found here from the grid's definition and
// this file's own f, to within what the two f's rounding moves the crossing.
constexpr double kGridLine = 1e-6;  // of a step: a point on a grid line
constexpr double kCrossing = 1e-6;  // of a step: the crossing's place along its edge
TEST(RoutePicture, PlacementPutsContoursOnTheirLevelsAndLabelsOnTheirContours) {
  const Route routes[] = {
      {{0.4, 0.78, 0.8}, {1.07, 0.61, 0.64}, {30, 0.05, 0.04}},
      {{-1.2, -1.0, 0.2, 0.6}, {1.0, 1.1, -0.1, 0.35}, {24.2, 4.8, 1.6, 0.1}},
      {{1.0}, {1.0}, {0}},
  };
  for (const Route& route : routes) {
    const nms::dravin::picture::RoutePlacement placed = nms::dravin::picture::PlaceRoute(route);
    const Box& r = placed.region;
    const double scale = placed.area_w / (r.xhi - r.xlo);
    EXPECT_NEAR(placed.area_h / (r.yhi - r.ylo), scale, 1e-9 * scale) << "one scale";
    const double longer = std::max(r.xhi - r.xlo, r.yhi - r.ylo);
    const double nx = std::max(2.0, std::round(kGridPoints * (r.xhi - r.xlo) / longer));
    const double ny = std::max(2.0, std::round(kGridPoints * (r.yhi - r.ylo) / longer));
    const auto gx = [&](double i) { return r.xlo + (r.xhi - r.xlo) * i / (nx - 1); };
    const auto gy = [&](double j) { return r.ylo + (r.yhi - r.ylo) * j / (ny - 1); };
    ASSERT_FALSE(placed.levels.empty());
    ASSERT_EQ(placed.contours.size(), placed.levels.size());
    for (std::size_t k = 0; k < placed.levels.size(); ++k) {
      const double level = std::log10(placed.levels[k]);
      EXPECT_FALSE(placed.contours[k].empty()) << placed.levels[k];
      for (const auto& piece : placed.contours[k]) {
        for (std::size_t p = 0; p < piece.x.size(); ++p) {
          const double fi = (piece.x[p] - r.xlo) / (r.xhi - r.xlo) * (nx - 1);
          const double fj = (piece.y[p] - r.ylo) / (r.yhi - r.ylo) * (ny - 1);
          const bool on_column = std::fabs(fi - std::round(fi)) < kGridLine;
          ASSERT_TRUE(on_column || std::fabs(fj - std::round(fj)) < kGridLine) << fi << " " << fj;
          // The edge's ends, and the place of the point along it, 0 to 1.
          double la, lb, along;
          if (on_column) {
            const double i = std::round(fi), j = std::min(std::floor(fj), ny - 2.0);
            la = LogF(gx(i), gy(j));
            lb = LogF(gx(i), gy(j + 1));
            along = fj - j;
          } else {
            const double j = std::round(fj), i = std::min(std::floor(fi), nx - 2.0);
            la = LogF(gx(i), gy(j));
            lb = LogF(gx(i + 1), gy(j));
            along = fi - i;
          }
          ASSERT_NE(la, lb);
          EXPECT_NEAR(along, (level - la) / (lb - la), kCrossing)
              << placed.levels[k] << " at " << piece.x[p] << " " << piece.y[p];
        }
      }
    }
    // Each label on a point of its level's contours, those of one level far
    // apart.
    for (const Label& l : placed.level_labels) {
      std::size_t k = 0;
      while (k < placed.levels.size() && l.text != LevelText(placed.levels[k])) ++k;
      ASSERT_LT(k, placed.levels.size()) << l.text;
      bool on = false;
      for (const auto& piece : placed.contours[k]) {
        for (std::size_t p = 0; p < piece.x.size(); ++p) {
          on = on || (piece.x[p] == l.x && piece.y[p] == l.y);
        }
      }
      EXPECT_TRUE(on) << l.text << " at " << l.x << " " << l.y;
      for (const Label& m : placed.level_labels) {
        if (&m == &l || m.text != l.text) continue;
        EXPECT_GE(std::hypot(m.x - l.x, m.y - l.y) * scale,
                  nms::dravin::picture::kSameLevelSpacing);
      }
    }
    // The first and the last step numbered, first, every number in the region.
    ASSERT_FALSE(placed.numbers.empty());
    EXPECT_EQ(placed.numbers[0].text, "0");
    if (route.x.size() > 1) {
      EXPECT_EQ(placed.numbers[1].text, std::to_string(route.x.size() - 1));
    }
    for (const Label& n : placed.numbers) {
      EXPECT_TRUE(n.x > r.xlo && n.x < r.xhi && n.y > r.ylo && n.y < r.yhi) << n.text;
    }
  }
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
