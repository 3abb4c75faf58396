// The better map read back from the SVG that the real gnuplot draws, in
// scratch folders: one map unit as long across as down, the levels from the
// map area's range with every level's value on the map, the names clear of
// each other, of the values and of the frame, and across a line only where
// none of their places was free, the title and the scale bar;
// and how the picture run meets links, a tempfile that is an input, a
// gnuplot that dies and a picture that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temperature/map_fixture.h"
#include "testing/child.h"
#include "testing/gnuplot_svg.h"
#include "testing/real_gnuplot.h"

namespace {

namespace fixture = nms::varmik::map_fixture;
namespace real_gnuplot = nms::test_support::real_gnuplot;
using fixture::City;
using nms::test_support::gnuplot_svg::Text;
using nms::test_support::gnuplot_svg::Texts;
using nms::test_support::ChildResult;
using nms::test_support::Lines;
using nms::test_support::ScratchDir;

// The scale across and down may differ by this much.
constexpr double kScaleTolerance = 0.01;

// For the boxes of names read back: the SVG's font size, a lower bound of
// the width of an average character of a sans-serif font as a fraction of
// it, and where the middle of a line of text stands above its reference
// point (gnuplot's SVG shifts text down by about a third of the size).
constexpr double kFontSize = 10;
constexpr double kCharWidth = 0.55;
constexpr double kMiddleAbove = 0.325 * kFontSize;

ChildResult Varmik(const ScratchDir& dir, const std::vector<std::string>& args,
                   const std::string& path = real_gnuplot::kSystemPath) {
  return fixture::RunVarmikWith(dir, args, path);
}

void CopySample(const ScratchDir& dir) { fixture::CopyExample(dir, "finland"); }

struct Box {
  double x0, y0, x1, y1;
};

bool Overlap(const Box& a, const Box& b) {
  return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

// The box of a text, from its number of characters.
Box TextBox(const Text& t) {
  std::size_t n = 0;
  for (const char c : t.text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  const double w = n * kCharWidth * kFontSize;
  const double x0 = t.anchor == "start" ? t.x : t.anchor == "end" ? t.x - w : t.x - w / 2;
  const double mid = t.y - kMiddleAbove;
  return {x0, mid - kFontSize / 2, x0 + w, mid + kFontSize / 2};
}

// The plot's frame: the first closed rectangle drawn.
Box Frame(const std::string& svg) {
  std::smatch m;
  const std::regex rect(
      "d='M([0-9.]+),([0-9.]+) L\\1,([0-9.]+) L([0-9.]+),\\3 L\\4,\\2 L\\1,\\2 Z");
  if (!std::regex_search(svg, m, rect)) return {0, 0, 0, 0};
  const double a = std::stod(m[1]), b = std::stod(m[2]), c = std::stod(m[3]), d = std::stod(m[4]);
  return {std::min(a, d), std::min(b, c), std::max(a, d), std::max(b, c)};
}

// The places of the marks of point type `id` ("gpPt5": the data cities'
// circles), in pixels.
std::vector<std::pair<double, double>> Marks(const std::string& svg, const std::string& id) {
  std::vector<std::pair<double, double>> marks;
  const std::regex use("<use xlink:href='#" + id +
                       "' transform='translate\\(([-0-9.]+),([-0-9.]+)\\)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), use); it != std::sregex_iterator();
       ++it) {
    marks.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  }
  return marks;
}

// Pixels per map unit across and down, from the marks of the data cities
// (the key's sample mark, below the frame, left out) and their coordinates.
void Scales(const std::string& svg, const std::vector<City>& data, double& across, double& down) {
  const Box frame = Frame(svg);
  std::vector<std::pair<double, double>> marks;
  for (const auto& m : Marks(svg, "gpPt5")) {
    if (m.second <= frame.y1) marks.push_back(m);
  }
  ASSERT_EQ(marks.size(), data.size());
  // Marks are drawn in file order.
  std::size_t left = 0, right = 0, low = 0, high = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (std::stod(data[i].x) < std::stod(data[left].x)) left = i;
    if (std::stod(data[i].x) > std::stod(data[right].x)) right = i;
    if (std::stod(data[i].y) < std::stod(data[low].y)) low = i;
    if (std::stod(data[i].y) > std::stod(data[high].y)) high = i;
  }
  across = (marks[right].first - marks[left].first) /
           (std::stod(data[right].x) - std::stod(data[left].x));
  down =
      (marks[low].second - marks[high].second) / (std::stod(data[high].y) - std::stod(data[low].y));
}

std::vector<City> ReadCities(const std::string& text) {
  std::istringstream in(text);
  int n = 0;
  in >> n;
  std::vector<City> cities(n);
  for (City& c : cities) in >> c.name >> c.x >> c.y >> c.t;
  return cities;
}

bool IsNumber(const std::string& s) {
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size();
}

TEST(BetterMap, OneMapUnitIsAsLongAcrossAsDownAndThePageTakesTheMapsShape) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  // Finland, tall, and a wide strip of land.
  ScratchDir tall, wide;
  CopySample(tall);
  fixture::WriteCities(wide, fixture::ExactDataCities(), fixture::ExactCheckCities());
  wide.Write("bordfin.dat", "0.5 0.5\n8.5 0.5\n8.5 14.5\n0.5 14.5\n0.5 0.5\n\n");
  std::vector<City> strip = {{"A", "1", "6", "1"},   {"B", "2", "8", "2"},  {"C", "3", "6.5", "3"},
                             {"D", "4", "7.5", "2"}, {"E", "5", "6", "1"},  {"F", "6", "8.5", "3"},
                             {"G", "7", "7", "2"},   {"H", "8", "6.2", "4"}};
  fixture::WriteCities(wide, strip, {});
  wide.Write("bordfin.dat", "0.5 5.5\n8.5 5.5\n8.5 9\n0.5 9\n\n");
  wide.Write("bordala.dat", "");
  for (const ScratchDir* dir : {&tall, &wide}) {
    const ChildResult r = Varmik(*dir, {"--picture", "map.svg"});
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    EXPECT_TRUE(real_gnuplot::Complaints(r.err).empty()) << r.err;
    const std::string svg = dir->Read("map.svg");
    double across = 0, down = 0;
    Scales(svg, ReadCities(dir->Read("initdata.dat")), across, down);
    EXPECT_NEAR(across / down, 1.0, kScaleTolerance) << across << " " << down;
    const Box frame = Frame(svg);
    const double w = frame.x1 - frame.x0, h = frame.y1 - frame.y0;
    EXPECT_GT(dir == &tall ? h : w, 1.5 * (dir == &tall ? w : h));
  }
  // PNG and PDF pages are shaped as the SVG's.
  ASSERT_EQ(Varmik(tall, {"--picture", "map.png"}).status, 0);
  const std::string png = tall.Read("map.png");
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  std::smatch size;
  const std::string svg = tall.Read("map.svg");
  ASSERT_TRUE(std::regex_search(svg, size, std::regex("width=\"(\\d+)\" height=\"(\\d+)\"")));
  EXPECT_NEAR(static_cast<double>(be32(16)) / be32(20), std::stod(size[1]) / std::stod(size[2]),
              kScaleTolerance);
}

TEST(BetterMap, LevelsComeFromTheMapAreaAndEveryLevelsValueIsOnTheMap) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  fixture::WriteCities(dir, fixture::ExactDataCities(), fixture::ExactCheckCities());
  // One ring only: the square 1 .. 8 by 1 .. 15.
  dir.Write("bordala.dat", "");
  const ChildResult r = Varmik(dir, {"--picture", "map.svg"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  // The range of the exact surface over griddat.dat's grid points inside
  // the square, in long double: points at i / 10 and -0.5 + j / 10.
  long double lo = HUGE_VALL, hi = -HUGE_VALL;
  for (int j = 0; j <= 165; ++j) {
    for (int i = 0; i <= 90; ++i) {
      const long double x = i / 10.0L, y = -0.5L + j / 10.0L;
      if (!(x > 1 && x < 8 && y > 1 && y < 15)) continue;
      const long double t = 0.5L * x * x - 0.25L * y * y + 0.25L * x * y + x - 0.5L * y + 2;
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
  }
  const std::string svg = dir.Read("map.svg");
  const Box frame = Frame(svg);
  std::vector<double> key, values;
  for (const Text& t : Texts(svg)) {
    if (!IsNumber(t.text)) continue;
    if (t.fill == "rgb(48,48,48)") values.push_back(std::stod(t.text));
    if (t.fill == "black" && t.x > frame.x1 && t.anchor == "start")
      key.push_back(std::stod(t.text));
  }
  // The colour key names the levels: 10 of them at a round step of 10.
  std::sort(key.begin(), key.end());
  key.erase(std::unique(key.begin(), key.end()), key.end());
  ASSERT_GE(key.size(), 5u);
  ASSERT_LE(key.size(), 10u);
  for (std::size_t k = 1; k < key.size(); ++k) EXPECT_EQ(key[k] - key[k - 1], 10.0);
  for (const double level : key) {
    EXPECT_GE(level, lo);
    EXPECT_LE(level, hi);
    EXPECT_NE(std::find(values.begin(), values.end(), level), values.end()) << level;
  }
  for (const double v : values) EXPECT_NE(std::find(key.begin(), key.end(), v), key.end()) << v;
}

// Checks the boxes of `names` in the SVG: inside the frame, clear of each
// other and of the isotherm values.
void ExpectNamesClear(const std::string& svg, const std::set<std::string>& names) {
  const Box frame = Frame(svg);
  std::vector<Text> placed, values;
  for (const Text& t : Texts(svg)) {
    if (names.count(t.text)) placed.push_back(t);
    if (t.fill == "rgb(48,48,48)") values.push_back(t);
  }
  EXPECT_EQ(placed.size(), names.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Box a = TextBox(placed[i]);
    EXPECT_TRUE(a.x0 >= frame.x0 && a.x1 <= frame.x1 && a.y0 >= frame.y0 && a.y1 <= frame.y1)
        << placed[i].text;
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      EXPECT_FALSE(Overlap(a, TextBox(placed[j]))) << placed[i].text << " " << placed[j].text;
    }
    for (const Text& v : values)
      EXPECT_FALSE(Overlap(a, TextBox(v))) << placed[i].text << " " << v.text;
  }
}

TEST(BetterMap, NamesStandClearOfEachOtherOfTheValuesAndOfTheFrame) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  {
    // Finland as bundled.
    ScratchDir dir;
    CopySample(dir);
    ASSERT_EQ(Varmik(dir, {"--picture", "map.svg"}).status, 0);
    std::set<std::string> names;
    for (const char* f : {"initdata.dat", "resdata.dat"}) {
      for (const City& c : ReadCities(dir.Read(f))) names.insert(c.name);
    }
    ExpectNamesClear(dir.Read("map.svg"), names);
  }
  // A crowd of check cities at the edge of the map: names must leave their
  // first place for another.
  ScratchDir dir;
  const std::vector<City> crowd = {{"Sapporo", "0.5", "10", "1"},
                                   {"Otaru", "0.4", "10.15", "1"},
                                   {"Asahikawa", "0.9", "10.5", "1"},
                                   {"Obihiro", "1.0", "9.6", "1"},
                                   {"Kushiro", "0.3", "9.4", "1"}};
  fixture::WriteCities(dir, fixture::ExactDataCities(), crowd);
  const ChildResult r = Varmik(dir, {"--picture", "map.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> names;
  for (const City& c : crowd) names.insert(c.name);
  for (const City& c : fixture::ExactDataCities()) names.insert(c.name);
  ExpectNamesClear(dir.Read("map.svg"), names);
  EXPECT_EQ(r.err.find("could not be placed"), std::string::npos) << r.err;
}

// The line pieces of the paths of stroke `stroke` (as gnuplot's SVG writes
// the colour) in the plot's groups, in pixels.
std::vector<Box> Segments(const std::string& svg, const std::string& stroke) {
  std::vector<Box> segments;  // x0, y0 to x1, y1
  const std::regex special("[()]");
  const std::regex path("<path stroke='" + std::regex_replace(stroke, special, "\\$&") +
                        "'  d='([^']*)'");
  const std::regex point("([ML])([-0-9.]+),([-0-9.]+)");
  for (auto p = std::sregex_iterator(svg.begin(), svg.end(), path); p != std::sregex_iterator();
       ++p) {
    const std::string d = (*p)[1];
    double x = 0, y = 0;
    for (auto it = std::sregex_iterator(d.begin(), d.end(), point); it != std::sregex_iterator();
         ++it) {
      const double nx = std::stod((*it)[2]), ny = std::stod((*it)[3]);
      if ((*it)[1] == "L") segments.push_back({x, y, nx, ny});
      x = nx;
      y = ny;
    }
  }
  return segments;
}

// Whether the segment `s` (from x0, y0 to x1, y1) passes through the box `b`:
// the segment clipped to the box's four sides keeps some length.
bool Crosses(const Box& s, const Box& b) {
  double lo = 0, hi = 1;
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {s.x0 - b.x0, b.x1 - s.x0, s.y0 - b.y0, b.y1 - s.y0};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
    } else if (p[k] < 0) {
      lo = std::max(lo, q[k] / p[k]);
    } else {
      hi = std::min(hi, q[k] / p[k]);
    }
  }
  return lo < hi;
}

Box Grown(const Box& b, double by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

// On a crowded map with borders, read back from the SVG: a name drawn across
// a border line or an isotherm had none of its eight places free. Each place
// is rebuilt from the name's mark and text: its box beside the mark's box
// (right, left, above, below, then the four diagonals), and free when it lies
// in the frame across no line and over no other name, value or mark.
TEST(BetterMap, ANameCrossesALineOnlyWhereNoneOfItsEightPlacesIsFree) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  CopySample(dir);
  // Finland's check cities and a crowd more along the south coast and in the
  // archipelago, among the isotherms and the coastline.
  std::vector<City> check = ReadCities(dir.Read("resdata.dat"));
  const std::vector<City> crowd = {
      {"Porvoo", "4.55", "0.55", "6.3"},     {"Kirkkonummi", "3.95", "0.3", "6.4"},
      {"Salo", "2.75", "0.6", "6.0"},        {"Raisio", "2.15", "1.05", "5.9"},
      {"Parainen", "2.0", "0.6", "6.2"},     {"Uusikaupunki", "1.8", "1.5", "5.8"},
      {"Rauma", "2.0", "2.0", "5.6"},        {"Kouvola", "5.5", "1.2", "5.4"},
      {"Hamina", "6.15", "0.95", "5.8"},     {"Loviisa", "5.1", "0.75", "6.0"},
      {"Hyvinkaa", "4.2", "1.05", "5.5"},    {"Lohja", "3.55", "0.65", "5.9"},
      {"Forssa", "3.0", "1.5", "5.3"},       {"Eckero", "0.15", "0.55", "6.3"},
      {"Kokar", "1.0", "0.1", "6.5"},        {"Tornio", "4.1", "9.1", "1.0"},
      {"Raahe", "4.5", "7.3", "2.6"},        {"Pietarsaari", "3.1", "5.8", "3.4"},
      {"Kristinestad", "2.0", "3.6", "4.8"}, {"Kaskinen", "1.95", "3.95", "4.7"}};
  check.insert(check.end(), crowd.begin(), crowd.end());
  dir.Write("resdata.dat", fixture::CityFile(check));
  const ChildResult r = Varmik(dir, {"--picture", "map.svg"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  const std::string svg = dir.Read("map.svg");
  const Box frame = Frame(svg);

  // The room a name needs, an upper bound of what its text covers: at most
  // kCharWidthMost of the size a character, a line kLineRoom of it high, and
  // kRoomPad around; on the diagonals the box's corner stands half the gap
  // off the mark's corner.
  constexpr double kCharWidthMost = 0.65, kLineRoom = 1.3, kRoomPad = 2;
  constexpr double kNameGap = 3;
  // Slack, pixels: the SVG's coordinates are rounded to 0.01 px, the boxes
  // of texts are estimates and gnuplot's mark a little smaller than the room
  // kept for it. A name must cross a line by this much to count as
  // crossing, and a place is free only when clear by this much all round.
  constexpr double kSlack = 1.0;
  const auto characters = [](const std::string& text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return static_cast<double>(n);
  };
  const double room_h = kLineRoom * kFontSize + 2 * kRoomPad;
  const auto room_w = [&](const std::string& text) {
    return characters(text) * kCharWidthMost * kFontSize + 2 * kRoomPad;
  };
  const auto room = [&](const Text& t) {
    const double w = room_w(t.text) - 2 * kRoomPad;  // the text's own width
    const double x0 = t.anchor == "start" ? t.x : t.anchor == "end" ? t.x - w : t.x - w / 2;
    const double mid = t.y - kMiddleAbove;
    return Box{x0 - kRoomPad, mid - room_h / 2, x0 + w + kRoomPad, mid + room_h / 2};
  };

  // The marks, in file order, the key's samples below the frame left out;
  // their half width from the scale of gnuplot's unit mark.
  struct Mark {
    double x, y, half;
  };
  std::vector<Mark> marks[2];
  const std::regex use(
      "<use xlink:href='#gpPt([05])' transform='translate\\(([-0-9.]+),([-0-9.]+)\\) "
      "scale\\(([0-9.]+)\\)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), use); it != std::sregex_iterator();
       ++it) {
    const Mark m{std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
    if (m.y <= frame.y1) marks[(*it)[1] == "5"].push_back(m);
  }
  const std::vector<City> data = ReadCities(dir.Read("initdata.dat"));
  ASSERT_EQ(marks[0].size(), check.size());
  ASSERT_EQ(marks[1].size(), data.size());
  std::map<std::string, Mark> mark_of;
  std::vector<Box> mark_boxes;
  for (int k = 0; k < 2; ++k) {
    const std::vector<City>& cities = k ? data : check;
    for (std::size_t i = 0; i < cities.size(); ++i) {
      const Mark& m = marks[k][i];
      mark_of[cities[i].name] = m;
      mark_boxes.push_back({m.x - m.half, m.y - m.half, m.x + m.half, m.y + m.half});
    }
  }
  std::vector<Text> names;
  std::vector<Box> taken;  // the rooms of the names and values drawn
  for (const Text& t : Texts(svg)) {
    if (mark_of.count(t.text)) names.push_back(t);
    if (mark_of.count(t.text) || t.fill == "rgb(48,48,48)") taken.push_back(room(t));
  }
  std::vector<Box> lines = Segments(svg, "rgb(  0,   0,   0)");
  const std::size_t border_segments = lines.size();
  const std::vector<Box> isotherms = Segments(svg, "rgb( 64,  64,  64)");
  ASSERT_GT(border_segments, 100u);
  ASSERT_GT(isotherms.size(), 100u);
  lines.insert(lines.end(), isotherms.begin(), isotherms.end());
  const auto across = [&](const Box& b) {
    for (const Box& s : lines) {
      if (Crosses(s, b)) return true;
    }
    return false;
  };

  ASSERT_GT(names.size(), 30u);
  std::size_t first_place_across = 0;
  for (const Text& t : names) {
    const Mark& m = mark_of.at(t.text);
    const Box own_room = room(t);
    // The eight places, each a box of the name's room beside the mark.
    const double w = room_w(t.text), gap = m.half + kNameGap, c = m.half + kNameGap / 2;
    const Box places[] = {
        {m.x + gap, m.y - room_h / 2, m.x + gap + w, m.y + room_h / 2},
        {m.x - gap - w, m.y - room_h / 2, m.x - gap, m.y + room_h / 2},
        {m.x - w / 2, m.y - gap - room_h, m.x + w / 2, m.y - gap},
        {m.x - w / 2, m.y + gap, m.x + w / 2, m.y + gap + room_h},
        {m.x + c, m.y - c - room_h, m.x + c + w, m.y - c},
        {m.x - c - w, m.y - c - room_h, m.x - c, m.y - c},
        {m.x + c, m.y + c, m.x + c + w, m.y + c + room_h},
        {m.x - c - w, m.y + c, m.x - c, m.y + c + room_h},
    };
    const auto free = [&](const Box& place) {
      const Box b = Grown(place, kSlack);
      if (b.x0 < frame.x0 || b.x1 > frame.x1 || b.y0 < frame.y0 || b.y1 > frame.y1) return false;
      if (across(b)) return false;
      for (const Box& o : taken) {
        // The name's own room stands where one of its places is.
        if (!(o.x0 == own_room.x0 && o.y0 == own_room.y0) && Overlap(b, o)) return false;
      }
      for (const Box& o : mark_boxes) {
        const bool own = o.x0 == m.x - m.half && o.y0 == m.y - m.half;
        if (!own && Overlap(b, o)) return false;
      }
      return true;
    };
    first_place_across += across(places[0]);
    // What the name's text surely covers, from the same estimate as the
    // other tests' boxes, shrunk by the slack.
    const Box ink = Grown(TextBox(t), -kSlack);
    if (!across(ink)) continue;
    for (int k = 0; k < 8; ++k) EXPECT_FALSE(free(places[k])) << t.text << " place " << k;
  }
  // The crowd is such that lines do stand in some names' first place.
  EXPECT_GT(first_place_across, 3u);
}

TEST(BetterMap, NamesWithNoFreePlaceAreLeftOutOrWithAllNamesDrawnAndListed) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  std::vector<City> check;
  for (const char* name : {"One", "Two", "Three", "Four", "Five", "Six"}) {
    check.push_back({name, "4.5", "8", "1"});
  }
  const std::size_t all = fixture::ExactDataCities().size() + check.size();
  // Six names on one mark: at most right, left, above and below take four;
  // every diagonal place overlaps one of those, so at least the last two
  // find none. They are left out and counted, named, on standard error.
  ScratchDir dir;
  fixture::WriteCities(dir, fixture::ExactDataCities(), check);
  const ChildResult r = Varmik(dir, {"--picture", "map.svg"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.err, m,
      std::regex("varmik: ([0-9]+) of " + std::to_string(all) +
                 " names left out of the picture: no free place \\(--all-names draws "
                 "them\\): ([A-Za-z ]+)\n")))
      << r.err;
  std::vector<std::string> out;
  std::istringstream words(m[2].str());
  for (std::string w; words >> w;) out.push_back(w);
  EXPECT_EQ(std::to_string(out.size()), m[1].str());
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[out.size() - 2], "Five");
  EXPECT_EQ(out.back(), "Six");
  EXPECT_EQ(r.err.find("could not be placed clear"), std::string::npos) << r.err;
  std::set<std::string> drawn;
  for (const Text& t : Texts(dir.Read("map.svg"))) drawn.insert(t.text);
  for (const City& city : check) {
    const bool left_out = std::find(out.begin(), out.end(), city.name) != out.end();
    EXPECT_EQ(drawn.count(city.name), left_out ? 0u : 1u) << city.name;
  }
  // --all-names draws them all and names those drawn over others.
  ScratchDir every;
  fixture::WriteCities(every, fixture::ExactDataCities(), check);
  const ChildResult a = Varmik(every, {"--picture", "map.svg", "--all-names"});
  ASSERT_TRUE(a.exited && a.status == 0) << a.err;
  std::string listed = "varmik: names that could not be placed clear in the map:";
  for (const std::string& name : out) listed += " " + name;
  EXPECT_NE(a.err.find(listed + "\n"), std::string::npos) << a.err;
  EXPECT_EQ(a.err.find("left out"), std::string::npos) << a.err;
  drawn.clear();
  for (const Text& t : Texts(every.Read("map.svg"))) drawn.insert(t.text);
  for (const City& city : check) EXPECT_EQ(drawn.count(city.name), 1u) << city.name;
}

// A network of 2,000 cities on Finland's borders: the names drawn overprint
// none of one another and stay in the frame, and standard error counts the
// others.
TEST(BetterMap, ADenseNetworkDrawsClearNamesAndCountsTheRest) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  CopySample(dir);
  std::mt19937 random(2000);
  std::uniform_real_distribution<double> x(0.3, 8.7), y(-0.3, 15.7);
  const auto cities = [&](int n, const std::string& prefix) {
    std::vector<City> c;
    for (int i = 0; i < n; ++i) {
      const double cx = x(random), cy = y(random);
      c.push_back({prefix + std::to_string(i), std::to_string(cx), std::to_string(cy),
                   std::to_string(6.4 + 0.15 * cx - 0.35 * cy)});
    }
    return c;
  };
  const std::vector<City> dat = cities(1900, "D"), res = cities(100, "C");
  fixture::WriteCities(dir, dat, res);
  const ChildResult r = Varmik(dir, {"--picture", "map.svg"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  const std::string svg = dir.Read("map.svg");
  const Box frame = Frame(svg);
  std::set<std::string> names;
  for (const std::vector<City>* c : {&dat, &res}) {
    for (const City& city : *c) names.insert(city.name);
  }
  std::vector<Box> drawn;
  for (const Text& t : Texts(svg)) {
    if (!names.count(t.text)) continue;
    const Box b = TextBox(t);
    EXPECT_TRUE(b.x0 >= frame.x0 && b.x1 <= frame.x1 && b.y0 >= frame.y0 && b.y1 <= frame.y1)
        << t.text;
    for (const Box& d : drawn) EXPECT_FALSE(Overlap(b, d)) << t.text;
    drawn.push_back(b);
  }
  EXPECT_GT(drawn.size(), 10u);
  EXPECT_NE(r.err.find("varmik: " + std::to_string(2000 - drawn.size()) +
                       " of 2000 names left out of the picture: no free place (--all-names "
                       "draws them)\n"),
            std::string::npos)
      << r.err;
  // More than 500 cities: the marks drawn smaller than on the sample, at
  // 0.6 of gnuplot's point size against 1.5 (5.62 in the SVG's units there).
  std::set<std::string> scales;
  const std::regex mark(
      "xlink:href='#gpPt[0-9]+' transform='translate\\([-0-9.,]+\\) scale\\(([0-9.]+)\\)");
  for (std::sregex_iterator m(svg.begin(), svg.end(), mark), end; m != end; ++m) {
    scales.insert((*m)[1]);
  }
  EXPECT_EQ(scales, std::set<std::string>{"2.25"});
}

TEST(BetterMap, TitleAndScaleBar) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  CopySample(dir);
  const std::string title = "Suomi & \"Åland\" `x` a_b {1}";
  const ChildResult r =
      Varmik(dir, {"--picture", "map.svg", "--title", title, "--km-per-unit=93.5"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  const std::string svg = dir.Read("map.svg");
  const Box frame = Frame(svg);
  bool has_title = false, has_bar = false;
  for (const Text& t : Texts(svg)) {
    has_title |= t.text == title;
    if (t.text == "200 km") {  // the longest of 1, 2, 5 x 10^k km up to a third of the width
      has_bar = true;
      const Box b = TextBox(t);
      EXPECT_TRUE(b.x0 >= frame.x0 && b.x1 <= frame.x1 && b.y0 >= frame.y0 && b.y1 <= frame.y1);
    }
  }
  EXPECT_TRUE(has_title);
  EXPECT_TRUE(has_bar);
  // Without the option, no bar.
  ASSERT_EQ(Varmik(dir, {"--picture", "plain.svg"}).status, 0);
  for (const Text& t : Texts(dir.Read("plain.svg")))
    EXPECT_EQ(t.text.find(" km"), std::string::npos);
}

// A point of the picture, pixels (y down), in map units: from the mark of the
// first data city and the scales.
struct MapScale {
  double across = 0, down = 0;  // pixels per map unit
  double px = 0, py = 0;        // the first data city's mark
  double x = 0, y = 0;          // ... and its coordinates
  double X(double pixel_x) const { return x + (pixel_x - px) / across; }
  double Y(double pixel_y) const { return y - (pixel_y - py) / down; }
  double Px(double map_x) const { return px + (map_x - x) * across; }
  double Py(double map_y) const { return py - (map_y - y) * down; }
};

MapScale ScaleOf(const std::string& svg, const std::vector<City>& data) {
  MapScale m;
  Scales(svg, data, m.across, m.down);
  const auto marks = Marks(svg, "gpPt5");
  m.px = marks.at(0).first;
  m.py = marks.at(0).second;
  m.x = std::stod(data[0].x);
  m.y = std::stod(data[0].y);
  return m;
}

TEST(BetterMap, TheScaleBarStandsOffTheMapAreaInAFreeCorner) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  // The map box with its upper right corner cut off along the line from
  // (9, 8) to (4, 16); the cities all in the lower left.
  const std::vector<City> data = {{"A", "1", "1", "1.5"}, {"B", "2", "5", "4.5"},
                                  {"C", "4", "3", "5.5"}, {"D", "6", "6", "9"},
                                  {"E", "3", "12", "9"},  {"F", "1", "14", "8"},
                                  {"G", "5", "2", "6"},   {"H", "7", "4", "9.5"}};
  fixture::WriteCities(dir, data, {});
  dir.Write("bordfin.dat", "0 0\n9 0\n9 8\n4 16\n0 16\n0 0\n\n");
  dir.Write("bordala.dat", "");
  const auto off_land = [](double x, double y) { return y > 8 + 1.6 * (9 - x); };
  const ChildResult r = Varmik(dir, {"--picture", "map.svg", "--km-per-unit", "93.5"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  // The made-up network draws varmik's own warnings; no complaint of gnuplot's.
  for (const std::string& line : real_gnuplot::Complaints(r.err)) {
    EXPECT_EQ(line.rfind("varmik: warning: ", 0), 0u) << line;
  }
  const std::string svg = dir.Read("map.svg");
  const MapScale m = ScaleOf(svg, data);
  bool has_bar = false;
  for (const Text& t : Texts(svg)) {
    if (t.text != "200 km") continue;
    has_bar = true;
    const Box b = TextBox(t);
    // The text and the bar below it, 200 km long and centred under it.
    const double half = 200 / 93.5 / 2;
    const double cx = m.X((b.x0 + b.x1) / 2), below = m.Y(b.y1 + 6);
    const double points[][2] = {{m.X(b.x0), m.Y(b.y0)}, {m.X(b.x1), m.Y(b.y0)},
                                {m.X(b.x0), m.Y(b.y1)}, {m.X(b.x1), m.Y(b.y1)},
                                {cx - half, below},     {cx + half, below}};
    for (const auto& p : points) EXPECT_TRUE(off_land(p[0], p[1])) << p[0] << " " << p[1];
  }
  EXPECT_TRUE(has_bar);
}

TEST(BetterMap, TheGraticulesLinesStandWhereTheFilePutsThemAndItsLabelsAtTheFrame) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  CopySample(dir);
  // Meridians straight up and parallels straight across, through the map
  // box; one parallel in two runs.
  dir.Write("graticule.dat",
            "# meridian 20°E\n1.5 -0.5\n1.5 16\n\n"
            "# meridian 25°E\n4.2 -0.5\n4.2 16\n\n"
            "# meridian 30°E\n7 -0.5\n7 16\n\n"
            "# parallel 60°N\n0 1\n9 1\n\n"
            "# parallel 64°N\n0 6\n3 6\n\n# parallel 64°N\n5 6\n9 6\n\n"
            "# parallel 68°N\n0 11\n9 11\n\n");
  const ChildResult r = Varmik(dir, {"--picture", "map.svg", "--graticule", "graticule.dat"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_TRUE(real_gnuplot::Complaints(r.err).empty()) << r.err;
  const std::string svg = dir.Read("map.svg");
  const MapScale m = ScaleOf(svg, ReadCities(dir.Read("initdata.dat")));
  const Box frame = Frame(svg);
  // The labels at the frame, in place of the map units: below the lower
  // edge centred on the meridians, left of the left edge at the parallels.
  const std::map<std::string, double> meridians = {{"20°E", 1.5}, {"25°E", 4.2}, {"30°E", 7}};
  const std::map<std::string, double> parallels = {{"60°N", 1}, {"64°N", 6}, {"68°N", 11}};
  std::set<std::string> below, left;
  for (const Text& t : Texts(svg)) {
    if (t.y > frame.y1 && t.y < frame.y1 + 3 * kFontSize && t.anchor == "middle") {
      below.insert(t.text);
      if (meridians.count(t.text)) {
        EXPECT_NEAR(t.x, m.Px(meridians.at(t.text)), 1.0) << t.text;
      }
    }
    if (t.x < frame.x0 && t.anchor == "end") {
      left.insert(t.text);
      if (parallels.count(t.text)) {
        EXPECT_NEAR(t.y - kMiddleAbove, m.Py(parallels.at(t.text)), 2.0) << t.text;
      }
    }
  }
  EXPECT_EQ(below, (std::set<std::string>{"20°E", "25°E", "30°E"}));
  EXPECT_EQ(left, (std::set<std::string>{"60°N", "64°N", "68°N"}));
  // The lines: thin grey paths, each straight along its meridian or
  // parallel.
  std::set<long> xs, ys;
  const std::regex path("<path stroke='rgb\\(140, 140, 140\\)'  d='([^']*)'");
  const std::regex segment("M([-0-9.]+),([-0-9.]+) L([-0-9.]+),([-0-9.]+)");
  for (auto p = std::sregex_iterator(svg.begin(), svg.end(), path); p != std::sregex_iterator();
       ++p) {
    const std::string d = (*p)[1];
    for (auto it = std::sregex_iterator(d.begin(), d.end(), segment); it != std::sregex_iterator();
         ++it) {
      const double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]);
      const double x1 = std::stod((*it)[3]), y1 = std::stod((*it)[4]);
      if (std::fabs(x0 - x1) < 0.5) xs.insert(std::lround(m.X(x0) * 10));
      if (std::fabs(y0 - y1) < 0.5) ys.insert(std::lround(m.Y(y0) * 10));
    }
  }
  EXPECT_EQ(xs, (std::set<long>{15, 42, 70}));
  EXPECT_EQ(ys, (std::set<long>{10, 60, 110}));
}

TEST(BetterMap, ValuesFollowTheNamesWhichShowSpacesForUnderscores) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  std::vector<City> data = fixture::ExactDataCities();
  data[2].name = "Delta_del_Ebro";  // 13.25
  data[4].name = "Foxtrot_Two";     // -23.5
  fixture::WriteCities(dir, data, {{"St._Gallen", "2.5", "7.25", "-3.04"}});
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> names;
    const char* key;
  } cases[] = {
      {{}, {"Delta del Ebro", "Foxtrot Two", "St. Gallen", "Bravo"}, nullptr},
      {{"--values"},
       {"Delta del Ebro 13.2", "Foxtrot Two -23.5", "St. Gallen -3.0", "Bravo 3.0", "India 32.0"},
       "after the names: observed temperature (°C)"},
      // The surface passes through the data cities; St. Gallen's estimate
      // is -4.609375.
      {{"--values", "residual"},
       {"Delta del Ebro 0.0", "Foxtrot Two 0.0", "St. Gallen +1.6", "Bravo 0.0"},
       "after the names: observed minus fitted temperature (°C)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--picture", "map.svg"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult r = Varmik(dir, args);
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    const std::vector<Text> texts = Texts(dir.Read("map.svg"));
    for (const std::string& name : c.names) {
      EXPECT_TRUE(nms::test_support::gnuplot_svg::HasText(texts, name)) << name;
    }
    if (c.key) {
      EXPECT_TRUE(nms::test_support::gnuplot_svg::HasText(texts, c.key)) << c.key;
    } else {
      for (const Text& t : texts) EXPECT_EQ(t.text.find("after the names"), std::string::npos);
    }
  }
  // The map script of a plain run keeps the names as the files hold them.
  ASSERT_EQ(Varmik(dir, {}).status, 0);
  EXPECT_NE(dir.Read("map.cmd").find("set label \"Delta_del_Ebro\" at 4.30,3.00 noenhanced\n"),
            std::string::npos);
}

TEST(BetterMap, TwoPicturesAtOnceInOneFolderAreBothWhole) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  CopySample(dir);
  ChildResult a, b;
  std::thread first([&] { a = Varmik(dir, {"--picture", "a.svg"}); });
  std::thread second([&] { b = Varmik(dir, {"--picture", "b.svg"}); });
  first.join();
  second.join();
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  ASSERT_EQ(Varmik(dir, {"--picture", "alone.svg"}).status, 0);
  EXPECT_EQ(dir.Read("a.svg"), dir.Read("alone.svg"));
  EXPECT_EQ(dir.Read("b.svg"), dir.Read("alone.svg"));
}

TEST(BetterMap, WithoutADisplayTheMapIsNotShownAndTheRestOfTheRunIsAsWithoutTheOption) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir plain;
  CopySample(plain);
  const ChildResult a = Varmik(plain, {});
  const std::string not_set = "no X display (DISPLAY is not set)";
  const struct {
    std::vector<std::string> env;  // through env(1), so that DISPLAY can be unset
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"-u", "DISPLAY"}, {"--show"}, not_set},
      {{"-u", "DISPLAY"}, {"--show", "--picture", "map.png"}, not_set},
      {{"DISPLAY="}, {"--picture", "map.png", "--show"}, not_set},
      {{"DISPLAY=:4093"}, {"--show"}, "the X display ':4093' cannot be reached"},
  };
  for (const auto& c : cases) {
    ScratchDir shown;
    CopySample(shown);
    std::vector<std::string> args = c.env;
    args.push_back(fixture::kVarmik);
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult b = nms::test_support::RunProgram(
        "/usr/bin/env", args, shown.path(), fixture::RunEnv(shown, real_gnuplot::kSystemPath));
    const std::string what = c.env[0] + " " + c.args.back();
    ASSERT_TRUE(b.exited) << what;
    EXPECT_EQ(b.status, 1) << what;
    EXPECT_EQ(Lines(b.err).back(), "varmik: the map was not shown: " + c.reason) << what;
    // gnuplot is not started on a window it cannot open.
    EXPECT_EQ(b.err.find("unable to open display"), std::string::npos) << b.err;
    EXPECT_EQ(b.out, a.out) << what;
    for (const char* f : {"datcrd", "rescrd", "griddat.dat", "map.cmd", "tempfile"}) {
      EXPECT_EQ(shown.Read(f), plain.Read(f)) << f << ", " << what;
    }
    if (c.args.size() > 1) {
      EXPECT_EQ(shown.Read("map.png").substr(0, 4), "\x89PNG") << what;
    }
  }
}

// ---------------------------------------------------------------------------
// Files and failures

TEST(PictureRun, ALinkAtThePictureIsReplacedAndNothingOutsideIsWritten) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir, elsewhere;
  CopySample(dir);
  elsewhere.Write("keep.png", "keep\n");
  ASSERT_EQ(symlink(elsewhere.file("keep.png").c_str(), dir.file("map.png").c_str()), 0);
  const ChildResult r = Varmik(dir, {"--picture", "map.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(elsewhere.Read("keep.png"), "keep\n");
  struct stat st;
  ASSERT_EQ(lstat(dir.file("map.png").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir.Read("map.png").substr(0, 4), "\x89PNG");
}

TEST(PictureRun, APictureThatCannotBeWrittenIsStatusOneWithTheSystemsReason) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  CopySample(dir);
  ASSERT_EQ(mkdir(dir.file("folder.svg").c_str(), 0755), 0);
  const struct {
    const char* picture;
    const char* reason;
  } cases[] = {
      {"missing/map.png", "No such file or directory"},
      {"folder.svg", "Is a directory"},
  };
  for (const auto& c : cases) {
    const ChildResult r = Varmik(dir, {"--picture", c.picture});
    ASSERT_TRUE(r.exited) << c.picture;
    EXPECT_EQ(r.status, 1) << c.picture;
    EXPECT_EQ(Lines(r.err).back(),
              std::string("varmik: the picture '") + c.picture + "' was not drawn: " + c.reason);
    EXPECT_EQ(r.out.rfind("coef= \n", 0), 0u);
  }
}

TEST(PictureRun, AGnuplotEndedBySignalIsReportedSo) {
  ScratchDir dir;
  CopySample(dir);
  ASSERT_EQ(mkdir(dir.file("bin").c_str(), 0755), 0);
  fixture::WriteScript(dir.file("bin/gnuplot"), "kill -SEGV $$\n");
  const ChildResult r = Varmik(dir, {"--picture", "m.png"}, dir.file("bin") + ":/usr/bin:/bin");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.err).back(),
            "varmik: the picture 'm.png' was not drawn: gnuplot ended by signal 11");
  EXPECT_FALSE(dir.Exists("m.png"));
}

TEST(PictureRun, ATempfileThatIsAnInputIsRefusedBeforeGnuplotStarts) {
  // In the window of a plain run and in a picture run alike.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--picture", "m.png"}}) {
    ScratchDir dir, log;
    fixture::WriteCities(dir, fixture::ExactDataCities(), fixture::ExactCheckCities());
    const std::string init = dir.Read("initdata.dat");
    ASSERT_EQ(symlink("initdata.dat", dir.file("tempfile").c_str()), 0);
    std::map<std::string, std::string> env =
        fixture::RunEnv(dir, nms::test_support::PathWithFakeGnuplot());
    env["FAKE_GNUPLOT_LOG"] = log.path();
    const ChildResult r = nms::test_support::RunProgram(fixture::kVarmik, args, dir.path(), env);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(r.out.size() - 20), "Dataerror in varmik\n");
    EXPECT_EQ(Lines(r.err).back(),
              "tempfile: is the same file as initdata.dat, which the run reads; it is not written");
    EXPECT_EQ(dir.Read("initdata.dat"), init);
    EXPECT_TRUE(dir.Exists("map.cmd"));
    EXPECT_TRUE(std::filesystem::is_empty(log.path())) << "gnuplot was started";
  }
}

}  // namespace
