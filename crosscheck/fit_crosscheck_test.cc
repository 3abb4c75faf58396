// The temperature fit on the bundled sample against an independent reference:
// the normal equations A^T A c = A^T t formed and solved in long double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/nr.h"
#include "solvers/solve.h"
#include "temperature/area.h"
#include "temperature/cities.h"
#include "temperature/cityfile.h"
#include "temperature/fitstats.h"
#include "temperature/grid.h"
#include "temperature/surface.h"
#include "temperature/varmik.h"
#include "testing/child.h"
#include "testing/test_matrices.h"
#include "testing/tolerances.h"

namespace {

using nms::test_support::kEps;
constexpr long double kLongEps = std::numeric_limits<long double>::epsilon();
// A backward-stable least-squares solve is within a small multiple of
// eps*(kappa + kappa^2 * |r| / (|A| |c|)) of the exact solution (Golub & Van
// Loan, Thm. 5.3.1), the multiple that of the other LAPACK-style ratios.
constexpr double kSolveLimit = nms::test_support::kBackwardErrorLimit;
// varmik prints each coefficient with 9 significant digits: half a unit of
// the last is 5e-9 of it.
constexpr double kPrintedRelative = 5e-9;

struct Cities {
  std::vector<double> x, y, t;
  std::vector<std::string> names;
};

// The cities of one of the sample's city files.
Cities SampleCities(const std::string& file) {
  const std::string text = nms::test_support::ReadFile(NMS_SOURCE_DIR "/examples/finland/" + file);
  Cities c;
  int count = 0;
  EXPECT_TRUE(nms::varmik::cityfile::ScanCount(text, true, count).ok());
  using nms::varmik::cityfile::Record;
  const nms::varmik::cityfile::Problem p =
      nms::varmik::cityfile::ParseRecords(text, count, [&](int, const Record& r) {
        c.x.push_back(r.x);
        c.y.push_back(r.y);
        c.t.push_back(r.t);
        c.names.push_back(r.name);
      });
  EXPECT_TRUE(p.ok());
  return c;
}

Cities SampleDataCities() { return SampleCities("initdata.dat"); }

// Solves the 6 x 6 normal equations in long double by Gaussian elimination
// with partial pivoting.
std::vector<long double> NormalEquationsFit(const Cities& c) {
  const int n = 6;
  long double g[6][7] = {};
  for (std::size_t i = 0; i < c.x.size(); ++i) {
    const long double x = c.x[i], y = c.y[i];
    const long double row[6] = {x * x, y * y, x * y, x, y, 1.0L};
    for (int p = 0; p < n; ++p) {
      for (int q = 0; q < n; ++q) g[p][q] += row[p] * row[q];
      g[p][n] += row[p] * c.t[i];
    }
  }
  for (int k = 0; k < n; ++k) {
    int piv = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(g[i][k]) > std::fabs(g[piv][k])) piv = i;
    for (int j = 0; j <= n; ++j) std::swap(g[k][j], g[piv][j]);
    for (int i = k + 1; i < n; ++i) {
      const long double f = g[i][k] / g[k][k];
      for (int j = k; j <= n; ++j) g[i][j] -= f * g[k][j];
    }
  }
  std::vector<long double> c6(n);
  for (int k = n - 1; k >= 0; --k) {
    long double s = g[k][n];
    for (int j = k + 1; j < n; ++j) s -= g[k][j] * c6[j];
    c6[k] = s / g[k][k];
  }
  return c6;
}

struct Conditioning {
  double kappa;          // sigma_max / sigma_min of the design matrix
  double residual_term;  // |r| / (|A| |c|)
};

Conditioning Condition(const NRMat<double>& a, const NRVec<double>& t,
                       const std::vector<long double>& c) {
  NRMat<double> u(a);
  NRVec<double> w(6);
  NRMat<double> v(6, 6);
  NR::svdcmp(u, w, v);
  double wmax = 0, wmin = std::numeric_limits<double>::infinity();
  for (int j = 0; j < 6; ++j) {
    wmax = std::max(wmax, w[j]);
    wmin = std::min(wmin, w[j]);
  }
  long double r2 = 0, c2 = 0;
  for (int i = 0; i < a.nrows(); ++i) {
    long double s = -t[i];
    for (int j = 0; j < 6; ++j) s += a[i][j] * c[j];
    r2 += s * s;
  }
  for (int j = 0; j < 6; ++j) c2 += c[j] * c[j];
  return {wmax / wmin, static_cast<double>(std::sqrt(r2) / (wmax * std::sqrt(c2)))};
}

// The sample fit by SVDsolve, the reference and the relative error bound of
// a backward-stable solve for the sample's conditioning.
struct SampleFit {
  std::vector<double> coef;
  std::vector<long double> ref;
  double bound;
};

SampleFit FitSample() {
  const Cities c = SampleDataCities();
  const int m = static_cast<int>(c.x.size());
  NRVec<double> x(c.x.data(), m), y(c.y.data(), m), t(c.t.data(), m);
  NRMat<double> a(m, 6);
  SetupMatCoef(a, x, y);
  NRVec<double> coef(6);
  SVDsolve(a, t, coef);
  SampleFit fit;
  for (int j = 0; j < 6; ++j) fit.coef.push_back(coef[j]);
  fit.ref = NormalEquationsFit(c);
  const Conditioning k = Condition(a, t, fit.ref);
  // The long-double reference itself is good to kappa^2 * long eps, far
  // below the double solve's bound for this kappa.
  EXPECT_LT(k.kappa * k.kappa * static_cast<double>(kLongEps), k.kappa * kEps);
  fit.bound = kSolveLimit * kEps * (k.kappa + k.kappa * k.kappa * k.residual_term);
  return fit;
}

TEST(FitCrossCheck, SVDsolveOnTheSampleMatchesLongDoubleNormalEquations) {
  ASSERT_EQ(SampleDataCities().x.size(), 20u);
  const SampleFit fit = FitSample();
  const std::vector<double>& coef = fit.coef;
  const std::vector<long double>& ref = fit.ref;
  long double diff2 = 0, ref2 = 0;
  for (int j = 0; j < 6; ++j) {
    diff2 += (coef[j] - ref[j]) * (coef[j] - ref[j]);
    ref2 += ref[j] * ref[j];
  }
  EXPECT_LT(static_cast<double>(std::sqrt(diff2 / ref2)), fit.bound);
}

TEST(FitCrossCheck, VarmikPrintsTheReferenceCoefficients) {
  nms::test_support::ScratchDir dir;
  for (const char* f : {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"}) {
    dir.Write(f, nms::test_support::ReadFile(std::string(NMS_SOURCE_DIR "/examples/finland/") + f));
  }
  const auto r = nms::test_support::RunProgram(NMS_BINARY_DIR "/temperature/varmik", {}, dir.path(),
                                               {{"PATH", nms::test_support::PathWithFakeGnuplot()},
                                                {"FAKE_GNUPLOT_LOG", dir.file("gnuplot-log")}});
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.status, 0);
  const auto lines = nms::test_support::Lines(r.out);
  ASSERT_GE(lines.size(), 2u);
  ASSERT_EQ(lines[0], "coef= ");
  std::istringstream printed(lines[1]);
  const SampleFit fit = FitSample();
  const std::vector<long double>& ref = fit.ref;
  long double norm2 = 0;
  for (long double v : ref) norm2 += v * v;
  const double norm = static_cast<double>(std::sqrt(norm2));
  for (int j = 0; j < 6; ++j) {
    double value = 0;
    ASSERT_TRUE(printed >> value) << lines[1];
    // Each coefficient to its printed precision, plus the solve's error
    // bound, which is relative to the norm of the whole vector.
    EXPECT_NEAR(value, static_cast<double>(ref[j]),
                kPrintedRelative * std::fabs(static_cast<double>(ref[j])) + fit.bound * norm)
        << "coefficient " << j;
  }
}

// The fit's statistics against references made without the fit's SVD: the
// residuals and check errors of the long-double normal-equations fit, the
// leave-one-out errors by refitting that way without each data city, and the
// surface's range from the long-double coefficients over the map area's
// grid points.
struct StatsReference {
  std::vector<long double> residual, check, loo;
  long double area_lo = 0, area_hi = 0;
};

// The rings of the sample's two border files.
nms::varmik::maparea::Rings SampleRings() {
  nms::varmik::maparea::Rings rings;
  for (const char* f : {"bordfin.dat", "bordala.dat"}) {
    const std::string path = std::string(NMS_SOURCE_DIR "/examples/finland/") + f;
    for (auto& ring : nms::varmik::maparea::ReadRings(path.c_str())) rings.push_back(ring);
  }
  return rings;
}

long double Surface(const std::vector<long double>& c, long double x, long double y) {
  return c[0] * x * x + c[1] * y * y + c[2] * x * y + c[3] * x + c[4] * y + c[5];
}

StatsReference ReferenceStats() {
  const Cities data = SampleDataCities();
  const Cities check = SampleCities("resdata.dat");
  const std::vector<long double> c = NormalEquationsFit(data);
  StatsReference ref;
  for (std::size_t i = 0; i < data.x.size(); ++i) {
    ref.residual.push_back(data.t[i] - Surface(c, data.x[i], data.y[i]));
    Cities without = data;
    for (auto* v : {&without.x, &without.y, &without.t}) v->erase(v->begin() + i);
    ref.loo.push_back(data.t[i] - Surface(NormalEquationsFit(without), data.x[i], data.y[i]));
  }
  for (std::size_t i = 0; i < check.x.size(); ++i) {
    ref.check.push_back(Surface(c, check.x[i], check.y[i]) - check.t[i]);
  }
  const nms::varmik::maparea::Rings rings = SampleRings();
  const nms::varmik::Surface flat{NRVec<double>(0.0, 6)};
  const nms::varmik::maparea::Grid grid = nms::varmik::maparea::SurfaceGrid(flat, rings);
  ref.area_lo = std::numeric_limits<long double>::infinity();
  ref.area_hi = -ref.area_lo;
  for (std::size_t j = 0; j < grid.y.size(); ++j) {
    for (std::size_t i = 0; i < grid.x.size(); ++i) {
      if (!grid.inside[j * grid.x.size() + i]) continue;
      const long double t = Surface(c, grid.x[i], grid.y[j]);
      ref.area_lo = std::min(ref.area_lo, t);
      ref.area_hi = std::max(ref.area_hi, t);
    }
  }
  return ref;
}

// Root mean square and index of the largest magnitude.
std::pair<long double, std::size_t> RmsAndLargest(const std::vector<long double>& e) {
  long double sum = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    sum += e[i] * e[i];
    if (std::fabs(e[i]) > std::fabs(e[at])) at = i;
  }
  return {std::sqrt(sum / e.size()), at};
}

// On the sample the SVD fit and the long-double one differ by fit.bound
// relative to the coefficients (about 1e-13); residuals of a few degrees and
// leave-one-out errors divided by 1 - h >= 0.1 agree far within 1e-9 °C.
constexpr double kStatsTolerance = 1e-9;

TEST(FitCrossCheck, StatsOnTheSampleMatchLongDoubleRefits) {
  const Cities data = SampleDataCities();
  const Cities check = SampleCities("resdata.dat");
  const int m = static_cast<int>(data.x.size());
  const int k = static_cast<int>(check.x.size());
  nms::varmik::Cities dat(m), res(k);
  for (auto [from, to] : {std::pair{&data, &dat}, std::pair{&check, &res}}) {
    for (int i = 0; i < to->n; ++i) {
      to->x[i] = from->x[i];
      to->y[i] = from->y[i];
      to->t[i] = from->t[i];
    }
  }
  NRMat<double> a(m, 6);
  SetupMatCoef(a, dat.x, dat.y);
  nms::varmik::Surface surface;
  NRVec<double> h(m);
  ASSERT_EQ(SVDsolveLeverage(a, dat.t, surface.coef, h), 6);
  const nms::varmik::maparea::Rings rings = SampleRings();
  const auto area =
      nms::varmik::maparea::AreaRange(nms::varmik::maparea::SurfaceGrid(surface, rings));
  const nms::varmik::fitstats::FitStats stats =
      nms::varmik::fitstats::ComputeFitStats(dat, res, h, surface, area);
  const StatsReference ref = ReferenceStats();

  struct Case {
    const char* what;
    nms::varmik::fitstats::Errors got;
    const std::vector<long double>& want;
  };
  const Case cases[] = {{"data", stats.data, ref.residual},
                        {"check", stats.check, ref.check},
                        {"leave-one-out", stats.loo, ref.loo}};
  for (const Case& c : cases) {
    const auto [rms, at] = RmsAndLargest(c.want);
    EXPECT_EQ(c.got.count, static_cast<int>(c.want.size())) << c.what;
    EXPECT_NEAR(c.got.rms, static_cast<double>(rms), kStatsTolerance) << c.what;
    EXPECT_EQ(c.got.at, static_cast<int>(at)) << c.what;
    EXPECT_NEAR(c.got.largest, static_cast<double>(std::fabs(c.want[at])), kStatsTolerance)
        << c.what;
  }
  EXPECT_EQ(stats.leverage_one, 0);
  EXPECT_NEAR(stats.area.lo, static_cast<double>(ref.area_lo), kStatsTolerance);
  EXPECT_NEAR(stats.area.hi, static_cast<double>(ref.area_hi), kStatsTolerance);

  // What varmik --stats prints: the reference values to two decimals.
  nms::test_support::ScratchDir dir;
  for (const char* f : {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"}) {
    dir.Write(f, nms::test_support::ReadFile(std::string(NMS_SOURCE_DIR "/examples/finland/") + f));
  }
  const auto r =
      nms::test_support::RunProgram(NMS_BINARY_DIR "/temperature/varmik", {"--stats"}, dir.path(),
                                    {{"PATH", nms::test_support::PathWithFakeGnuplot()},
                                     {"FAKE_GNUPLOT_LOG", dir.file("gnuplot-log")}});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  const auto lines = nms::test_support::Lines(r.out);
  ASSERT_GE(lines.size(), 5u);
  auto text = [](const char* format, long double a, long double b, const std::string& name = "") {
    char line[200];
    std::snprintf(line, sizeof line, format, static_cast<double>(a), static_cast<double>(b),
                  name.c_str());
    return std::string(line);
  };
  const auto [data_rms, data_at] = RmsAndLargest(ref.residual);
  const auto [check_rms, check_at] = RmsAndLargest(ref.check);
  const auto [loo_rms, loo_at] = RmsAndLargest(ref.loo);
  const std::vector<std::string> want = {
      text("data cities: 20, RMS residual %.2f \u00b0C, largest %.2f at %s", data_rms,
           std::fabs(ref.residual[data_at]), data.names[data_at]),
      text("check cities: 8, RMS error %.2f \u00b0C, largest %.2f at %s", check_rms,
           std::fabs(ref.check[check_at]), check.names[check_at]),
      text("leave-one-out: RMS error %.2f \u00b0C, largest %.2f at %s", loo_rms,
           std::fabs(ref.loo[loo_at]), data.names[loo_at]),
      text("map area: the fitted surface runs from %.2f to %.2f \u00b0C; the data from -1.20 to "
           "6.60 \u00b0C",
           ref.area_lo, ref.area_hi),
      "isotherms: -1 0 1 2 3 4 5 6 \u00b0C",
  };
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()), want);
  EXPECT_EQ(lines[lines.size() - 6], "");
}

}  // namespace
