/*
 * Feeds short literal texts to ParseGraticule and checks the runs or the fault that come back. The
 * first test compares the contents of the runs, the second mostly counts them for looser but sound
 * input, and the third pairs faulty texts with the expected line and message. Table cases each
 * parse into a new vector and print their name or text on failure. Describe is checked once, on a
 * Problem built by hand.
 */
#include "temperature/graticule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nms::varmik::graticule::Describe;
using nms::varmik::graticule::ParseGraticule;
using nms::varmik::graticule::Problem;
using GraticuleRun = nms::varmik::graticule::Run;

TEST(ParseGraticule, ReadsTheRunsOfTheRegionToolsFile) {
  // As varmik-region writes it: a parallel that leaves the map is two runs.
  const std::string text =
      "# meridian 10°E\n1.000 2.000\n1.000 3.500\n\n"
      "# parallel 60°N\n0.000 1.000\n2.000 1.000\n\n"
      "# parallel 60°N\n5.000 1.000\n6.000 1.200\n\n";
  std::vector<GraticuleRun> runs;
  ASSERT_TRUE(ParseGraticule(text, runs).ok());
  // ASSERT ends the test here on a wrong count, before the indexing below could run past the
  // vector.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(runs[0].meridian);
  EXPECT_EQ(runs[0].label, "10°E");
  EXPECT_EQ(runs[0].x, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(runs[0].y, (std::vector<double>{2.0, 3.5}));
  EXPECT_FALSE(runs[1].meridian);
  // The second piece of the 60°N parallel keeps its own label and points and is not joined to
  // runs[1].
  EXPECT_EQ(runs[2].label, "60°N");
  EXPECT_EQ(runs[2].y, (std::vector<double>{1.0, 1.2}));
}

TEST(ParseGraticule, TakesWhatAHandMadeFileMayHold) {
  const struct {
    const char* what;
    std::string text;
    std::size_t runs;
  } cases[] = {
      {"empty", "", 0},
      {"a byte-order mark, CRLF, no last empty line",
       "\xEF\xBB\xBF# meridian 5°W\r\n1 2\r\n1 3\r\n", 1},
      {"comments, blanks and tabs", "# made by hand\n#  parallel\t45°S \n\t1  2 \n3 4\n\n\n", 1},
      {"a run of one point draws nothing", "# meridian 0°\n1 2\n\n# meridian 1°E\n1 2\n2 3\n", 1},
      {"a header alone", "# parallel 0°\n", 0},
  };
  for (const auto& c : cases) {
    std::vector<GraticuleRun> runs;
    const Problem p = ParseGraticule(c.text, runs);
    EXPECT_TRUE(p.ok()) << c.what << ": " << p.fault;
    EXPECT_EQ(runs.size(), c.runs) << c.what;
  }
  // The table above checks only the number of runs. This looks inside one whose header and points
  // mix tabs and blanks: the label must come out trimmed.
  std::vector<GraticuleRun> runs;
  ASSERT_TRUE(ParseGraticule("#  parallel\t45°S \n\t1  2 \n3 4\n", runs).ok());
  EXPECT_EQ(runs[0].label, "45°S");
  EXPECT_FALSE(runs[0].meridian);
}

TEST(ParseGraticule, NamesTheFirstFaultAndItsLine) {
  const std::string point_alone =
      "a point without its \"# meridian LABEL\" or \"# parallel LABEL\" line";
  const struct {
    std::string text;
    long long line;
    std::string fault;
  } cases[] = {
      {"1 2\n", 1, point_alone},
      {"# meridian 1°E\n1 2\n2 3\n\n4 5\n", 5, point_alone},
      {"# meridian 1°E\n1 2 3\n", 2, "the point is not two numbers"},
      {"# meridian 1°E\n1\n", 2, "the point is not two numbers"},
      {"# meridian 1°E\n1 x\n", 2, "the point is not two numbers"},
      {"# meridian 1°E\n1 nan\n", 2, "the point is not two numbers"},
      {"# meridian 1°E\n1 1e999\n", 2, "the point is not two numbers"},
      {"# meridian 1°E\n1,5 2\n", 2, "the point is not two numbers"},
      {"\n\n# meridian\n", 3, "a meridian without its label"},
      {"# parallel   \n", 1, "a parallel without its label"},
      {"# parallel " + std::string(33, 'x') + "\n", 1,
       "the parallel's label is longer than 32 bytes"},
      {"# meridian 1\x01E\n", 1,
       "the meridian's label holds a control character or a byte that is not UTF-8"},
      {"# meridian 1\xb0"
       "E\n",
       1, "the meridian's label holds a control character or a byte that is not UTF-8"},
  };
  for (const auto& c : cases) {
    std::vector<GraticuleRun> runs;
    const Problem p = ParseGraticule(c.text, runs);
    // Both parts are compared, since several cases share a message and differ only in the line.
    EXPECT_EQ(p.line, c.line) << c.text;
    EXPECT_EQ(p.fault, c.fault) << c.text;
  }
  EXPECT_EQ(Describe("graticule.dat", {4, "the point is not two numbers"}),
            "graticule.dat, line 4: the point is not two numbers");
}

}  // namespace
