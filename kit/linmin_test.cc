// Tests of the bracketing, Brent's method and the line minimisation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kit/nr.h"
#include "testing/child.h"
#include "testing/outcomes.h"
#include "testing/test_matrices.h"

namespace {

using nms::test_support::kEps;

// The line search's fractional tolerance and the absolute floor of Brent's
// tolerance, as the contract states them.
constexpr double kTol = 1e-8;
constexpr double kAbsTol = 1e-10;

// At convergence the interval that holds the minimum lies within
// 2*(tol*|x| + 1e-10) of x; the minimiser is inside the interval, so this
// bounds the error in the abscissa when f can resolve it.
double BrentBound(double x) { return 2 * (kTol * std::fabs(x) + kAbsTol); }

// Near a smooth minimum f is flat to second order: values within a rounding
// of f(x*) cannot be told apart, so a minimiser with f(x*) != 0 is only
// located to about sqrt(eps) relative; 4 sqrt(eps) plus Brent's own bound.
double SmoothBound(double x) {
  return 4 * std::sqrt(kEps) * std::fmax(1.0, std::fabs(x)) + BrentBound(x);
}

// Values compared after the same function was evaluated at nearby points:
// a few roundings of the value's size.
constexpr double kValueRoundings = 8;

struct LineCase {
  const char* name;
  NR::LineFunction f;
  double ax, bx;
};

std::vector<LineCase> LineCases() {
  return {
      {"minimum far ahead", [](double x) { return (x - 5) * (x - 5); }, 0, 1},
      {"turn round", [](double x) { return (x + 3) * (x + 3) + 2; }, 0, 1},
      {"starts in reverse order", [](double x) { return (x - 5) * (x - 5); }, 1, 0},
      {"quartic", [](double x) { return std::pow(x - 0.4, 4) - x; }, 0, 1},
      {"kink far away", [](double x) { return std::fabs(x - 1000); }, 0, 1},
      {"constant", [](double) { return 3.0; }, 0, 1},
      {"cosine", [](double x) { return std::cos(x); }, 0, 1},
  };
}

TEST(Mnbrak, EndsWithAValidBracketAndItsValues) {
  for (const LineCase& c : LineCases()) {
    double ax = c.ax, bx = c.bx, cx, fa, fb, fc;
    const double f_start = std::fmin(c.f(c.ax), c.f(c.bx));
    NR::mnbrak(ax, bx, cx, fa, fb, fc, c.f);
    EXPECT_GT((bx - ax) * (cx - bx), 0.0) << c.name << ": bx between ax and cx";
    EXPECT_LE(fb, fa) << c.name;
    EXPECT_LE(fb, fc) << c.name;
    EXPECT_LE(fb, f_start) << c.name;
    EXPECT_EQ(fa, c.f(ax)) << c.name;
    EXPECT_EQ(fb, c.f(bx)) << c.name;
    EXPECT_EQ(fc, c.f(cx)) << c.name;
  }
}

TEST(Brent, LocatesMinimaToTheTolerance) {
  struct Case {
    const char* name;
    NR::LineFunction f;
    double a, b, c;
    double xmin;
    bool zero_minimum;  // f(xmin) == 0: f resolves the abscissa fully
  };
  const Case cases[] = {
      {"parabola", [](double x) { return (x - 2) * (x - 2); }, 0, 1, 5, 2, true},
      {"kink", [](double x) { return std::fabs(x - 0.3); }, -1, 0, 4, 0.3, true},
      {"at zero", [](double x) { return std::fabs(x); }, -2, 0.5, 1, 0, true},
      {"shifted parabola", [](double x) { return (x - 2) * (x - 2) + 1; }, 5, 1, 0, 2, false},
      {"cosine", [](double x) { return std::cos(x); }, 1, 3, 6, M_PI, false},
      {"quartic", [](double x) { return std::pow(x - 7, 4); }, 0, 6, 20, 7, true},
  };
  for (const Case& c : cases) {
    double xmin = -999;
    const double fmin = NR::brent(c.a, c.b, c.c, c.f, kTol, xmin);
    EXPECT_EQ(fmin, c.f(xmin)) << c.name;
    EXPECT_LE(fmin, c.f(c.b)) << c.name;
    // With a zero minimum the values near it are tiny but exact (d^2, |d|,
    // d^4), so f tells the abscissae apart down to Brent's own bound.
    const double bound = c.zero_minimum ? BrentBound(xmin) : SmoothBound(xmin);
    EXPECT_NEAR(xmin, c.xmin, bound) << c.name;
  }
}

TEST(Brent, TooManyIterationsEndsWithTheKitMessage) {
  // |x| on a bracket 1e300 wide with its minimum at 0: every three points lie
  // on one straight arm, so every step is a golden-section step, and 100 of
  // them shrink the interval by only 0.382^100, far from the absolute
  // tolerance that rules at 0.
  const auto r = nms::test_support::RunChild([] {
    double xmin = 0;
    NR::brent(
        -1, 0, 1e300, [](double x) { return std::fabs(x); }, kTol, xmin);
    std::printf("returned\n");
  });
  nms::test_support::ExpectKitExit(r, "Too many iterations in brent");
}

TEST(Brent, ToleranceNeverFinerThanTheSpacingOfDoubles) {
  // With tol = 0 the tolerance would be 1e-10 alone, finer than the spacing
  // of the doubles (2^-19) near 1e10: no interval can shrink that far. The
  // minimiser is itself a double, so the search ends within two tolerances
  // of two spacings each.
  const double centre = 1e10 + 0.25;
  const double spacing = std::nextafter(centre, HUGE_VAL) - centre;
  double xmin = 0;
  const double fmin = NR::brent(
      1e10 - 1, 1e10, 1e10 + 2, [centre](double x) { return (x - centre) * (x - centre); }, 0.0,
      xmin);
  EXPECT_LE(std::fabs(xmin - centre), 2 * 2 * spacing);
  EXPECT_EQ(fmin, (xmin - centre) * (xmin - centre));
}

TEST(Linmin, FunctionUnboundedBelowEndsThroughBrent) {
  // Along a line where func falls for ever the bracketing runs until the
  // abscissae overflow; Brent's method cannot converge on that and the kit
  // ends the process.
  const auto r = nms::test_support::RunChild([] {
    NRVec<double> p(0.0, 1);
    NRVec<double> d(1.0, 1);
    double fret = 0;
    NR::linmin(p, d, fret, [](const NRVec<double>& x) { return -x[0]; });
    std::printf("returned\n");
  });
  nms::test_support::ExpectKitExit(r, "Too many iterations in brent");
}

// --- linmin --------------------------------------------------------------

double Quadratic(const NRVec<double>& x) {
  return (x[0] - 3) * (x[0] - 3) + 2 * (x[1] - 1) * (x[1] - 1);
}

double Rosenbrock(const NRVec<double>& x) {
  const double a = x[0] * x[0] - x[1];
  return 100 * a * a + (x[0] - 1) * (x[0] - 1);
}

NRVec<double> Vec2(double a, double b) {
  NRVec<double> v(2);
  v[0] = a;
  v[1] = b;
  return v;
}

// The checks every line search must pass: the new point is the old one plus
// the displacement, element by element, the displacement lies along the
// direction, and the value is func at the new point and not above the start.
void ExpectConsistentStep(const NRVec<double>& p0, const NRVec<double>& d0, const NRVec<double>& p,
                          const NRVec<double>& xi, double fret,
                          double (*func)(const NRVec<double>&), const std::string& what) {
  for (int j = 0; j < p0.size(); ++j) EXPECT_EQ(p[j], p0[j] + xi[j]) << what << " j=" << j;
  EXPECT_EQ(fret, func(p)) << what;
  EXPECT_LE(fret, func(p0)) << what;
  // xi = lambda*d0: the cross product vanishes.
  if (p0.size() == 2) {
    EXPECT_NEAR(xi[0] * d0[1] - xi[1] * d0[0], 0.0,
                kValueRoundings * kEps * (std::fabs(xi[0] * d0[1]) + std::fabs(xi[1] * d0[0])))
        << what;
  }
}

TEST(Linmin, QuadraticWithKnownMinimiser) {
  struct Case {
    NRVec<double> p, d;
    double lambda;  // the exact minimiser along the line
    double fmin;
  };
  // f = (x0-3)^2 + 2(x1-1)^2. Along (1, 0) from (0, 1): lambda 3, value 0.
  // Along (1, 0) from (0, 0): lambda 3, value 2. Along (-1, -1) from (5, 3):
  // phi = (2-l)^2 + 2(2-l)^2 = 3(2-l)^2, lambda 2, value 0. Along (2, 0) from
  // (0, 1): lambda 1.5 (the step is scaled by the direction's length).
  const Case cases[] = {
      {Vec2(0, 1), Vec2(1, 0), 3, 0},   {Vec2(0, 0), Vec2(1, 0), 3, 2},
      {Vec2(5, 3), Vec2(-1, -1), 2, 0}, {Vec2(0, 1), Vec2(2, 0), 1.5, 0},
      {Vec2(10, 1), Vec2(1, 0), -7, 0},
  };
  for (const Case& c : cases) {
    NRVec<double> p = c.p, xi = c.d;
    double fret = -1;
    NR::linmin(p, xi, fret, Quadratic);
    const std::string what = "from (" + std::to_string(c.p[0]) + "," + std::to_string(c.p[1]) +
                             ") along (" + std::to_string(c.d[0]) + "," + std::to_string(c.d[1]) +
                             ")";
    ExpectConsistentStep(c.p, c.d, p, xi, fret, Quadratic, what);
    // lambda recovered from the displacement along the larger component.
    const int j = std::fabs(c.d[0]) >= std::fabs(c.d[1]) ? 0 : 1;
    const double lambda = xi[j] / c.d[j];
    const double bound = c.fmin == 0 ? BrentBound(lambda) : SmoothBound(lambda);
    EXPECT_NEAR(lambda, c.lambda, bound + kEps * std::fabs(c.lambda)) << what;
    EXPECT_NEAR(fret, c.fmin, kValueRoundings * kEps * (1 + c.fmin)) << what;
  }
}

TEST(Linmin, ResultIsALocalMinimumOfAFineScan) {
  // Rosenbrock's function along its gradient line from several points: the
  // line profile is a quartic in lambda, possibly with two minima. The lambda
  // found must be a minimum of the profile: no point of a fine scan of its
  // neighbourhood lies lower, beyond rounding.
  constexpr int kScanPoints = 4001;
  const double starts[][2] = {{0, 0}, {1.5, 0.2}, {-1.2, 1}, {0.8, 0.9}, {1.9, 1.1}};
  for (const auto& s : starts) {
    const NRVec<double> p0 = Vec2(s[0], s[1]);
    const double a = s[0] * s[0] - s[1];
    const NRVec<double> d0 = Vec2(400 * s[0] * a + 2 * (s[0] - 1), -200 * a);
    NRVec<double> p = p0, xi = d0;
    double fret;
    NR::linmin(p, xi, fret, Rosenbrock);
    const std::string what = "from (" + std::to_string(s[0]) + "," + std::to_string(s[1]) + ")";
    ExpectConsistentStep(p0, d0, p, xi, fret, Rosenbrock, what);
    const double lambda = xi[0] / d0[0];
    auto phi = [&](double l) { return Rosenbrock(Vec2(p0[0] + l * d0[0], p0[1] + l * d0[1])); };
    const double radius = 0.05 * std::fabs(lambda) + 1e-6;
    const double slack = kValueRoundings * kEps * std::fmax(1.0, std::fabs(fret)) * 100;
    double scan_min = fret;
    for (int i = 0; i < kScanPoints; ++i) {
      const double l = lambda - radius + 2 * radius * i / (kScanPoints - 1);
      scan_min = std::fmin(scan_min, phi(l));
    }
    EXPECT_GE(scan_min, fret - slack) << what << " lambda=" << lambda;
    // The profile rises on both sides, a little way out.
    for (double off : {1e-4, 1e-3, 1e-2}) {
      EXPECT_GE(phi(lambda + off * radius), fret - slack) << what << " +" << off;
      EXPECT_GE(phi(lambda - off * radius), fret - slack) << what << " -" << off;
    }
  }
}

// The line search's tolerance in lambda at lambda along a direction of
// length `length`, as the contract states it.
double LineTolerance(double lambda, double length) {
  const double spacing = std::nextafter(std::fabs(lambda), HUGE_VAL) - std::fabs(lambda);
  return std::fmax(kTol * std::fabs(lambda) + kAbsTol / length, 2 * spacing);
}

double g_quartic_scale = 1;
// s * (x0 + 1)^4: its minimum 0 at x0 = -1, flat to the fourth order.
double ScaledQuartic(const NRVec<double>& x) {
  const double t = x[0] + 1;
  return g_quartic_scale * (t * t) * (t * t);
}

TEST(Linmin, EndsAtFlatMinimaAlongDirectionsOfEveryLength) {
  // Along a direction of length 1e8 or more, the quartic's minimum lies within
  // 1e-8 of lambda = 0 and the bracket from the trial abscissae 0 and 1 is
  // some 1e16 times wider than the tolerance there; the parabolic steps close
  // in only linearly on a flat minimum. Rosenbrock's function along its
  // gradient lines, the lines the steepest descent searches, at the same
  // lengths.
  struct Case {
    std::string what;
    double (*func)(const NRVec<double>&);
    double scale;  // s, for the quartic
    NRVec<double> p0, d0;
    double lambda_star;  // the minimiser, where known (else NaN)
  };
  std::vector<Case> cases;
  for (double length : {1e-12, 1e-8, 1e-4, 1.0, 1e4, 1e8, 1e12}) {
    for (double s : {1e-8, 1.0, 1e8}) {
      for (double sign : {1.0, -1.0}) {
        cases.push_back({"quartic |xi| " + std::to_string(length) + " s " + std::to_string(s) +
                             (sign > 0 ? " +" : " -"),
                         ScaledQuartic, s, Vec2(0, 0), Vec2(sign * length, 0),
                         -1 / (sign * length)});
      }
    }
    for (const auto& x : {Vec2(0, 0), Vec2(2, 2), Vec2(-1.2, 1), Vec2(1e2, 1e2)}) {
      const double a = x[0] * x[0] - x[1];
      const double gx = 400 * x[0] * a + 2 * (x[0] - 1), gy = -200 * a;
      const double g = std::hypot(gx, gy);
      cases.push_back({"Rosenbrock from (" + std::to_string(x[0]) + "," + std::to_string(x[1]) +
                           ") |xi| " + std::to_string(length),
                       Rosenbrock, 1, x, Vec2(gx / g * length, gy / g * length),
                       std::numeric_limits<double>::quiet_NaN()});
    }
  }
  for (const Case& c : cases) {
    g_quartic_scale = c.scale;
    NRVec<double> p = c.p0, xi = c.d0;
    double fret;
    NR::linmin(p, xi, fret, c.func);
    ExpectConsistentStep(c.p0, c.d0, p, xi, fret, c.func, c.what);
    const double length = std::hypot(c.d0[0], c.d0[1]);
    const double lambda = xi[0] / c.d0[0];
    if (!std::isnan(c.lambda_star)) {
      // The quartic is unimodal: the minimiser lies in the final interval.
      EXPECT_LE(std::fabs(lambda - c.lambda_star), 2 * LineTolerance(lambda, length))
          << c.what << " lambda=" << lambda;
      continue;
    }
    // Rosenbrock's lines: no lower value a few tolerances out on either side.
    auto phi = [&](double l) {
      return Rosenbrock(Vec2(c.p0[0] + l * c.d0[0], c.p0[1] + l * c.d0[1]));
    };
    const double off = 8 * LineTolerance(lambda, length);
    const double slack = kValueRoundings * kEps * std::fabs(fret);
    EXPECT_GE(phi(lambda + off), fret - slack) << c.what;
    EXPECT_GE(phi(lambda - off), fret - slack) << c.what;
  }
}

TEST(Linmin, ZeroDirectionLeavesThePointWhereItIs) {
  NRVec<double> p = Vec2(0.25, -0.5), xi = Vec2(0, 0);
  double fret;
  NR::linmin(p, xi, fret, Rosenbrock);
  EXPECT_EQ(p[0], 0.25);
  EXPECT_EQ(p[1], -0.5);
  EXPECT_EQ(xi[0], 0.0);
  EXPECT_EQ(xi[1], 0.0);
  EXPECT_EQ(fret, Rosenbrock(Vec2(0.25, -0.5)));
}

// One-variable functions with NaN where they are undefined.
double NanBeyondHalf(const NRVec<double>& x) {
  return x[0] > 0.5 ? std::nan("") : (x[0] - 0.2) * (x[0] - 0.2);
}
double NanBelowMinusOne(const NRVec<double>& x) {
  return x[0] < -1 ? std::nan("") : (x[0] + 3) * (x[0] + 3);
}
double NanAwayFromZero(const NRVec<double>& x) { return x[0] == 0 ? 1.0 : std::nan(""); }

TEST(Linmin, NanCountsAsAboveEveryNumber) {
  // A NaN compares false with everything: taken at face value, the NaN at
  // the first trial point looked like a bracket and the search ended on it.
  struct Case {
    const char* name;
    double (*func)(const NRVec<double>&);
    double lambda;  // where the minimum of the defined part lies
    double bound;   // how close lambda must come to it
  };
  const Case cases[] = {
      // Defined below 0.5, minimum 0.2: bracketed past the NaN at 1.
      {"NaN at the first trial point", NanBeyondHalf, 0.2, SmoothBound(0.2)},
      // Falls towards -3 but is undefined below -1: the lowest defined value
      // is at the edge, -1, which Brent's method approaches to its tolerance.
      {"NaN beyond the descent", NanBelowMinusOne, -1.0, 1e-6},
      // Defined at the start only: the search stays there.
      {"NaN everywhere else", NanAwayFromZero, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NRVec<double> p(0.0, 1), xi(1.0, 1);
    double fret = -1;
    NR::linmin(p, xi, fret, c.func);
    EXPECT_FALSE(std::isnan(fret));
    EXPECT_LE(fret, c.func(NRVec<double>(0.0, 1)));
    EXPECT_EQ(fret, c.func(p));
    EXPECT_NEAR(xi[0], c.lambda, c.bound);
    EXPECT_EQ(p[0], xi[0]);
  }
}

TEST(Linmin, StoppingTestDoesNotDependOnTheDirectionsLength) {
  // Rosenbrock's function from (1e4, 1e4) along its gradient, |d| about
  // 4e14: the line's minimum lies about 2.5e-11 from lambda = 0, inside an
  // absolute tolerance of 1e-10 in lambda, so such a test stopped at the
  // start (f = 1e18). Along the same line scaled by a factor the search
  // must reach the same point, as long as the trial point lambda = 1 still
  // lies far beyond the minimum (with |d| near 400 the bracket closes round
  // the line's other minimum, at x0 = -100, instead).
  const NRVec<double> p0 = Vec2(1e4, 1e4);
  const double a = p0[0] * p0[0] - p0[1];
  const NRVec<double> d0 = Vec2(400 * p0[0] * a + 2 * (p0[0] - 1), -200 * a);
  const double f0 = Rosenbrock(p0);
  NRVec<double> reference_p(2);
  double reference_f = 0;
  // The end points agree to the fractional tolerance of the point's size
  // (the lambdas scale with the factor, their tolerance with them).
  const double point_bound = 1e-6 * 1e4;
  bool first = true;
  for (double scale : {1.0, 1e-3, 1e-6, 1e3, 1e6}) {
    SCOPED_TRACE(scale);
    NRVec<double> p = p0, xi = Vec2(d0[0] * scale, d0[1] * scale);
    const NRVec<double> d = xi;
    double fret;
    NR::linmin(p, xi, fret, Rosenbrock);
    ExpectConsistentStep(p0, d, p, xi, fret, Rosenbrock, "scaled");
    // The first line minimum is about 1e4: 1e14 times below the start.
    EXPECT_LT(fret, 1e-12 * f0);
    if (first) {
      reference_p = p;
      reference_f = fret;
      first = false;
    }
    EXPECT_NEAR(p[0], reference_p[0], point_bound);
    EXPECT_NEAR(p[1], reference_p[1], point_bound);
    EXPECT_NEAR(fret, reference_f, 1e-6 * reference_f);
  }
}

// F(p) = min over y of (y - p0)^2 + (p0 - 1)^2, computed by an inner line
// search: a search whose function runs a search of its own. F = (p0 - 1)^2.
double InnerProfile(const NRVec<double>& x);
double g_inner_centre = 0;

double Inner(const NRVec<double>& y) {
  return (y[0] - g_inner_centre) * (y[0] - g_inner_centre) +
         (g_inner_centre - 1) * (g_inner_centre - 1);
}

double InnerProfile(const NRVec<double>& x) {
  g_inner_centre = x[0];
  NRVec<double> y(0.0, 1), d(1.0, 1);
  double f;
  NR::linmin(y, d, f, Inner);
  return f;
}

TEST(Linmin, FunctionMayRunALineSearchItself) {
  NRVec<double> p(4.0, 1), xi(-1.0, 1);
  double fret;
  NR::linmin(p, xi, fret, InnerProfile);
  EXPECT_NEAR(p[0], 1.0, SmoothBound(1.0));
  EXPECT_NEAR(fret, 0.0, 1e-12);
}

}  // namespace
