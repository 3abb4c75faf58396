// The map area, the surface on griddat.dat's grid and the isotherm levels.
#include "temperature/maparea.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "temperature/varmik.h"

namespace nms::varmik::maparea {
namespace {

// griddat.dat's grid, stepped by running sums as MakeIsoFile steps it.
constexpr double kGridStep = 0.1;
constexpr double kXFirst = 0.0;
constexpr double kXLast = 9.0;
constexpr double kYFirst = -0.5;
constexpr double kYLast = 16.0;

// A ring must have this many points to enclose anything.
constexpr std::size_t kRingPoints = 3;

// The levels: at most this many, from the smallest round step that allows it.
constexpr long long kMostLevels = 10;
// The round steps of one decade, in tenths of its power of ten.
constexpr int kStepTenths[] = {10, 20, 25, 50};
// Multiples beyond 2^53 are no longer distinct doubles: such a step is too
// fine for the range's magnitude.
constexpr double kLargestMultiple = 9007199254740992.0;

// LevelText writes fixed point for magnitudes in [kFixedLow, kFixedHigh) and
// tries at most kMostDecimals decimals.
constexpr double kFixedLow = 1e-9;
constexpr double kFixedHigh = 1e15;
constexpr int kMostDecimals = 17;

// Reads the first two fields of `line` (up to a '#') as x and y; false when
// they are not both finite numbers. `blank` tells whether the line holds
// nothing but blanks before any comment.
bool ParsePoint(const std::string& line, double& x, double& y, bool& blank) {
  const std::string data = line.substr(0, line.find('#'));
  blank = data.find_first_not_of(" \t\r\f\v") == std::string::npos;
  if (blank) return false;
  const char* at = data.c_str();
  double field[2];
  for (double& value : field) {
    char* end = nullptr;
    value = std::strtod(at, &end);
    if (end == at || !std::isfinite(value)) return false;
    if (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\f' &&
        *end != '\v') {
      return false;
    }
    at = end;
  }
  x = field[0];
  y = field[1];
  return true;
}

void EndRing(Rings& rings, Ring& ring) {
  if (ring.x.size() >= kRingPoints) rings.push_back(ring);
  ring = Ring();
}

// Whether (x, y) is inside the closed ring, by counting the edges that a ray
// from the point towards +x crosses. An edge counts when its ends lie on
// opposite sides of the line through y (one end at y counts as above), so a
// vertex on the ray is counted once.
bool InsideRing(const Ring& ring, double x, double y) {
  bool inside = false;
  const std::size_t n = ring.x.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = ring.x[i], yi = ring.y[i];
    const double xj = ring.x[j], yj = ring.y[j];
    if ((yi > y) == (yj > y)) continue;
    const double crossing = xi + (y - yi) * (xj - xi) / (yj - yi);
    if (x < crossing) inside = !inside;
  }
  return inside;
}

// The levels `m * tenths * 10^(k-1)` for m from the first multiple at or
// above lo to the last at or below hi; each is formed from its integer
// numerator and one exact power of ten, so that it is the double nearest to
// its decimal value.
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

Rings ReadRings(const char* file) {
  Rings rings;
  std::ifstream in(file);
  if (!in) return rings;
  Ring ring;
  std::string line;
  while (std::getline(in, line)) {
    double x = 0, y = 0;
    bool blank = false;
    if (ParsePoint(line, x, y, blank)) {
      ring.x.push_back(x);
      ring.y.push_back(y);
    } else if (blank && line.find('#') == std::string::npos) {
      EndRing(rings, ring);
    }
  }
  EndRing(rings, ring);
  return rings;
}

Rings BorderRings() {
  Rings rings = ReadRings("bordfin.dat");
  for (Ring& ring : ReadRings("bordala.dat")) rings.push_back(std::move(ring));
  return rings;
}

bool Inside(const Rings& rings, double x, double y) {
  if (rings.empty()) return true;
  bool inside = false;
  for (const Ring& ring : rings) {
    if (InsideRing(ring, x, y)) inside = !inside;
  }
  return inside;
}

Grid SurfaceGrid(const NRVec<double>& c, const Rings& rings) {
  Grid grid;
  for (double x = kXFirst; x <= kXLast; x += kGridStep) grid.x.push_back(x);
  for (double y = kYFirst; y <= kYLast; y += kGridStep) grid.y.push_back(y);
  const std::size_t nx = grid.x.size();
  grid.t.resize(nx * grid.y.size());
  grid.inside.resize(grid.t.size());
  NRVec<double> point(2);
  for (std::size_t j = 0; j < grid.y.size(); ++j) {
    point[1] = grid.y[j];
    for (std::size_t i = 0; i < nx; ++i) {
      point[0] = grid.x[i];
      grid.t[j * nx + i] = Quadratic(point, c);
      grid.inside[j * nx + i] = Inside(rings, grid.x[i], grid.y[j]) ? 1 : 0;
    }
  }
  return grid;
}

Range AreaRange(const Grid& grid) {
  bool any_inside = false;
  for (char in : grid.inside) any_inside = any_inside || in != 0;
  const double inf = std::numeric_limits<double>::infinity();
  Range range{inf, -inf, 0, 0, 0, 0};
  const std::size_t nx = grid.x.size();
  for (std::size_t j = 0; j < grid.y.size(); ++j) {
    for (std::size_t i = 0; i < nx; ++i) {
      const std::size_t at = j * nx + i;
      if (any_inside && !grid.inside[at]) continue;
      const double t = grid.t[at];
      if (t < range.lo) range = {t, range.hi, grid.x[i], grid.y[j], range.x_hi, range.y_hi};
      if (t > range.hi) range = {range.lo, t, range.x_lo, range.y_lo, grid.x[i], grid.y[j]};
    }
  }
  return range;
}

std::vector<double> IsothermLevels(double lo, double hi) {
  std::vector<double> levels;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return levels;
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
