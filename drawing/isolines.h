// Internal to the suite: not installed.
//
// Isolines of values sampled on a rectangular grid, over the part of the grid
// marked inside, by marching squares: each grid cell whose four corners are
// inside is cut by the level along the straight segments between its edge
// crossings, each crossing placed by linear interpolation along its edge; the
// segments are then joined into the pieces of the isoline. Cells with a
// corner outside carry no line, so every piece stays inside (to within one
// cell of the edge of the inside part).
#ifndef NMS_DRAWING_ISOLINES_H_
#define NMS_DRAWING_ISOLINES_H_

#include <vector>

namespace nms::drawing {

// Values on a grid: columns x[0] < x[1] < ..., rows y[0] < y[1] < ..., the
// value at (x[i], y[j]) in t[j * x.size() + i] and, at the same index,
// inside 1 where the point belongs to the part that carries lines, else 0.
struct Grid {
  std::vector<double> x, y;
  std::vector<double> t;
  std::vector<char> inside;
};

// One piece of an isoline: its points in order; closed when the last point
// is the first.
struct Piece {
  std::vector<double> x, y;
};

// Isoline: the pieces of the isoline `level` of grid.t, over the cells of
// `grid` whose four corners are inside (grid.inside).
//   grid   in  t and inside of x.size() * y.size() values each.
//   level  in  the value of the isoline.
// A corner counts as above the level when its value is >= level, so a corner
// exactly at the level belongs to the upper side. A saddle cell (opposite
// corners on the same side) is resolved by the mean of its four corners: when
// the mean is on the upper side, the upper corners are joined through the
// middle. Never fails; a level outside the values gives no piece.
std::vector<Piece> Isoline(const Grid& grid, double level);

// Length: the length of a piece along its points.
double Length(const Piece& piece);

// PointAt: the point at length s (0 <= s) along `piece` (at least one
// point), from its first point; the last point when s is beyond its length.
//   x, y  out  the point.
void PointAt(const Piece& piece, double s, double& x, double& y);

}  // namespace nms::drawing

#endif  // NMS_DRAWING_ISOLINES_H_
