// Internal to varmik: not installed.
//
// The surface sampled once on griddat.dat's grid over the map box, with the
// map area at every point, and its range over the map area: what
// "griddat.dat", the statistics, the warnings and the isotherm levels are
// taken from.
#ifndef NMS_TEMPERATURE_GRID_H_
#define NMS_TEMPERATURE_GRID_H_

#include <vector>

#include "drawing/isolines.h"
#include "temperature/area.h"
#include "temperature/surface.h"

namespace nms::varmik::maparea {

// griddat.dat's grid (mapbox.h): x = 0.0, 0.1, ... while x <= 9.0 and
// y = -0.5, -0.4, ... while y <= 16.0, both running sums of kMapGridStep (the
// doubles MakeIsoFile writes, for it writes this grid), with the surface and
// the map area at every point.
// 91 x values, 166 y values; t[j * x.size() + i] = surface.At(x[i], y[j]),
// unrounded; inside at the same index: 1 where Inside(rings, x[i], y[j]),
// else 0.
using Grid = nms::drawing::Grid;

// SurfaceGrid: the grid with `surface` and the map area of `rings`.
//   surface  in  the fitted surface.
//   rings    in  the map area's rings (BorderRings()).
Grid SurfaceGrid(const Surface& surface, const Rings& rings);

// The smallest and largest surface value over a set of grid points, each with
// the point where it is taken (the first in grid order on a tie).
struct Range {
  double lo, hi;
  double x_lo, y_lo, x_hi, y_hi;
};

// AreaRange: the range of grid.t over the points inside the map area; over
// all points when none is inside. A NaN value is passed over.
//   grid  in  a grid of SurfaceGrid (at least one point).
Range AreaRange(const Grid& grid);

}  // namespace nms::varmik::maparea

#endif  // NMS_TEMPERATURE_GRID_H_
