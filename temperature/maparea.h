// Internal to varmik: not installed.
//
// The map area: the inside of the border rings of "bordfin.dat" and
// "bordala.dat" by the even-odd rule over all rings, or the whole map box when
// both files hold no ring. Also the surface sampled on griddat.dat's grid, its
// range over the map area, and the isotherm levels chosen from that range.
#ifndef NMS_TEMPERATURE_MAPAREA_H_
#define NMS_TEMPERATURE_MAPAREA_H_

#include <string>
#include <vector>

#include "drawing/isolines.h"
#include "kit/nrtypes.h"

namespace nms::varmik::maparea {

// One closed ring of a border file: its points in file order; the last point
// joins the first.
struct Ring {
  std::vector<double> x, y;
};
using Rings = std::vector<Ring>;

// ReadRings: the rings of one border file, read as gnuplot reads line data:
// the first two fields of a line are x and y, '#' starts a comment to the end
// of the line, and a blank line (nothing but blanks and a comment) ends a
// ring. A line whose first two fields are not both finite numbers is skipped.
// A ring of fewer than 3 points encloses nothing and is left out.
//   file  in  the file's name.
// A missing or unreadable file gives no rings, and so does anything but a
// regular file (a pipe is not waited for) and a file over 64 MiB. Never
// fails.
Rings ReadRings(const char* file);

// BorderRings: the rings of "bordfin.dat", then those of "bordala.dat", from
// the current directory.
Rings BorderRings();

// Inside: whether (x, y) lies in the map area of `rings`: inside an odd
// number of them (even-odd rule; a point exactly on an edge may fall either
// way). True for every point when `rings` is empty.
bool Inside(const Rings& rings, double x, double y);

// griddat.dat's grid: x = 0.0, 0.1, ... while x <= 9.0 and y = -0.5, -0.4,
// ... while y <= 16.0, both running sums of 0.1 (the same doubles as the
// grid file's), with the surface and the map area at every point.
// 91 x values, 166 y values; t[j * x.size() + i] = Quadratic((x[i], y[j]), c),
// unrounded; inside at the same index: 1 where Inside(rings, x[i], y[j]),
// else 0.
using Grid = nms::drawing::Grid;

// SurfaceGrid: the grid with the surface of coefficients c and the map area
// of `rings`.
//   c      in  size >= 6, the coefficients.
//   rings  in  the map area's rings (BorderRings()).
Grid SurfaceGrid(const NRVec<double>& c, const Rings& rings);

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

// IsothermLevels: the isotherm levels for a surface ranging over [lo, hi]:
// the multiples of a round step (1, 2, 2.5 or 5 times a power of ten) that lie
// in [lo, hi], with the smallest such step that gives at most 10 of them, so
// about 5 to 10 levels; ascending. Each level is the double nearest to its
// decimal value (2.5 x 10^-1 times 3 gives the double of 0.75).
//   lo, hi  in  the range, lo <= hi.
// Empty when the range is empty, not finite, a single value, or narrower
// than 1e-9 of its largest magnitude, the rounding of a surface that is flat
// (a flat surface has no isotherms). Never fails.
std::vector<double> IsothermLevels(double lo, double hi);

// LevelText: a level as labels and the stats line print it: the shortest
// fixed-point text that reads back as the same double ("-1", "2.5", "0.25";
// zero as "0"), or "%.15g" for magnitudes beyond fixed point's reach.
std::string LevelText(double level);

}  // namespace nms::varmik::maparea

#endif  // NMS_TEMPERATURE_MAPAREA_H_
