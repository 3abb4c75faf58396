// svdcmp and SVDsolve over a zoo of matrices, against LAPACK-style ratios and
// against LAPACK's own SVD least-squares solver (dgelss).
//
// Shapes from 1 x 1 to 200 x 120, square, tall and wide, and tall ones long
// enough for the blocked QR path of svdcmp (up to 30000 rows, several block
// levels); kinds: random, Hilbert, Vandermonde, rank-deficient, graded by
// columns and by rows, all-zero, one non-zero entry, repeated columns, tiny
// and huge scales.
#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "crosscheck/ref_zoo.h"
#include "kit/nr.h"
#include "solvers/solve.h"
#include "testing/test_matrices.h"
#include "testing/tolerances.h"

namespace {

using nms::test_support::kEps;
// LAPACK's test ratios (residual of the factors, orthogonality of U and V,
// and the error of the least-squares solutions) stay O(1) for a backward
// stable method.
using nms::test_support::kBackwardErrorLimit;
// SVDsolve's relative threshold: singular values below it (times the
// largest) are dropped.
constexpr double kDropThreshold = 1e-6;

using nms::crosscheck::ZooMatrix;
using nms::test_support::Frobenius;
using nms::test_support::PlainProduct;
using nms::test_support::RandomMatrix;
using nms::test_support::Scaled;

std::vector<ZooMatrix> MakeZoo() {
  std::vector<ZooMatrix> zoo;
  auto add = [&](const std::string& name, NRMat<double> a) { zoo.push_back({name, std::move(a)}); };
  const int shapes[][2] = {{1, 1},     {1, 7},     {7, 1},     {2, 2},     {5, 3},
                           {3, 5},     {6, 6},     {40, 6},    {6, 40},    {64, 8},
                           {120, 90},  {90, 120},  {200, 120}, {120, 200}, {1000, 6},
                           {3000, 16}, {30000, 3}, {5000, 1},  {700, 12}};
  unsigned seed = 1;
  for (const auto& s : shapes) {
    const std::string shape = std::to_string(s[0]) + "x" + std::to_string(s[1]);
    add("random " + shape, RandomMatrix(s[0], s[1], seed++));
    add("tiny " + shape, Scaled(RandomMatrix(s[0], s[1], seed++), 1e-300));
    add("huge " + shape, Scaled(RandomMatrix(s[0], s[1], seed++), 1e300));
    const int r = std::max(1, std::min(s[0], s[1]) / 2);
    const NRMat<double> left = RandomMatrix(s[0], r, seed++);
    const NRMat<double> right = RandomMatrix(r, s[1], seed++);
    add("rank " + std::to_string(r) + " " + shape, PlainProduct(left, right));
    NRMat<double> graded = RandomMatrix(s[0], s[1], seed++);
    for (int i = 0; i < s[0]; ++i)
      for (int j = 0; j < s[1]; ++j) graded[i][j] *= std::pow(10.0, -2.0 * (j % 8));
    add("column-graded " + shape, std::move(graded));
    NRMat<double> rows = RandomMatrix(s[0], s[1], seed++);
    for (int i = 0; i < s[0]; ++i)
      for (int j = 0; j < s[1]; ++j) rows[i][j] *= std::pow(10.0, -20.0 * (i % 9));
    add("row-graded " + shape, std::move(rows));
    add("zero " + shape, NRMat<double>(0.0, s[0], s[1]));
    NRMat<double> one(0.0, s[0], s[1]);
    one[s[0] / 2][s[1] / 2] = -3.5;
    add("one entry " + shape, std::move(one));
    if (s[1] >= 2) {
      NRMat<double> twins = RandomMatrix(s[0], s[1], seed++);
      for (int i = 0; i < s[0]; ++i) twins[i][1] = twins[i][0];
      add("repeated column " + shape, std::move(twins));
    }
  }
  for (int n : {4, 8, 12}) {
    add("Hilbert " + std::to_string(n), nms::test_support::Hilbert(n));
  }
  for (int m : {6, 50, 2000}) {  // points in [0, 1]: ill-conditioned columns
    add("Vandermonde " + std::to_string(m) + "x6", nms::test_support::Vandermonde(m, 6));
  }
  return zoo;
}

class SvdZoo : public ::testing::Test {
 protected:
  static const std::vector<ZooMatrix>& zoo() {
    static const std::vector<ZooMatrix> z = MakeZoo();
    return z;
  }
};

TEST_F(SvdZoo, FactorsAreBackwardStableAndOrthogonal) {
  for (const ZooMatrix& z : zoo()) {
    const NRMat<double>& a = z.a;
    const int m = a.nrows(), n = a.ncols(), k = std::min(m, n);
    NRMat<double> u(a);
    NRVec<double> w(n);
    NRMat<double> v(n, n);
    NR::svdcmp(u, w, v);
    for (int j = 0; j < n; ++j) ASSERT_GE(w[j], 0.0) << z.name;
    // ||A - U diag(w) V^T|| relative to ||A||, in long double, scaled so that
    // the huge matrices do not overflow.
    const long double scale = std::max<long double>(Frobenius(a), 1e-300L);
    long double res = 0;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) {
        long double s = 0;
        for (int l = 0; l < n; ++l)
          s += static_cast<long double>(u[i][l]) * (w[l] / scale) * v[j][l];
        const long double d = a[i][j] / scale - s;
        res += d * d;
      }
    const double backward = static_cast<double>(std::sqrt(res)) / (std::max(m, n) * kEps);
    EXPECT_LT(backward, kBackwardErrorLimit) << z.name;

    // U: orthonormal columns where w is kept (all min(m, n) of them here),
    // zero columns beyond m; V orthogonal.
    long double ou = 0;
    for (int p = 0; p < n; ++p)
      for (int q = p; q < n; ++q) {
        long double s = 0;
        for (int i = 0; i < m; ++i) s += static_cast<long double>(u[i][p]) * u[i][q];
        const long double want = (p == q && p < k) ? 1 : 0;
        ou += (s - want) * (s - want) * (p == q ? 1 : 2);
      }
    EXPECT_LT(static_cast<double>(std::sqrt(ou)) / (m * kEps), kBackwardErrorLimit) << z.name;
    long double ov = 0;
    for (int p = 0; p < n; ++p)
      for (int q = p; q < n; ++q) {
        long double s = 0;
        for (int i = 0; i < n; ++i) s += static_cast<long double>(v[i][p]) * v[i][q];
        const long double want = p == q ? 1 : 0;
        ov += (s - want) * (s - want) * (p == q ? 1 : 2);
      }
    EXPECT_LT(static_cast<double>(std::sqrt(ov)) / (n * kEps), kBackwardErrorLimit) << z.name;
    for (int j = m; j < n; ++j) EXPECT_EQ(w[j], 0.0) << z.name;
  }
}

// LAPACK's answer: dgelss (SVD least squares, minimum norm), with singular
// values below kDropThreshold times the largest treated as zero.
std::vector<double> LapackSolve(const NRMat<double>& a, const std::vector<double>& b, int* rank,
                                std::vector<double>* sv) {
  const int m = a.nrows(), n = a.ncols();
  const int ldb = std::max(m, n);
  std::vector<double> acol(static_cast<std::size_t>(m) * n), bb(ldb, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) acol[static_cast<std::size_t>(j) * m + i] = a[i][j];
  std::copy(b.begin(), b.end(), bb.begin());
  sv->assign(std::min(m, n), 0.0);
  const int info = LAPACKE_dgelss(LAPACK_COL_MAJOR, m, n, 1, acol.data(), m, bb.data(), ldb,
                                  sv->data(), kDropThreshold, rank);
  EXPECT_EQ(info, 0);
  bb.resize(n);
  return bb;
}

TEST_F(SvdZoo, SVDsolveAgreesWithLapacksLeastSquares) {
  std::mt19937_64 gen(99);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const ZooMatrix& z : zoo()) {
    const NRMat<double>& a = z.a;
    const int m = a.nrows(), n = a.ncols();
    // Skip the scaled copies: their solutions are those of the random ones
    // scaled, and products of huge and tiny numbers would only test
    // overflow in the reference.
    if (z.name.rfind("tiny", 0) == 0 || z.name.rfind("huge", 0) == 0) continue;
    std::vector<double> bv(m);
    for (double& x : bv) x = u(gen);
    NRMat<double> acopy(a);
    NRVec<double> b(bv.data(), m), x(n);
    SVDsolve(acopy, b, x);

    int rank = 0;
    std::vector<double> sv;
    const std::vector<double> ref = LapackSolve(a, bv, &rank, &sv);
    if (sv.empty() || sv[0] == 0.0) {
      for (int j = 0; j < n; ++j) EXPECT_EQ(x[j], 0.0) << z.name;
      continue;
    }
    // Only where the drop is clear-cut: no singular value within a factor 10
    // of the threshold, where the two may keep different ones.
    bool clear = true;
    for (double s : sv)
      clear = clear && (s > 10 * kDropThreshold * sv[0] || s < 0.1 * kDropThreshold * sv[0]);
    if (!clear) continue;
    const double kappa = sv[0] / sv[rank - 1];
    long double r2 = 0, x2 = 0, d2 = 0;
    for (int i = 0; i < m; ++i) {
      long double s = -bv[i];
      for (int j = 0; j < n; ++j) s += a[i][j] * ref[j];
      r2 += s * s;
    }
    for (int j = 0; j < n; ++j) {
      x2 += static_cast<long double>(ref[j]) * ref[j];
      d2 += (static_cast<long double>(x[j]) - ref[j]) * (static_cast<long double>(x[j]) - ref[j]);
    }
    if (x2 == 0) continue;
    const double residual_term = static_cast<double>(std::sqrt(r2) / (sv[0] * std::sqrt(x2)));
    // Both solutions are within this of the exact one (Golub & Van Loan,
    // Thm. 5.3.1), so within twice it of each other.
    const double bound =
        2 * kBackwardErrorLimit * kEps * std::max(m, n) * (kappa + kappa * kappa * residual_term);
    EXPECT_LT(static_cast<double>(std::sqrt(d2 / x2)), bound) << z.name << " kappa " << kappa;
  }
}

}  // namespace
