// Cross-checks of the kit's LU and QR factorisations on the large square zoo:
// the factors rebuilt in long double reproduce the matrix to a small multiple
// of n*eps, and Q is orthogonal to the same order.
#include <gtest/gtest.h>

#include <utility>

#include "crosscheck/ref_zoo.h"
#include "kit/nr.h"
#include "testing/tolerances.h"

namespace {

using nms::crosscheck::kEps;
using nms::crosscheck::LMat;
using nms::crosscheck::RatioRecord;
using nms::crosscheck::ZooMatrix;
using nms::test_support::RebuildQ;

// ||P*A - L*U|| / (||A|| n eps), ||A - Q*R|| / (||A|| n eps) and
// ||Q^T*Q - I|| / (n eps): both factorisations are backward stable (partial
// pivoting keeps the growth small on these matrices; Householder reflections
// are orthogonal to working precision), so the ratios are of order 1.
constexpr double kFactorResidualLimit = nms::test_support::kBackwardErrorLimit;

TEST(LudcmpZoo, FactorsReproduceTheRowPermutedMatrix) {
  RatioRecord record("ludcmp ||P A - L U|| / (||A|| n eps)", kFactorResidualLimit);
  for (const ZooMatrix& z : nms::crosscheck::SquareZoo()) {
    if (z.zero) continue;  // a zero row ends the process through the kit
    const int n = z.a.nrows();
    NRMat<double> lu(z.a);
    NRVec<int> indx(n);
    double d = 0.0;
    NR::ludcmp(lu, indx, d);

    LMat pa(z.a);
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < n; ++j) std::swap(pa(k, j), pa(indx[k], j));
    }
    // (L*U)[i][j] = sum over k <= min(i, j) of L[i][k] * U[k][j], L[i][i] = 1.
    long double sum = 0.0L;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        long double p = i <= j ? static_cast<long double>(lu[i][j]) : 0.0L;
        for (int k = 0; k < std::min(i, j + 1); ++k) {
          p += static_cast<long double>(lu[i][k]) * lu[k][j];
        }
        const long double r = p - pa(i, j);
        sum += r * r;
      }
    }
    const long double norm = nms::crosscheck::Frobenius(LMat(z.a));
    record.Check(static_cast<double>(std::sqrt(sum) / (norm * n * kEps)), z.name);
  }
}

TEST(QrdcmpZoo, FactorsRebuildTheMatrixAndQIsOrthogonal) {
  RatioRecord residual("qrdcmp ||A - Q R|| / (||A|| n eps)", kFactorResidualLimit);
  RatioRecord orthogonality("qrdcmp ||Q^T Q - I|| / (n eps)", kFactorResidualLimit);
  for (const ZooMatrix& z : nms::crosscheck::SquareZoo()) {
    const int n = z.a.nrows();
    NRMat<double> a(z.a);
    NRVec<double> c(n), d(n);
    bool sing = false;
    NR::qrdcmp(a, c, d, sing);
    // Rounding may leave an exact zero on the diagonal of R of a
    // rank-deficient matrix; a matrix of full rank is never flagged.
    if (z.zero) {
      EXPECT_TRUE(sing) << z.name;
    }
    if (!z.deficient) {
      EXPECT_FALSE(sing) << z.name;
    }

    const LMat q = RebuildQ(a, c);
    LMat r(n, n);
    for (int i = 0; i < n; ++i) {
      r(i, i) = d[i];
      for (int j = i + 1; j < n; ++j) r(i, j) = a[i][j];
    }
    const LMat a_exact(z.a);
    const long double err = nms::crosscheck::Distance(q * r, a_exact);
    const long double norm = nms::crosscheck::Frobenius(a_exact);
    if (z.zero) {
      EXPECT_EQ(err, 0.0L) << z.name;
    } else {
      residual.Check(static_cast<double>(err / (norm * n * kEps)), z.name);
    }
    const long double orth =
        nms::crosscheck::Distance(nms::crosscheck::Transpose(q) * q, LMat::Identity(n));
    orthogonality.Check(static_cast<double>(orth / (n * kEps)), z.name);
  }
}

}  // namespace
