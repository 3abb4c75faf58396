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
#include "kit/nrtypes.h"

namespace nms::dravin::picture {

namespace {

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

// Grid points along the region's longer side. The narrowest level drawn,
// f = 0.01, spans 0.02 across the valley's floor; 300 points over a region
// of about one unit put several of them inside it.
constexpr int kGridPoints = 300;

// log10 f is contoured, not f: across the valley's walls f changes by orders
// of magnitude within a cell, log10 f nearly linearly. f is 0 only at (1, 1);
// there log10 takes this floor.
constexpr double kLogFloor = -12;

// The page, in pixels (SVG, PNG) or points (PDF): the plot area's longer
// side, and the margins around the area for tick labels, title and key.
constexpr double kAreaLongSide = 600;
constexpr double kLeftMargin = 70;
constexpr double kRightMargin = 30;
constexpr double kTopMargin = 60;
constexpr double kBottomMargin = 140;
constexpr double kPointsPerInch = 72;
// The key's top edge lies this far below the plot area.
constexpr double kKeyDrop = 45;

// Text sizes in points, and the boxes that hold their digits: a digit of a
// sans font is about 0.6 of the size wide; a line about 1.3 of it high.
constexpr int kFontSize = 10;
constexpr int kLevelFontSize = 8;
constexpr double kDigitWidth = 0.6;
constexpr double kLineHeight = 1.3;
// Room kept between two texts, and between a text and the frame.
constexpr double kClearance = 2;
// Half the side of the square kept clear around a dot of the route and
// around a mark (start, final point, minimum).
constexpr double kDotHalf = 3;
constexpr double kMarkHalf = 7;
// A step number stands this far (centre of the point to the near edge of the
// number) from its point.
constexpr double kNumberGap = 9;
// Two labels of one level stand at least this far apart, so that a long
// contour is labelled a few times, not along its whole length.
constexpr double kSameLevelSpacing = 220;

// A rectangle on the page, in pixels from the plot area's lower left corner.
struct Rect {
  double x0, y0, x1, y1;
};

bool Overlap(const Rect& a, const Rect& b) {
  return a.x0 < b.x1 + kClearance && b.x0 < a.x1 + kClearance && a.y0 < b.y1 + kClearance &&
         b.y0 < a.y1 + kClearance;
}

Rect Around(double x, double y, double half) { return {x - half, y - half, x + half, y + half}; }

// Whether the segment from (ax, ay) to (bx, by) meets r (Liang and Barsky's
// clipping of the segment's parameter to the slab of each side).
bool SegmentMeets(double ax, double ay, double bx, double by, const Rect& r) {
  double lo = 0, hi = 1;
  const double d[2] = {bx - ax, by - ay};
  const double start[2] = {ax, ay};
  const double min[2] = {r.x0 - kClearance, r.y0 - kClearance};
  const double max[2] = {r.x1 + kClearance, r.y1 + kClearance};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0) {
      if (start[k] < min[k] || start[k] > max[k]) return false;
      continue;
    }
    double t0 = (min[k] - start[k]) / d[k];
    double t1 = (max[k] - start[k]) / d[k];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return false;
  }
  return true;
}

std::string Format(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string Point(double x, double y) { return Format("%.9g", x) + "," + Format("%.9g", y); }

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

// What no later text may cover, and the texts placed so far.
class Layout {
 public:
  Layout(const Page& page, const Route& route) : page_(page) {
    for (std::size_t k = 0; k < route.x.size(); ++k) {
      px_.push_back(page.PxX(route.x[k]));
      py_.push_back(page.PxY(route.y[k]));
      taken_.push_back(Around(px_.back(), py_.back(), kDotHalf));
    }
    Mark(px_.front(), py_.front());
    Mark(px_.back(), py_.back());
    Mark(page.PxX(1), page.PxY(1));
  }

  // Whether r lies inside the plot area, clear of every taken rectangle and
  // (with `route` set) of the route's line.
  bool Free(const Rect& r, bool route) const {
    if (r.x0 < kClearance || r.y0 < kClearance || r.x1 > page_.width - kClearance ||
        r.y1 > page_.height - kClearance) {
      return false;
    }
    for (const Rect& t : taken_) {
      if (Overlap(r, t)) return false;
    }
    if (route) {
      for (std::size_t k = 1; k < px_.size(); ++k) {
        if (SegmentMeets(px_[k - 1], py_[k - 1], px_[k], py_[k], r)) return false;
      }
    }
    return true;
  }

  void Take(const Rect& r) { taken_.push_back(r); }
  double PointX(std::size_t k) const { return px_[k]; }
  double PointY(std::size_t k) const { return py_[k]; }
  std::size_t Points() const { return px_.size(); }

 private:
  void Mark(double x, double y) { taken_.push_back(Around(x, y, kMarkHalf)); }

  const Page& page_;
  std::vector<double> px_, py_;
  std::vector<Rect> taken_;
};

// The box of a text of `chars` characters in `font` points centred at (x, y).
Rect TextBox(double x, double y, std::size_t chars, int font) {
  const double half_w = 0.5 * static_cast<double>(chars) * kDigitWidth * font + 1;
  const double half_h = 0.5 * kLineHeight * font;
  return {x - half_w, y - half_h, x + half_w, y + half_h};
}

// The step numbers: the first and the last wherever they fit best, every
// other where it covers no dot, mark, line of the route or number.
std::vector<Label> StepNumbers(const Page& page, Layout& layout) {
  std::vector<std::size_t> order;
  const std::size_t last = layout.Points() - 1;
  order.push_back(0);
  if (last > 0) order.push_back(last);
  for (std::size_t k = 1; k < last; ++k) order.push_back(k);

  std::vector<Label> numbers;
  for (const std::size_t k : order) {
    const std::string text = std::to_string(k);
    const Rect size = TextBox(0, 0, text.size(), kFontSize);
    const double x = layout.PointX(k), y = layout.PointY(k);
    // Right, left, above, below the point.
    const double centres[4][2] = {{x + kNumberGap + size.x1, y},
                                  {x - kNumberGap - size.x1, y},
                                  {x, y + kNumberGap + size.y1},
                                  {x, y - kNumberGap - size.y1}};
    const bool end = k == 0 || k == last;
    // The first place clear of everything; for an end, else the first clear
    // of all but the route's line, else the first.
    int chosen = -1;
    for (const bool clear_of_route : {true, false}) {
      if (!clear_of_route && !end) break;
      for (int c = 0; c < 4 && chosen < 0; ++c) {
        if (layout.Free(TextBox(centres[c][0], centres[c][1], text.size(), kFontSize),
                        clear_of_route)) {
          chosen = c;
        }
      }
      if (chosen >= 0) break;
    }
    if (chosen < 0 && end) chosen = 0;
    if (chosen < 0) continue;
    layout.Take(TextBox(centres[chosen][0], centres[chosen][1], text.size(), kFontSize));
    numbers.push_back({text, page.X(centres[chosen][0]), page.Y(centres[chosen][1])});
  }
  return numbers;
}

// The value of a level as its labels show it: "0.01", "3", "1000".
std::string LevelText(double level) { return Format("%g", level); }

// The labels of the contours: for each level, from the lowest, the points of
// its line where a label covers nothing placed before and keeps its distance
// from the level's other labels.
std::vector<Label> ContourLabels(const Page& page, Layout& layout, const std::vector<double>& gx,
                                 const std::vector<double>& gy, const std::vector<double>& z,
                                 const std::vector<double>& levels) {
  std::vector<Label> labels;
  for (const double level : levels) {
    const std::string text = LevelText(level);
    std::vector<Label> mine;
    for (const Label& c : LevelCrossings(gx, gy, z, std::log10(level))) {
      const double x = page.PxX(c.x), y = page.PxY(c.y);
      bool near = false;
      for (const Label& m : mine) {
        near = near || std::hypot(page.PxX(m.x) - x, page.PxY(m.y) - y) < kSameLevelSpacing;
      }
      if (near) continue;
      const Rect box = TextBox(x, y, text.size(), kLevelFontSize);
      if (!layout.Free(box, true)) continue;
      layout.Take(box);
      mine.push_back({text, c.x, c.y});
    }
    labels.insert(labels.end(), mine.begin(), mine.end());
  }
  return labels;
}

// "$NAME << EOD" with one "x y" line per point, "EOD".
std::string PointsBlock(const char* name, const std::vector<double>& x,
                        const std::vector<double>& y) {
  std::string block = std::string(name) + " << EOD\n";
  for (std::size_t k = 0; k < x.size(); ++k) {
    block += Format("%.9g", x[k]) + " " + Format("%.9g", y[k]) + "\n";
  }
  return block + "EOD\n";
}

std::string Terminal(nms::common::PictureFormat format, double width, double height) {
  const std::string font = " font \"sans," + std::to_string(kFontSize) + "\"\n";
  const std::string px = Format("%.0f", width) + "," + Format("%.0f", height);
  switch (format) {
    case nms::common::PictureFormat::kPng: return "set term pngcairo size " + px + font;
    case nms::common::PictureFormat::kSvg: return "set term svg size " + px + font;
    case nms::common::PictureFormat::kPdf:
      return "set term pdfcairo size " + Format("%.3f", width / kPointsPerInch) + "in," +
             Format("%.3f", height / kPointsPerInch) + "in" + font;
    case nms::common::PictureFormat::kUnknown: break;
  }
  return "";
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

std::vector<Label> LevelCrossings(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<double>& z, double level) {
  std::vector<Label> points;
  const std::size_t nx = x.size(), ny = y.size();
  const auto at = [&](std::size_t i, std::size_t j) { return z[i * ny + j]; };
  const auto cross = [&](double xa, double ya, double za, double xb, double yb, double zb) {
    if ((za < level && zb > level) || (za > level && zb < level)) {
      const double t = (level - za) / (zb - za);
      points.push_back({"", xa + t * (xb - xa), ya + t * (yb - ya)});
    }
  };
  for (std::size_t i = 0; i < nx; ++i) {
    for (std::size_t j = 0; j < ny; ++j) {
      if (i + 1 < nx) cross(x[i], y[j], at(i, j), x[i + 1], y[j], at(i + 1, j));
      if (j + 1 < ny) cross(x[i], y[j], at(i, j), x[i], y[j + 1], at(i, j + 1));
    }
  }
  return points;
}

std::string RouteTitle(const Route& route, const unsigned* seed) {
  const std::size_t steps = route.x.size() - 1;
  std::string title = "Steepest descent on Rosenbrock's function";
  if (seed) title += ", seed " + std::to_string(*seed);
  return title + "\\nfrom " + Coordinates(route.x.front(), route.y.front()) +
         ": f = " + Value(route.f.back()) + " after " + std::to_string(steps) +
         (steps == 1 ? " step" : " steps");
}

std::string RouteScript(nms::common::PictureFormat format, const Route& route,
                        const std::string& title) {
  const Page page = PageFor(Region(route));
  const Box& r = page.region;

  // The function on the grid, and the range of its values there.
  const double longer = std::max(r.xhi - r.xlo, r.yhi - r.ylo);
  const auto count = [&](double side) {
    return std::max(2, static_cast<int>(std::lround(kGridPoints * side / longer)));
  };
  std::vector<double> gx(count(r.xhi - r.xlo)), gy(count(r.yhi - r.ylo));
  for (std::size_t i = 0; i < gx.size(); ++i) {
    gx[i] = r.xlo + (r.xhi - r.xlo) * static_cast<double>(i) / static_cast<double>(gx.size() - 1);
  }
  for (std::size_t j = 0; j < gy.size(); ++j) {
    gy[j] = r.ylo + (r.yhi - r.ylo) * static_cast<double>(j) / static_cast<double>(gy.size() - 1);
  }
  std::vector<double> z(gx.size() * gy.size());
  double fmin = HUGE_VAL, fmax = -HUGE_VAL;
  NRVec<double> p(2);
  std::string grid = "$F << EOD\n";
  for (std::size_t i = 0; i < gx.size(); ++i) {
    for (std::size_t j = 0; j < gy.size(); ++j) {
      p[0] = gx[i];
      p[1] = gy[j];
      const double f = func(p);
      fmin = std::min(fmin, f);
      fmax = std::max(fmax, f);
      const double zij = std::max(kLogFloor, std::log10(f));
      z[i * gy.size() + j] = zij;
      grid +=
          Format("%.9g", gx[i]) + " " + Format("%.9g", gy[j]) + " " + Format("%.9g", zij) + "\n";
    }
    grid += "\n";
  }
  grid += "EOD\n";
  const std::vector<double> levels = Levels(fmin, fmax);

  Layout layout(page, route);
  const std::vector<Label> numbers = StepNumbers(page, layout);
  const std::vector<Label> level_labels = ContourLabels(page, layout, gx, gy, z, levels);

  const double width = kLeftMargin + page.width + kRightMargin;
  const double height = kBottomMargin + page.height + kTopMargin;
  std::string s = Terminal(format, width, height);
  s += grid;

  // The contour lines, from gnuplot's contouring of the grid into a data
  // block.
  if (!levels.empty()) {
    s += "set contour base\nunset surface\nset view map\nset cntrparam linear\n";
    s += "set cntrparam levels discrete ";
    for (std::size_t k = 0; k < levels.size(); ++k) {
      s += (k ? "," : "") + Format("%.9g", std::log10(levels[k]));
    }
    s += "\nset table $C\nsplot $F using 1:2:3 with lines notitle\nunset table\n";
    s += "unset contour\n";
  }

  const std::size_t last = route.x.size() - 1;
  s += PointsBlock("$R", route.x, route.y);
  s += PointsBlock("$S", {route.x.front()}, {route.y.front()});
  s += PointsBlock("$E", {route.x[last]}, {route.y[last]});
  s += PointsBlock("$M", {1.0}, {1.0});

  s += "set lmargin at screen " + Format("%.9g", kLeftMargin / width) + "\n";
  s += "set rmargin at screen " + Format("%.9g", (kLeftMargin + page.width) / width) + "\n";
  s += "set bmargin at screen " + Format("%.9g", kBottomMargin / height) + "\n";
  s += "set tmargin at screen " + Format("%.9g", (kBottomMargin + page.height) / height) + "\n";
  s += "set xrange [" + Format("%.9g", r.xlo) + ":" + Format("%.9g", r.xhi) + "]\n";
  s += "set yrange [" + Format("%.9g", r.ylo) + ":" + Format("%.9g", r.yhi) + "]\n";
  s += "set xlabel \"x0\"\nset ylabel \"x1\"\n";
  s += "set title \"" + title + "\" noenhanced\n";
  // The key, one entry a line, below the tick labels and the axis's name.
  s += "set key at screen " + Format("%.9g", kLeftMargin / width) + ", screen " +
       Format("%.9g", (kBottomMargin - kKeyDrop) / height) +
       " left top Left reverse noenhanced samplen 2\n";
  s += "set style textbox opaque noborder margins 1,1\n";
  for (const Label& l : level_labels) {
    s += "set label \"" + l.text + "\" at " + Point(l.x, l.y) +
         " center front boxed textcolor rgb \"#606060\" font \"," + std::to_string(kLevelFontSize) +
         "\"\n";
  }
  for (const Label& l : numbers) {
    s += "set label \"" + l.text + "\" at " + Point(l.x, l.y) +
         " center front boxed textcolor rgb \"#a00000\"\n";
  }

  std::string contours;
  if (!levels.empty()) {
    contours = "$C using 1:2 with lines lc rgb \"#a0a0a0\" lw 1 title \"f at " +
               LevelText(levels.front()) + ", ..., " + LevelText(levels.back()) +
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
  const std::string script = nms::dravin::picture::RouteScript(
      nms::common::PictureFormatOf(file), route, nms::dravin::picture::RouteTitle(route, seed));
  const std::string fault = nms::common::DrawPicture(file, script);
  if (!fault.empty()) {
    nms::common::ExitWithStderrText(std::string("dravin: the picture '") + file +
                                    "' was not drawn: " + fault + "\n");
  }
}
