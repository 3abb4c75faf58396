// The picture layer without gnuplot: the box and segment tests, the indexes
// against a look at every box, the placer's choice, text sizes, quoting and
// the terminal line.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "drawing/box.h"
#include "drawing/index.h"
#include "drawing/place.h"
#include "drawing/script.h"
#include "drawing/terminal.h"
#include "drawing/text.h"

namespace {

using nms::drawing::Box;

TEST(Box, OverlapIsMoreThanAnEdge) {
  struct Case {
    Box a, b;
    double area;
  };
  const Case cases[] = {
      {{0, 0, 2, 2}, {1, 1, 3, 3}, 1},         // corners overlap
      {{0, 0, 2, 2}, {2, 0, 4, 2}, 0},         // an edge only
      {{0, 0, 2, 2}, {0.5, 0.5, 1, 1}, 0.25},  // inside
      {{0, 0, 2, 2}, {3, 3, 4, 4}, 0},         // apart
      {{0, 0, 1, 4}, {-1, 1, 2, 2}, 1},        // a cross
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(nms::drawing::OverlapArea(c.a, c.b), c.area);
    EXPECT_DOUBLE_EQ(nms::drawing::OverlapArea(c.b, c.a), c.area);
    EXPECT_EQ(nms::drawing::Overlap(c.a, c.b), c.area > 0);
  }
  EXPECT_TRUE(nms::drawing::Within({1, 1, 2, 2}, {0, 0, 2, 2}));
  EXPECT_FALSE(nms::drawing::Within({1, 1, 2.5, 2}, {0, 0, 2, 2}));
  EXPECT_DOUBLE_EQ(nms::drawing::Beyond({1, 1, 3, 2}, {0, 0, 2, 2}), 1);
}

TEST(Box, SegmentMeetsBox) {
  const Box box = {0, 0, 2, 1};
  struct Case {
    double ax, ay, bx, by;
    bool meets;
  };
  const Case cases[] = {
      {-1, 0.5, 3, 0.5, true},    // straight through
      {-1, -1, 3, 2, true},       // diagonally through
      {0.5, 0.5, 1, 0.6, true},   // inside
      {-1, 2, 3, 2, false},       // above
      {-1, 0.9, 0.05, 3, false},  // past the corner
      {2, -1, 2, 3, true},        // along the edge
      {3, 0, 4, 1, false},        // beside
      {1, 3, 1, 3, false},        // a point outside
      {1, 0.5, 1, 0.5, true},     // a point inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nms::drawing::SegmentMeets(c.ax, c.ay, c.bx, c.by, box), c.meets)
        << c.ax << " " << c.ay << " " << c.bx << " " << c.by;
    EXPECT_EQ(nms::drawing::SegmentMeets(c.bx, c.by, c.ax, c.ay, box), c.meets);
  }
}

// Random boxes and segments over a frame (some beyond it): the indexes answer
// as a look at every one of them does, and a sum over the index is the sum in
// the order added, to the last bit.
TEST(Index, AnswersAsALookAtEveryBox) {
  const Box frame = {0, 0, 10, 6};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(-1, 11), size(0.05, 1.5);
  const auto some_box = [&] {
    const double x = at(random), y = at(random) * 0.6, w = size(random), h = size(random) / 3;
    return Box{x, y, x + w, y + h};
  };
  nms::drawing::BoxIndex index(frame, 0.4);
  nms::drawing::SegmentIndex lines(frame, 0.4);
  std::vector<Box> all;
  std::vector<std::vector<double>> segments;
  for (int k = 0; k < 400; ++k) {
    all.push_back(some_box());
    EXPECT_EQ(index.Add(all.back()), all.size() - 1);
    const std::vector<double> s = {at(random), at(random) * 0.6, at(random), at(random) * 0.6};
    segments.push_back(s);
    lines.Add(s[0], s[1], s[2], s[3]);
  }
  for (int q = 0; q < 500; ++q) {
    const Box query = some_box();
    const std::size_t except =
        q % 3 == 0 ? static_cast<std::size_t>(q) % all.size() : nms::drawing::BoxIndex::kNone;
    bool any = false;
    double sum = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
      if (k == except) continue;
      any = any || nms::drawing::Overlap(query, all[k]);
      sum += nms::drawing::OverlapArea(query, all[k]);
    }
    EXPECT_EQ(index.AnyOverlap(query, except), any);
    EXPECT_EQ(index.OverlapSum(query, except), sum);  // the same bits
    EXPECT_LT(index.looked(), all.size() / 2) << "the index looks at the boxes near the query";
    bool meets = false;
    for (const auto& s : segments) {
      meets = meets || nms::drawing::SegmentMeets(s[0], s[1], s[2], s[3], query);
    }
    EXPECT_EQ(lines.Meets(query), meets);
  }
}

// A pile of boxes in one place: with a cap, a query looks at no more than
// cap + 1 boxes of each cell it reaches, and finds every overlap that a look
// at every box finds.
TEST(Index, ACapBoundsTheBoxesATestLooksAt) {
  const Box frame = {0, 0, 10, 10};
  constexpr double kCell = 1;
  constexpr std::size_t kCap = 4;
  nms::drawing::BoxIndex capped(frame, kCell, kCap), exact(frame, kCell);
  std::mt19937 random(11);
  std::normal_distribution<double> pile(5, 0.6);
  for (int k = 0; k < 20000; ++k) {
    const double x = pile(random), y = pile(random);
    capped.Add({x - 0.05, y - 0.05, x + 0.05, y + 0.05});
    exact.Add({x - 0.05, y - 0.05, x + 0.05, y + 0.05});
  }
  std::uniform_real_distribution<double> at(0, 9);
  for (int q = 0; q < 2000; ++q) {
    const double x = at(random), y = at(random);
    const Box query = {x, y, x + 1.2, y + 0.4};  // reaches at most 3 x 2 cells
    const bool any = exact.AnyOverlap(query);
    EXPECT_TRUE(!any || capped.AnyOverlap(query)) << x << " " << y;
    EXPECT_LE(capped.looked(), 3 * 2 * (kCap + 1));
  }
  exact.OverlapSum({4.5, 4.8, 5.7, 5.2});  // the pile's middle, every box looked at
  EXPECT_GT(exact.looked(), 100 * 3 * 2 * (kCap + 1));
}

TEST(ChoosePlace, TakesTheFirstFreePlaceElseTheLeastCost) {
  struct Case {
    std::vector<double> costs;
    int chosen;
    int asked;  // how many costs were asked
  };
  const Case cases[] = {
      {{3, 0, 0, 1}, 1, 2}, {{3, 2, 2, 5}, 1, 4},  // the first of equal ones
      {{0}, 0, 1},          {{HUGE_VAL, HUGE_VAL}, -1, 2}, {{}, -1, 0},
  };
  for (const Case& c : cases) {
    int asked = 0;
    const int chosen = nms::drawing::ChoosePlace(static_cast<int>(c.costs.size()), [&](int k) {
      ++asked;
      return c.costs[k];
    });
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(Text, WidthCountsCharactersNotBytes) {
  EXPECT_EQ(nms::drawing::Characters("Turku"), 5u);
  EXPECT_EQ(nms::drawing::Characters("Jyväskylä"), 9u);
  EXPECT_EQ(nms::drawing::Characters("−6"), 2u);
  EXPECT_DOUBLE_EQ(nms::drawing::TextWidth("Oulu"), 4 * 0.62 * 10);
  EXPECT_DOUBLE_EQ(nms::drawing::TextWidth("10", 8), 2 * 0.62 * 8);
  EXPECT_DOUBLE_EQ(nms::drawing::LineHeight(), 12.5);
}

TEST(Script, QuotedShowsTheTextAsItIs) {
  struct Case {
    std::string text, quoted;
  };
  const Case cases[] = {
      {"Helsinki", "\"Helsinki\""},
      {"Say\"hi\"", "\"Say\\\"hi\\\"\""},
      {"`date`", "\"\\140date\\140\""},
      {"a\n!touch x", "\"a\\n!touch x\""},
      {"St._Gallen", "\"St._Gallen\" noenhanced"},
      {"Back\\slash", "\"Back\\\\slash\" noenhanced"},
      {"°C", "\"°C\""},
  };
  for (const Case& c : cases) EXPECT_EQ(nms::drawing::Quoted(c.text), c.quoted) << c.text;
  std::string script;
  std::vector<std::string> plot;
  nms::drawing::AppendBlock(script, plot, "$a", "1 2\n", "with lines");
  nms::drawing::AppendBlock(script, plot, "$b", "", "with points");
  EXPECT_EQ(script, "$a << EOD\n1 2\nEOD\n");
  EXPECT_EQ(nms::drawing::PlotLine(plot), "plot $a with lines\n");
  EXPECT_EQ(nms::drawing::PlotLine({}), "\n");
}

TEST(Terminal, OneCanvasRuleForEveryFormat) {
  using nms::drawing::Target;
  using nms::drawing::TerminalLine;
  EXPECT_EQ(TerminalLine(Target::kSvg, 700, 500), "set term svg size 700,500 font \"Sans,10\"\n");
  EXPECT_EQ(TerminalLine(Target::kPng, 700, 500),
            "set term pngcairo size 933,667 font \"Sans,10\" linewidth 1.33333\n");
  EXPECT_EQ(TerminalLine(Target::kPdf, 720, 504),
            "set term pdfcairo size 10in,7in font \"Sans,10\"\n");
  EXPECT_EQ(TerminalLine(Target::kWindow, 700, 500), "set term x11 size 700,500\n");
  EXPECT_EQ(nms::drawing::TargetOf(nms::common::PictureFormat::kPdf), Target::kPdf);
  EXPECT_EQ(nms::drawing::TargetOf(nms::common::PictureFormat::kPng), Target::kPng);
}

}  // namespace
