// dravin --picture with the real gnuplot, run as a process in a scratch
// folder: what the SVG shows (labelled contours, numbered steps, the marks
// where the route's points are, one scale across and down), that the run is
// the plain run without windows, and the pictures that cannot be drawn.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/real_gnuplot.h"

namespace {

namespace real_gnuplot = nms::test_support::real_gnuplot;
using nms::test_support::FileNames;
using nms::test_support::Lines;
using nms::test_support::ReadFile;
using nms::test_support::RunProgram;
using nms::test_support::ScratchDir;

const std::string kDravin = NMS_BINARY_DIR "/descent/dravin";
const char* const kRunFiles[] = {"zsteep.dat", "zsteep2.dat", "plot.cmd", "mnmx.dat"};
constexpr int kSteps = 20;

// The colours the picture gives its parts, as gnuplot's SVG writes them.
const std::string kLevelColour = "rgb(96,96,96)";
const std::string kNumberColour = "rgb(160,0,0)";
const std::string kStartColour = "0,80,192";
const std::string kFinalColour = "0,128,0";
const std::string kMinimumColour = "0,0,0";

// Scale across against scale down: the same within a hundredth.
constexpr double kScaleAgreement = 0.01;
// A mark stands where its point is to within this many pixels (the SVG's
// coordinates have two decimals; the data blocks nine digits).
constexpr double kMarkPixels = 1.0;

struct Text {
  double x, y;
  std::string fill, anchor, text;
};

struct Tick {
  double at;     // the pixel coordinate along its axis
  double value;  // the number it shows
};

struct Svg {
  std::vector<Text> texts;
  std::vector<Tick> xticks, yticks;
  std::map<std::string, std::vector<std::pair<double, double>>> marks;  // by colour, in order
  std::string whole;
};

std::string NoBlanks(std::string s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out += c;
  }
  return out;
}

Svg ParseSvg(const std::string& svg) {
  Svg parsed;
  parsed.whole = svg;
  const std::regex text(
      "<g transform=\"translate\\(([-0-9.]+),([-0-9.]+)\\)\" stroke=\"none\" fill=\"([^\"]*)\""
      "[^>]*text-anchor=\"([a-z]+)\"[^>]*>\\s*<text><tspan[^>]*>([^<]*)</tspan>");
  for (std::sregex_iterator m(svg.begin(), svg.end(), text), end; m != end; ++m) {
    parsed.texts.push_back(
        {std::stod((*m)[1]), std::stod((*m)[2]), NoBlanks((*m)[3]), (*m)[4], (*m)[5]});
  }
  // A tick: its short stroke, then the number beside it in black.
  const std::regex tick(
      "d='M([-0-9.]+),([-0-9.]+) L([-0-9.]+),([-0-9.]+)[^']*'/>\\s*<g transform=\"translate"
      "[^>]*fill=\"black\"[^>]*>\\s*<text><tspan[^>]*> ?([-0-9.]+)</tspan>");
  for (std::sregex_iterator m(svg.begin(), svg.end(), tick), end; m != end; ++m) {
    const double x0 = std::stod((*m)[1]), y0 = std::stod((*m)[2]);
    const double x1 = std::stod((*m)[3]), y1 = std::stod((*m)[4]);
    const double value = std::stod((*m)[5]);
    if (y0 == y1) parsed.yticks.push_back({y0, value});
    if (x0 == x1) parsed.xticks.push_back({x0, value});
  }
  const std::regex mark(
      "<use xlink:href='#gpPt[0-9]+' transform='translate\\(([-0-9.]+),([-0-9.]+)\\) "
      "scale\\([0-9.]+\\)' color='rgb\\(([^)]*)\\)'/>");
  for (std::sregex_iterator m(svg.begin(), svg.end(), mark), end; m != end; ++m) {
    parsed.marks[NoBlanks((*m)[3])].push_back({std::stod((*m)[1]), std::stod((*m)[2])});
  }
  return parsed;
}

// The map from the plane to the page that the ticks give.
struct Axes {
  double x0, xs, y0, ys;  // page = x0 + xs * x, y0 + ys * y
  double PageX(double x) const { return x0 + xs * x; }
  double PageY(double y) const { return y0 + ys * y; }
};

Axes AxesOf(const Svg& svg) {
  const Tick& xa = svg.xticks.front();
  const Tick& xb = svg.xticks.back();
  const Tick& ya = svg.yticks.front();
  const Tick& yb = svg.yticks.back();
  Axes a;
  a.xs = (xb.at - xa.at) / (xb.value - xa.value);
  a.x0 = xa.at - a.xs * xa.value;
  a.ys = (yb.at - ya.at) / (yb.value - ya.value);
  a.y0 = ya.at - a.ys * ya.value;
  return a;
}

// The row k of the route table in standard output.
struct Row {
  double x, y, f;
};

std::vector<Row> Table(const std::string& out) {
  std::vector<Row> rows;
  const auto lines = Lines(out);
  for (std::size_t i = lines.size() - kSteps; i < lines.size(); ++i) {
    int k;
    Row r;
    if (std::sscanf(lines[i].c_str(), "%d %lf %lf %lf", &k, &r.x, &r.y, &r.f) == 4) {
      rows.push_back(r);
    }
  }
  return rows;
}

// A gnuplot on PATH that notes its arguments, one line a start, and runs the
// real one.
struct LoggingGnuplot {
  ScratchDir bin;
  LoggingGnuplot() {
    bin.Write("gnuplot", "#!/bin/sh\necho \"args:$*\" >> '" + bin.file("log") + "'\nexec " +
                             real_gnuplot::kGnuplot + " \"$@\"\n");
    chmod(bin.file("gnuplot").c_str(), 0755);
  }
  std::string Path() const { return bin.path() + ":" + real_gnuplot::kSystemPath; }
  std::string Log() const { return ReadFile(bin.file("log")); }
};

TEST(DravinPicture, SvgHoldsLabelledContoursNumberedStepsAndMarksAtOneScale) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  LoggingGnuplot gnuplot;
  const auto r = RunProgram(kDravin, {"--seed", "3", "--picture", "route.svg"}, dir.path(),
                            {{"PATH", gnuplot.Path()}});
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "gnuplot says nothing";
  // One gnuplot, the picture's; none for the ten plots of the windows.
  EXPECT_EQ(gnuplot.Log(), "args:\n");

  const Svg svg = ParseSvg(dir.Read("route.svg"));
  const std::vector<Row> rows = Table(r.out);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kSteps)) << r.out;

  // One unit as long across as down.
  ASSERT_GE(svg.xticks.size(), 2u);
  ASSERT_GE(svg.yticks.size(), 2u);
  const Axes axes = AxesOf(svg);
  EXPECT_NEAR(axes.xs / -axes.ys, 1.0, kScaleAgreement) << axes.xs << " " << axes.ys;

  // Every level of the key's range labelled on its line, and nothing else.
  const std::vector<std::string> all_levels = {"0.01", "0.03", "0.1", "0.3", "1",   "3",
                                               "10",   "30",   "100", "300", "1000"};
  std::set<std::string> labelled;
  for (const Text& t : svg.texts) {
    if (t.fill == kLevelColour) labelled.insert(t.text);
  }
  std::smatch range;
  const std::regex key_levels("f at ([0-9.]+), \\.\\.\\., ([0-9.]+)");
  ASSERT_TRUE(std::regex_search(svg.whole, range, key_levels));
  bool in_range = false;
  for (const std::string& level : all_levels) {
    if (level == range[1]) in_range = true;
    EXPECT_EQ(labelled.count(level), in_range ? 1u : 0u) << "level " << level;
    if (level == range[2]) in_range = false;
  }
  EXPECT_GE(labelled.size(), 3u);

  // The step numbers: the first and the last among them, each at most once,
  // no two overprinting (boxes of the digits' size about their centres).
  std::map<std::string, std::pair<double, double>> numbers;
  for (const Text& t : svg.texts) {
    if (t.fill != kNumberColour) continue;
    const auto at = std::make_pair(t.x, t.y);
    if (numbers.count(t.text)) {
      EXPECT_EQ(numbers[t.text], at) << "step " << t.text << " numbered twice";  // box, text
    }
    numbers[t.text] = at;
  }
  EXPECT_TRUE(numbers.count("0"));
  EXPECT_TRUE(numbers.count(std::to_string(kSteps)));
  for (auto a = numbers.begin(); a != numbers.end(); ++a) {
    for (auto b = std::next(a); b != numbers.end(); ++b) {
      const double half_w = 3.0 * static_cast<double>(a->first.size() + b->first.size());
      const bool apart = std::fabs(a->second.first - b->second.first) >= half_w ||
                         std::fabs(a->second.second - b->second.second) >= 12;
      EXPECT_TRUE(apart) << "steps " << a->first << " and " << b->first << " overprint";
    }
  }

  // The start, the final point and the minimum marked where they are, the
  // start and the final point named in the key with their coordinates and f.
  auto expect_mark = [&](const std::string& colour, double x, double y, const char* what) {
    ASSERT_FALSE(svg.marks.at(colour).empty()) << what;
    const auto [px, py] = svg.marks.at(colour).front();
    EXPECT_NEAR(px, axes.PageX(x), kMarkPixels) << what;
    EXPECT_NEAR(py, axes.PageY(y), kMarkPixels) << what;
  };
  expect_mark(kStartColour, rows[0].x, rows[0].y, "start");
  expect_mark(kMinimumColour, 1, 1, "minimum");
  // "NAME (x, y), f = F" in the key.
  const auto named = [](const std::string& name) {
    return std::regex(name + " \\(([0-9.]+), ([0-9.]+)\\), f = ([0-9.e+-]+)");
  };
  std::smatch start, final_point;
  ASSERT_TRUE(std::regex_search(svg.whole, start, named("start")));
  EXPECT_NEAR(std::stod(start[1]), rows[0].x, 1e-4);
  EXPECT_NEAR(std::stod(start[2]), rows[0].y, 1e-4);
  EXPECT_NEAR(std::stod(start[3]), rows[0].f, 1e-2 * rows[0].f);
  ASSERT_TRUE(std::regex_search(svg.whole, final_point, named("final point")));
  expect_mark(kFinalColour, std::stod(final_point[1]), std::stod(final_point[2]), "final point");
  // The final point is the one the last step reached: not higher than the
  // table's last row, and near it.
  EXPECT_LE(std::stod(final_point[3]), rows.back().f * (1 + 1e-2));
  EXPECT_NEAR(std::stod(final_point[1]), rows.back().x, 0.05);
  EXPECT_NE(svg.whole.find("minimum (1, 1), f = 0"), std::string::npos);

  // The title: the seed, the start and the number of steps.
  EXPECT_NE(svg.whole.find("seed 3"), std::string::npos);
  EXPECT_NE(svg.whole.find("from (" + std::string(start[1]) + ", " + std::string(start[2]) +
                           "): f = " + std::string(final_point[3]) + " after 20 steps"),
            std::string::npos);

  // The run is the plain run with that seed: the same standard output and
  // files, and no file besides them and the picture.
  ScratchDir plain;
  const auto p = RunProgram(kDravin, {"--seed", "3"}, plain.path(),
                            {{"PATH", nms::test_support::PathWithFakeGnuplot()}});
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(r.out, p.out);
  for (const char* file : kRunFiles) EXPECT_EQ(dir.Read(file), plain.Read(file)) << file;
  std::set<std::string> expected(std::begin(kRunFiles), std::end(kRunFiles));
  expected.insert("route.svg");
  EXPECT_EQ(FileNames(dir.path()), expected);
}

TEST(DravinPicture, PngAndPdfByTheirExtensionInAnyCase) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  const struct {
    const char* name;
    std::string magic;
  } cases[] = {{"r.png", "\x89PNG"}, {"R.PNG", "\x89PNG"}, {"r.pdf", "%PDF"}, {"r.Svg", "<?xml"}};
  for (const auto& c : cases) {
    ScratchDir dir;
    const auto r = RunProgram(kDravin, {"--seed=1", std::string("--picture=") + c.name}, dir.path(),
                              {{"PATH", real_gnuplot::kSystemPath}});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(dir.Read(c.name).substr(0, c.magic.size()), c.magic) << c.name;
  }
}

TEST(DravinPicture, PictureThatCannotBeDrawnIsStatusOneAndLeavesTheFile) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  const struct {
    const char* name;
    const char* path;
    const char* reason;
  } cases[] = {
      {"no/such/folder.png", real_gnuplot::kSystemPath, "No such file or directory"},
      {"old.png", "/nonexistent", "gnuplot could not be started"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("old.png", "older picture");
    const auto r =
        RunProgram(kDravin, {"--seed", "2", "--picture", c.name}, dir.path(), {{"PATH", c.path}});
    ASSERT_TRUE(r.exited) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, std::string("dravin: the picture '") + c.name +
                         "' was not drawn: " + c.reason + "\n");
    // The run itself went through: its table and its files are there.
    EXPECT_NE(r.out.find("function value"), std::string::npos) << c.name;
    for (const char* file : kRunFiles) EXPECT_TRUE(dir.Exists(file)) << c.name << " " << file;
    EXPECT_EQ(dir.Read("old.png"), "older picture") << c.name;
  }
}

}  // namespace
