// The route as a picture file (see picture.h).
#include "descent/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "common/fail.h"
#include "descent/dravin.h"
#include "drawing/box.h"
#include "drawing/index.h"
#include "drawing/isolines.h"
#include "drawing/place.h"
#include "drawing/script.h"
#include "drawing/terminal.h"
#include "drawing/text.h"
#include "kit/nrtypes.h"

namespace nms::dravin::picture {

namespace {

using nms::drawing::Number;
using Rect = nms::drawing::Box;  // on the page: pixels from the plot area's lower left corner

// The margin around the route and the minimum, as a part of the box's larger
// side.
constexpr double kMarginShare = 0.1;
// The least margin, so that a route close about the minimum still shows the
// valley's floor around it.
constexpr double kMinMargin = 0.05;

// The contour levels: 1 and 3 times the powers of ten 10^kLowestPower ..
// 10^kHighestPower, the last 3 left out so that the top level is 1000.
constexpr int kLowestPower = -2;
constexpr int kHighestPower = 3;

// log10 f is contoured, not f: across the valley's walls f changes by orders
// of magnitude within a cell, log10 f nearly linearly. f is 0 only at (1, 1);
// there log10 takes this floor.
constexpr double kLogFloor = -12;

// The page, in pixels (points on the PDF page): the plot area's longer side,
// and the margins around the area for tick labels, title and key.
constexpr double kAreaLongSide = 600;
constexpr double kLeftMargin = 70;
constexpr double kRightMargin = 30;
constexpr double kTopMargin = 60;
constexpr double kBottomMargin = 140;
// The key's top edge lies this far below the plot area.
constexpr double kKeyDrop = 45;

// Text sizes in points: the step numbers at the picture's size, the level
// values smaller, as they are many.
constexpr double kNumberFontSize = nms::drawing::kFontSize;
constexpr int kLevelFontSize = 8;
// Room kept between two texts, and between a text and the frame.
constexpr double kClearance = 2;
// Half the side of the square kept clear around a dot of the route and
// around a mark (start, final point, minimum).
constexpr double kDotHalf = 3;
constexpr double kMarkHalf = 7;
// A step number stands this far (centre of the point to the near edge of the
// number) from its point.
constexpr double kNumberGap = 9;
// The cells of the indexes of what is placed: about a step number's height.
constexpr double kIndexCell = 16;

std::string Format(const char* format, double v) { return Number(v, format); }

std::string Point(double x, double y) { return Format("%.9g", x) + "," + Format("%.9g", y); }

Rect Around(double x, double y, double half) { return {x - half, y - half, x + half, y + half}; }

// The box of `text` at `size` points centred at (x, y), a pixel of room
// either side.
Rect TextBox(double x, double y, const std::string& text, double size) {
  const double half_w = 0.5 * nms::drawing::TextWidth(text, size) + 1;
  const double half_h = 0.5 * nms::drawing::LineHeight(size);
  return {x - half_w, y - half_h, x + half_w, y + half_h};
}

// The page: the plot area's size, the region widened to its shape, and the
// scale, pixels per unit, the same across and down.
struct Page {
  Box region;
  double width, height;  // of the plot area, whole pixels
  double scale;
  double PxX(double x) const { return (x - region.xlo) * scale; }
  double PxY(double y) const { return (y - region.ylo) * scale; }
  double X(double px) const { return region.xlo + px / scale; }
  double Y(double py) const { return region.ylo + py / scale; }
};

Page PageFor(const Box& region) {
  Page page;
  const double w = region.xhi - region.xlo;
  const double h = region.yhi - region.ylo;
  page.width = w >= h ? kAreaLongSide : std::ceil(kAreaLongSide * w / h);
  page.height = w >= h ? std::ceil(kAreaLongSide * h / w) : kAreaLongSide;
  // The rounded side gets a little more of the plane, so that both sides
  // have the scale of the other.
  page.region = region;
  if (w >= h) {
    page.scale = page.width / w;
    const double grow = (page.height / page.scale - h) / 2;
    page.region.ylo -= grow;
    page.region.yhi += grow;
  } else {
    page.scale = page.height / h;
    const double grow = (page.width / page.scale - w) / 2;
    page.region.xlo -= grow;
    page.region.xhi += grow;
  }
  return page;
}

// What no later text may cover: the texts placed so far, the dots and marks,
// and the route's line, on the page.
class Obstacles {
 public:
  Obstacles(const Page& page, const Route& route)
      : frame_{kClearance, kClearance, page.width - kClearance, page.height - kClearance},
        taken_({0, 0, page.width, page.height}, kIndexCell),
        line_({0, 0, page.width, page.height}, kIndexCell) {
    for (std::size_t k = 0; k < route.x.size(); ++k) {
      px_.push_back(page.PxX(route.x[k]));
      py_.push_back(page.PxY(route.y[k]));
      taken_.Add(Around(px_.back(), py_.back(), kDotHalf));
    }
    line_.AddLine(px_, py_);
    Mark(px_.front(), py_.front());
    Mark(px_.back(), py_.back());
    Mark(page.PxX(1), page.PxY(1));
  }

  // Whether r lies inside the plot area, clear of every taken rectangle and
  // (with `route` set) of the route's line, by kClearance.
  bool Free(const Rect& r, bool route) const {
    if (!nms::drawing::Within(r, frame_)) return false;
    const Rect room = nms::drawing::Grown(r, kClearance);
    return !taken_.AnyOverlap(room) && !(route && line_.Meets(room));
  }

  void Take(const Rect& r) { taken_.Add(r); }
  double PointX(std::size_t k) const { return px_[k]; }
  double PointY(std::size_t k) const { return py_[k]; }
  std::size_t Points() const { return px_.size(); }

 private:
  void Mark(double x, double y) { taken_.Add(Around(x, y, kMarkHalf)); }

  Rect frame_;
  std::vector<double> px_, py_;
  nms::drawing::BoxIndex taken_;
  nms::drawing::SegmentIndex line_;
};

// The step numbers: the first and the last wherever they fit best, every
// other where it covers no dot, mark, line of the route or number.
std::vector<Label> StepNumbers(const Page& page, Obstacles& obstacles) {
  std::vector<std::size_t> order;
  const std::size_t last = obstacles.Points() - 1;
  order.push_back(0);
  if (last > 0) order.push_back(last);
  for (std::size_t k = 1; k < last; ++k) order.push_back(k);

  std::vector<Label> numbers;
  for (const std::size_t k : order) {
    const std::string text = std::to_string(k);
    const Rect size = TextBox(0, 0, text, kNumberFontSize);
    const double x = obstacles.PointX(k), y = obstacles.PointY(k);
    // Right, left, above, below the point.
    const double centres[4][2] = {{x + kNumberGap + size.x1, y},
                                  {x - kNumberGap - size.x1, y},
                                  {x, y + kNumberGap + size.y1},
                                  {x, y - kNumberGap - size.y1}};
    const bool end = k == 0 || k == last;
    // The first place clear of everything; for an end, else the first clear
    // of all but the route's line, else the first.
    const auto box = [&](int c) {
      return TextBox(centres[c][0], centres[c][1], text, kNumberFontSize);
    };
    const auto cost = [&](int c) {
      return obstacles.Free(box(c), true) ? 0.0 : obstacles.Free(box(c), false) ? 1.0 : 2.0;
    };
    const int chosen = nms::drawing::ChoosePlace(4, cost);
    if (!end && cost(chosen) > 0) continue;
    obstacles.Take(box(chosen));
    numbers.push_back({text, page.X(centres[chosen][0]), page.Y(centres[chosen][1])});
  }
  return numbers;
}

// The value of a level as its labels show it: "0.01", "3", "1000".
std::string LevelText(double level) { return Format("%g", level); }

// The labels of the contours: for each level, from the lowest, the points of
// its pieces (taken along the x axis, then the y axis) where a label covers
// nothing placed before and keeps its distance from the level's other labels.
std::vector<Label> ContourLabels(const Page& page, Obstacles& obstacles,
                                 const std::vector<double>& levels,
                                 const std::vector<std::vector<nms::drawing::Piece>>& contours) {
  std::vector<Label> labels;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const std::string text = LevelText(levels[k]);
    std::vector<std::pair<double, double>> points;
    for (const nms::drawing::Piece& piece : contours[k]) {
      for (std::size_t p = 0; p < piece.x.size(); ++p) points.push_back({piece.x[p], piece.y[p]});
    }
    std::sort(points.begin(), points.end());
    std::vector<Label> mine;
    for (const auto& [cx, cy] : points) {
      const double x = page.PxX(cx), y = page.PxY(cy);
      bool near = false;
      for (const Label& m : mine) {
        near = near || std::hypot(page.PxX(m.x) - x, page.PxY(m.y) - y) < kSameLevelSpacing;
      }
      if (near) continue;
      const Rect box = TextBox(x, y, text, kLevelFontSize);
      if (!obstacles.Free(box, true)) continue;
      obstacles.Take(box);
      mine.push_back({text, cx, cy});
    }
    labels.insert(labels.end(), mine.begin(), mine.end());
  }
  return labels;
}

// One "x y" line per point.
std::string PointsData(const std::vector<double>& x, const std::vector<double>& y) {
  std::string data;
  for (std::size_t k = 0; k < x.size(); ++k) {
    data += Format("%.9g", x[k]) + " " + Format("%.9g", y[k]) + "\n";
  }
  return data;
}

// The pieces of every level, one after another, a blank line after each.
std::string ContoursData(const std::vector<std::vector<nms::drawing::Piece>>& contours) {
  std::string data;
  for (const auto& pieces : contours) {
    for (const nms::drawing::Piece& piece : pieces) {
      for (std::size_t k = 0; k < piece.x.size(); ++k) {
        data += Format("%.6g", piece.x[k]) + " " + Format("%.6g", piece.y[k]) + "\n";
      }
      data += "\n";
    }
  }
  return data;
}

std::string Coordinates(double x, double y) {
  return "(" + Format("%.4f", x) + ", " + Format("%.4f", y) + ")";
}

std::string Value(double f) { return Format("%.3g", f); }

}  // namespace

Box Region(const Route& route) {
  Box b{1, 1, 1, 1};
  for (std::size_t k = 0; k < route.x.size(); ++k) {
    b.xlo = std::min(b.xlo, route.x[k]);
    b.xhi = std::max(b.xhi, route.x[k]);
    b.ylo = std::min(b.ylo, route.y[k]);
    b.yhi = std::max(b.yhi, route.y[k]);
  }
  const double margin = std::max(kMinMargin, kMarginShare * std::max(b.xhi - b.xlo, b.yhi - b.ylo));
  b.xlo -= margin;
  b.xhi += margin;
  b.ylo -= margin;
  b.yhi += margin;
  const double w = b.xhi - b.xlo, h = b.yhi - b.ylo;
  if (w > kMaxAspect * h) {
    const double grow = (w / kMaxAspect - h) / 2;
    b.ylo -= grow;
    b.yhi += grow;
  } else if (h > kMaxAspect * w) {
    const double grow = (h / kMaxAspect - w) / 2;
    b.xlo -= grow;
    b.xhi += grow;
  }
  return b;
}

std::vector<double> Levels(double lo, double hi) {
  std::vector<double> levels;
  for (int p = kLowestPower; p <= kHighestPower; ++p) {
    for (const double m : {1.0, 3.0}) {
      if (p == kHighestPower && m > 1) continue;
      const double level = m * std::pow(10.0, p);
      if (level > lo && level < hi) levels.push_back(level);
    }
  }
  return levels;
}

std::string RouteTitle(const Route& route, const unsigned* seed) {
  const std::size_t steps = route.x.size() - 1;
  std::string title = "Steepest descent on Rosenbrock's function";
  if (seed) title += ", seed " + std::to_string(*seed);
  return title + "\\nfrom " + Coordinates(route.x.front(), route.y.front()) +
         ": f = " + Value(route.f.back()) + " after " + std::to_string(steps) +
         (steps == 1 ? " step" : " steps");
}

RoutePlacement PlaceRoute(const Route& route) {
  const Page page = PageFor(Region(route));
  const Box& r = page.region;

  // log10 f on the grid, and the range of f there.
  const double longer = std::max(r.xhi - r.xlo, r.yhi - r.ylo);
  const auto count = [&](double side) {
    return std::max(2, static_cast<int>(std::lround(kGridPoints * side / longer)));
  };
  nms::drawing::Grid grid;
  grid.x.resize(count(r.xhi - r.xlo));
  grid.y.resize(count(r.yhi - r.ylo));
  for (std::size_t i = 0; i < grid.x.size(); ++i) {
    grid.x[i] =
        r.xlo + (r.xhi - r.xlo) * static_cast<double>(i) / static_cast<double>(grid.x.size() - 1);
  }
  for (std::size_t j = 0; j < grid.y.size(); ++j) {
    grid.y[j] =
        r.ylo + (r.yhi - r.ylo) * static_cast<double>(j) / static_cast<double>(grid.y.size() - 1);
  }
  double fmin = HUGE_VAL, fmax = -HUGE_VAL;
  NRVec<double> p(2);
  grid.t.reserve(grid.x.size() * grid.y.size());
  for (const double y : grid.y) {
    for (const double x : grid.x) {
      p[0] = x;
      p[1] = y;
      const double f = func(p);
      fmin = std::min(fmin, f);
      fmax = std::max(fmax, f);
      grid.t.push_back(std::max(kLogFloor, std::log10(f)));
    }
  }
  grid.inside.assign(grid.t.size(), 1);

  RoutePlacement placed;
  placed.region = r;
  placed.area_w = page.width;
  placed.area_h = page.height;
  placed.left = kLeftMargin;
  placed.bottom = kBottomMargin;
  placed.width = static_cast<int>(kLeftMargin + page.width + kRightMargin);
  placed.height = static_cast<int>(kBottomMargin + page.height + kTopMargin);
  placed.levels = Levels(fmin, fmax);
  for (const double level : placed.levels) {
    placed.contours.push_back(nms::drawing::Isoline(grid, std::log10(level)));
  }
  Obstacles obstacles(page, route);
  placed.numbers = StepNumbers(page, obstacles);
  placed.level_labels = ContourLabels(page, obstacles, placed.levels, placed.contours);
  return placed;
}

std::string RouteScript(nms::common::PictureFormat format, const Route& route,
                        const RoutePlacement& placed, const std::string& title) {
  const Box& r = placed.region;
  const double width = placed.width, height = placed.height;
  std::string s =
      nms::drawing::TerminalLine(nms::drawing::TargetOf(format), placed.width, placed.height);
  const std::size_t last = route.x.size() - 1;
  const std::string contour_data = ContoursData(placed.contours);
  if (!contour_data.empty()) s += nms::drawing::DataBlock("$C", contour_data);
  s += nms::drawing::DataBlock("$R", PointsData(route.x, route.y));
  s += nms::drawing::DataBlock("$S", PointsData({route.x.front()}, {route.y.front()}));
  s += nms::drawing::DataBlock("$E", PointsData({route.x[last]}, {route.y[last]}));
  s += nms::drawing::DataBlock("$M", PointsData({1.0}, {1.0}));

  s += "set lmargin at screen " + Format("%.9g", placed.left / width) + "\n";
  s += "set rmargin at screen " + Format("%.9g", (placed.left + placed.area_w) / width) + "\n";
  s += "set bmargin at screen " + Format("%.9g", placed.bottom / height) + "\n";
  s += "set tmargin at screen " + Format("%.9g", (placed.bottom + placed.area_h) / height) + "\n";
  s += "set xrange [" + Format("%.9g", r.xlo) + ":" + Format("%.9g", r.xhi) + "]\n";
  s += "set yrange [" + Format("%.9g", r.ylo) + ":" + Format("%.9g", r.yhi) + "]\n";
  s += "set xlabel \"x0\"\nset ylabel \"x1\"\n";
  s += "set title \"" + title + "\" noenhanced\n";
  // The key, one entry a line, below the tick labels and the axis's name.
  s += "set key at screen " + Format("%.9g", placed.left / width) + ", screen " +
       Format("%.9g", (placed.bottom - kKeyDrop) / height) +
       " left top Left reverse noenhanced samplen 2\n";
  s += "set style textbox opaque noborder margins 1,1\n";
  for (const Label& l : placed.level_labels) {
    s += "set label \"" + l.text + "\" at " + Point(l.x, l.y) +
         " center front boxed textcolor rgb \"#606060\" font \"," + std::to_string(kLevelFontSize) +
         "\"\n";
  }
  for (const Label& l : placed.numbers) {
    s += "set label \"" + l.text + "\" at " + Point(l.x, l.y) +
         " center front boxed textcolor rgb \"#a00000\"\n";
  }

  std::string contours;
  if (!contour_data.empty()) {
    contours = "$C using 1:2 with lines lc rgb \"#a0a0a0\" lw 1 title \"f at " +
               LevelText(placed.levels.front()) + ", ..., " + LevelText(placed.levels.back()) +
               " (1 and 3 times powers of ten)\", ";
  }
  s += "plot " + contours +
       "$R using 1:2 with linespoints lc rgb \"#c00000\" lw 1.5 pt 7 ps 0.5 "
       "title \"route, point k after k steps\", "
       "$S using 1:2 with points lc rgb \"#0050c0\" pt 5 ps 1.4 title \"start " +
       Coordinates(route.x.front(), route.y.front()) + ", f = " + Value(route.f.front()) +
       "\", "
       "$E using 1:2 with points lc rgb \"#008000\" pt 9 ps 1.6 title \"final point " +
       Coordinates(route.x[last], route.y[last]) + ", f = " + Value(route.f[last]) +
       "\", "
       "$M using 1:2 with points lc rgb \"black\" pt 3 ps 1.6 title \"minimum (1, 1), f = 0\"\n";
  return s;
}

}  // namespace nms::dravin::picture

void DrawRoutePicture(const char* file, const nms::dravin::picture::Route& route,
                      const unsigned* seed) {
  std::cout.flush();
  std::fflush(stdout);
  namespace picture = nms::dravin::picture;
  const std::string script =
      picture::RouteScript(nms::common::PictureFormatOf(file), route, picture::PlaceRoute(route),
                           picture::RouteTitle(route, seed));
  const std::string fault = nms::common::DrawPicture(file, script);
  if (!fault.empty()) {
    nms::common::ExitWithStderrText(std::string("dravin: the picture '") + file +
                                    "' was not drawn: " + fault + "\n");
  }
}
