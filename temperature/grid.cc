// The surface on griddat.dat's grid and its range over the map area.
#include "temperature/grid.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "temperature/mapbox.h"

namespace nms::varmik::maparea {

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
    const std::vector<double> crossings = Crossings(rings, grid.y[j]);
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

}  // namespace nms::varmik::maparea
