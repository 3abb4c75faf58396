// The map area, the surface on griddat.dat's grid and the isotherm levels.
#include "temperature/maparea.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "temperature/mapbox.h"
#include "temperature/runfiles.h"

namespace nms::varmik::maparea {
namespace {

// A border file larger than this is not read: a country's outline takes a few
// hundred kilobytes at the most.
constexpr long long kMostBorderBytes = 64LL << 20;

// A ring must have this many points to enclose anything.
constexpr std::size_t kRingPoints = 3;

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

// Reads the whole of `file` into `text` when it is a regular file of at most
// kMostBorderBytes; false otherwise (missing, unreadable, a folder, a pipe or
// a device, which would block or never end). Opened without blocking, so
// that a pipe in its place is not waited for, and tested after opening, so
// that what is read is what was tested.
bool ReadBorderFile(const char* file, std::string& text) {
  const int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMostBorderBytes;
  char buffer[1 << 16];
  while (ok) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    ok = text.size() <= static_cast<std::size_t>(kMostBorderBytes);
  }
  close(fd);
  return ok;
}

void EndRing(Rings& rings, Ring& ring) {
  if (ring.x.size() >= kRingPoints) rings.push_back(ring);
  ring = Ring();
}

// The x values at which the edges of all rings cross the line through y,
// unsorted. An edge counts when its ends lie on opposite sides of that line
// (an end on it counts as above), so a vertex on the line is counted once. A
// point (x, y) is inside the map area when an odd number of them lie right of
// x (the even-odd rule along a ray towards +x).
std::vector<double> Crossings(const Rings& rings, double y) {
  std::vector<double> crossings;
  for (const Ring& ring : rings) {
    const std::size_t n = ring.x.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const double xi = ring.x[i], yi = ring.y[i];
      const double xj = ring.x[j], yj = ring.y[j];
      if ((yi > y) == (yj > y)) continue;
      crossings.push_back(xi + (y - yi) * (xj - xi) / (yj - yi));
    }
  }
  return crossings;
}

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

Rings ReadRings(const char* file) {
  Rings rings;
  std::string text;
  if (!ReadBorderFile(file, text)) return rings;
  Ring ring;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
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
  Rings rings = ReadRings(runfiles::kBorderFin.name);
  for (Ring& ring : ReadRings(runfiles::kBorderAla.name)) rings.push_back(std::move(ring));
  return rings;
}

bool Inside(const Rings& rings, double x, double y) {
  if (rings.empty()) return true;
  bool inside = false;
  for (double crossing : Crossings(rings, y)) {
    if (x < crossing) inside = !inside;
  }
  return inside;
}

Grid SurfaceGrid(const Surface& surface, const Rings& rings) {
  Grid grid;
  for (double x = kMapXMin; x <= kMapXMax; x += kMapGridStep) grid.x.push_back(x);
  for (double y = kMapYMin; y <= kMapYMax; y += kMapGridStep) grid.y.push_back(y);
  const std::size_t nx = grid.x.size();
  grid.t.resize(nx * grid.y.size());
  grid.inside.resize(grid.t.size());
  for (std::size_t j = 0; j < grid.y.size(); ++j) {
    // Inside() for a whole row: the row's crossings once, sorted, and for
    // each x the parity of those right of it.
    std::vector<double> crossings = Crossings(rings, grid.y[j]);
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i < nx; ++i) {
      grid.t[j * nx + i] = surface.At(grid.x[i], grid.y[j]);
      const auto right =
          crossings.end() - std::upper_bound(crossings.begin(), crossings.end(), grid.x[i]);
      grid.inside[j * nx + i] = rings.empty() || right % 2 == 1 ? 1 : 0;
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
