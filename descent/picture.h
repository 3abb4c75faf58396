// Internal to dravin: not installed.
//
// The route as a picture file: PNG, SVG or PDF, drawn by gnuplot without a
// window and without waiting.
//
// The picture shows what the steepest-descent demonstration is about: the
// contour lines of the test function at levels evenly spaced in log10 f,
// each labelled, so that the curved valley shows; the route as a line with a
// dot at each point and the steps numbered where the numbers do not
// overprint; the start, the final point and the minimum (1, 1) marked and
// named in the key; one unit as long across as down. The function's values
// and every line and label reach gnuplot through its standard input, and the
// picture comes back on its standard output (common/picturefile.h), so the
// picture writes no file besides itself.
#ifndef NMS_DESCENT_PICTURE_H_
#define NMS_DESCENT_PICTURE_H_

#include <string>
#include <vector>

#include "common/picturefile.h"

namespace nms::dravin::picture {

// The route: point k after k steps (point 0 the start), f at each.
struct Route {
  std::vector<double> x, y, f;
};

// A rectangle of the plane: xlo <= x <= xhi, ylo <= y <= yhi.
struct Box {
  double xlo, xhi, ylo, yhi;
};

// Region: the box that holds every point of `route` (at least one) and the
// minimum (1, 1), widened on each side by a margin of a tenth of its larger
// side but at least 0.05, and then on its shorter side, about its middle, until it is neither
// wider than kMaxAspect times its height nor taller than kMaxAspect times its
// width, so that the page keeps a shape that fits on a screen.
Box Region(const Route& route);

// The extremes of the region's width to height (and height to width).
constexpr double kMaxAspect = 1.5;

// Levels: the contour levels 1 and 3 times a power of ten from 0.01 to 1000
// (0.01, 0.03, 0.1, ..., 1000), evenly spaced in log10 f up to rounding,
// that lie strictly between lo and hi; ascending.
std::vector<double> Levels(double lo, double hi);

// A text placed in the plane.
struct Label {
  std::string text;
  double x, y;
};

// LevelCrossings: the points where the linear interpolant of z along the
// edges of a grid crosses `level`: the grid has columns x[0..nx-1] and rows
// y[0..ny-1], z[i * ny + j] the value at (x[i], y[j]). One point for each
// edge whose two ends lie strictly on either side of the level. These points
// lie on the contour gnuplot draws from the same grid.
std::vector<Label> LevelCrossings(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<double>& z, double level);

// RouteScript: the gnuplot commands that draw the picture of `route` in
// `format` (not kUnknown) on gnuplot's standard output: the data of the
// contours and the route as data blocks, the contour labels, the step
// numbers that do not overprint (the first and the last always), the marks,
// the key and `title`.
std::string RouteScript(nms::common::PictureFormat format, const Route& route,
                        const std::string& title);

// RouteTitle: the picture's title: the start, the final f and the number of
// steps, and the seed when `seed` is not null.
//   route  in  at least one point.
//   seed   in  the seed of the run, or null for a run seeded by the clock.
std::string RouteTitle(const Route& route, const unsigned* seed);

}  // namespace nms::dravin::picture

// DrawRoutePicture: has gnuplot draw the picture of `route` into `file`
// (nms::dravin::picture::RouteScript) through common/picturefile.h.
//   file   in  the picture's name, with a known extension.
//   route  in  the points of the run, start first, at least one.
//   seed   in  the seed of the run, or null for a run seeded by the clock.
// Flushes standard output first. When the picture cannot be drawn or written:
// "dravin: the picture 'FILE' was not drawn: REASON" on standard error, exit
// status 1, and FILE as it was.
void DrawRoutePicture(const char* file, const nms::dravin::picture::Route& route,
                      const unsigned* seed);

#endif  // NMS_DESCENT_PICTURE_H_
