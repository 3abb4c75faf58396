// Internal to dravin: not installed.
//
// The route as a picture file: PNG, SVG or PDF, drawn by gnuplot without a
// window and without waiting, placed first (PlaceRoute) and then written out
// as gnuplot's script (RouteScript).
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
#include "drawing/isolines.h"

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

// A text placed in the plane: its centre.
struct Label {
  std::string text;
  double x, y;
};

// What the picture of a route shows, and where: the plain data that
// RouteScript writes out.
struct RoutePlacement {
  Box region;                  // the part of the plane shown, one unit as long across as down
  int width, height;           // the canvas, in pixels (points on the PDF page)
  double left, bottom;         // the plot area's lower left corner on the canvas, pixels
  double area_w, area_h;       // the plot area's size, pixels
  std::vector<double> levels;  // the contour levels of f, ascending
  std::vector<std::vector<nms::drawing::Piece>> contours;  // contours[k]: those of levels[k]
  std::vector<Label> level_labels;                         // each level's value on its line
  std::vector<Label> numbers;                              // the step numbers, "0" first
};

// PlaceRoute: the picture of `route` (at least one point): the region
// (Region) on a page of the same shape; f sampled at kGridPoints points along
// the region's longer side, its contours at Levels over the range of f there,
// drawn by marching squares (drawing/isolines.h) over log10 f; the step
// numbers beside their points where they cover no dot, mark, line of the
// route or other number (the first and the last always, first placed), right
// of the point, else left, above, below; then the labels of each level, from
// the lowest, at points of its contours where a label covers nothing placed
// before and stands kSameLevelSpacing pixels or more from the level's other
// labels.
RoutePlacement PlaceRoute(const Route& route);

// Grid points along the region's longer side. The narrowest level drawn,
// f = 0.01, spans 0.02 across the valley's floor; 300 points over a region
// of about one unit put several of them inside it.
constexpr int kGridPoints = 300;

// Two labels of one level stand at least this many pixels apart, so that a
// long contour is labelled a few times, not along its whole length.
constexpr double kSameLevelSpacing = 220;

// RouteScript: the gnuplot commands that draw `placed`, the picture of
// `route`, in `format` (not kUnknown) on gnuplot's standard output: the
// contours and the route as data blocks, the labels and step numbers, the
// marks, the key and `title`.
std::string RouteScript(nms::common::PictureFormat format, const Route& route,
                        const RoutePlacement& placed, const std::string& title);

// RouteTitle: the picture's title: the start, the final f and the number of
// steps, and the seed when `seed` is not null.
//   route  in  at least one point.
//   seed   in  the seed of the run, or null for a run seeded by the clock.
std::string RouteTitle(const Route& route, const unsigned* seed);

}  // namespace nms::dravin::picture

// DrawRoutePicture: has gnuplot draw the picture of `route` into `file`
// (nms::dravin::picture::PlaceRoute, then RouteScript) through
// common/picturefile.h.
//   file   in  the picture's name, with a known extension.
//   route  in  the points of the run, start first, at least one.
//   seed   in  the seed of the run, or null for a run seeded by the clock.
// Flushes standard output first. When the picture cannot be drawn or written:
// "dravin: the picture 'FILE' was not drawn: REASON" on standard error, exit
// status 1, and FILE as it was.
void DrawRoutePicture(const char* file, const nms::dravin::picture::Route& route,
                      const unsigned* seed);

#endif  // NMS_DESCENT_PICTURE_H_
