// Internal to varmik: not installed.
//
// The map area: the inside of the border rings of "bordfin.dat" and
// "bordala.dat" by the even-odd rule over all rings, or the whole map box when
// both files hold no ring.
#ifndef NMS_TEMPERATURE_AREA_H_
#define NMS_TEMPERATURE_AREA_H_

#include <string>
#include <vector>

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
// A ring of fewer than 3 points encloses nothing and is left out. So is a
// ring with a coordinate beyond 1e6 map units in magnitude, or one whose
// bounding box lies entirely outside the map box (mapbox.h): a fault of the
// file, which would only widen the picture's view to no purpose.
//   file      in   the file's name.
//   warnings  out  when not null, one line (without its line end) is added
//                  for each ring left out for a fault, naming the file, the
//                  ring's number among the file's rings of 3 or more points
//                  and the line of its first point; and one for a file over
//                  64 MiB, naming it and its size.
// A missing or unreadable file gives no rings, and so does anything but a
// regular file (a pipe is not waited for) and a file over 64 MiB. Never
// fails.
Rings ReadRings(const char* file, std::vector<std::string>* warnings = nullptr);

// BorderRings: the rings of "bordfin.dat", then those of "bordala.dat", from
// the current directory; `warnings` as in ReadRings, the first file's first.
Rings BorderRings(std::vector<std::string>* warnings = nullptr);

// Inside: whether (x, y) lies in the map area of `rings`: inside an odd
// number of them (even-odd rule; a point exactly on an edge may fall either
// way). True for every point when `rings` is empty.
bool Inside(const Rings& rings, double x, double y);

// Crossings: the x values, ascending, at which the edges of all rings cross
// the line through y. An edge counts when its ends lie on opposite sides of
// that line (an end on it counts as above), so a vertex on the line is
// counted once. A point (x, y) is inside the map area when an odd number of
// them lie right of x (the even-odd rule along a ray towards +x), which is
// how Inside and the grids decide it.
std::vector<double> Crossings(const Rings& rings, double y);

}  // namespace nms::varmik::maparea

#endif  // NMS_TEMPERATURE_AREA_H_
