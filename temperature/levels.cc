// The isotherm levels and their text.
#include "temperature/levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace nms::varmik::maparea {
namespace {

// The levels: at most this many, from the smallest round step that allows it.
constexpr long long kMostLevels = 10;
// The round steps of one decade, in tenths of its power of ten.
constexpr int kStepTenths[] = {10, 20, 25, 50};
// Multiples beyond 2^53 are no longer distinct doubles: such a step is too
// fine for the range's magnitude.
constexpr double kLargestMultiple = 9007199254740992.0;
// A range narrower than this share of its largest magnitude is the rounding
// of the surface's evaluation (a few units of 1e-16 for each of its six
// terms), not a difference of temperature: such a surface is flat.
constexpr double kFlatShare = 1e-9;

// LevelText writes fixed point for magnitudes in [kFixedLow, kFixedHigh) and
// tries at most kMostDecimals decimals.
constexpr double kFixedLow = 1e-9;
constexpr double kFixedHigh = 1e15;
constexpr int kMostDecimals = 17;

// A round step, tenths * 10^(k-1), and its multiples. Level m is formed from
// its integer numerator m * tenths and one power of ten, exact up to 10^22,
// so that it is the double nearest to its decimal value.
struct Step {
  int tenths;
  int k;
  double Level(long long m) const {
    const int e = k - 1;
    const double numerator = static_cast<double>(m) * tenths;
    return e >= 0 ? numerator * std::pow(10.0, e) : numerator / std::pow(10.0, -e);
  }
  double Size() const { return Level(1); }
};

}  // namespace

std::vector<double> IsothermLevels(double lo, double hi) {
  std::vector<double> levels;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return levels;
  if (hi - lo <= kFlatShare * std::max(std::fabs(lo), std::fabs(hi))) return levels;
  // Start one decade below the step that would give about 10 levels.
  const int first_k = static_cast<int>(std::floor(std::log10((hi - lo) / kMostLevels))) - 1;
  for (int k = first_k; k <= first_k + 3; ++k) {
    for (int tenths : kStepTenths) {
      const Step step{tenths, k};
      const double size = step.Size();
      if (std::fabs(lo) / size > kLargestMultiple || std::fabs(hi) / size > kLargestMultiple) {
        continue;
      }
      long long first = static_cast<long long>(std::ceil(lo / size));
      long long last = static_cast<long long>(std::floor(hi / size));
      // The quotients are rounded: settle each end on the levels themselves.
      while (step.Level(first) < lo) ++first;
      while (step.Level(first - 1) >= lo) --first;
      while (step.Level(last) > hi) --last;
      while (step.Level(last + 1) <= hi) ++last;
      if (last < first || last - first + 1 > kMostLevels) continue;
      for (long long m = first; m <= last; ++m) levels.push_back(step.Level(m) + 0.0);
      return levels;
    }
  }
  return levels;
}

std::vector<double> AreaLevels(double lo, double hi, double data_lo, double data_hi) {
  const double scale =
      std::max({std::fabs(lo), std::fabs(hi), std::fabs(data_lo), std::fabs(data_hi)});
  if (hi - lo <= kFlatShare * scale) return {};
  return IsothermLevels(lo, hi);
}

std::string LevelText(double level) {
  if (level == 0) return "0";
  char text[64];
  const double magnitude = std::fabs(level);
  if (std::isfinite(level) && magnitude >= kFixedLow && magnitude < kFixedHigh) {
    for (int decimals = 0; decimals <= kMostDecimals; ++decimals) {
      std::snprintf(text, sizeof text, "%.*f", decimals, level);
      if (std::strtod(text, nullptr) == level) return text;
    }
  }
  std::snprintf(text, sizeof text, "%.15g", level);
  return text;
}

}  // namespace nms::varmik::maparea
