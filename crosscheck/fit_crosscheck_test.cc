// The temperature fit on the bundled sample against an independent reference:
// the normal equations A^T A c = A^T t formed and solved in long double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "kit/nr.h"
#include "solvers/solve.h"
#include "temperature/cityfile.h"
#include "temperature/varmik.h"
#include "testing/child.h"
#include "testing/test_matrices.h"

namespace {

using nms::test_support::kEps;
constexpr long double kLongEps = std::numeric_limits<long double>::epsilon();
// A backward-stable least-squares solve is within a small multiple of
// eps*(kappa + kappa^2 * |r| / (|A| |c|)) of the exact solution (Golub & Van
// Loan, Thm. 5.3.1); 30 is the multiple, as for the other LAPACK-style ratios.
constexpr double kSolveLimit = 30;
// varmik prints each coefficient with 9 significant digits: half a unit of
// the last is 5e-9 of it.
constexpr double kPrintedRelative = 5e-9;

struct Cities {
  std::vector<double> x, y, t;
};

Cities SampleDataCities() {
  const std::string text = nms::test_support::ReadFile(NMS_SOURCE_DIR "/examples/finland/initdata.dat");
  Cities c;
  int count = 0;
  EXPECT_TRUE(nms::varmik::cityfile::ScanCount(text, true, count).ok());
  const nms::varmik::cityfile::Problem p =
      nms::varmik::cityfile::ParseRecords(text, count, [&](int, const nms::varmik::cityfile::Record& r) {
        c.x.push_back(r.x);
        c.y.push_back(r.y);
        c.t.push_back(r.t);
      });
  EXPECT_TRUE(p.ok());
  return c;
}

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

}  // namespace
