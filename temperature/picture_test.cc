// The geometry of the better map without gnuplot: the fine grid against the
// map area's own test, the page's equal scale, the places of names, values
// and the scale bar.
#include "temperature/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "temperature/area.h"
#include "temperature/grid.h"
#include "temperature/levels.h"
#include "temperature/map_fixture.h"
#include "temperature/surface.h"
#include "temperature/varmik.h"
#include "testing/child.h"

namespace {

namespace picture = nms::varmik::picture;
namespace maparea = nms::varmik::maparea;

// Finland's rings as bundled.
maparea::Rings SampleRings() {
  maparea::Rings rings;
  for (const char* f : {"bordfin.dat", "bordala.dat"}) {
    for (maparea::Ring& r :
         maparea::ReadRings((std::string(NMS_SOURCE_DIR) + "/examples/finland/" + f).c_str())) {
      rings.push_back(std::move(r));
    }
  }
  return rings;
}

TEST(FineGrid, AgreesWithTheMapAreaAndTheModelAtEveryPoint) {
  const maparea::Rings rings = SampleRings();
  ASSERT_FALSE(rings.empty());
  const nms::varmik::Surface c{nms::varmik::map_fixture::Vec({0.5, -0.25, 0.25, 1, -0.5, 2})};
  const picture::Layout layout = picture::PageLayout(rings, {}, {});
  const maparea::Grid g = picture::FineGrid(c, rings, layout.view);
  const double step = std::max(layout.view.x1 - layout.view.x0, layout.view.y1 - layout.view.y0) /
                      picture::kDrawCells;
  EXPECT_NEAR(g.x.back(), layout.view.x1, step);
  EXPECT_NEAR(g.y.back(), layout.view.y1, step);
  std::size_t inside = 0;
  NRVec<double> p(2);
  for (std::size_t j = 0; j < g.y.size(); ++j) {
    for (std::size_t i = 0; i < g.x.size(); ++i) {
      const std::size_t at = j * g.x.size() + i;
      ASSERT_EQ(g.inside[at] != 0, maparea::Inside(rings, g.x[i], g.y[j]))
          << g.x[i] << " " << g.y[j];
      p[0] = g.x[i];
      p[1] = g.y[j];
      ASSERT_EQ(g.t[at], Quadratic(p, c.coef));
      inside += g.inside[at];
    }
  }
  EXPECT_GT(inside, g.t.size() / 5);  // Finland fills a good part of its view
  // No rings: everything is inside.
  const maparea::Grid all = picture::FineGrid(c, {}, {0, 0, 1, 1});
  for (const char in : all.inside) EXPECT_EQ(in, 1);
}

TEST(PageLayout, OneUnitIsAsManyPixelsAcrossAsDownAndTheViewHoldsEverything) {
  const struct {
    maparea::Rings rings;
    std::vector<double> xs, ys;
  } cases[] = {
      {SampleRings(), {}, {}},
      {{{{0.5, 8.5, 8.5, 0.5}, {6, 6, 9, 9}}}, {9.5}, {7}},  // wide, a city beyond the ring
      {{}, {}, {}},                                          // no rings: the map box
  };
  for (const auto& c : cases) {
    const picture::Layout l = picture::PageLayout(c.rings, c.xs, c.ys);
    const double across = (l.right - l.left) / (l.view.x1 - l.view.x0);
    const double down = (l.top - l.bottom) / (l.view.y1 - l.view.y0);
    EXPECT_NEAR(across / down, 1.0, 1e-12);
    EXPECT_NEAR(across, l.px_per_unit, 1e-9);
    EXPECT_LE(l.right, l.width);
    EXPECT_LE(l.top, l.height);
    for (const maparea::Ring& r : c.rings) {
      for (std::size_t k = 0; k < r.x.size(); ++k) {
        EXPECT_TRUE(r.x[k] > l.view.x0 && r.x[k] < l.view.x1 && r.y[k] > l.view.y0 &&
                    r.y[k] < l.view.y1);
      }
    }
    for (std::size_t k = 0; k < c.xs.size(); ++k) EXPECT_LT(c.xs[k], l.view.x1);
  }
  const picture::Layout box = picture::PageLayout({}, {}, {});
  EXPECT_LE(box.view.x0, 0.0);
  EXPECT_GE(box.view.y1, 16.0);
}

TEST(PlaceNames, RightLeftAboveBelowThenTheDiagonalsAndLeftOutWhenNoneIsFree) {
  const picture::Layout l = picture::PageLayout({{{0, 10, 10, 0}, {0, 0, 10, 10}}}, {}, {});
  // Right is free; at the right edge, left; four names on one city take
  // right, left, above and below.
  const std::vector<picture::NameLabel> a = picture::PlaceNames(l, {"Alpha"}, {5}, {5});
  EXPECT_EQ(a[0].align, -1);
  EXPECT_GT(a[0].x, 5);
  EXPECT_EQ(a[0].placement, picture::kFree);
  const std::vector<picture::NameLabel> b = picture::PlaceNames(l, {"Edge"}, {10.3}, {5});
  EXPECT_EQ(b[0].align, 1);
  EXPECT_LT(b[0].x, 10.3);
  const std::vector<picture::NameLabel> c =
      picture::PlaceNames(l, {"One", "Two", "Three", "Four"}, {5, 5, 5, 5}, {5, 5, 5, 5});
  // Right, left, above, below, upper right, upper left, lower right, lower left.
  const struct {
    int align, dx, dy;
  } places[] = {{-1, 1, 0}, {1, -1, 0}, {0, 0, 1},   {0, 0, -1},
                {-1, 1, 1}, {1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(c[k].placement, picture::kFree) << k;
    EXPECT_EQ(c[k].align, places[k].align) << k;
    for (int j = k + 1; j < 4; ++j) EXPECT_FALSE(nms::drawing::Overlap(c[k].box, c[j].box));
  }
  // Marks of other cities at the middles of the places taken one by one send
  // the name on to the next place, and, with all eight taken, out of the
  // picture (or over a mark, with all_names).
  for (int taken = 0; taken <= 8; ++taken) {
    std::vector<std::string> names = {"City"};
    std::vector<double> xs = {5}, ys = {5};
    for (int k = 0; k < taken; ++k) {
      const picture::Box p = picture::TextBox(l, "City", 0, 0, 0);
      const double w = p.x1 - p.x0, h = p.y1 - p.y0;
      names.push_back("");
      xs.push_back(5 + places[k].dx * (w / 2 + 0.1 * w));
      ys.push_back(5 + places[k].dy * h);
    }
    for (const bool all_names : {false, true}) {
      const std::vector<picture::NameLabel> n =
          picture::PlaceNames(l, names, xs, ys, {}, {}, {}, all_names);
      if (taken < 8) {
        EXPECT_EQ(n[0].placement, picture::kFree) << taken;
        EXPECT_EQ(n[0].align, places[taken].align) << taken;
        EXPECT_EQ((n[0].x > 5) - (n[0].x < 5), places[taken].dx) << taken;
        EXPECT_EQ((n[0].y > 5) - (n[0].y < 5), places[taken].dy) << taken;
      } else {
        EXPECT_EQ(n[0].placement, all_names ? picture::kOverprinted : picture::kLeftOut);
        EXPECT_EQ(n[0].drawn(), all_names);
      }
    }
  }
}

// A name crosses no line where a place clear of lines is free, and else
// crosses isotherms before border lines. The lines run through the middles of
// the places: a border line through the right ones, an isotherm (or a second
// border) through the left ones, and borders across above and below.
TEST(PlaceNames, PlacesAcrossLinesOnlyWhenNoneIsFreeIsothermsBeforeBorders) {
  const picture::Layout l = picture::PageLayout({{{0, 10, 10, 0}, {0, 0, 10, 10}}}, {}, {});
  const std::vector<picture::NameLabel> free = picture::PlaceNames(l, {"City"}, {5}, {5});
  const picture::Box right = free[0].box;
  const double east = (right.x0 + right.x1) / 2, west = 10 - east;
  const auto across = [](double x0, double y0, double x1, double y1) {
    // A thin ring along the segment: its long edges are the line.
    return maparea::Ring{{x0, x1, x1, x0}, {y0, y1, y1 + 1e-3, y0 + 1e-3}};
  };
  const auto vertical_ring = [](double x) {
    return maparea::Ring{{x, x + 1e-3, x + 1e-3, x}, {0.5, 0.5, 9.5, 9.5}};
  };
  nms::drawing::Piece iso_west;
  iso_west.x = {west, west};
  iso_west.y = {0.5, 9.5};
  // The middle line of the place above, and of the one below.
  const std::vector<picture::NameLabel> stacked =
      picture::PlaceNames(l, {"City", "City", "City", "City"}, {5, 5, 5, 5}, {5, 5, 5, 5});
  const double above = stacked[2].y, below = stacked[3].y;
  struct Case {
    const char* what;
    maparea::Rings rings;
    std::vector<nms::drawing::Piece> isotherms;
    int align;  // of the place taken
    double y;
    int placement;
  };
  const Case cases[] = {
      {"right on a border, left on an isotherm: above",
       {vertical_ring(east)},
       {iso_west},
       0,
       above,
       picture::kFree},
      {"all on lines: left, across the isotherm only",
       {vertical_ring(east), across(0.5, above, 9.5, above), across(0.5, below, 9.5, below)},
       {iso_west},
       1,
       5,
       picture::kOnIsotherm},
      {"all on borders: right, the first",
       {vertical_ring(east), vertical_ring(west), across(0.5, above, 9.5, above),
        across(0.5, below, 9.5, below)},
       {},
       -1,
       5,
       picture::kOnBorder},
  };
  for (const Case& c : cases) {
    const std::vector<picture::NameLabel> n =
        picture::PlaceNames(l, {"City"}, {5}, {5}, c.rings, {c.isotherms});
    EXPECT_EQ(n[0].placement, c.placement) << c.what;
    EXPECT_EQ(n[0].align, c.align) << c.what;
    EXPECT_DOUBLE_EQ(n[0].y, c.y) << c.what;
  }
}

TEST(PlaceScaleBar, ARoundLengthUpToAThirdOfTheWidthInAFreeCorner) {
  const picture::Layout l = picture::PageLayout({{{0, 9, 9, 0}, {0, 0, 16, 16}}}, {}, {});
  const double third = (l.view.x1 - l.view.x0) / 3;
  const struct {
    double km_per_unit, km;
  } cases[] = {{69.99, 200}, {93.5, 200}, {191.5, 500}, {436.12, 1000}, {1, 2}, {0.01, 0.02}};
  for (const auto& c : cases) {
    const picture::ScaleBar bar = picture::PlaceScaleBar(l, c.km_per_unit, {});
    EXPECT_DOUBLE_EQ(bar.km, c.km) << c.km_per_unit;
    EXPECT_NEAR(bar.x1 - bar.x0, c.km / c.km_per_unit, 1e-9);
    EXPECT_LE(bar.x1 - bar.x0, third);
    EXPECT_GT(bar.x1 - bar.x0, third / 5);  // the next round length would not fit
    EXPECT_LT(bar.x0, l.view.x0 + third);   // the lower left corner
  }
  // A city in the lower left corner: the lower right one.
  const picture::ScaleBar free =
      picture::PlaceScaleBar(l, 93.5, {picture::MarkBox(l, l.view.x0 + 0.5, l.view.y0 + 0.3)});
  EXPECT_GT(free.x0, l.view.x0 + third);
  EXPECT_LT(free.y, l.view.y0 + 1);
}

TEST(PlaceValues, OnTheLineClearOfWhatIsTakenAndOnlyOnLongPieces) {
  const picture::Layout l = picture::PageLayout({{{0, 9, 9, 0}, {0, 0, 16, 16}}}, {}, {});
  nms::drawing::Piece line, stub;
  for (int k = 0; k <= 80; ++k) {
    line.x.push_back(4.5);
    line.y.push_back(4 + 0.1 * k);  // x = 4.5, y 4 .. 12: the middle at y 8
  }
  stub.x = {1, 1.05};
  stub.y = {1, 1};
  const picture::Box name = picture::TextBox(l, "Middle", 4.5, 8, 0);
  const std::vector<picture::ValueLabel> v = picture::PlaceValues(l, {2.5}, {{line, stub}}, {name});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].text, "2.5");
  EXPECT_DOUBLE_EQ(v[0].x, 4.5);
  EXPECT_FALSE(nms::drawing::Overlap(v[0].box, name));
  EXPECT_NEAR(v[0].y, 8, 1.0);  // the free place nearest the middle
}

// n cities on a row across the middle of a 9 by 16 square, named PREFIX0 ...
nms::varmik::Cities Row(int n, double y, const std::string& prefix) {
  nms::varmik::Cities c(n);
  for (int i = 0; i < n; ++i) {
    c.x[i] = 1 + 7.0 * i / std::max(1, n - 1);
    c.y[i] = y;
    const std::string name = prefix + std::to_string(i);
    name.copy(c.names[i], name.size());
  }
  return c;
}

TEST(PlaceMap, NamesCheckCitiesFirstValuesClearOfThemAndTheBarOnlyWithAScale) {
  const maparea::Rings rings = {{{0, 9, 9, 0}, {0, 0, 16, 16}}};
  nms::varmik::Surface surface;
  const double coef[6] = {0, 0, 0, 1, 0.5, 0};  // t = x + y / 2
  for (int k = 0; k < 6; ++k) surface.coef[k] = coef[k];
  const nms::varmik::Cities dat = Row(6, 6, "D"), res = Row(3, 10, "R");
  for (const double km : {0.0, 70.0}) {
    RunOptions options;
    options.km_per_unit = km;
    const std::vector<double> levels = {2, 4, 6, 8, 10};
    const picture::MapPlacement placed =
        picture::PlaceMap(options, surface, rings, levels, dat, res);
    ASSERT_EQ(placed.names.size(), 9u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(placed.names[i].name, "R" + std::to_string(i));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(placed.names[3 + i].name, "D" + std::to_string(i));
    ASSERT_EQ(placed.lines.size(), levels.size());
    EXPECT_FALSE(placed.values.empty());
    for (const picture::ValueLabel& v : placed.values) {
      for (const picture::NameLabel& n : placed.names) {
        EXPECT_FALSE(nms::drawing::Overlap(v.box, n.box)) << v.text << " " << n.name;
      }
      if (placed.bar) {
        EXPECT_FALSE(nms::drawing::Overlap(v.box, placed.scale.box)) << v.text;
      }
    }
    EXPECT_EQ(placed.bar, km > 0);
    // The script draws what was placed: every name and value once.
    const std::string script = picture::MapScript(picture::Target::kSvg, placed, rings, dat, res);
    for (const picture::NameLabel& n : placed.names) {
      EXPECT_NE(script.find("set label \"" + n.name + "\" at "), std::string::npos) << n.name;
    }
    std::size_t values = 0;
    for (std::size_t at = 0; (at = script.find(" center front boxed", at)) != std::string::npos;
         ++at) {
      ++values;
    }
    EXPECT_EQ(values, placed.values.size());
    EXPECT_EQ(script.find("km\" at") != std::string::npos, km > 0);
  }
}

// A crowded network on Finland's rings: random cities, the surface of the
// bundled sample's shape.
struct Crowd {
  nms::varmik::Cities dat, res;
};
Crowd CrowdOf(int ndat, int nres, unsigned seed) {
  Crowd c{nms::varmik::Cities(ndat), nms::varmik::Cities(nres)};
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(0.2, 8.8), y(-0.3, 15.8);
  for (nms::varmik::Cities* cities : {&c.dat, &c.res}) {
    for (int i = 0; i < cities->n; ++i) {
      cities->x[i] = x(random);
      cities->y[i] = y(random);
      const std::string name = (cities == &c.res ? "Check" : "City") + std::to_string(i);
      name.copy(cities->names[i], name.size());
    }
  }
  return c;
}

nms::varmik::Surface SampleSurface() {
  nms::varmik::Surface s;
  const double coef[6] = {-0.02, -0.012, 0.01, 0.15, -0.35, 6.4};
  for (int k = 0; k < 6; ++k) s.coef[k] = coef[k];
  return s;
}

// Whether a box meets a line of pieces or of rings, looked for segment by
// segment.
bool MeetsAny(const picture::Box& b, const std::vector<std::vector<double>>& xs,
              const std::vector<std::vector<double>>& ys, bool closed) {
  for (std::size_t k = 0; k < xs.size(); ++k) {
    const std::size_t n = xs[k].size();
    for (std::size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
      const std::size_t j = (i + 1) % n;
      if (nms::drawing::SegmentMeets(xs[k][i], ys[k][i], xs[k][j], ys[k][j], b)) return true;
    }
  }
  return false;
}

TEST(PlaceMap, OnACrowdedMapNamesCrossLinesOnlyAsTheirPlacementSaysAndLongPiecesCarryValues) {
  const maparea::Rings rings = SampleRings();
  std::vector<std::vector<double>> rx, ry;
  for (const maparea::Ring& r : rings) {
    rx.push_back(r.x);
    ry.push_back(r.y);
  }
  for (const int n : {60, 300, 2000}) {
    const Crowd crowd = CrowdOf(n, n / 10, 5);
    const picture::MapPlacement placed = picture::PlaceMap(
        RunOptions(), SampleSurface(), rings, {-1, 0, 1, 2, 3, 4, 5, 6}, crowd.dat, crowd.res);
    std::vector<std::vector<double>> ix, iy;
    for (const auto& pieces : placed.lines) {
      for (const nms::drawing::Piece& p : pieces) {
        ix.push_back(p.x);
        iy.push_back(p.y);
      }
    }
    std::vector<picture::Box> marks;
    for (const nms::varmik::Cities* c : {&crowd.res, &crowd.dat}) {
      for (int i = 0; i < c->n; ++i)
        marks.push_back(picture::MarkBox(placed.layout, c->x[i], c->y[i]));
    }
    int drawn = 0;
    for (std::size_t i = 0; i < placed.names.size(); ++i) {
      const picture::NameLabel& name = placed.names[i];
      if (!name.drawn()) continue;
      ++drawn;
      const bool border = MeetsAny(name.box, rx, ry, true);
      const bool iso = MeetsAny(name.box, ix, iy, false);
      if (name.placement == picture::kFree) {
        EXPECT_FALSE(border || iso) << name.name;
      }
      if (name.placement == picture::kOnIsotherm) {
        EXPECT_FALSE(border) << name.name;
      }
      // Over no other name, value or mark, and inside the frame.
      EXPECT_TRUE(nms::drawing::Within(name.box, placed.layout.view)) << name.name;
      for (std::size_t j = 0; j < marks.size(); ++j) {
        if (j != i) {
          EXPECT_FALSE(nms::drawing::Overlap(name.box, marks[j])) << name.name;
        }
      }
      for (std::size_t j = 0; j < i; ++j) {
        if (placed.names[j].drawn()) {
          EXPECT_FALSE(nms::drawing::Overlap(name.box, placed.names[j].box)) << name.name;
        }
      }
      for (const picture::ValueLabel& v : placed.values) {
        EXPECT_FALSE(nms::drawing::Overlap(name.box, v.box)) << name.name << " " << v.text;
      }
    }
    EXPECT_GT(drawn, 0) << n;
    // Every piece longer than six widths of its value carries it, on a mark
    // never.
    for (std::size_t k = 0; k < placed.levels.size(); ++k) {
      const std::string text = maparea::LevelText(placed.levels[k]);
      const picture::Box size = picture::TextBox(placed.layout, text, 0, 0, 0);
      for (const nms::drawing::Piece& p : placed.lines[k]) {
        if (nms::drawing::Length(p) <= picture::kValueLongPieces * (size.x1 - size.x0)) continue;
        bool valued = false;
        for (const picture::ValueLabel& v : placed.values) {
          if (v.text != text) continue;
          for (std::size_t q = 0; q + 1 < p.x.size() && !valued; ++q) {
            valued = nms::drawing::SegmentMeets(p.x[q], p.y[q], p.x[q + 1], p.y[q + 1],
                                                nms::drawing::Grown({v.x, v.y, v.x, v.y}, 1e-9));
          }
        }
        EXPECT_TRUE(valued) << n << " cities: a piece of " << text << " of length "
                            << nms::drawing::Length(p);
      }
    }
    for (const picture::ValueLabel& v : placed.values) {
      for (const picture::Box& m : marks) EXPECT_FALSE(nms::drawing::Overlap(v.box, m)) << v.text;
    }
  }
}

// However crowded the map, a test of a place looks at a bounded number of
// boxes: the marks' index holds at most kMarkCap of them a cell, and names
// and values never overlap one another.
TEST(PlaceMap, ATestOfAPlaceLooksAtABoundedNumberOfBoxes) {
  // The longest name (19 bytes) reaches 9 cells of a line's height across and
  // 2 down; each holds at most 8 marks and a crowd, and a few names and values.
  constexpr std::size_t kMostLooked = 9 * 2 * (8 + 1 + 6);
  std::size_t most[2] = {};
  int k = 0;
  for (const int n : {2000, 50000}) {
    const Crowd crowd = CrowdOf(n, 100, 9);
    const picture::MapPlacement placed =
        picture::PlaceMap(RunOptions(), SampleSurface(), {}, {2, 4, 6}, crowd.dat, crowd.res);
    most[k++] = placed.most_looked;
    EXPECT_LE(placed.most_looked, kMostLooked) << n;
  }
  EXPECT_LE(most[1], kMostLooked);
}

}  // namespace

namespace {

TEST(ShownName, AnUnderscoreIsShownAsASpace) {
  const struct {
    const char *file, *shown;
  } cases[] = {{"Aberdeen,_Dyce", "Aberdeen, Dyce"},
               {"St._Gallen", "St. Gallen"},
               {"Reggio_Calabria", "Reggio Calabria"},
               {"Helsinki", "Helsinki"},
               {"__", "  "}};
  for (const auto& c : cases) EXPECT_EQ(picture::ShownName(c.file), c.shown) << c.file;
}

TEST(CityValueText, OneDecimalAndForResidualsTheSign) {
  const struct {
    CityValues kind;
    double value;
    const char* text;
  } cases[] = {
      {CityValues::kNone, 5, ""},
      {CityValues::kObserved, 5.34, "5.3"},
      {CityValues::kObserved, -6.96, "-7.0"},
      {CityValues::kObserved, -0.04, "0.0"},
      {CityValues::kObserved, 12.25, "12.2"},  // as printf rounds the double nearest 12.25
      {CityValues::kResidual, 1.24, "+1.2"},
      {CityValues::kResidual, -0.38, "-0.4"},
      {CityValues::kResidual, 0.049, "0.0"},
      {CityValues::kResidual, -0.049, "0.0"},
      {CityValues::kResidual, -0.0, "0.0"},
      {CityValues::kResidual, 0.06, "+0.1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picture::CityValueText(c.kind, c.value), c.text) << c.value;
  }
}

TEST(PlaceScaleBar, TheCornerThatCoversLeastOfTheMapAreaAndNoNameOrMark) {
  // The box with its upper right corner cut off: only that corner of the
  // view is off the map area.
  const maparea::Rings rings = {{{0, 9, 9, 5, 0}, {0, 0, 10, 16, 16}}};
  const picture::Layout l = picture::PageLayout(rings, {}, {});
  nms::varmik::Surface flat;
  for (int k = 0; k < 6; ++k) flat.coef[k] = 0;
  const maparea::Grid fine = picture::FineGrid(flat, rings, l.view);
  const double mid_x = (l.view.x0 + l.view.x1) / 2, mid_y = (l.view.y0 + l.view.y1) / 2;
  const picture::ScaleBar upper_right = picture::PlaceScaleBar(l, 93.5, {}, &fine);
  EXPECT_TRUE(upper_right.clear);
  EXPECT_GT(upper_right.x0, mid_x);
  EXPECT_GT(upper_right.y, mid_y);
  // The bar covers no point of the map area.
  for (std::size_t j = 0; j < fine.y.size(); ++j) {
    for (std::size_t i = 0; i < fine.x.size(); ++i) {
      const picture::Box& b = upper_right.box;
      if (fine.x[i] >= b.x0 && fine.x[i] <= b.x1 && fine.y[j] >= b.y0 && fine.y[j] <= b.y1) {
        EXPECT_FALSE(fine.inside[j * fine.x.size() + i]) << fine.x[i] << " " << fine.y[j];
      }
    }
  }
  // A mark there: another corner, clear of it.
  const picture::Box mark = picture::MarkBox(l, upper_right.x0 + 0.2, upper_right.y);
  const picture::ScaleBar next = picture::PlaceScaleBar(l, 93.5, {mark}, &fine);
  EXPECT_TRUE(next.clear);
  EXPECT_FALSE(nms::drawing::Overlap(next.box, mark));
  EXPECT_TRUE(next.x0 < mid_x || next.y < mid_y);
  // Every corner taken: a free place along the edges, clear of all of them.
  const picture::Box corners[] = {
      {l.view.x0, l.view.y0, mid_x - 0.5, l.view.y0 + 1},
      {mid_x + 0.5, l.view.y0, l.view.x1, l.view.y0 + 1},
      {l.view.x0, l.view.y1 - 1, mid_x - 0.5, l.view.y1},
      {mid_x + 0.5, l.view.y1 - 1, l.view.x1, l.view.y1},
  };
  const std::vector<picture::Box> taken(std::begin(corners), std::end(corners));
  const picture::ScaleBar edge = picture::PlaceScaleBar(l, 20, taken, &fine);
  EXPECT_TRUE(edge.clear);
  for (const picture::Box& c : corners) EXPECT_FALSE(nms::drawing::Overlap(edge.box, c));
  // Nothing free: not clear.
  const picture::ScaleBar none = picture::PlaceScaleBar(l, 93.5, {l.view}, &fine);
  EXPECT_FALSE(none.clear);
}

TEST(PlaceGraticuleTics, WhereTheLinesMeetTheFrameOncePerLineAndNoneOverAnother) {
  const maparea::Rings rings = {{{0, 9, 9, 0}, {0, 0, 16, 16}}};
  const picture::Layout l = picture::PageLayout(rings, {}, {});
  ASSERT_NEAR(l.view.y0, -0.4, 1e-12);
  ASSERT_NEAR(l.view.x0, -0.4, 1e-12);
  using Run = nms::varmik::graticule::Run;
  const std::vector<Run> runs = {
      {true, "20°E", {3, 3.5}, {-1, 17}},    // crosses the lower edge at 3.0111
      {true, "25°E", {6, 6.2}, {-0.2, 16}},  // ends 0.2 short: drawn on to 5.9951
      {true, "30°E", {8, 8}, {0.6, 16}},     // ends 1.0 short: no label
      {true, "20°E", {3, 3.5}, {-1, 17}},    // the same line again
      {true, "21°E", {3.1, 3.6}, {-1, 17}},  // too near 20°E
      {false, "60°N", {10, -1}, {8, 8.5}},   // from right to left, the left edge at 8.4667
      {false, "58°N", {-0.1, 9}, {2, 2}},    // ends 0.3 short: 2
  };
  std::vector<picture::FrameTic> meridians, parallels;
  picture::PlaceGraticuleTics(l, runs, meridians, parallels);
  ASSERT_EQ(meridians.size(), 2u);
  EXPECT_EQ(meridians[0].label, "20°E");
  EXPECT_NEAR(meridians[0].at, 3 + 0.5 * 0.6 / 18, 1e-9);
  EXPECT_EQ(meridians[1].label, "25°E");
  EXPECT_NEAR(meridians[1].at, 6 - 0.2 * 0.2 / 16.2, 1e-9);
  ASSERT_EQ(parallels.size(), 2u);
  EXPECT_EQ(parallels[0].label, "58°N");
  EXPECT_DOUBLE_EQ(parallels[0].at, 2);
  EXPECT_EQ(parallels[1].label, "60°N");
  EXPECT_NEAR(parallels[1].at, 8 + 0.5 * 10.4 / 11, 1e-9);
}

TEST(PlaceMap, NamesWithSpacesAndTheirValuesWhenAsked) {
  const maparea::Rings rings = {{{0, 9, 9, 0}, {0, 0, 16, 16}}};
  nms::varmik::Surface surface;
  const double coef[6] = {0, 0, 0, 0, 0, 5};  // t = 5 everywhere
  for (int k = 0; k < 6; ++k) surface.coef[k] = coef[k];
  nms::varmik::Cities dat(2), res(1);
  const struct {
    nms::varmik::Cities* cities;
    int i;
    const char* name;
    double x, y, t, h;
  } cities[] = {{&res, 0, "St._Gallen", 2, 3, 4.96, 0.5},
                {&dat, 0, "Aberdeen,_Dyce", 5, 9, 6.24, 1.0},
                {&dat, 1, "Lugano", 7, 13, 2.5, 0.0}};
  for (nms::varmik::Cities* c : {&dat, &res}) c->h = NRVec<double>(c->n);
  for (const auto& c : cities) {
    c.cities->x[c.i] = c.x;
    c.cities->y[c.i] = c.y;
    c.cities->t[c.i] = c.t;
    c.cities->h[c.i] = c.h;
    std::string(c.name).copy(c.cities->names[c.i], std::strlen(c.name));
  }
  const auto names = [&](CityValues values, const nms::varmik::Surface& s) {
    RunOptions options;
    options.values = values;
    std::vector<std::string> shown;
    for (const picture::NameLabel& n : picture::PlaceMap(options, s, rings, {3}, dat, res).names) {
      shown.push_back(n.name);
    }
    return shown;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(CityValues::kNone, surface), (V{"St. Gallen", "Aberdeen, Dyce", "Lugano"}));
  EXPECT_EQ(names(CityValues::kObserved, surface),
            (V{"St. Gallen 5.0", "Aberdeen, Dyce 6.2", "Lugano 2.5"}));
  EXPECT_EQ(names(CityValues::kResidual, surface),
            (V{"St. Gallen 0.0", "Aberdeen, Dyce +1.2", "Lugano -2.5"}));
  // With the height term (-6 °C per km, drawn at 500 m): the observed value
  // at the drawn height, the residual at the city's own.
  nms::varmik::Surface high = {surface.coef, true, -6, 0.5};
  EXPECT_EQ(names(CityValues::kObserved, high),
            (V{"St. Gallen 5.0", "Aberdeen, Dyce 9.2", "Lugano -0.5"}));
  EXPECT_EQ(names(CityValues::kResidual, high),
            (V{"St. Gallen +3.0", "Aberdeen, Dyce +7.2", "Lugano -2.5"}));
}

}  // namespace
