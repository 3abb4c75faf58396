// The fit with station heights against independent references: the normal
// equations A^T A c = A^T t formed and solved in long double, (A^T A)^-1 by
// Gauss-Jordan elimination in long double, and the textbook standard error
// of the height coefficient, sqrt(s^2 * [(A^T A)^-1]_66), s^2 the residual
// variance. The data: a made-up mountain network whose temperatures fall by
// 6.5 °C per km, with noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kit/nr.h"
#include "solvers/svdsolve_rows.h"
#include "temperature/cities.h"
#include "temperature/cityfile.h"
#include "temperature/fitstats.h"
#include "temperature/surface.h"
#include "testing/child.h"
#include "testing/test_matrices.h"

namespace {

using nms::test_support::kEps;
// A backward-stable least-squares solve is within a small multiple of
// eps*(kappa + kappa^2 * |r| / (|A| |c|)) of the exact solution (Golub & Van
// Loan, Thm. 5.3.1); 30 is the multiple, as for the other LAPACK-style ratios.
constexpr double kSolveLimit = 30;
// The network's true change of temperature with height, °C per km.
constexpr double kTrueRate = -6.5;

// One city as the city and heights files hold it.
struct Station {
  std::string name;
  float x, y, t;
  double metres;
};

// The cities of a made-up mountain network, `count` of them, valley to
// summit, written as varmik reads them: x, y and t with two decimals (read
// back in single precision, as varmik reads them), heights in whole metres.
std::vector<Station> Network(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> across(1, 8), down(1, 15), height(0, 3200);
  std::normal_distribution<double> noise(0, 0.4);
  std::vector<Station> stations;
  for (int i = 0; i < count; ++i) {
    const double x = across(random), y = down(random), m = std::round(height(random));
    const double t = 11 - 0.04 * (x - 4) * (x - 4) - 0.35 * y + 0.02 * x * y +
                     kTrueRate * m / 1000 + noise(random);
    char text[96];
    std::snprintf(text, sizeof text, "S%02d %.2f %.2f %.2f", i, x, y, t);
    Station s;
    std::istringstream in(text);
    in >> s.name;
    std::string fx, fy, ft;
    in >> fx >> fy >> ft;
    s.x = std::strtof(fx.c_str(), nullptr);
    s.y = std::strtof(fy.c_str(), nullptr);
    s.t = std::strtof(ft.c_str(), nullptr);
    s.metres = m;
    stations.push_back(s);
  }
  return stations;
}

std::string CityFile(const std::vector<Station>& stations) {
  std::string text = std::to_string(stations.size()) + "\n";
  char line[96];
  for (const Station& s : stations) {
    std::snprintf(line, sizeof line, "%s %.2f %.2f %.2f\n", s.name.c_str(), s.x, s.y, s.t);
    text += line;
  }
  return text;
}

std::string HeightsFile(const std::vector<Station>& stations) {
  std::string text;
  for (const Station& s : stations)
    text += s.name + " " + std::to_string(static_cast<int>(s.metres)) + "\n";
  return text;
}

// Row i of the design matrix in long double: x^2, y^2, xy, x, y, 1 and, with
// heights, h in km.
std::vector<long double> Row(const Station& s, bool height) {
  const long double x = s.x, y = s.y;
  std::vector<long double> row = {x * x, y * y, x * y, x, y, 1.0L};
  if (height) row.push_back(static_cast<long double>(s.metres / 1000.0));
  return row;
}

// The long-double least-squares fit of t (each minus `rate` * h) by the
// normal equations, and (A^T A)^-1, both by Gauss-Jordan elimination with
// partial pivoting.
struct Reference {
  std::vector<long double> c;
  std::vector<std::vector<long double>> inverse;
};

Reference NormalEquations(const std::vector<Station>& stations, bool height, double rate) {
  const int n = height ? 7 : 6;
  std::vector<std::vector<long double>> g(n, std::vector<long double>(2 * n + 1, 0.0L));
  for (const Station& s : stations) {
    const std::vector<long double> row = Row(s, height);
    const long double t =
        static_cast<long double>(s.t) - static_cast<long double>(rate) * (s.metres / 1000.0);
    for (int p = 0; p < n; ++p) {
      for (int q = 0; q < n; ++q) g[p][q] += row[p] * row[q];
      g[p][2 * n] += row[p] * t;
    }
  }
  for (int p = 0; p < n; ++p) g[p][n + p] = 1.0L;
  for (int k = 0; k < n; ++k) {
    int piv = k;
    for (int i = k + 1; i < n; ++i) {
      if (std::fabs(g[i][k]) > std::fabs(g[piv][k])) piv = i;
    }
    std::swap(g[k], g[piv]);
    const long double d = g[k][k];
    for (long double& e : g[k]) e /= d;
    for (int i = 0; i < n; ++i) {
      if (i == k) continue;
      const long double f = g[i][k];
      for (int j = 0; j <= 2 * n; ++j) g[i][j] -= f * g[k][j];
    }
  }
  Reference ref;
  for (int p = 0; p < n; ++p) {
    ref.c.push_back(g[p][2 * n]);
    ref.inverse.emplace_back(g[p].begin() + n, g[p].begin() + 2 * n);
  }
  return ref;
}

long double Value(const std::vector<long double>& c, const Station& s, double rate) {
  const std::vector<long double> row = Row(s, c.size() == 7);
  long double v = 0;
  for (std::size_t j = 0; j < c.size(); ++j) v += c[j] * row[j];
  if (c.size() == 6) v += static_cast<long double>(rate) * (s.metres / 1000.0);
  return v;
}

// The fit as the run makes it, from the cities as the run holds them.
struct RunFit {
  nms::varmik::Surface surface;
  int rank = 0;
  double g66 = 0;
  nms::varmik::fitstats::HeightTerm term;
  double kappa = 0;
};

RunFit FitLikeTheRun(const std::vector<Station>& stations) {
  const int m = static_cast<int>(stations.size());
  nms::varmik::Cities dat(m);
  dat.h = NRVec<double>(m);
  for (int i = 0; i < m; ++i) {
    dat.x[i] = stations[i].x;
    dat.y[i] = stations[i].y;
    dat.t[i] = stations[i].t;
    dat.h[i] = stations[i].metres / 1000.0;
  }
  // The design matrix as the run makes it: x^2, y^2, xy, x, y, 1, h.
  NRMat<double> a(m, 7);
  for (int i = 0; i < m; ++i) {
    const double x = dat.x[i], y = dat.y[i];
    const double row[7] = {x * x, y * y, x * y, x, y, 1.0, dat.h[i]};
    for (int j = 0; j < 7; ++j) a[i][j] = row[j];
  }
  NRVec<double> c(7), leverage(m);
  NRMat<double> gram(7, 7);
  RunFit fit;
  fit.rank = nms::solve::svdsolve::SolveByRows(m, 7, nms::test_support::RowsOf(a), dat.t, c,
                                               &leverage, &gram);
  for (int j = 0; j < 6; ++j) fit.surface.coef[j] = c[j];
  fit.surface.with_height = true;
  fit.surface.rate = c[6];
  fit.g66 = gram[6][6];
  fit.term = nms::varmik::fitstats::RateTerm(dat, fit.surface, fit.rank, fit.g66, false);
  NRMat<double> v(7, 7);
  NRVec<double> w(7);
  NR::svdcmp(a, w, v);
  fit.kappa = *std::max_element(&w[0], &w[0] + 7) / *std::min_element(&w[0], &w[0] + 7);
  return fit;
}

TEST(HeightFitCrossCheck, SevenTermsRateAndStandardErrorMatchLongDouble) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    const std::vector<Station> stations = Network(40, seed);
    const RunFit fit = FitLikeTheRun(stations);
    ASSERT_EQ(fit.rank, 7);
    const Reference ref = NormalEquations(stations, true, 0);
    long double diff2 = 0, ref2 = 0, rss = 0;
    for (int j = 0; j < 7; ++j) {
      const double got = j < 6 ? fit.surface.coef[j] : fit.surface.rate;
      diff2 += (got - ref.c[j]) * (got - ref.c[j]);
      ref2 += ref.c[j] * ref.c[j];
    }
    for (const Station& s : stations) {
      const long double r = s.t - Value(ref.c, s, 0);
      rss += r * r;
    }
    // The residual norm over |A| |c| is small here; the kappa^2 term of the
    // bound is taken whole to be safe.
    const double bound = kSolveLimit * kEps * (fit.kappa + fit.kappa * fit.kappa);
    EXPECT_LT(static_cast<double>(std::sqrt(diff2 / ref2)), bound) << seed;
    // (A^T A)^-1 from the SVD against Gauss-Jordan: relative error within
    // kappa^2 eps times the multiple.
    EXPECT_LT(std::fabs(fit.g66 - static_cast<double>(ref.inverse[6][6])) /
                  static_cast<double>(ref.inverse[6][6]),
              kSolveLimit * kEps * fit.kappa * fit.kappa)
        << seed;
    const long double textbook = std::sqrt(rss / (stations.size() - 7) * ref.inverse[6][6]);
    ASSERT_TRUE(fit.term.has_error);
    EXPECT_NEAR(fit.term.error, static_cast<double>(textbook),
                kSolveLimit * kEps * fit.kappa * fit.kappa * static_cast<double>(textbook))
        << seed;
    // The network's true rate is found within three standard errors.
    EXPECT_NEAR(fit.surface.rate, kTrueRate, 3 * fit.term.error) << seed;
  }
}

// What varmik prints with --heights and with --lapse-rate: the reference
// coefficients, estimates at the check cities' heights and the rate with
// its standard error, to their printed precision.
TEST(HeightFitCrossCheck, VarmikPrintsTheReferenceFit) {
  const std::vector<Station> all = Network(36, 7);
  const std::vector<Station> data(all.begin(), all.begin() + 30);
  const std::vector<Station> check(all.begin() + 30, all.end());
  // varmik prints each coefficient with 9 significant digits.
  constexpr double kPrintedRelative = 5e-9;
  struct Case {
    std::vector<std::string> args;
    bool height;
    double rate;
  };
  const Case cases[] = {{{"--heights", "heights.dat"}, true, 0},
                        {{"--heights", "heights.dat", "--lapse-rate", "-6.5"}, false, -6.5},
                        {{"--heights", "heights.dat", "--lapse-rate=-4.25"}, false, -4.25}};
  for (const Case& k : cases) {
    nms::test_support::ScratchDir dir;
    dir.Write("initdata.dat", CityFile(data));
    dir.Write("resdata.dat", CityFile(check));
    dir.Write("heights.dat", HeightsFile(all));
    dir.Write("bordfin.dat", "0.5 0.5\n8.5 0.5\n8.5 15.5\n0.5 15.5\n\n");
    dir.Write("bordala.dat", "");
    const auto r =
        nms::test_support::RunProgram(NMS_BINARY_DIR "/temperature/varmik", k.args, dir.path(),
                                      {{"PATH", nms::test_support::PathWithFakeGnuplot()},
                                       {"FAKE_GNUPLOT_LOG", dir.file("gnuplot-log")}});
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    const Reference ref = NormalEquations(data, k.height, k.rate);
    const auto lines = nms::test_support::Lines(r.out);
    const std::size_t header =
        std::find_if(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.rfind("City name", 0) == 0; }) -
        lines.begin();
    ASSERT_GE(lines.size(), header + 2 + check.size()) << r.out;
    std::istringstream printed(lines[1]);
    std::vector<long double> want = ref.c;
    if (!k.height) want.push_back(k.rate);
    long double norm2 = 0;
    for (long double v : want) norm2 += v * v;
    for (std::size_t j = 0; j < 7; ++j) {
      double value = 0;
      ASSERT_TRUE(printed >> value) << lines[1];
      // Each to its printed precision, plus a solve's error relative to the
      // whole vector (1e-10: kappa is some 1e3 here).
      EXPECT_NEAR(value, static_cast<double>(want[j]),
                  kPrintedRelative * std::fabs(static_cast<double>(want[j])) +
                      1e-10 * static_cast<double>(std::sqrt(norm2)))
          << j << " " << lines[1];
    }
    for (std::size_t i = 0; i < check.size(); ++i) {
      char row[128];
      std::snprintf(row, sizeof row, "%-15s % 5.2lf % 5.2lf % 8.2lf % 10.2lf",
                    check[i].name.c_str(), static_cast<double>(check[i].x),
                    static_cast<double>(check[i].y), static_cast<double>(check[i].t),
                    static_cast<double>(Value(ref.c, check[i], k.rate)));
      EXPECT_EQ(lines[header + 1 + i], row);
    }
    char height[128];
    if (k.height) {
      long double rss = 0;
      for (const Station& s : data) {
        const long double e = s.t - Value(ref.c, s, 0);
        rss += e * e;
      }
      const long double se = std::sqrt(rss / (data.size() - 7) * ref.inverse[6][6]);
      std::snprintf(height, sizeof height, "height: %.2f \u00b0C per km (standard error %.2f)",
                    static_cast<double>(ref.c[6]), static_cast<double>(se));
    } else {
      std::snprintf(height, sizeof height, "height: %.2f \u00b0C per km (fixed by --lapse-rate)",
                    k.rate);
    }
    EXPECT_EQ(lines[header + 1 + check.size()], height);
  }
}

}  // namespace
