// varmik --heights, --lapse-rate and --at-height, and the warnings about a
// fit that cannot be trusted, as a user sees them: runs in a scratch
// directory with the stand-in gnuplot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "temperature/cities.h"
#include "temperature/map_fixture.h"
#include "temperature/picture.h"
#include "temperature/run.h"
#include "temperature/surface.h"
#include "testing/child.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::ScratchDir;
using nms::varmik::map_fixture::City;

constexpr const char* kRunFiles[] = {"datcrd", "rescrd", "griddat.dat", "map.cmd"};

ChildResult Varmik(const ScratchDir& dir, const std::vector<std::string>& args) {
  return nms::test_support::RunProgram(nms::varmik::map_fixture::kVarmik, args, dir.path(),
                                       {{"PATH", nms::test_support::PathWithFakeGnuplot()},
                                        {"FAKE_GNUPLOT_LOG", dir.file("gnuplot-log")}});
}

// A mountain network that lies exactly on
//   T = 0.5 x^2 - 0.25 y^2 + 0.25 x y + x - 0.5 y + 2 + kRate * h,
// h in km: every temperature a multiple of 1/8, exact in single precision.
constexpr double kRate = -6.5;

double Exact(double x, double y, double metres) {
  return 0.5 * x * x - 0.25 * y * y + 0.25 * x * y + x - 0.5 * y + 2 + kRate * metres / 1000.0;
}

struct Station {
  const char* name;
  double x, y, metres;
};

const std::vector<Station> kData = {
    {"Bravo", 1, 1, 0},       {"Charlie", 2, 5, 500}, {"Delta", 4, 3, 1000}, {"Echo", 6, 8, 1500},
    {"Foxtrot", 3, 12, 2000}, {"Golf", 7, 14, 250},   {"Hotel", 5, 2, 750},  {"India", 8, 10, 1250},
    {"Juliett", 2, 9, 1750},  {"Kilo", 6, 4, 2500}};
const std::vector<Station> kCheck = {
    {"Lima", 3, 6, 800}, {"Mike", 5, 11, 2200}, {"November", 7, 3, 0}};

std::string Number(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The cities of `stations` with temperatures `temperature(station)`.
template <class Temperature>
std::vector<City> Cities(const std::vector<Station>& stations, Temperature temperature) {
  std::vector<City> cities;
  for (const Station& s : stations) {
    cities.push_back(
        {s.name, Number("%g", s.x), Number("%g", s.y), Number("%.9g", temperature(s))});
  }
  return cities;
}

std::string HeightsFile(const std::vector<Station>& stations) {
  std::string text = "# station heights, metres\n";
  for (const Station& s : stations)
    text += std::string(s.name) + " " + Number("%g", s.metres) + "\n";
  return text;
}

// The exact mountain network, its heights in "heights.dat".
void WriteMountains(const ScratchDir& dir) {
  auto exact = [](const Station& s) { return Exact(s.x, s.y, s.metres); };
  nms::varmik::map_fixture::WriteCities(dir, Cities(kData, exact), Cities(kCheck, exact));
  std::vector<Station> all = kData;
  all.insert(all.end(), kCheck.begin(), kCheck.end());
  dir.Write("heights.dat", HeightsFile(all));
}

// varmik's own lines on standard error (the shell's and gnuplot's left out,
// and the warning about a surface that strays beyond the data: the fixture's
// quadratic falls steeply towards the map box's corners, as
// varmik_stats_test shows for it).
std::vector<std::string> OwnLines(const std::string& err) {
  std::vector<std::string> own;
  for (const std::string& line : nms::test_support::Lines(err)) {
    if (line.rfind("varmik: ", 0) != 0) continue;
    if (line.rfind("varmik: warning: the fitted surface reaches ", 0) == 0) continue;
    own.push_back(line);
  }
  return own;
}

std::vector<double> Coefficients(const std::string& out) {
  const std::vector<std::string> lines = nms::test_support::Lines(out);
  std::vector<double> c;
  if (lines.size() < 2 || lines[0] != "coef= ") return c;
  std::istringstream in(lines[1]);
  for (double v; in >> v;) c.push_back(v);
  return c;
}

// The seven-term fit gives the surface back, estimates each check city at its
// own height, and names the rate; a fixed rate gives the same surface, R as
// the seventh coefficient.
TEST(VarmikHeights, TheFitHoldsTheHeightsAndTheEstimatesAreAtEachCitysOwn) {
  const double want[] = {0.5, -0.25, 0.25, 1, -0.5, 2, kRate};
  // The coefficients are printed to 9 digits; the fit of exact data is good
  // to rounding.
  constexpr double kPrinted = 1e-8;
  struct Case {
    std::vector<std::string> args;
    const char* height_line;
  };
  const Case cases[] = {
      {{"--heights", "heights.dat"}, "height: -6.50 \u00b0C per km (standard error 0.00)"},
      {{"--heights=heights.dat", "--lapse-rate", "-6.5"},
       "height: -6.50 \u00b0C per km (fixed by --lapse-rate)"},
  };
  for (const Case& k : cases) {
    ScratchDir dir;
    WriteMountains(dir);
    const ChildResult r = Varmik(dir, k.args);
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    EXPECT_EQ(OwnLines(r.err), std::vector<std::string>()) << r.err;
    const std::vector<double> c = Coefficients(r.out);
    ASSERT_EQ(c.size(), 7u) << r.out;
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(c[j], want[j], kPrinted * 10) << j;
    std::string table = "\nCity name        xcrd  ycrd  Real. temp. Estim. temp.\n";
    for (const Station& s : kCheck) {
      char row[128];
      const double t = Exact(s.x, s.y, s.metres);
      std::snprintf(row, sizeof row, "%-15s % 5.2lf % 5.2lf % 8.2lf % 10.2lf\n", s.name, s.x, s.y,
                    t, t);
      table += row;
    }
    EXPECT_EQ(nms::varmik::map_fixture::TablePart(r.out), table + k.height_line + "\n");
  }
}

// The grid file and the map show the surface at the drawn height: sea level
// unless --at-height says otherwise.
TEST(VarmikHeights, TheGridIsTheSurfaceAtTheDrawnHeight) {
  for (const double metres : {0.0, 1000.0, -400.0}) {
    ScratchDir dir;
    WriteMountains(dir);
    std::vector<std::string> args = {"--heights", "heights.dat"};
    if (metres != 0) args.push_back("--at-height=" + Number("%g", metres));
    const ChildResult r = Varmik(dir, args);
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    const std::vector<std::string> grid = nms::test_support::Lines(dir.Read("griddat.dat"));
    ASSERT_EQ(grid.size(), static_cast<std::size_t>(nms::varmik::map_fixture::kGridLines));
    // The first point, (0, -0.5), and the last of the first row, (9, -0.5).
    for (const auto& [line, x] : {std::pair{grid[0], 0.0}, std::pair{grid[90], 9.0}}) {
      std::istringstream in(line);
      double gx = 0, gy = 0, t = 0;
      ASSERT_TRUE(in >> gx >> gy >> t) << line;
      EXPECT_NEAR(t, Exact(x, -0.5, metres), 0.005 + 1e-9) << metres << " " << line;
    }
  }
}

// Every fault of the heights file ends the run before anything is written:
// a fixed line on standard output, one naming the file, the city and the
// line on standard error, status 1.
TEST(VarmikHeights, EveryFaultOfTheHeightsFileIsADataError) {
  const std::string all = HeightsFile(kData) + HeightsFile(kCheck);
  struct Case {
    std::string file;  // the text of heights.dat; "(dir)": a folder of that name
    std::string detail;
  };
  const Case cases[] = {
      {"Charlie 500\n",
       "heights.dat: no height for Bravo (initdata.dat, record 1) and 11 more cities"},
      {HeightsFile(kData),
       "heights.dat: no height for Lima (resdata.dat, record 1) and 2 more cities"},
      {all + "Delta 1100\n",
       "heights.dat, line 16: Delta is given a second height, 1100 m (line 4: 1000 m)"},
      {all + "Delta 1000\nZulu 1e9\n", ""},  // the same height twice, and a name of no city
      {"Echo 1.5km\n" + all,
       "heights.dat, line 1: the height of Echo is not a number of metres "
       "from -500 to 9000"},
      {"Echo 9001\n" + all,
       "heights.dat, line 1: the height of Echo is not a number of metres "
       "from -500 to 9000"},
      {"Mike\n" + all, "heights.dat, line 1: Mike has no height"},
      {"Mike 2200 m\n" + all, "heights.dat, line 1: Mike: more than a name and a height"},
      {"(dir)", "heights.dat: cannot be read: Is a directory"},
  };
  for (const Case& k : cases) {
    ScratchDir dir;
    WriteMountains(dir);
    if (k.file == "(dir)") {
      std::filesystem::remove(dir.file("heights.dat"));
      std::filesystem::create_directory(dir.file("heights.dat"));
    } else {
      dir.Write("heights.dat", k.file);
    }
    const ChildResult r = Varmik(dir, {"--heights", "heights.dat"});
    ASSERT_TRUE(r.exited) << k.detail;
    if (k.detail.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1) << k.detail;
    EXPECT_EQ(r.out, "Dataerror in ReadHeights\n") << k.detail;
    EXPECT_EQ(r.err, k.detail + "\n");
    for (const char* f : kRunFiles) EXPECT_FALSE(dir.Exists(f)) << f << " " << k.detail;
  }
  // A missing file, and a faulty city file, which fails as its reader does.
  ScratchDir missing;
  WriteMountains(missing);
  const ChildResult none = Varmik(missing, {"--heights", "nowhere.dat"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "Dataerror in ReadHeights\n");
  EXPECT_EQ(none.err, "nowhere.dat: cannot be opened: No such file or directory\n");
  ScratchDir faulty;
  WriteMountains(faulty);
  faulty.Write("resdata.dat", "1\nLima 3 x 1\n");
  const ChildResult bad = Varmik(faulty, {"--heights", "heights.dat"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "Dataerror in sorvel\n");
  EXPECT_EQ(bad.err, "resdata.dat, record 1: the y coordinate is not a number\n");
  for (const char* f : kRunFiles) EXPECT_FALSE(faulty.Exists(f)) << f;
}

// The warning about a height term the heights cannot determine, with its
// figures; none with a fixed rate.
TEST(VarmikHeights, AHeightTermThatCannotBeTrustedIsSaid) {
  // Lowland stations 0 to 200 m, with temperatures that do not follow them.
  std::vector<Station> low = kData;
  for (std::size_t i = 0; i < low.size(); ++i) low[i].metres = 20.0 * static_cast<double>(i);
  auto noisy = [](const Station& s) {
    return Exact(s.x, s.y, 0) + (static_cast<int>(s.x + s.y) % 3 - 1) * 0.5;
  };
  struct Case {
    std::vector<std::string> args;
    bool warns;
  };
  for (const Case& k : {Case{{"--heights", "heights.dat"}, true},
                        Case{{"--heights", "heights.dat", "--lapse-rate", "-6.5"}, false}}) {
    ScratchDir dir;
    nms::varmik::map_fixture::WriteCities(dir, Cities(low, noisy), {});
    dir.Write("heights.dat", HeightsFile(low));
    const ChildResult r = Varmik(dir, k.args);
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    const std::string err = r.err;
    const std::string head =
        "varmik: warning: the height term cannot be trusted: the data cities' heights span only "
        "180 m (0 m to 180 m), less than 300 m";
    EXPECT_EQ(err.find(head) != std::string::npos, k.warns) << err;
    if (k.warns) {
      EXPECT_NE(err.find("; fix the rate with --lapse-rate -6.5\n"), std::string::npos) << err;
    }
  }
}

// A poor fit is said on every run, with the figures --stats prints; with
// heights, without the suggestion to use them. A fit well within the limits
// says nothing.
TEST(VarmikHeights, APoorFitIsSaidOnEveryRun) {
  auto flat = [](const Station& s) { return Exact(s.x, s.y, s.metres); };
  struct Case {
    std::vector<std::string> args;
    double slip;  // added to Kilo's temperature
    std::string tail;
  };
  const Case cases[] = {
      {{}, 0.0, "; station heights (--heights) may hold it"},
      {{"--heights", "heights.dat"}, 8.0, ""},
      {{"--heights", "heights.dat"}, 0.5, "none"},
  };
  for (const Case& k : cases) {
    for (const bool stats : {false, true}) {
      ScratchDir dir;
      auto temperature = [&](const Station& s) {
        return flat(s) + (std::string(s.name) == "Kilo" ? k.slip : 0.0);
      };
      nms::varmik::map_fixture::WriteCities(dir, Cities(kData, temperature), {});
      dir.Write("heights.dat", HeightsFile(kData));
      std::vector<std::string> args = k.args;
      if (stats) args.push_back("--stats");
      const ChildResult r = Varmik(dir, args);
      ASSERT_TRUE(r.exited && r.status == 0) << r.err;
      const std::string prefix = "varmik: warning: the surface fits the stations poorly: ";
      std::string warning;
      for (const std::string& line : OwnLines(r.err)) {
        if (line.rfind(prefix, 0) == 0) warning = line;
      }
      if (k.tail == "none") {
        EXPECT_EQ(warning, "") << r.err;
        continue;
      }
      ASSERT_NE(warning, "") << r.err;
      if (!stats) continue;
      // The same figures as the leave-one-out line of --stats.
      std::string loo;
      for (const std::string& line : nms::test_support::Lines(r.out)) {
        if (line.rfind("leave-one-out: ", 0) == 0) loo = line.substr(15);
      }
      EXPECT_EQ(warning, prefix + "leave-one-out " + loo + k.tail);
    }
  }
}

// --stats with heights: its five lines, then the figures of the fit without
// them, which are those of a run without heights.
TEST(VarmikHeights, StatsAddTheFitWithoutHeights) {
  ScratchDir with, without;
  WriteMountains(with);
  WriteMountains(without);
  const ChildResult h = Varmik(with, {"--heights", "heights.dat", "--stats"});
  const ChildResult p = Varmik(without, {"--stats"});
  ASSERT_TRUE(h.exited && h.status == 0) << h.err;
  ASSERT_TRUE(p.exited && p.status == 0) << p.err;
  const std::vector<std::string> hl = nms::test_support::Lines(h.out);
  const std::vector<std::string> pl = nms::test_support::Lines(p.out);
  ASSERT_GE(hl.size(), 7u);
  ASSERT_GE(pl.size(), 6u);
  EXPECT_EQ(hl[hl.size() - 7], "");
  EXPECT_EQ(hl[hl.size() - 6].rfind("data cities: 10, RMS residual 0.00 \u00b0C", 0), 0u);
  // "data cities: 10, RMS residual R °C, largest ..." and "leave-one-out: RMS
  // error L °C, largest ..." of the plain run.
  auto figure = [](const std::string& line, const std::string& after) {
    const std::size_t at = line.find(after) + after.size();
    return line.substr(at, line.find(" \u00b0C", at) - at);
  };
  const std::string residual = figure(pl[pl.size() - 5], "RMS residual ");
  const std::string loo = figure(pl[pl.size() - 3], "RMS error ");
  EXPECT_EQ(hl.back(), "without heights: RMS residual " + residual +
                           " \u00b0C, leave-one-out RMS error " + loo + " \u00b0C");
}

// The picture's default title and its colour key name the height the map
// shows; a surface without heights keeps the title it had.
TEST(VarmikHeights, ThePictureSaysWhichHeightItShows) {
  nms::varmik::Cities dat(1), res(0);
  dat.x[0] = 4;
  dat.y[0] = 8;
  dat.t[0] = 5;
  std::strcpy(dat.names[0], "Alone");
  struct Case {
    bool with_height;
    double drawn_km;
    std::string title, key;
  };
  const Case cases[] = {
      {false, 0, "Isotherms of the fitted temperature surface (\u00b0C)", ""},
      {true, 0, "Isotherms of the fitted temperature surface reduced to sea level (\u00b0C)",
       "sea level"},
      {true, 1.5, "Isotherms of the fitted temperature surface at 1500 m (\u00b0C)", "1500 m"},
  };
  for (const Case& k : cases) {
    nms::varmik::Surface surface;
    for (int j = 0; j < 6; ++j) surface.coef[j] = j == 3 ? 1.0 : 0.0;
    surface.with_height = k.with_height;
    surface.rate = -6.5;
    surface.drawn_km = k.drawn_km;
    const nms::varmik::picture::MapPlacement placed =
        nms::varmik::picture::PlaceMap(RunOptions(), surface, {}, {2, 4, 6}, dat, res);
    const std::string script =
        nms::varmik::picture::MapScript(nms::varmik::picture::Target::kSvg, placed, {}, dat, res);
    EXPECT_NE(script.find("set title \"" + k.title + "\""), std::string::npos) << script;
    if (!k.key.empty()) {
      EXPECT_NE(script.find("set label \"" + k.key + "\" at screen"), std::string::npos) << script;
    }
    EXPECT_EQ(script.find("sea level") != std::string::npos, k.key == "sea level");
  }
}

}  // namespace
