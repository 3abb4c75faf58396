// The isotherm levels and their text.
#include "temperature/levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using nms::varmik::maparea::AreaLevels;
using nms::varmik::maparea::IsothermLevels;
using nms::varmik::maparea::LevelText;

TEST(MapAreaLevels, RoundStepsWithinTheRange) {
  struct Case {
    double lo, hi;
    std::vector<double> levels;
  };
  // The step is the smallest that gives at most 10 levels. From 0 to 10 a step of 1 would give 11,
  // so 2 is taken; from 0.3 to 1.2 a step of 0.1 gives exactly 10 and stays. The lists are
  // compared as exact doubles, which holds because a level is one rounded quotient or product, not
  // a running sum.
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
  // A step of 1e-13 would give 11 levels, so 2e-13 is taken: 1.0, 1.2 and so on to 2.0, times
  // 1e-12.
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
    // The exponent runs from -12 to 11. The range is then 1 to 100 times scale wide and its ends
    // stay within 150 times scale, far from the 1e-9 share that counts as flat.
    const double scale = std::pow(10.0, std::floor(12 * unit(random)));
    const double a = scale * 50 * unit(random);
    const double b = a + scale * (1 + 99 * (unit(random) + 1) / 2);
    const std::vector<double> levels = IsothermLevels(a, b);
    // An ASSERT, because levels[1] is read below.
    ASSERT_GE(levels.size(), 4u) << a << " " << b;
    ASSERT_LE(levels.size(), 10u) << a << " " << b;
    fewest = std::min<int>(fewest, static_cast<int>(levels.size()));
    const double step = levels[1] - levels[0];
    // The 1e-9 catches a difference that rounding left just under a power of ten: for
    // 0.0999999999999 the floor would be -2 without it, and the mantissa about 10, which matches
    // none of the four.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    bool round = false;
    for (double m : {1.0, 2.0, 2.5, 5.0}) round = round || std::fabs(mantissa - m) < 1e-6;
    EXPECT_TRUE(round) << step;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      EXPECT_GE(levels[i], a);
      EXPECT_LE(levels[i], b);
      if (i > 0) {
        // The tolerance is a share of the step, since steps differ by many powers of ten between
        // trials.
        EXPECT_NEAR(levels[i] - levels[i - 1], step, step * 1e-6);
      }
      // Exact equality is meant: the text must give back the same double, also for levels under
      // 1e-9, which are written with "%.15g".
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
  // Both zeros print as "0", without a sign. 0.1 + 0.2 is not the double of 0.3, so it needs all
  // 17 decimals, while 1e20 and -3e-12 lie outside fixed point's reach.
  const Case cases[] = {
      {-1, "-1"},      {2.5, "2.5"},       {0.25, "0.25"}, {-0.0, "0"},
      {0.0, "0"},      {8.6, "8.6"},       {-500, "-500"}, {0.1 + 0.2, "0.30000000000000004"},
      {1e20, "1e+20"}, {-3e-12, "-3e-12"},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelText(c.level), c.text) << c.level;
}

// AreaLevels: IsothermLevels of the area's range, except for a range within
// 1e-9 of the largest magnitude of the range and the data's temperatures.
TEST(MapAreaLevels, NoneForASurfaceFlatBesideTheData) {
  struct Case {
    double lo, hi, data_lo, data_hi;
    bool none;
  };
  // With data up to 12 the cutoff is 1.2e-8: a width of 1e-8 gives no levels and 2e-8 does.
  // IsothermLevels alone would cut 5 to 5 + 1e-8 at only 5e-9 and return levels, so this case
  // shows that the data's range counts.
  const Case cases[] = {
      {0, 6e-75, 4, 12, true},     {5, 5 + 1e-8, 4, 12, true},  {-12, -12 + 1e-8, -12, -4, true},
      {5, 5 + 2e-8, 4, 12, false}, {-1.85, 8.40, -2, 9, false}, {3, 3, 4, 12, true},
  };
  for (const Case& c : cases) {
    const std::vector<double> levels = AreaLevels(c.lo, c.hi, c.data_lo, c.data_hi);
    if (c.none) {
      EXPECT_TRUE(levels.empty()) << c.lo << " to " << c.hi;
    } else {
      EXPECT_FALSE(levels.empty()) << c.lo << " to " << c.hi;
      EXPECT_EQ(levels, IsothermLevels(c.lo, c.hi)) << c.lo << " to " << c.hi;
    }
  }
}

}  // namespace
