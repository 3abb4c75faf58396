// The map area: border rings and the inside test.
#include "temperature/area.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/child.h"

namespace {

using nms::test_support::RunChild;
using nms::test_support::ScratchDir;
using nms::varmik::maparea::BorderRings;
using nms::varmik::maparea::Inside;
using nms::varmik::maparea::ReadRings;
using nms::varmik::maparea::Ring;
using nms::varmik::maparea::Rings;

// A square from 0 to 4 with comments, a line of text and a trailing comment,
// then after a blank line a two-point piece (no ring), then a square hole
// from 1 to 3 ended by the file's end without a blank line.
constexpr const char* kOuterAndHole =
    "# outer border\n"
    "0 0\n4 0   # corner\n4 4\nnot a point\n0 4\n# still the same ring\n0 0\n"
    "\n"
    "7 7\n8 8\n"
    "  \n"
    "1 1\n3 1\n3 3\n1 3";

Rings Square(double x0, double y0, double x1, double y1) {
  return {Ring{{x0, x1, x1, x0}, {y0, y0, y1, y1}}};
}

TEST(MapAreaRings, ReadAsGnuplotReadsLineData) {
  ScratchDir dir;
  dir.Write("border.dat", kOuterAndHole);
  const Rings rings = ReadRings(dir.file("border.dat").c_str());
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0].x, (std::vector<double>{0, 4, 4, 0, 0}));
  EXPECT_EQ(rings[0].y, (std::vector<double>{0, 0, 4, 4, 0}));
  EXPECT_EQ(rings[1].x, (std::vector<double>{1, 3, 3, 1}));
  EXPECT_EQ(rings[1].y, (std::vector<double>{1, 1, 3, 3}));

  EXPECT_TRUE(ReadRings(dir.file("missing.dat").c_str()).empty());
  EXPECT_TRUE(ReadRings(dir.path().c_str()).empty());  // a folder cannot be read
  dir.Write("empty.dat", "# nothing\n\n\n");
  EXPECT_TRUE(ReadRings(dir.file("empty.dat").c_str()).empty());
  // A pipe in the border file's place is not waited for; a device that never
  // ends is not read.
  ASSERT_EQ(mkfifo(dir.file("pipe.dat").c_str(), 0600), 0);
  EXPECT_TRUE(ReadRings(dir.file("pipe.dat").c_str()).empty());
  EXPECT_TRUE(ReadRings("/dev/zero").empty());
}

TEST(MapAreaRings, EvenOddOverAllRings) {
  ScratchDir dir;
  dir.Write("border.dat", kOuterAndHole);
  const Rings holed = ReadRings(dir.file("border.dat").c_str());
  // Two squares overlapping in [2, 4] x [0, 2]: the overlap is outside.
  Rings overlapping = Square(0, 0, 4, 2);
  overlapping.push_back(Square(2, 0, 6, 2)[0]);
  struct Case {
    const Rings* rings;
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {&holed, 0.5, 0.5, true},    {&holed, 3.5, 2.0, true},    {&holed, 2.0, 2.0, false},
      {&holed, 5.0, 2.0, false},   {&holed, -1, 2.0, false},    {&holed, 2.0, 4.5, false},
      {&holed, 0.5, 1.0, true},  // level with the hole's corners, left of it
      {&overlapping, 1, 1, true},  {&overlapping, 3, 1, false}, {&overlapping, 5, 1, true},
      {&overlapping, 7, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Inside(*c.rings, c.x, c.y), c.inside) << c.x << "," << c.y;
  }
  EXPECT_TRUE(Inside(Rings(), -100, 1e9));
}

TEST(MapAreaRings, BorderRingsReadBothFilesInTheCurrentFolder) {
  ScratchDir dir;
  dir.Write("bordfin.dat", "0 0\n4 0\n4 4\n0 4\n");
  dir.Write("bordala.dat", "1 1\n3 1\n3 3\n1 3\n\n5 5\n6 5\n6 6\n");
  auto count = [] {
    const Rings rings = BorderRings();
    std::printf("%zu %g %g %d %d\n", rings.size(), rings[0].x[1], rings[2].x[0],
                Inside(rings, 0.5, 0.5) ? 1 : 0, Inside(rings, 2, 2) ? 1 : 0);
  };
  EXPECT_EQ(RunChild(count, "", dir.path()).out, "3 4 5 1 0\n");
  EXPECT_EQ(
      RunChild([] { std::printf("%zu\n", BorderRings().size()); }, "", ScratchDir().path()).out,
      "0\n");
}

// A ring with a coordinate beyond 1e6 map units, or lying wholly outside the
// map box, is left out with a warning naming the file, the ring (its number
// among the file's rings and its first line) and the fault; a ring that
// reaches into the box, or only touches it, is kept. Two-point pieces are no
// rings and count for nothing.
TEST(MapAreaRings, FarAndOutsideRingsAreLeftOutWithAWarning) {
  const std::string box = "(x 0.00 to 9.00, y -0.50 to 16.00)";
  const std::string left_out = ": the map area and the picture leave it out";
  struct Case {
    const char* text;
    std::vector<double> kept_first_x;  // the first x of each ring kept
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"1 1\n2 1\n2 2\n", {1}, {}},
      {"8 15\n20 15\n20 30\n", {8}, {}},  // reaches into the box
      {"9 16\n20 16\n20 30\n", {9}, {}},  // touches its corner
      {"-5 -5\n-4 -5\n-4 -4\n",
       {},
       {"b.dat: ring 1 (from line 1) lies entirely outside the map box " + box}},
      {"1 1\n2 1\n2 2\n\n7 7\n8 8\n\n# far\n1 1\n1e300 1\n1 1e300\n\n3 3\n4 3\n4 4\n",
       {1, 3},
       {"b.dat: ring 2 (from line 9) has a coordinate beyond \u00b11e6 map units"}},
      {"0 0\n-1e308 0\n0 1e308\n",
       {},
       {"b.dat: ring 1 (from line 1) has a coordinate beyond \u00b11e6 map units"}},
      {"0 0\n1000001 0\n0 1\n",
       {},
       {"b.dat: ring 1 (from line 1) has a coordinate beyond \u00b11e6 map units"}},
      {"0 0\n1000000 0\n0 1\n", {0}, {}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("b.dat", c.text);
    const std::string file = dir.file("b.dat");
    std::vector<std::string> warnings;
    const Rings rings = ReadRings(file.c_str(), &warnings);
    std::vector<double> first_x;
    for (const Ring& r : rings) first_x.push_back(r.x[0]);
    EXPECT_EQ(first_x, c.kept_first_x) << c.text;
    std::vector<std::string> want;
    for (const std::string& w : c.warnings) {
      want.push_back("varmik: warning: " + dir.path() + "/" + w + left_out);
    }
    EXPECT_EQ(warnings, want) << c.text;
    // Without a place for warnings the same rings are kept.
    EXPECT_EQ(ReadRings(file.c_str()).size(), rings.size()) << c.text;
  }
}

// A border file over 64 MiB is not read: a warning names it and its size.
TEST(MapAreaRings, AFileOver64MiBIsLeftOutWithAWarning) {
  ScratchDir dir;
  dir.Write("big.dat", "1 1\n2 1\n2 2\n");
  const std::string file = dir.file("big.dat");
  constexpr long long kBytes = (64LL << 20) + 1;
  ASSERT_EQ(truncate(file.c_str(), kBytes), 0);
  std::vector<std::string> warnings;
  EXPECT_TRUE(ReadRings(file.c_str(), &warnings).empty());
  EXPECT_EQ(warnings, std::vector<std::string>{"varmik: warning: " + file + " holds " +
                                               std::to_string(kBytes) +
                                               " bytes, more than the 64 MiB a border file may "
                                               "hold: the map area and the picture leave it out"});
}

}  // namespace
