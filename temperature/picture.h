// Internal to varmik: not installed.
//
// The better map: a picture file (PNG, SVG or PDF) and the same map in a
// window, drawn by gnuplot from data that reach it through its pipe.
//
// Beyond the window of a run without options it shows what a reader of a
// printed map needs: one map unit as long across as down; the isotherms only
// over the map area (area.h), at round levels chosen from the surface's
// range there, each piece long enough carrying its value; the bands between
// them shaded over the map area with a colour key in degrees; city names
// placed where they overprint nothing; a title; and, given the map's scale, a
// scale bar in a free corner. The isotherms are our own (isolines.h); the
// grid, the lines, the borders and the cities go to gnuplot as data blocks,
// so gnuplot reads and writes no file for the picture.
#ifndef NMS_TEMPERATURE_PICTURE_H_
#define NMS_TEMPERATURE_PICTURE_H_

#include <string>
#include <vector>

#include "drawing/box.h"
#include "drawing/isolines.h"
#include "drawing/terminal.h"
#include "temperature/area.h"
#include "temperature/cities.h"
#include "temperature/graticule.h"
#include "temperature/grid.h"
#include "temperature/run.h"
#include "temperature/surface.h"

namespace nms::varmik::picture {

// A rectangle in map units.
using Box = nms::drawing::Box;

// The page: the part of the map shown (the view) and its place on a canvas
// of width x height pixels, at px_per_unit pixels per map unit both across
// and down. The plot area's edges are at left .. right and bottom .. top
// pixels from the canvas's left and bottom edges. The cities' marks are
// drawn at gnuplot's point size mark_size; their boxes are 2 mark_half
// pixels wide.
struct Layout {
  Box view;
  double px_per_unit;
  int width, height;
  double left, right, bottom, top;
  double mark_size = 1.5, mark_half = 6;
};

// PageLayout: the layout for the map around the rings and the cities: the
// view is their bounding box with a margin (the whole map box when there are
// no rings), scaled to fit the largest plot area, with room for the title,
// the tics, the key and the colour key around it; the marks smaller on a map
// of more than 500 cities, so that they do not fill it.
//   rings   in  the map area's rings.
//   xs, ys  in  the cities' coordinates, equal sizes.
Layout PageLayout(const maparea::Rings& rings, const std::vector<double>& xs,
                  const std::vector<double>& ys);

// FineGrid: the surface and the map area sampled over `view` for drawing:
// x = view.x0 + i * step for i = 0, 1, ... while x <= view.x1, and y alike,
// with step the longer side of the view over kDrawCells; t and inside as in
// maparea::Grid, inside by the same rule as maparea::Inside (found a row at a
// time from the row's crossings of the ring edges).
//   surface  in  the fitted surface.
//   rings    in  the map area's rings.
maparea::Grid FineGrid(const Surface& surface, const maparea::Rings& rings, const Box& view);

// The cells of FineGrid along the view's longer side: finer than griddat.dat's
// grid, so that the bands and isotherms reach into narrow parts of the map
// area (a fjord, a long thin country) and follow the border closely.
constexpr int kDrawCells = 300;

// The box a text of `text` (UTF-8) takes in the picture, in map units, with
// its reference point at (x, y) and `align` -1 (text starts there), 0
// (centred there) or 1 (text ends there); the box is centred on y.
Box TextBox(const Layout& layout, const std::string& text, double x, double y, int align);

// The box of a city's mark, in map units.
Box MarkBox(const Layout& layout, double x, double y);

// How a name is placed: in a free place; across isotherms only; across a
// border line; over other names, values or marks (only with all_names); or
// left out of the picture (no place crosses only lines).
enum NamePlacement { kFree = 0, kOnIsotherm, kOnBorder, kOverprinted, kLeftOut };

// A city name as the picture places it.
struct NameLabel {
  std::string name;
  double x = 0, y = 0;  // the text's reference point
  int align = -1;       // as in TextBox
  Box box{};
  int placement = kFree;  // a NamePlacement
  bool drawn() const { return placement != kLeftOut; }
};

// The places tried around a city's mark.
constexpr int kNamePlaces = 8;

// PlaceNames: places the name of each city in the order given: at the first
// of kNamePlaces places around its mark (right, left, above, below, then
// upper right, upper left, lower right, lower left) that is free: its box
// inside the view, over no name placed before, no value of `values` and no
// other city's mark (marks held in an index of cells with a cap, so that a
// crowd of marks counts as its bounding box), and across no isotherm of
// `lines` and no border line of `rings`. Where none is free, the first that
// crosses isotherms only, then the first that crosses a border line but no
// isotherm, then one that crosses both. Where every place is over a name,
// value or mark or beyond the view, the name is left out; with `all_names`
// it is drawn instead at the place of least overlap with names, values and
// marks, reaching beyond the view weighing 100 times an overlap.
//   names       in  the cities' names.
//   xs, ys      in  their coordinates, the same size.
//   rings       in  the border lines.
//   lines       in  the isotherms.
//   values      in  the boxes of the values placed before the names.
//   all_names   in  whether a name with no place is drawn all the same.
//   most_looked out when not null: the most boxes one test of a place looked
//                   at, in the indexes of names, values and marks together.
std::vector<NameLabel> PlaceNames(const Layout& layout, const std::vector<std::string>& names,
                                  const std::vector<double>& xs, const std::vector<double>& ys,
                                  const maparea::Rings& rings = {},
                                  const std::vector<std::vector<drawing::Piece>>& lines = {},
                                  const std::vector<Box>& values = {}, bool all_names = false,
                                  std::size_t* most_looked = nullptr);

// An isotherm's value placed on one of its pieces.
struct ValueLabel {
  std::string text;
  double x, y;  // the centre of the text, a point of the piece
  Box box;
};

// Which pieces PlaceValues labels: all that are long enough, those longer
// than kValueLongPieces widths of the value, or the others.
enum class Pieces { kAll, kLong, kShort };

// PlaceValues: for each piece of each isoline at least kValuePieceLengths
// times as long as its value's box is wide (and of the lengths `pieces`
// names), its value at the point nearest the piece's middle (by length)
// where the value's box lies inside the view and overlaps none of `taken`
// nor a value placed before. A piece with no free point carries no value.
//   levels  in  the levels; lines[k] holds the pieces of levels[k].
//   taken   in  the boxes to keep clear.
std::vector<ValueLabel> PlaceValues(const Layout& layout, const std::vector<double>& levels,
                                    const std::vector<std::vector<drawing::Piece>>& lines,
                                    const std::vector<Box>& taken, Pieces pieces = Pieces::kAll);

// The shortest piece that carries its value, in widths of the value's box:
// on a shorter one the value would hide most of the line.
constexpr double kValuePieceLengths = 2.0;

// The pieces longer than this many widths of their value carry it before
// any name is placed, clear only of the marks and of each other.
constexpr double kValueLongPieces = 6.0;

// A scale bar of `km` kilometres from (x0, y) to (x1, y), its text centred
// above it; box covers both. clear is false when no place was free.
struct ScaleBar {
  double km;
  double x0, x1, y;
  Box box;
  bool clear;
};

// PlaceScaleBar: the scale bar for `km_per_unit` kilometres per map unit: the
// longest round length (1, 2 or 5 times a power of ten km) no longer than a
// third of the view's width, in the corner of the view whose box overlaps
// none of `taken` and covers the fewest points of `area` that are inside
// (the first of equal ones: lower left, lower right, upper left, upper
// right). When every corner is taken, the free place along the view's edges
// that covers the fewest; when none is free, the lower left with clear false.
//   taken  in  the boxes the bar must not cover (names, marks).
//   area   in  the map area on a grid over the view (FineGrid), or null: no
//              corner covers any of it.
ScaleBar PlaceScaleBar(const Layout& layout, double km_per_unit, const std::vector<Box>& taken,
                       const maparea::Grid* area = nullptr);

// ShownName: a city's name as the picture shows it: the city files cannot
// hold a space, so each '_' of `file_name` is shown as a space.
std::string ShownName(const std::string& file_name);

// CityValueText: what --values writes after a city's name: `value` with one
// decimal, with its sign for kResidual ("+1.2", "-0.4", "0.0"); "-0.0" is
// never written. Empty for kNone.
std::string CityValueText(CityValues kind, double value);

// A meridian's or a parallel's label at the frame: `label` at `at`, an x of
// the bottom edge (a meridian) or a y of the left edge (a parallel).
struct FrameTic {
  std::string label;
  double at;
};

// PlaceGraticuleTics: the labels of the graticule's runs where they cross the
// frame of the view: each meridian where it first crosses the bottom edge,
// each parallel where it first crosses the left edge; a run that ends short
// of its edge (the graticule ends at the map box, which the view's margin
// passes) by at most two view margins is labelled where its end segment,
// drawn on, meets the edge. In order from left to right and from bottom to
// top; a label that would overlap the one before it along its edge is left
// out, and so is a second label of one line.
//   runs            in  the graticule (nms::varmik::graticule).
//   meridians, parallels  out  the labels of each edge, in order.
void PlaceGraticuleTics(const Layout& layout, const std::vector<graticule::Run>& runs,
                        std::vector<FrameTic>& meridians, std::vector<FrameTic>& parallels);

// Where the map is drawn: a PNG, SVG or PDF picture, or an X11 window of the
// picture's size.
using Target = nms::drawing::Target;

// The better map as placed: what MapScript draws, and where, in map units.
struct MapPlacement {
  std::string title;         // the title: the options' or the default one
  std::string drawn_height;  // with heights, the height the bands show; else empty
  Layout layout;
  maparea::Grid fine;                                  // FineGrid over the view
  std::vector<double> levels;                          // the isotherm levels, ascending
  std::vector<std::vector<drawing::Piece>> lines;      // lines[k]: the pieces of levels[k]
  std::vector<NameLabel> names;                        // check cities first, then data cities
  std::vector<ValueLabel> values;                      // the isotherms' values
  bool bar = false;                                    // whether there is a scale bar
  ScaleBar scale{};                                    // the scale bar, when there is one
  bool bar_left_out = false;                           // a scale was given, no place was free
  std::string values_key;                              // the key's title under --values, or ""
  std::vector<graticule::Run> graticule;               // the meridians and parallels drawn
  std::vector<FrameTic> meridian_tics, parallel_tics;  // their labels at the frame
  std::size_t most_looked = 0;                         // as PlaceNames gives it
};

// PlaceMap: places the better map: its title (options.title, else the default
// one, which names the height drawn when the fit has heights); the page
// around the rings and the cities (PageLayout), the surface over it
// (FineGrid) and its isotherms at `levels`; the values of the pieces longer
// than kValueLongPieces widths, clear of the marks (PlaceValues); the names
// (PlaceNames, check cities first, clear of those values, all of them drawn
// with options.all_names); with a scale, the scale bar clear of the names,
// values and marks (PlaceScaleBar); then the values of the shorter pieces
// clear of all of these. Names are shown as ShownName gives them, with
// options.values each followed by a blank and its CityValueText: the
// observed temperature at the drawn height (t - rate * (h - drawn_km) with
// the height term), or the observed minus the fitted value at the city
// (fitstats::Fitted). The graticule's labels stand at the frame
// (PlaceGraticuleTics).
//   options    in  the title, the scale (km_per_unit 0: no bar), values,
//                  all_names.
//   surface    in  the fitted surface.
//   rings      in  the border rings (maparea::BorderRings).
//   levels     in  the isotherm levels, ascending (maparea::AreaLevels of the
//                  surface's range over the map area).
//   dat, res   in  the data and the check cities.
//   graticule  in  the meridians and parallels (none: the map units' tics).
MapPlacement PlaceMap(const RunOptions& options, const Surface& surface,
                      const maparea::Rings& rings, const std::vector<double>& levels,
                      const Cities& dat, const Cities& res,
                      const std::vector<graticule::Run>& graticule = {});

// MapScript: the gnuplot commands that draw `placed` on `target`, writing a
// picture on gnuplot's standard output (no "set output"), or, for the window,
// ending with "pause -1": the bands, the isotherms, the borders and the
// cities' marks as data blocks, the title, the colour key (with the height
// drawn below it when there is one), the names, the values and the scale bar.
//   placed    in  PlaceMap's placement of the same rings and cities.
//   rings     in  the border rings.
//   dat, res  in  the data and the check cities.
std::string MapScript(Target target, const MapPlacement& placed, const maparea::Rings& rings,
                      const Cities& dat, const Cities& res);

}  // namespace nms::varmik::picture

// DrawMapPicture: writes "map.cmd" as DrawMap does; has gnuplot compute the
// contour table of its first pass on a pipe, which reaches "tempfile" whole
// (nms::common::DrawPicture), so that the run leaves the files of a run
// without options; then places the better map once
// (nms::varmik::picture::PlaceMap) and draws it (MapScript) into
// options.picture when it is given, and in a window, waiting for Return,
// when options.show is set.
//   options   in  picture (a name with a known extension), show, title,
//                 km_per_unit.
//   surface, rings, levels, dat, res, graticule  in  as in
//                 nms::varmik::picture::PlaceMap.
// When "map.cmd" cannot be written, or "tempfile" is an input: as DrawMap.
// Names that could not be placed clear are listed in one line on standard
// error. When gnuplot cannot be started, fails, or the picture cannot be
// written: a line naming the picture (or the window) and the reason on
// standard error, exit status 1.
void DrawMapPicture(const RunOptions& options, const nms::varmik::Surface& surface,
                    const nms::varmik::maparea::Rings& rings, const std::vector<double>& levels,
                    const nms::varmik::Cities& dat, const nms::varmik::Cities& res,
                    const std::vector<nms::varmik::graticule::Run>& graticule = {});

#endif  // NMS_TEMPERATURE_PICTURE_H_
