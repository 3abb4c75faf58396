// Cross-checks of the line search: along the numerical gradient lines that
// the steepest-descent program follows (its own twenty-step routes from
// several starts) and along gradient lines of functions with several minima
// per line, the lambda that NR::linmin returns is checked against a fine scan
// of the same line in long double, refined by Newton's method on the line's
// derivative: it must be a local minimum to the line search's tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "crosscheck/ref_zoo.h"
#include "descent/dravin.h"
#include "differentiation/numdiff.h"
#include "kit/nr.h"

namespace {

using nms::crosscheck::kEps;
using nms::crosscheck::RatioRecord;

// The line search's fractional tolerance in lambda and the absolute floor of
// Brent's tolerance, as the kit states them: at the end the minimum lies
// within 2 * (kTol * |lambda| + kAbsTol / |d|) of the lambda returned (the
// floor is a length along the line, so in lambda it is divided by the
// direction's length), as far as the function's values can tell the
// abscissae apart.
constexpr double kTol = 1e-8;
constexpr double kAbsTol = 1e-10;

// The function's values carry rounding errors of a few eps times the size of
// the terms they are summed from (and of the gradient times the point's size,
// from rounding the point p + lambda*d): near a minimum values within that
// noise cannot be told apart, so lambda is located only to
// sqrt(2 * noise / phi''). 16 roundings is a generous count for these
// formulas.
constexpr double kNoiseRoundings = 16;

// |lambda - lambda*| / (Brent's bound + the noise resolution): within the
// tolerance means below 1.
constexpr double kLocalMinimumLimit = 1;

// |fret - phi(lambda*)| / (noise + phi'' * bound^2 / 2): the value returned
// is the line's minimum value up to the same noise and abscissa error.
constexpr double kValueLimit = 1;

// The scan: this many points over lambda +- (kScanSpan * |lambda| + kScanFloor).
constexpr int kScanPoints = 4001;
constexpr double kScanSpan = 0.05;
constexpr double kScanFloor = 1e-6;

// A function of two variables with its gradient, Hessian and the size of the
// terms its value is summed from, in any floating type.
struct TestFn {
  const char* name;
  double (*scalar)(const NRVec<double>&);         // for the line search
  void (*vector)(NRVec<double>, NRVec<double>&);  // for the numerical gradient
  long double (*value)(long double, long double);
  void (*gradient)(long double, long double, long double g[2]);
  void (*hessian)(long double, long double, long double h[2][2]);
  long double (*magnitude)(long double, long double);
};

// Rosenbrock's function, the steepest-descent program's test function.
long double RosenValue(long double x, long double y) {
  return 100 * (x * x - y) * (x * x - y) + (x - 1) * (x - 1);
}
void RosenGradient(long double x, long double y, long double g[2]) {
  g[0] = 400 * x * (x * x - y) + 2 * (x - 1);
  g[1] = -200 * (x * x - y);
}
void RosenHessian(long double x, long double y, long double h[2][2]) {
  h[0][0] = 1200 * x * x - 400 * y + 2;
  h[0][1] = h[1][0] = -400 * x;
  h[1][1] = 200;
}
long double RosenMagnitude(long double x, long double y) {
  return 100 * (x * x + std::fabs(y)) * (x * x + std::fabs(y)) +
         (std::fabs(x) + 1) * (std::fabs(x) + 1);
}

// Himmelblau's function: four minima, a quartic profile along every line.
template <class T>
T Himmelblau(T x, T y) {
  return (x * x + y - 11) * (x * x + y - 11) + (x + y * y - 7) * (x + y * y - 7);
}
double HimmelScalar(const NRVec<double>& p) { return Himmelblau(p[0], p[1]); }
void HimmelVector(NRVec<double> p, NRVec<double>& f) { f[0] = Himmelblau(p[0], p[1]); }
long double HimmelValue(long double x, long double y) { return Himmelblau(x, y); }
void HimmelGradient(long double x, long double y, long double g[2]) {
  const long double a = x * x + y - 11, b = x + y * y - 7;
  g[0] = 4 * x * a + 2 * b;
  g[1] = 2 * a + 4 * y * b;
}
void HimmelHessian(long double x, long double y, long double h[2][2]) {
  h[0][0] = 12 * x * x + 4 * y - 42;
  h[0][1] = h[1][0] = 4 * (x + y);
  h[1][1] = 4 * x + 12 * y * y - 26;
}
long double HimmelMagnitude(long double x, long double y) {
  const long double a = x * x + std::fabs(y) + 11, b = std::fabs(x) + y * y + 7;
  return a * a + b * b;
}

// A wavy surface on a shallow bowl: many local minima along a line.
template <class T>
T Wavy(T x, T y) {
  using std::cos;
  using std::sin;
  return sin(3 * x) * cos(2 * y) + T(0.05) * (x * x + y * y);
}
double WavyScalar(const NRVec<double>& p) { return Wavy(p[0], p[1]); }
void WavyVector(NRVec<double> p, NRVec<double>& f) { f[0] = Wavy(p[0], p[1]); }
long double WavyValue(long double x, long double y) { return Wavy(x, y); }
void WavyGradient(long double x, long double y, long double g[2]) {
  g[0] = 3 * std::cos(3 * x) * std::cos(2 * y) + 0.1L * x;
  g[1] = -2 * std::sin(3 * x) * std::sin(2 * y) + 0.1L * y;
}
void WavyHessian(long double x, long double y, long double h[2][2]) {
  h[0][0] = -9 * std::sin(3 * x) * std::cos(2 * y) + 0.1L;
  h[0][1] = h[1][0] = -6 * std::cos(3 * x) * std::sin(2 * y);
  h[1][1] = -4 * std::sin(3 * x) * std::cos(2 * y) + 0.1L;
}
long double WavyMagnitude(long double x, long double y) {
  // sin and cos of arguments up to 3|x| carry errors of eps times the argument.
  return 1 + 3 * std::fabs(x) + 2 * std::fabs(y) + 0.05L * (x * x + y * y);
}

// A quadratic with curvatures 10^4 apart: a narrow valley.
template <class T>
T Valley(T x, T y) {
  return 10000 * (x - T(0.3)) * (x - T(0.3)) + (y + 2) * (y + 2);
}
double ValleyScalar(const NRVec<double>& p) { return Valley(p[0], p[1]); }
void ValleyVector(NRVec<double> p, NRVec<double>& f) { f[0] = Valley(p[0], p[1]); }
long double ValleyValue(long double x, long double y) { return Valley(x, y); }
void ValleyGradient(long double x, long double y, long double g[2]) {
  g[0] = 20000 * (x - 0.3L);
  g[1] = 2 * (y + 2);
}
void ValleyHessian(long double, long double, long double h[2][2]) {
  h[0][0] = 20000;
  h[0][1] = h[1][0] = 0;
  h[1][1] = 2;
}
long double ValleyMagnitude(long double x, long double y) {
  return 10000 * (std::fabs(x) + 0.3L) * (std::fabs(x) + 0.3L) +
         (std::fabs(y) + 2) * (std::fabs(y) + 2);
}

const TestFn kRosenbrock{"rosenbrock",  func,         myf,           RosenValue,
                         RosenGradient, RosenHessian, RosenMagnitude};
const TestFn kOthers[] = {
    {"himmelblau", HimmelScalar, HimmelVector, HimmelValue, HimmelGradient, HimmelHessian,
     HimmelMagnitude},
    {"wavy", WavyScalar, WavyVector, WavyValue, WavyGradient, WavyHessian, WavyMagnitude},
    {"valley", ValleyScalar, ValleyVector, ValleyValue, ValleyGradient, ValleyHessian,
     ValleyMagnitude},
};

// The line p0 + lambda * d0 of one function, evaluated in long double.
struct Line {
  const TestFn& fn;
  long double p[2], d[2];

  long double Phi(long double l) const { return fn.value(p[0] + l * d[0], p[1] + l * d[1]); }
  long double Slope(long double l) const {
    long double g[2];
    fn.gradient(p[0] + l * d[0], p[1] + l * d[1], g);
    return g[0] * d[0] + g[1] * d[1];
  }
  long double Curvature(long double l) const {
    long double h[2][2];
    fn.hessian(p[0] + l * d[0], p[1] + l * d[1], h);
    return d[0] * (h[0][0] * d[0] + h[0][1] * d[1]) + d[1] * (h[1][0] * d[0] + h[1][1] * d[1]);
  }
  // The rounding noise of one double evaluation of the function near lambda.
  long double Noise(long double l) const {
    const long double x = p[0] + l * d[0], y = p[1] + l * d[1];
    long double g[2];
    fn.gradient(x, y, g);
    const long double drift = (std::fabs(g[0]) + std::fabs(g[1])) * (std::fabs(x) + std::fabs(y));
    return kNoiseRoundings * kEps * (fn.magnitude(x, y) + drift);
  }
};

// The scan: kScanPoints equally spaced abscissae centred on lambda.
struct Scan {
  double lambda, radius, step;

  explicit Scan(double l)
      : lambda(l),
        radius(kScanSpan * std::fabs(l) + kScanFloor),
        step(2 * radius / (kScanPoints - 1)) {}
  double At(int i) const { return lambda - radius + step * i; }
};

struct Reference {
  bool found = false;      // a local minimum in the scan's basin of lambda
  long double lambda = 0;  // the local minimum, refined
  int low = 0, high = 0;   // the scan points of its basin, up to the nearest maxima
  std::string why;
};

// The local minimum of the line whose basin holds `lambda`: a walk downhill
// on the scan from its centre, then Newton's method on the slope from the
// lowest point reached. The basin runs uphill from there to the nearest
// maxima of the scan on both sides.
Reference LocalMinimumNear(const Line& line, const Scan& scan) {
  Reference ref;
  auto phi = [&](int k) { return line.Phi(scan.At(k)); };
  int i = (kScanPoints - 1) / 2;
  while (i > 0 && phi(i - 1) < phi(i)) --i;
  while (i + 1 < kScanPoints && phi(i + 1) < phi(i)) ++i;
  if (i == 0 || i + 1 == kScanPoints) {
    ref.why = "the line falls to the end of the scan";
    return ref;
  }
  ref.low = ref.high = i;
  while (ref.low > 0 && phi(ref.low - 1) >= phi(ref.low)) --ref.low;
  while (ref.high + 1 < kScanPoints && phi(ref.high + 1) >= phi(ref.high)) ++ref.high;
  const long double step = scan.step;
  auto at = [&](int k) -> long double { return scan.At(k); };
  long double l = at(i);
  for (int iter = 0; iter < 60; ++iter) {
    const long double c = line.Curvature(l);
    if (!(c > 0)) {
      ref.why = "no positive curvature at the scan's minimum";
      return ref;
    }
    const long double next = l - line.Slope(l) / c;
    if (!(std::fabs(next - at(i)) <= step)) {
      ref.why = "Newton's method leaves the scan's cell";
      return ref;
    }
    const bool done = std::fabs(next - l) <= 1e-17L * (std::fabs(next) + 1e-30L);
    l = next;
    if (done) break;
  }
  ref.found = true;
  ref.lambda = l;
  return ref;
}

struct Records {
  RatioRecord abscissa{
      "linmin |lambda - lambda*| / (2 (1e-8 |lambda*| + 1e-10 / |d|) + noise resolution)",
      kLocalMinimumLimit};
  RatioRecord value{"linmin |fret - phi(lambda*)| / (noise + phi'' bound^2 / 2)", kValueLimit};
  RatioRecord lowest{"linmin (fret - lowest scanned func in the basin) / noise", kValueLimit};
};

// Checks one line search from p0 along d0 that ended with displacement xi and
// value fret.
void CheckSearch(const TestFn& fn, const NRVec<double>& p0, const NRVec<double>& d0,
                 const NRVec<double>& xi, double fret, const std::string& where, Records& records) {
  const int j = std::fabs(d0[0]) >= std::fabs(d0[1]) ? 0 : 1;
  if (d0[j] == 0.0) return;  // no line: nothing moves
  const double lambda = xi[j] / d0[j];
  const Line line{fn, {p0[0], p0[1]}, {d0[0], d0[1]}};
  const Scan scan(lambda);
  const Reference ref = LocalMinimumNear(line, scan);
  ASSERT_TRUE(ref.found) << where << ": lambda " << lambda
                         << " is not a local minimum: " << ref.why;

  const long double curvature = line.Curvature(ref.lambda);
  const long double noise = line.Noise(ref.lambda);
  const long double length = std::hypot(static_cast<long double>(d0[0]), d0[1]);
  const long double brent = 2 * (kTol * std::fabs(ref.lambda) + kAbsTol / length);
  const long double bound = brent + std::sqrt(2 * noise / curvature);
  records.abscissa.Check(static_cast<double>(std::fabs(lambda - ref.lambda) / bound), where);
  records.value.Check(static_cast<double>(std::fabs(fret - line.Phi(ref.lambda)) /
                                          (noise + curvature * bound * bound / 2)),
                      where);

  // The same scan in double through the function the search minimised, the
  // points formed as the search forms them: nothing in the basin lies lower
  // than the value returned, beyond the noise.
  double lowest = fret;
  NRVec<double> x(2);
  for (int k = ref.low; k <= ref.high; ++k) {
    const double l = scan.At(k);
    x[0] = p0[0] + l * d0[0];
    x[1] = p0[1] + l * d0[1];
    lowest = std::fmin(lowest, fn.scalar(x));
  }
  records.lowest.Check(static_cast<double>((fret - lowest) / noise), where);
}

NRVec<double> Gradient(const TestFn& fn, const NRVec<double>& x) {
  NRMat<double> jac(1, 2);
  numjf(x, fn.vector, jac);
  NRVec<double> d(2);
  d[0] = jac[0][0];
  d[1] = jac[0][1];
  return d;
}

std::string Point(const NRVec<double>& x) {
  return "(" + std::to_string(x[0]) + ", " + std::to_string(x[1]) + ")";
}

// The program's own route: twenty steepest-descent steps of its test
// function from starts in [0, 2]^2, each step's lambda checked.
TEST(LinminAlongTheDescentRoute, EveryStepIsALocalMinimumOfItsLine) {
  Records records;
  std::mt19937_64 gen(2024);
  std::uniform_real_distribution<double> start(0.0, 2.0);
  constexpr int kStarts = 6;
  constexpr int kSteps = 20;  // as the program takes
  for (int s = 0; s < kStarts; ++s) {
    NRVec<double> x(2);
    x[0] = start(gen);
    x[1] = start(gen);
    if (s == 0) x[0] = x[1] = 0.0;  // the program's documented first step
    const std::string route = "route from " + Point(x);
    for (int k = 0; k < kSteps; ++k) {
      const NRVec<double> x0 = x;
      const NRVec<double> d0 = Gradient(kRosenbrock, x0);
      NRVec<double> d(2);
      double fnew = 0.0;
      SteepDesc(x, d, myf, fnew);
      CheckSearch(kRosenbrock, x0, d0, d, fnew, route + " step " + std::to_string(k), records);
    }
  }
}

// A start far out, where the numerical gradient is long (|d| near 1e11) and
// each line's minimum lies within 1e-10 of lambda = 0: the route must leave
// the start at once (the first line minimum is near 9.8e3, against 1e18 at
// the start), never rise, and each step be a local minimum of its line.
TEST(LinminAlongTheDescentRoute, LongGradientsFromAFarStart) {
  Records records;
  NRVec<double> x(2);
  x[0] = x[1] = 1e4;
  const double f_start = func(x);
  double f_last = f_start;
  for (int k = 0; k < 20; ++k) {
    const NRVec<double> x0 = x;
    const NRVec<double> d0 = Gradient(kRosenbrock, x0);
    NRVec<double> d(2);
    double fnew = 0.0;
    SteepDesc(x, d, myf, fnew);
    const std::string where = "far start, step " + std::to_string(k);
    CheckSearch(kRosenbrock, x0, d0, d, fnew, where, records);
    EXPECT_LE(fnew, f_last) << where;
    if (k == 0) {
      EXPECT_GT(std::hypot(d0[0], d0[1]), 1e10);
      // 9.8e3 within 1 %: a far better point than the start.
      EXPECT_NEAR(fnew, 9.8e3, 0.01 * 9.8e3);
    }
    f_last = fnew;
  }
}

// Other functions along their numerical gradient lines from a grid of starts:
// lines with several minima, and a narrow valley.
TEST(LinminAlongGradientLines, LambdaIsALocalMinimumOfTheLine) {
  Records records;
  for (const TestFn& fn : kOthers) {
    for (double x0 : {-3.5, -1.2, 0.4, 2.1, 3.3}) {
      for (double y0 : {-2.7, -0.6, 0.9, 2.6}) {
        NRVec<double> p(2);
        p[0] = x0;
        p[1] = y0;
        const NRVec<double> p0 = p;
        const NRVec<double> d0 = Gradient(fn, p0);
        NRVec<double> xi = d0;
        double fret = 0.0;
        NR::linmin(p, xi, fret, fn.scalar);
        CheckSearch(fn, p0, d0, xi, fret, std::string(fn.name) + " from " + Point(p0), records);
      }
    }
  }
}

}  // namespace
