// Internal to varmik: not installed.
//
// Isolines of the surface on griddat.dat's grid, over the map area only, by
// marching squares: each grid cell whose four corners lie in the map area is
// cut by the level along the straight segments between its edge crossings,
// each crossing placed by linear interpolation along its edge; the segments
// are then joined into the pieces of the isoline. Cells with a corner outside
// the map area carry no line, so every piece stays inside it (to within one
// cell of its border).
#ifndef NMS_TEMPERATURE_ISOLINES_H_
#define NMS_TEMPERATURE_ISOLINES_H_

#include <vector>

#include "temperature/grid.h"

namespace nms::varmik::isolines {

// One piece of an isoline: its points in order; closed when the last point
// is the first.
struct Piece {
  std::vector<double> x, y;
};

// Isoline: the pieces of the isoline `level` of grid.t, over the cells of
// `grid` whose four corners are inside (grid.inside).
//   grid   in  a grid of maparea::SurfaceGrid.
//   level  in  the value of the isoline.
// A corner counts as above the level when its value is >= level, so a corner
// exactly at the level belongs to the upper side. A saddle cell (opposite
// corners on the same side) is resolved by the mean of its four corners: when
// the mean is on the upper side, the upper corners are joined through the
// middle. Never fails; a level outside the values gives no piece.
std::vector<Piece> Isoline(const maparea::Grid& grid, double level);

// Length: the length of a piece along its points.
double Length(const Piece& piece);

}  // namespace nms::varmik::isolines

#endif  // NMS_TEMPERATURE_ISOLINES_H_
