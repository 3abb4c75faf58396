// Tests of the steepest-descent program's functions: the test function, the
// step, the two-search variant, the route files, the online plot and the
// route table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "descent/dravin.h"
#include "descent/route_test_util.h"
#include "differentiation/numdiff.h"
#include "testing/child.h"
#include "testing/test_matrices.h"

namespace {

using nms::test_support::kEps;
using nms::test_support::ReadFile;
using nms::test_support::RunChild;
using nms::test_support::ScratchDir;
using nms::test_support::VecOf;
using nms::dravin::route_test::kRouteCmd;
using nms::dravin::route_test::Pairs;

// A value of the test function compared with another evaluation of it at a
// point a rounding apart: a few roundings of its size.
constexpr double kValueRoundings = 8;

// The step from (0, 0) is known to five significant digits.
constexpr double kFiveDigits = 5e-6;

// The numerical gradient near (0, 0), where the samples are about 1: the
// five-point sum carries a few roundings of the samples' size, divided by
// the step 1e-4 (64 eps / 1e-4, about 1.4e-10).
constexpr double kGradientRounding = 64 * kEps / 1e-4;

double Myf(const NRVec<double>& x) {
  NRVec<double> f(1);
  myf(x, f);
  return f[0];
}

// --- the test function -----------------------------------------------------

TEST(TestFunction, KnownValuesAndBothFormsAgree) {
  EXPECT_EQ(func(VecOf({1, 1})), 0.0);
  EXPECT_EQ(func(VecOf({0, 0})), 1.0);
  EXPECT_EQ(func(VecOf({1, 0})), 100.0);
  EXPECT_EQ(func(VecOf({-1, 1})), 4.0);
  for (double a : {-1.7, 0.0, 0.3, 1.0, 2.0}) {
    for (double b : {-0.4, 0.0, 1.1, 2.0}) EXPECT_EQ(Myf(VecOf({a, b})), func(VecOf({a, b})));
  }
}

TEST(TestFunction, MyfWritesOnlyElementZero) {
  NRVec<double> f(-7.0, 3);
  NRVec<double> x(3);
  x[0] = 0;
  x[1] = 0;
  x[2] = 1e300;  // not read
  myf(x, f);
  EXPECT_EQ(f[0], 1.0);
  EXPECT_EQ(f[1], -7.0);
  EXPECT_EQ(f[2], -7.0);
}

// --- the step ----------------------------------------------------------------

TEST(SteepDesc, FromTheOriginTurnsRound) {
  NRVec<double> x = VecOf({0, 0});
  NRVec<double> d = VecOf({99, 99});
  NRMat<double> g(1, 2);
  numjf(x, myf, g);
  double fnew = -1;
  SteepDesc(x, d, myf, fnew);
  EXPECT_NEAR(x[0], 0.16126, kFiveDigits);
  EXPECT_NEAR(x[1], 0.0, kGradientRounding);
  EXPECT_NEAR(fnew, 0.77111, kFiveDigits);
  EXPECT_EQ(fnew, func(x));
  // d is the displacement, along the gradient (-2, 0) but against it.
  EXPECT_EQ(d[0], x[0]);
  EXPECT_EQ(d[1], x[1]);
  EXPECT_NEAR(d[1], 0.0, kGradientRounding);
  EXPECT_NEAR(g[0][0], -2.0, kGradientRounding);
  EXPECT_NEAR(g[0][1], 0.0, kGradientRounding);
  EXPECT_LT(d[0] / g[0][0], 0.0);
}

TEST(SteepDesc, StepIsTheDisplacementAndNeverClimbs) {
  const double starts[][2] = {{0.3, 1.7}, {1.9, 0.1}, {1.2, 1.2}, {0.05, 0.02},
                              {1.0, 1.0}, {2.0, 2.0}, {0.7, 0.5}};
  for (const auto& s : starts) {
    const NRVec<double> x0 = VecOf({s[0], s[1]});
    NRVec<double> x = x0;
    NRVec<double> d(2);
    NRMat<double> g(1, 2);
    numjf(x0, myf, g);
    double fnew;
    SteepDesc(x, d, myf, fnew);
    const std::string at = std::to_string(s[0]) + "," + std::to_string(s[1]);
    EXPECT_EQ(x[0], x0[0] + d[0]) << at;
    EXPECT_EQ(x[1], x0[1] + d[1]) << at;
    EXPECT_EQ(fnew, Myf(x)) << at;
    EXPECT_EQ(fnew, func(x)) << at;
    EXPECT_LE(fnew, func(x0) * (1 + kValueRoundings * kEps)) << at;
    // d = lambda * gradient.
    EXPECT_NEAR(d[0] * g[0][1], d[1] * g[0][0],
                kValueRoundings * kEps * (std::fabs(d[0] * g[0][1]) + std::fabs(d[1] * g[0][0])))
        << at;
  }
}

// A valley with a flat floor: zero within distance 1 of (0.4, 1.3), rising
// outside. At its centre every sample of the numerical gradient is exactly
// 0, so the gradient is exactly zero: a stationary point.
int g_valley_calls = 0;
void Valley(NRVec<double> x, NRVec<double>& f) {
  ++g_valley_calls;
  const double r = std::hypot(x[0] - 0.4, x[1] - 1.3);
  f[0] = r > 1 ? (r - 1) * (r - 1) : 0.0;
}

TEST(SteepDesc, FlatStepAtAStationaryPoint) {
  NRMat<double> g(1, 2);
  numjf(VecOf({0.4, 1.3}), Valley, g);
  ASSERT_EQ(g[0][0], 0.0);
  ASSERT_EQ(g[0][1], 0.0);

  NRVec<double> x = VecOf({0.4, 1.3});
  NRVec<double> d = VecOf({5, 5});
  double fnew = -1;
  g_valley_calls = 0;
  SteepDesc(x, d, Valley, fnew);
  EXPECT_EQ(x[0], 0.4);
  EXPECT_EQ(x[1], 1.3);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 0.0);
  EXPECT_EQ(fnew, 0.0);
  EXPECT_EQ(g_valley_calls, 11) << "ten for the gradient, one for the value";
}

TEST(TestSearch, KeepsTheBetterOfTheTwoSearches) {
  const double cases[][4] = {
      {0.0, 0.0, 1.5, 2.0}, {1.9, 0.3, 0.2, 0.2}, {0.5, 1.5, 0.5, 1.5}, {1.2, 0.9, 2.0, 0.0}};
  for (const auto& c : cases) {
    const NRVec<double> p0_in = VecOf({c[0], c[1]});
    const NRVec<double> p1_in = VecOf({c[2], c[3]});
    // The first search is a steepest-descent step from p0.
    NRVec<double> q = p0_in, dq(2);
    double fq;
    SteepDesc(q, dq, myf, fq);

    NRVec<double> p0 = p0_in, p1 = p1_in;
    TestSearch(p1, myf, p0);
    const std::string at = std::to_string(c[0]) + "," + std::to_string(c[1]);

    // p1 moved along the line towards the midpoint of p0 and q.
    const double e0 = (p0_in[0] + q[0]) * 0.5 - p1_in[0];
    const double e1 = (p0_in[1] + q[1]) * 0.5 - p1_in[1];
    const double m0 = p1[0] - p1_in[0], m1 = p1[1] - p1_in[1];
    EXPECT_NEAR(m0 * e1, m1 * e0, 1e-12 * (1 + std::fabs(m0 * e1) + std::fabs(m1 * e0))) << at;
    EXPECT_LE(func(p1), func(p1_in)) << at;

    if (func(q) > func(p1)) {
      EXPECT_EQ(p0[0], p1[0]) << at;
      EXPECT_EQ(p0[1], p1[1]) << at;
    } else {
      EXPECT_EQ(p0[0], q[0]) << at;
      EXPECT_EQ(p0[1], q[1]) << at;
    }
  }
}

// --- route files -------------------------------------------------------------

TEST(Wrdat, BytesOfTheRouteFile) {
  struct Case {
    int n;
    const char* bytes;
  };
  for (const Case& c : {Case{2, "1 0.77111\n0.04 100\n"}, Case{5, "1 0.77111\n0.04 100\n"},
                        Case{1, "1 0.77111\n"}, Case{0, ""}, Case{-3, ""}}) {
    ScratchDir dir;
    dir.Write("r.dat", "old content\n");
    wrdat(VecOf({1, 0.04}), VecOf({0.77111, 100}), c.n, dir.file("r.dat").c_str());
    EXPECT_EQ(dir.Read("r.dat"), c.bytes) << "n=" << c.n;
  }
  ScratchDir dir;
  wrdat(VecOf({1e-5, -2.5, 123456789, 0.1 + 0.2}), VecOf({1e20, 0, -1e-300, 1.0 / 3}), 4,
        dir.file("g.dat").c_str());
  EXPECT_EQ(dir.Read("g.dat"), "1e-05 1e+20\n-2.5 0\n1.23457e+08 -1e-300\n0.3 0.333333\n");
}

TEST(Wrdat, FileThatCannotBeOpenedIsSkipped) {
  ScratchDir dir;
  const auto r = RunChild([&] {
    wrdat(VecOf({1}), VecOf({2}), 1, dir.file("no/such/folder.dat").c_str());
    std::printf("went on\n");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "went on\n");
  EXPECT_EQ(r.err, "");
}

// --- the online plot ------------------------------------------------------------

std::string Default(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

struct OnlineRun {
  nms::test_support::ChildResult result;
  ScratchDir dir, log;
};

void RunOnline(OnlineRun& run, const NRVec<double>& a, const NRVec<double>& b) {
  run.result = nms::test_support::RunChildWithFakeGnuplot([&] { PlotfOnline(a, b, func); },
                                                          run.dir.path(), run.log.path());
}

TEST(PlotfOnline, ProfileAndPointReached) {
  const NRVec<double> a = VecOf({0.3, 1.7}), b = VecOf({0.55, 1.1});
  OnlineRun run;
  RunOnline(run, a, b);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::string profile = run.dir.Read("zsteep.dat");
  const auto lines = nms::test_support::Lines(profile);
  ASSERT_EQ(lines.size(), 50u);
  // Line i + 1 holds t = 2i/50 and f(a + t (b - a)); the values worked out
  // in exact rational arithmetic and rounded to six significant digits.
  const struct {
    int line;
    const char* text;
  } known[] = {
      {1, "0 259.7"},    {2, "0.04 250.085"},  {3, "0.08 240.588"},   {14, "0.52 145.07"},
      {26, "1 63.8031"}, {38, "1.48 13.2931"}, {49, "1.92 0.413216"}, {50, "1.96 1.0461"},
  };
  for (const auto& k : known) EXPECT_EQ(lines[k.line - 1], k.text) << "line " << k.line;
  // Line 26 is the parameter 1, the point reached, up to rounding.
  const auto pairs = Pairs(profile);
  EXPECT_EQ(pairs[25].first, 1.0);
  EXPECT_NEAR(pairs[25].second, func(b), 1e-5 * std::fabs(func(b)));
  EXPECT_EQ(run.dir.Read("zsteep2.dat"), "1 " + Default(func(b)) + "\n");
  // One plot, of both files, with the route styles.
  EXPECT_EQ(ReadFile(run.log.path() + "/run-1/files/plot.cmd"), kRouteCmd);
  EXPECT_EQ(ReadFile(run.log.path() + "/run-1/files/zsteep.dat"), profile);
  EXPECT_NE(access((run.log.path() + "/run-2").c_str(), F_OK), 0);
}

TEST(PlotfOnline, NoStepGivesAFlatProfile) {
  const NRVec<double> a = VecOf({1.25, 0.5});
  OnlineRun run;
  RunOnline(run, a, a);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const auto pairs = Pairs(run.dir.Read("zsteep.dat"));
  ASSERT_EQ(pairs.size(), 50u);
  for (const auto& p : pairs) EXPECT_EQ(p.second, pairs[0].second);
  EXPECT_EQ(run.dir.Read("zsteep2.dat"), "1 " + Default(func(a)) + "\n");
}

// --- the route table -------------------------------------------------------------

TEST(PrintRoute, HeaderAndRowFormat) {
  const auto r = RunChild([] {
    PrintRoute(VecOf({1.234, 0.5}), VecOf({0.5, -1e-7}), VecOf({100, 0.77111}));
  });
  EXPECT_EQ(r.out,
            "   i     xroute       yroute        function value\n"
            "   0   1.234000e+00   5.000000e-01  1.000000e+02\n"
            "   1   5.000000e-01   -1.000000e-07  7.711100e-01\n");
}

}  // namespace
