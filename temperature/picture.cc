// The better map, in a picture file or a window (see picture.h).
#include "temperature/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fail.h"
#include "common/picturefile.h"
#include "drawing/box.h"
#include "drawing/index.h"
#include "drawing/isolines.h"
#include "drawing/place.h"
#include "drawing/script.h"
#include "drawing/terminal.h"
#include "drawing/text.h"
#include "temperature/area.h"
#include "temperature/fitstats.h"
#include "temperature/graticule.h"
#include "temperature/grid.h"
#include "temperature/levels.h"
#include "temperature/mapbox.h"
#include "temperature/mapscript.h"
#include "temperature/runfiles.h"
#include "temperature/varmik.h"

namespace nms::varmik::picture {

namespace {

using nms::drawing::AppendBlock;
using nms::drawing::Number;
using nms::drawing::Quoted;

constexpr const char* kDefaultTitle = "Isotherms of the fitted temperature surface (°C)";

// The drawn height as the title and the colour key name it: "sea level" or
// "1500 m".
std::string DrawnHeightText(const Surface& surface) {
  if (surface.drawn_km == 0) return "sea level";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f m", surface.drawn_km * 1000.0);
  return text;
}

// The default title: with heights it says at which height the surface is
// drawn.
std::string DefaultTitle(const Surface& surface) {
  if (!surface.with_height) return kDefaultTitle;
  if (surface.drawn_km == 0) {
    return "Isotherms of the fitted temperature surface reduced to sea level (°C)";
  }
  return "Isotherms of the fitted temperature surface at " + DrawnHeightText(surface) + " (°C)";
}

// The map box of griddat.dat, shown whole when there are no border rings.
constexpr Box kMapBox = {kMapXMin, kMapYMin, kMapXMax, kMapYMax};
// Room around the rings and cities in the view, in map units.
constexpr double kViewMargin = 0.4;

// The largest plot area, and the room around it for the tic labels (left,
// below), the title (above), the key of the cities (below) and the colour
// key (right); in pixels (points on the PDF page). The canvas is at least
// kMinWidth wide, so that the title fits.
constexpr double kMaxPlotWidth = 600;
constexpr double kMaxPlotHeight = 760;
constexpr double kLeftRoom = 50, kRightRoom = 95, kTopRoom = 40, kBottomRoom = 70;
constexpr double kMinWidth = 420;

// Text (drawing/text.h): the font's size and a line's height as a part of it.
using nms::drawing::kFontSize;
using nms::drawing::kLineHeight;
constexpr double kTextPad = 2;  // pixels around a text's box
// The marks of the cities: half their width, and the gap between a mark and
// its name; in pixels; and gnuplot's point size of the marks. On a map of
// more than kDenseCities cities the marks are drawn smaller, their boxes in
// proportion, so that they do not fill the map.
constexpr double kMarkHalf = 6;
constexpr double kNameGap = 3;
constexpr double kMarkSize = 1.5;
constexpr double kDenseMarkSize = 0.6;
constexpr std::size_t kDenseCities = 500;
// A cell of the index of the marks holds this many marks one by one, the
// rest as their bounding box (drawing/index.h): a test of a place then looks
// at a bounded number of marks however crowded the map.
constexpr std::size_t kMarkCap = 8;
// Values are tried along a piece from its middle in steps of this many map
// units, or finer on a short piece, so that at least kValueTries places are
// tried along it.
constexpr double kValueStep = 0.1;
constexpr double kValueTries = 40;
// The scale bar: its end ticks and its inset from the view's corner, pixels.
constexpr double kBarTick = 4;
constexpr double kBarInset = 12;
// How far short of the frame a graticule line may end and still be
// labelled there: the view's margins around the map box, twice.
constexpr double kTicReach = 2 * kViewMargin;
// Half the last decimal that --values writes: a value nearer zero is zero.
constexpr double kHalfLastDecimal = 0.05;
// The graticule's lines: thin and grey, under the isotherms and borders.
constexpr const char* kGraticuleStyle = "with lines lc rgb \"#8c8c8c\" lw 0.6 notitle";
// The scale bar's places: the four corners, then each edge cut into this
// many steps, for a map whose four corners are taken.
constexpr std::size_t kBarCorners = 4;
constexpr int kBarEdgePlaces = 8;
// How far a band's box reaches into its neighbours, in steps of the grid.
constexpr double kSeamCover = 0.25;

// The colours of the bands, from cold to warm: a sequence light to dark in
// yellow, orange and red (readable in grey and by colour-blind readers),
// light enough at the warm end for black text. Bands take colours spread
// evenly along it, linearly between these stops.
constexpr unsigned kBandStops[] = {0xffffd9, 0xfff1a8, 0xfed976, 0xfeb24c, 0xfd8d3c, 0xf4663a};

// The band of value t between the levels: 0 below the first, k between
// levels[k - 1] and levels[k], levels.size() above the last (a value at a
// level belongs to the band above it, as for the isolines).
std::size_t Band(const std::vector<double>& levels, double t) {
  return static_cast<std::size_t>(std::upper_bound(levels.begin(), levels.end(), t) -
                                  levels.begin());
}

// The colour of band k of n.
std::string BandColour(std::size_t k, std::size_t n) {
  constexpr std::size_t stops = sizeof kBandStops / sizeof kBandStops[0];
  const double at = n > 1 ? static_cast<double>(k) * (stops - 1) / (n - 1) : 0.0;
  const std::size_t lo = std::min(static_cast<std::size_t>(at), stops - 2);
  const double f = at - lo;
  unsigned rgb = 0;
  for (const int shift : {16, 8, 0}) {
    const double a = (kBandStops[lo] >> shift) & 0xff, b = (kBandStops[lo + 1] >> shift) & 0xff;
    rgb |= static_cast<unsigned>(std::lround(a + f * (b - a))) << shift;
  }
  char text[16];
  std::snprintf(text, sizeof text, "'#%06x'", rgb);
  return text;
}

// The bands over the grid as a data block of boxes: each point of the grid
// stands for the square of one step around it; along each row, the run of
// points inside the map area in one band is one box "xlow xhigh ylow yhigh
// band". Outside the map area there is no box, so only the map area is
// shaded, and each box has its band's colour exactly. Each box reaches
// kSeamCover of a step into its right and upper neighbours, which are drawn
// after it, so that no hairline of paper shows between boxes.
std::string BandsData(const maparea::Grid& grid, const std::vector<double>& levels, double step) {
  std::string script;
  const std::size_t nx = grid.x.size();
  for (std::size_t j = 0; j < grid.y.size(); ++j) {
    const std::string rows = Number(grid.y[j] - step / 2, "%.5f") + " " +
                             Number(grid.y[j] + step / 2 + kSeamCover * step, "%.5f") + " ";
    for (std::size_t i = 0; i < nx;) {
      const std::size_t p = j * nx + i;
      if (!grid.inside[p]) {
        ++i;
        continue;
      }
      const std::size_t band = Band(levels, grid.t[p]);
      std::size_t end = i + 1;
      while (end < nx && grid.inside[j * nx + end] && Band(levels, grid.t[j * nx + end]) == band) {
        ++end;
      }
      script += Number(grid.x[i] - step / 2, "%.5f") + " " +
                Number(grid.x[end - 1] + step / 2 + kSeamCover * step, "%.5f") + " " + rows +
                std::to_string(band) + "\n";
      i = end;
    }
  }
  return script;
}

std::string PiecesData(const std::vector<std::vector<drawing::Piece>>& lines) {
  std::string script;
  for (const auto& pieces : lines) {
    for (const drawing::Piece& piece : pieces) {
      for (std::size_t k = 0; k < piece.x.size(); ++k) {
        script += Number(piece.x[k], "%.4f") + " " + Number(piece.y[k], "%.4f") + "\n";
      }
      script += '\n';
    }
  }
  return script;
}

std::string RingsData(const maparea::Rings& rings) {
  std::string script;
  for (const maparea::Ring& ring : rings) {
    for (std::size_t k = 0; k <= ring.x.size(); ++k) {
      const std::size_t at = k % ring.x.size();  // closed: back to the first point
      script += Number(ring.x[at], "%.9g") + " " + Number(ring.y[at], "%.9g") + "\n";
    }
    script += '\n';
  }
  return script;
}

// The cities' marks, "x y" a line, with six significant digits: a
// ten-thousandth of a map unit, far below a pixel, and the same text as the
// city files' own two or four decimals. gnuplot reads its script from the
// pipe a byte at a time, so on a dense map the length of these lines is
// much of the picture's time.
std::string PointsData(const Cities& cities) {
  std::string script;
  for (int i = 0; i < cities.n; ++i) {
    script += Number(cities.x[i], "%.6g") + " " + Number(cities.y[i], "%.6g") + "\n";
  }
  return script;
}

// The cells of the indexes of what is placed: a line of text high.
double IndexCell(const Layout& layout) {
  return (kLineHeight * kFontSize + 2 * kTextPad) / layout.px_per_unit;
}

// The part of the map area that `box` covers, as the number of the grid's
// points inside both.
double AreaCovered(const maparea::Grid& grid, const Box& box) {
  const auto first = [](const std::vector<double>& v, double lo) {
    return static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), lo) - v.begin());
  };
  double n = 0;
  for (std::size_t j = first(grid.y, box.y0); j < grid.y.size() && grid.y[j] <= box.y1; ++j) {
    for (std::size_t i = first(grid.x, box.x0); i < grid.x.size() && grid.x[i] <= box.x1; ++i) {
      n += grid.inside[j * grid.x.size() + i] != 0;
    }
  }
  return n;
}

// The graticule's runs as one data block of lines.
std::string GraticuleData(const std::vector<graticule::Run>& runs) {
  std::string data;
  for (const graticule::Run& run : runs) {
    for (std::size_t k = 0; k < run.x.size(); ++k) {
      data += Number(run.x[k], "%.9g") + " " + Number(run.y[k], "%.9g") + "\n";
    }
    data += '\n';
  }
  return data;
}

// The tics of `tics` as gnuplot's list ("LABEL" AT, ...).
std::string TicsList(const std::vector<FrameTic>& tics) {
  std::string list = "(";
  for (std::size_t k = 0; k < tics.size(); ++k) {
    // The tics are set noenhanced as a whole: the string alone.
    std::string label = Quoted(tics[k].label);
    label = label.substr(0, label.rfind('"') + 1);
    list += (k ? ", " : "") + label + " " + Number(tics[k].at, "%.6f");
  }
  return list + ")";
}

// The key's title under --values: what follows the names.
std::string ValuesKeyText(CityValues kind, const Surface& surface) {
  if (kind == CityValues::kResidual) {
    return "after the names: observed minus fitted temperature (°C)";
  }
  if (!surface.with_height) return "after the names: observed temperature (°C)";
  const std::string height =
      surface.drawn_km == 0 ? "reduced to sea level" : "reduced to " + DrawnHeightText(surface);
  return "after the names: observed temperature " + height + " (°C)";
}

// The step of FineGrid over `view`.
double DrawStep(const Box& view) {
  return std::max(view.x1 - view.x0, view.y1 - view.y0) / kDrawCells;
}

}  // namespace

maparea::Grid FineGrid(const Surface& surface, const maparea::Rings& rings, const Box& view) {
  const double step = DrawStep(view);
  maparea::Grid g;
  for (int i = 0; view.x0 + i * step <= view.x1; ++i) g.x.push_back(view.x0 + i * step);
  for (int j = 0; view.y0 + j * step <= view.y1; ++j) g.y.push_back(view.y0 + j * step);
  g.t.reserve(g.x.size() * g.y.size());
  g.inside.reserve(g.x.size() * g.y.size());
  std::vector<double> crossings;
  for (const double y : g.y) {
    // The crossings of the row with the ring edges, by maparea::Inside's
    // rule: a point is inside when an odd number of them lie right of it.
    crossings.clear();
    for (const maparea::Ring& ring : rings) {
      const std::size_t n = ring.x.size();
      for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = ring.x[i], yi = ring.y[i], xj = ring.x[j], yj = ring.y[j];
        if ((yi > y) == (yj > y)) continue;
        crossings.push_back(xi + (y - yi) * (xj - xi) / (yj - yi));
      }
    }
    std::sort(crossings.begin(), crossings.end());
    for (const double x : g.x) {
      g.t.push_back(surface.At(x, y));
      const auto right = crossings.end() - std::upper_bound(crossings.begin(), crossings.end(), x);
      g.inside.push_back(rings.empty() || right % 2 == 1 ? 1 : 0);
    }
  }
  return g;
}

Layout PageLayout(const maparea::Rings& rings, const std::vector<double>& xs,
                  const std::vector<double>& ys) {
  Box v = rings.empty() ? kMapBox : Box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  const auto cover = [&v](double x, double y) {
    v = {std::min(v.x0, x), std::min(v.y0, y), std::max(v.x1, x), std::max(v.y1, y)};
  };
  for (const maparea::Ring& ring : rings) {
    for (std::size_t k = 0; k < ring.x.size(); ++k) cover(ring.x[k], ring.y[k]);
  }
  for (std::size_t i = 0; i < xs.size(); ++i) cover(xs[i], ys[i]);
  v = {v.x0 - kViewMargin, v.y0 - kViewMargin, v.x1 + kViewMargin, v.y1 + kViewMargin};

  Layout layout;
  layout.view = v;
  layout.px_per_unit = std::min(kMaxPlotWidth / (v.x1 - v.x0), kMaxPlotHeight / (v.y1 - v.y0));
  const double plot_w = layout.px_per_unit * (v.x1 - v.x0);
  const double plot_h = layout.px_per_unit * (v.y1 - v.y0);
  const double width = std::max(kLeftRoom + plot_w + kRightRoom, kMinWidth);
  layout.width = static_cast<int>(std::ceil(width));
  layout.height = static_cast<int>(std::ceil(kBottomRoom + plot_h + kTopRoom));
  layout.left = kLeftRoom + (layout.width - (kLeftRoom + plot_w + kRightRoom)) / 2;
  layout.right = layout.left + plot_w;
  layout.bottom = kBottomRoom;
  layout.top = kBottomRoom + plot_h;
  const bool dense = xs.size() > kDenseCities;
  layout.mark_size = dense ? kDenseMarkSize : kMarkSize;
  layout.mark_half = kMarkHalf * layout.mark_size / kMarkSize;
  return layout;
}

Box TextBox(const Layout& layout, const std::string& text, double x, double y, int align) {
  const double w = (nms::drawing::TextWidth(text) + 2 * kTextPad) / layout.px_per_unit;
  const double h = (kLineHeight * kFontSize + 2 * kTextPad) / layout.px_per_unit;
  const double x0 = align < 0 ? x : align > 0 ? x - w : x - w / 2;
  return {x0, y - h / 2, x0 + w, y + h / 2};
}

Box MarkBox(const Layout& layout, double x, double y) {
  const double r = layout.mark_half / layout.px_per_unit;
  return {x - r, y - r, x + r, y + r};
}

std::vector<NameLabel> PlaceNames(const Layout& layout, const std::vector<std::string>& names,
                                  const std::vector<double>& xs, const std::vector<double>& ys,
                                  const maparea::Rings& rings,
                                  const std::vector<std::vector<drawing::Piece>>& lines,
                                  const std::vector<Box>& value_boxes, bool all_names,
                                  std::size_t* most_looked) {
  const double cell = IndexCell(layout);
  nms::drawing::BoxIndex marks(layout.view, cell, kMarkCap), named(layout.view, cell);
  nms::drawing::BoxIndex values(layout.view, cell);
  nms::drawing::SegmentIndex borders(layout.view, cell), isotherms(layout.view, cell);
  for (std::size_t i = 0; i < xs.size(); ++i) marks.Add(MarkBox(layout, xs[i], ys[i]));
  for (const Box& b : value_boxes) values.Add(b);
  for (const maparea::Ring& ring : rings) {
    for (std::size_t k = 0, n = ring.x.size(); k < n; ++k) {
      borders.Add(ring.x[k], ring.y[k], ring.x[(k + 1) % n], ring.y[(k + 1) % n]);
    }
  }
  for (const auto& pieces : lines) {
    for (const drawing::Piece& piece : pieces) isotherms.AddLine(piece.x, piece.y);
  }
  // Under --all-names, the marks one by one, for the overlap of a name that
  // has no free place.
  nms::drawing::BoxIndex exact_marks(layout.view,
                                     all_names ? cell : layout.view.x1 - layout.view.x0);
  if (all_names) {
    for (std::size_t i = 0; i < xs.size(); ++i) exact_marks.Add(MarkBox(layout, xs[i], ys[i]));
  }
  const double gap = (layout.mark_half + kNameGap) / layout.px_per_unit;
  const double half_line = (kLineHeight * kFontSize / 2 + kTextPad) / layout.px_per_unit;
  // On the diagonals the box's corner stands off the mark's corner.
  const double corner = (layout.mark_half + kNameGap / 2) / layout.px_per_unit;
  std::size_t most = 0;

  std::vector<NameLabel> placed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const double x = xs[i], y = ys[i];
    // Right, left, above, below, then upper right, upper left, lower right,
    // lower left.
    NameLabel tries[kNamePlaces] = {
        {names[i], x + gap, y, -1},
        {names[i], x - gap, y, 1},
        {names[i], x, y + gap + half_line, 0},
        {names[i], x, y - gap - half_line, 0},
        {names[i], x + corner, y + corner + half_line, -1},
        {names[i], x - corner, y + corner + half_line, 1},
        {names[i], x + corner, y - corner - half_line, -1},
        {names[i], x - corner, y - corner - half_line, 1},
    };
    for (NameLabel& t : tries) t.box = TextBox(layout, t.name, t.x, t.y, t.align);
    // Free: inside the frame, over no name, value or mark and across no
    // line; then across isotherms only; then across a border line.
    const auto cost = [&](int k) {
      const Box& b = tries[k].box;
      if (!nms::drawing::Within(b, layout.view)) return HUGE_VAL;
      const bool over = marks.AnyOverlap(b, i) || named.AnyOverlap(b) || values.AnyOverlap(b);
      most = std::max(most, marks.looked() + named.looked() + values.looked());
      if (over) return HUGE_VAL;
      const bool iso = isotherms.Meets(b);
      return borders.Meets(b) ? (iso ? 2.5 : 2.0) : iso ? 1.0 : 0.0;
    };
    int chosen = nms::drawing::ChoosePlace(kNamePlaces, cost);
    if (chosen >= 0) {
      const double c = cost(chosen);
      tries[chosen].placement = c == 0 ? kFree : c < 2 ? kOnIsotherm : kOnBorder;
    } else if (all_names) {
      // The place that overlaps least, beyond the frame weighing more: the
      // name would be cut.
      chosen = nms::drawing::ChoosePlace(kNamePlaces, [&](int k) {
        const Box& b = tries[k].box;
        const double overlap = exact_marks.OverlapSum(
            b, i, values.OverlapSum(b, nms::drawing::BoxIndex::kNone, named.OverlapSum(b)));
        return 1 + 100 * nms::drawing::Beyond(b, layout.view) + overlap;
      });
      tries[chosen].placement = kOverprinted;
    } else {
      NameLabel out = tries[0];
      out.placement = kLeftOut;
      placed.push_back(out);
      continue;
    }
    named.Add(tries[chosen].box);
    placed.push_back(tries[chosen]);
  }
  if (most_looked) *most_looked = most;
  return placed;
}

std::vector<ValueLabel> PlaceValues(const Layout& layout, const std::vector<double>& levels,
                                    const std::vector<std::vector<drawing::Piece>>& lines,
                                    const std::vector<Box>& taken, Pieces pieces) {
  std::vector<ValueLabel> placed;
  nms::drawing::BoxIndex blocked(layout.view, IndexCell(layout));
  for (const Box& b : taken) blocked.Add(b);
  for (std::size_t k = 0; k < levels.size() && k < lines.size(); ++k) {
    const std::string text = maparea::LevelText(levels[k]);
    const Box size = TextBox(layout, text, 0, 0, 0);
    for (const drawing::Piece& piece : lines[k]) {
      const double length = drawing::Length(piece);
      const double width = size.x1 - size.x0;
      if (length < kValuePieceLengths * width) continue;
      const bool long_piece = length > kValueLongPieces * width;
      if ((pieces == Pieces::kLong && !long_piece) || (pieces == Pieces::kShort && long_piece)) {
        continue;
      }
      // From the middle outwards, both ways, to a tenth of the length from
      // either end.
      const double step = std::min(kValueStep, length / kValueTries);
      for (double d = 0; d <= 0.4 * length; d += step) {
        bool done = false;
        for (const double s : {length / 2 + d, length / 2 - d}) {
          ValueLabel v{text, 0, 0, {}};
          drawing::PointAt(piece, s, v.x, v.y);
          v.box = TextBox(layout, text, v.x, v.y, 0);
          if (nms::drawing::Within(v.box, layout.view) && !blocked.AnyOverlap(v.box)) {
            placed.push_back(v);
            blocked.Add(v.box);
            done = true;
            break;
          }
        }
        if (done) break;
      }
    }
  }
  return placed;
}

ScaleBar PlaceScaleBar(const Layout& layout, double km_per_unit, const std::vector<Box>& taken,
                       const maparea::Grid* area) {
  const Box& v = layout.view;
  const double longest = km_per_unit * (v.x1 - v.x0) / 3;
  double km = std::pow(10.0, std::floor(std::log10(longest)));
  for (const double f : {5.0, 2.0}) {
    if (km * f <= longest) {
      km *= f;
      break;
    }
  }
  const double length = km / km_per_unit;
  const double inset = kBarInset / layout.px_per_unit;
  const double tick = kBarTick / layout.px_per_unit;
  const double text_h = (kLineHeight * kFontSize + 2 * kTextPad) / layout.px_per_unit;
  const double height = tick + text_h;
  // The four corners first, then places along the bottom and top edges and
  // along the left and right ones, for a map whose corners are all taken.
  const double x_lo = v.x0 + inset, x_hi = v.x1 - inset - length;
  const double y_lo = v.y0 + inset, y_hi = v.y1 - inset - height;
  std::vector<Box> places;
  const auto add = [&](double x, double y) { places.push_back({x, y, x + length, y + height}); };
  add(x_lo, y_lo);
  add(x_hi, y_lo);
  add(x_lo, y_hi);
  add(x_hi, y_hi);
  for (int k = 1; k < kBarEdgePlaces; ++k) {
    const double f = static_cast<double>(k) / kBarEdgePlaces;
    add(x_lo + f * (x_hi - x_lo), y_lo);
    add(x_lo + f * (x_hi - x_lo), y_hi);
  }
  for (int k = 1; k < kBarEdgePlaces; ++k) {
    const double f = static_cast<double>(k) / kBarEdgePlaces;
    add(x_lo, y_lo + f * (y_hi - y_lo));
    add(x_hi, y_lo + f * (y_hi - y_lo));
  }
  nms::drawing::BoxIndex blocked(layout.view, IndexCell(layout));
  for (const Box& b : taken) blocked.Add(b);
  // Among the free corners the one that covers least of the map area (the
  // first of equal ones); only when no corner is free, the free place along
  // the edges that covers least.
  int chosen = -1;
  double least = HUGE_VAL;
  for (std::size_t k = 0; k < places.size(); ++k) {
    if (k == kBarCorners && chosen >= 0) break;
    if (blocked.AnyOverlap(places[k])) continue;
    const double cover = area ? AreaCovered(*area, places[k]) : 0.0;
    if (cover < least) {
      chosen = static_cast<int>(k);
      least = cover;
    }
  }
  const Box box = places[chosen >= 0 ? chosen : 0];
  return {km, box.x0, box.x1, box.y0 + tick, box, chosen >= 0};
}

std::string ShownName(const std::string& file_name) {
  std::string shown = file_name;
  std::replace(shown.begin(), shown.end(), '_', ' ');
  return shown;
}

std::string CityValueText(CityValues kind, double value) {
  if (kind == CityValues::kNone) return "";
  // A value that rounds to zero is written without a sign of its own.
  if (std::fabs(value) < kHalfLastDecimal) value = 0;
  return Number(value, kind == CityValues::kResidual && value != 0 ? "%+.1f" : "%.1f");
}

void PlaceGraticuleTics(const Layout& layout, const std::vector<graticule::Run>& runs,
                        std::vector<FrameTic>& meridians, std::vector<FrameTic>& parallels) {
  meridians.clear();
  parallels.clear();
  const Box& v = layout.view;
  for (const graticule::Run& run : runs) {
    // The first crossing of the run with the bottom edge (a meridian) or the
    // left edge (a parallel), within the other edges.
    const std::vector<double>& along = run.meridian ? run.x : run.y;
    const std::vector<double>& across = run.meridian ? run.y : run.x;
    const double edge = run.meridian ? v.y0 : v.x0;
    const double lo = run.meridian ? v.x0 : v.y0, hi = run.meridian ? v.x1 : v.y1;
    // The line's crossing with the edge, else, for a line that ends short of
    // it (the graticule ends at the map box, inside the view's margin), the
    // crossing of its end segment drawn on to the edge.
    const std::size_t n = across.size();
    double at = HUGE_VAL;
    for (std::size_t k = 1; k < n && at == HUGE_VAL; ++k) {
      const double a = across[k - 1] - edge, b = across[k] - edge;
      if ((a < 0) == (b < 0) || a == b) continue;
      const double c = along[k - 1] + (along[k] - along[k - 1]) * a / (a - b);
      if (c >= lo && c <= hi) at = c;
    }
    if (at == HUGE_VAL && n >= 2) {
      const bool first = across[0] <= across[n - 1];
      const std::size_t end = first ? 0 : n - 1, next = first ? 1 : n - 2;
      const double gap = across[end] - edge, rise = across[next] - across[end];
      if (gap >= 0 && gap <= kTicReach && rise > 0) {
        const double c = along[end] - (along[next] - along[end]) * gap / rise;
        if (c >= lo && c <= hi) at = c;
      }
    }
    if (at != HUGE_VAL) (run.meridian ? meridians : parallels).push_back({run.label, at});
  }
  // Along each edge in order; one label for each line, none over another.
  for (std::vector<FrameTic>* tics : {&meridians, &parallels}) {
    std::stable_sort(tics->begin(), tics->end(),
                     [](const FrameTic& a, const FrameTic& b) { return a.at < b.at; });
    const bool across = tics == &meridians;
    std::vector<FrameTic> kept;
    double end = -HUGE_VAL;
    for (const FrameTic& t : *tics) {
      bool again = false;
      for (const FrameTic& k : kept) again |= k.label == t.label;
      // A meridian's label is as wide as its text; a parallel's, beside the
      // left edge, one line high.
      const double half =
          (across ? drawing::TextWidth(t.label) / 2 + kTextPad : drawing::LineHeight() / 2) /
          layout.px_per_unit;
      if (again || t.at - half < end) continue;
      kept.push_back(t);
      end = t.at + half;
    }
    *tics = kept;
  }
}

MapPlacement PlaceMap(const RunOptions& options, const Surface& surface,
                      const maparea::Rings& rings, const std::vector<double>& levels,
                      const Cities& dat, const Cities& res,
                      const std::vector<graticule::Run>& graticule) {
  // The cities in the order of map.cmd's labels: check cities, then data.
  std::vector<std::string> names;
  std::vector<double> xs, ys;
  for (const Cities* cities : {&res, &dat}) {
    for (int i = 0; i < cities->n; ++i) {
      std::string name = ShownName(cities->Name(i));
      if (options.values != CityValues::kNone) {
        const double observed =
            surface.with_height ? cities->t[i] - surface.rate * (cities->h[i] - surface.drawn_km)
                                : cities->t[i];
        const double value = options.values == CityValues::kObserved
                                 ? observed
                                 : cities->t[i] - fitstats::Fitted(surface, *cities, i);
        name += " " + CityValueText(options.values, value);
      }
      names.push_back(name);
      xs.push_back(cities->x[i]);
      ys.push_back(cities->y[i]);
    }
  }
  MapPlacement placed;
  placed.title = options.title.empty() ? DefaultTitle(surface) : options.title;
  if (surface.with_height) placed.drawn_height = DrawnHeightText(surface);
  placed.layout = PageLayout(rings, xs, ys);
  const Layout& layout = placed.layout;
  placed.fine = FineGrid(surface, rings, layout.view);
  placed.levels = levels;
  if (options.values != CityValues::kNone)
    placed.values_key = ValuesKeyText(options.values, surface);
  for (const double level : levels) placed.lines.push_back(drawing::Isoline(placed.fine, level));
  std::vector<Box> marks;
  for (std::size_t i = 0; i < xs.size(); ++i) marks.push_back(MarkBox(layout, xs[i], ys[i]));
  placed.values = PlaceValues(layout, levels, placed.lines, marks, Pieces::kLong);
  std::vector<Box> taken;
  for (const ValueLabel& v : placed.values) taken.push_back(v.box);
  placed.names = PlaceNames(layout, names, xs, ys, rings, placed.lines, taken, options.all_names,
                            &placed.most_looked);
  for (const NameLabel& label : placed.names) {
    if (label.drawn()) taken.push_back(label.box);
  }
  taken.insert(taken.end(), marks.begin(), marks.end());
  placed.bar = options.km_per_unit > 0;
  if (placed.bar) {
    placed.scale = PlaceScaleBar(layout, options.km_per_unit, taken, &placed.fine);
    // Never over a name or a mark: with no free place the bar is left out.
    placed.bar = placed.scale.clear;
    placed.bar_left_out = !placed.bar;
    if (placed.bar) taken.push_back(placed.scale.box);
  }
  placed.graticule = graticule;
  PlaceGraticuleTics(layout, graticule, placed.meridian_tics, placed.parallel_tics);
  const std::vector<ValueLabel> short_values =
      PlaceValues(layout, levels, placed.lines, taken, Pieces::kShort);
  placed.values.insert(placed.values.end(), short_values.begin(), short_values.end());
  return placed;
}

std::string MapScript(Target target, const MapPlacement& placed, const maparea::Rings& rings,
                      const Cities& dat, const Cities& res) {
  const Layout& layout = placed.layout;
  const maparea::Grid& fine = placed.fine;
  const std::vector<double>& levels = placed.levels;
  const std::vector<std::vector<drawing::Piece>>& lines = placed.lines;
  const std::vector<NameLabel>& labels = placed.names;
  const std::vector<ValueLabel>& values = placed.values;
  const bool bar = placed.bar;
  const ScaleBar& scale = placed.scale;
  std::string s = nms::drawing::TerminalLine(target, layout.width, layout.height);
  s += "set encoding utf8\n";
  std::vector<std::string> plot;
  AppendBlock(s, plot, "$bands", BandsData(fine, levels, DrawStep(layout.view)),
              "using (($1 + $2) / 2):(($3 + $4) / 2):1:2:3:4:5 with boxxyerror "
              "fillcolor palette fillstyle solid 1.0 noborder notitle");
  AppendBlock(s, plot, "$graticule", GraticuleData(placed.graticule), kGraticuleStyle);
  AppendBlock(s, plot, "$iso", PiecesData(lines), "with lines lc rgb \"#404040\" lw 1 notitle");
  AppendBlock(s, plot, "$border", RingsData(rings), "with lines lc rgb \"black\" lw 2 notitle");
  AppendBlock(s, plot, "$check", PointsData(res),
              "with points lc rgb \"black\" pt 1 ps " + Number(layout.mark_size) +
                  " title \"check cities\"");
  AppendBlock(s, plot, "$data", PointsData(dat),
              "with points lc rgb \"#1f4e9a\" pt 6 ps " + Number(layout.mark_size) +
                  " title \"data cities\"");

  const Box& v = layout.view;
  const auto screen_x = [&](double px) { return Number(px / layout.width, "%.6f"); };
  const auto screen_y = [&](double px) { return Number(px / layout.height, "%.6f"); };
  s += "set xrange [" + Number(v.x0) + ":" + Number(v.x1) + "]\n";
  s += "set yrange [" + Number(v.y0) + ":" + Number(v.y1) + "]\n";
  s += "set lmargin at screen " + screen_x(layout.left) + "\n";
  s += "set rmargin at screen " + screen_x(layout.right) + "\n";
  s += "set bmargin at screen " + screen_y(layout.bottom) + "\n";
  s += "set tmargin at screen " + screen_y(layout.top) + "\n";
  s += "set title " + Quoted(placed.title) + "\n";
  if (placed.graticule.empty()) {
    s += "set xtics 1 out nomirror\nset ytics 1 out nomirror\n";
  } else {
    // Degrees at the frame in place of the map units.
    for (const auto& [axis, tics] :
         {std::pair{"x", &placed.meridian_tics}, std::pair{"y", &placed.parallel_tics}}) {
      s += tics->empty() ? std::string("unset ") + axis + "tics\n"
                         : std::string("set ") + axis + "tics out nomirror noenhanced " +
                               TicsList(*tics) + "\n";
    }
  }
  s += "set key horizontal center top at screen 0.5, screen " +
       screen_y(layout.bottom - 2.6 * kFontSize) + "\n";
  if (!placed.values_key.empty()) s += "set key title " + Quoted(placed.values_key) + "\n";

  // The colour key: band k spans k - 0.5 .. k + 0.5, so level k, between
  // bands k and k + 1, stands at k + 0.5.
  const std::size_t bands = levels.size() + 1;
  s += "set palette defined (";
  for (std::size_t k = 0; k < bands; ++k) {
    const std::string colour = BandColour(k, bands);
    s += (k ? ", " : "") + std::to_string(k) + ".0 " + colour + ", " + std::to_string(k + 1) +
         ".0 " + colour;
  }
  s += ")\n";
  s += "set cbrange [-0.5:" + std::to_string(bands) + "-0.5]\n";
  s += "set cbtics (";
  for (std::size_t k = 0; k < levels.size(); ++k) {
    s += (k ? ", \"" : "\"") + maparea::LevelText(levels[k]) + "\" " + std::to_string(k) + ".5";
  }
  s += ")\n";
  // The unit stands above the colour key.
  s += "set label \"°C\" at screen " + screen_x(layout.right + 25) + ", screen " +
       screen_y(layout.top + 0.9 * kFontSize) + " center\n";
  // With heights, the height the bands belong to stands below it.
  if (!placed.drawn_height.empty()) {
    s += "set label " + Quoted(placed.drawn_height) + " at screen " + screen_x(layout.right + 25) +
         ", screen " + screen_y(layout.bottom - 0.9 * kFontSize) + " center\n";
  }
  s += "set colorbox vertical user origin screen " + screen_x(layout.right + 18) + ", screen " +
       screen_y(layout.bottom) + " size screen " + screen_x(14) + ", screen " +
       screen_y(layout.top - layout.bottom) + "\n";

  for (const NameLabel& label : labels) {
    if (!label.drawn()) continue;
    const char* align = label.align < 0 ? " left" : label.align > 0 ? " right" : " center";
    s += "set label " + Quoted(label.name) + " at " + Number(label.x, "%.4f") + "," +
         Number(label.y, "%.4f") + align + " front\n";
  }
  s += "set style textbox opaque noborder\n";
  for (const ValueLabel& value : values) {
    s += "set label \"" + value.text + "\" at " + Number(value.x, "%.4f") + "," +
         Number(value.y, "%.4f") + " center front boxed textcolor rgb \"#303030\"\n";
  }
  if (bar) {
    const std::string y = Number(scale.y, "%.4f");
    const std::string tick = Number(kBarTick / layout.px_per_unit, "%.4f");
    s += "set arrow from " + Number(scale.x0, "%.4f") + "," + y + " to " +
         Number(scale.x1, "%.4f") + "," + y + " nohead front lw 2 lc rgb \"black\"\n";
    for (const double x : {scale.x0, scale.x1}) {
      s += "set arrow from " + Number(x, "%.4f") + "," + y + " rto 0," + tick +
           " nohead front lw 2 lc rgb \"black\"\n";
    }
    s += "set label \"" + Number(scale.km, "%g") + " km\" at " +
         Number((scale.x0 + scale.x1) / 2, "%.4f") + "," +
         Number(scale.y + (kBarTick + kLineHeight * kFontSize / 2 + kTextPad) / layout.px_per_unit,
                "%.4f") +
         " center front\n";
  }
  s += nms::drawing::PlotLine(plot);
  if (target == Target::kWindow) s += "pause -1\n";
  return s;
}

}  // namespace nms::varmik::picture

namespace {

namespace picture = nms::varmik::picture;

// The most names left out that the line of standard error lists.
constexpr std::size_t kListedLeftOut = 10;

picture::Target TargetOf(const char* file) {
  return nms::drawing::TargetOf(nms::common::PictureFormatOf(file));
}

}  // namespace

void DrawMapPicture(const RunOptions& options, const nms::varmik::Surface& surface,
                    const nms::varmik::maparea::Rings& rings, const std::vector<double>& levels,
                    const nms::varmik::Cities& dat, const nms::varmik::Cities& res,
                    const std::vector<nms::varmik::graticule::Run>& graticule) {
  WriteMapScript(dat.n, res.n, dat.x, dat.y, dat.names, res.x, res.y, res.names);
  std::cout.flush();
  std::fflush(stdout);

  const std::string fault =
      options.picture ? std::string("varmik: the picture '") + options.picture + "' was not drawn: "
                      : std::string("varmik: the map was not shown: ");
  // gnuplot writes the contour table of map.cmd's first pass on its standard
  // output; the table reaches "tempfile" as every file of the run does, whole
  // or not at all.
  const std::string table = nms::common::DrawPicture(nms::varmik::runfiles::kContourTable.name,
                                                     nms::varmik::mapscript::TablePass(nullptr));
  if (!table.empty()) nms::common::ExitWithStderrText(fault + table + "\n");

  const picture::MapPlacement placed =
      picture::PlaceMap(options, surface, rings, levels, dat, res, graticule);
  // The names as the city files hold them, check cities first, as placed:
  // under --all-names those drawn over others; otherwise how many were left
  // out, and which when they are few.
  std::vector<std::string> unplaced, left_out;
  for (std::size_t k = 0; k < placed.names.size(); ++k) {
    const int i = static_cast<int>(k);
    const std::string name = i < res.n ? res.Name(i) : dat.Name(i - res.n);
    if (placed.names[k].placement == picture::kOverprinted) unplaced.push_back(name);
    if (!placed.names[k].drawn()) left_out.push_back(name);
  }
  if (placed.bar_left_out) {
    std::fprintf(stderr, "varmik: the scale bar was left out of the map: no free place\n");
  }
  const picture::Target target =
      options.picture ? TargetOf(options.picture) : picture::Target::kWindow;
  std::string script = picture::MapScript(target, placed, rings, dat, res);
  if (!unplaced.empty()) {
    std::string line = "varmik: names that could not be placed clear in the map:";
    for (const std::string& name : unplaced) line += " " + name;
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (!left_out.empty()) {
    std::string line = "varmik: " + std::to_string(left_out.size()) + " of " +
                       std::to_string(placed.names.size()) +
                       " names left out of the picture: no free place (--all-names draws them)";
    if (left_out.size() <= kListedLeftOut) {
      line += ":";
      for (const std::string& name : left_out) line += " " + name;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (options.picture) {
    const std::string drawn = nms::common::DrawPicture(options.picture, script);
    if (!drawn.empty()) nms::common::ExitWithStderrText(fault + drawn + "\n");
  }
  if (options.show) {
    if (options.picture) {
      script = picture::MapScript(picture::Target::kWindow, placed, rings, dat, res);
    }
    const std::string shown = nms::common::ShowPicture(script);
    if (!shown.empty()) {
      nms::common::ExitWithStderrText("varmik: the map was not shown: " + shown + "\n");
    }
  }
}
