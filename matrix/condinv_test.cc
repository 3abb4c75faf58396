/*
 * Checks cond, detmat and invmat on matrices whose answers are known in advance. Householder and
 * Spectral build a dense matrix from chosen eigenvalues, so its condition number and determinant
 * follow from that list, while small literal matrices cover the exact results. Calls that must end
 * the process go through ExpectAbortLine when the operation's own shape check refuses, and through
 * ExpectKitFailure when the routine underneath gives up. Several tests copy the argument first and
 * compare bits afterwards, because the operations take it by non-const reference yet must leave it
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "matrix/matutl02.h"
#include "testing/child.h"
#include "testing/outcomes.h"
#include "testing/test_matrices.h"
#include "testing/tolerances.h"

namespace {

using nms::test_support::ExpectKitFailure;
using nms::test_support::FromRows;
using nms::test_support::kEps;
using nms::test_support::RunChild;
using nms::test_support::SameBits;

// Relative error allowed in a condition number or determinant computed from a
// matrix built as Q*D*Q^T: building it rounds each element (error about
// n*eps*||A||), which moves the singular values by as much; relative to the
// smallest one that is up to n*eps*cond. The factor 64 covers the
// decomposition's own backward error.
constexpr double kSpectralTolerance = 64;
// ||A*Ainv - I|| / (||A|| ||Ainv|| n eps) for the computed inverse.
using nms::test_support::kBackwardErrorLimit;

// The Householder reflector Q = I - 2 u u^T / (u^T u): symmetric, orthogonal.
NRMat<double> Householder(const std::vector<double>& u) {
  const int n = static_cast<int>(u.size());
  // u must not be all zeros, since uu is a divisor. For {1, -2, 3, 0.5} it is 1 + 4 + 9 + 0.25 =
  // 14.25.
  double uu = 0.0;
  for (double x : u) uu += x * x;
  NRMat<double> q(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) q[i][j] = (i == j ? 1.0 : 0.0) - 2.0 * u[i] * u[j] / uu;
  }
  return q;
}

// Q * diag(d) * Q^T for a symmetric orthogonal Q, accumulated in long double.
NRMat<double> Spectral(const NRMat<double>& q, const std::vector<double>& d) {
  const int n = q.nrows();
  NRMat<double> a(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      long double s = 0.0L;
      // Column k of q is the eigenvector for d[k], so the singular values of the result are the
      // absolute values of d. d needs at least n entries.
      for (int k = 0; k < n; ++k) s += static_cast<long double>(q[i][k]) * d[k] * q[j][k];
      a[i][j] = static_cast<double>(s);
    }
  }
  return a;
}

// Runs the call in a child process because the abort would otherwise end the test program. The
// output must equal the line exactly, so anything printed before the refusal also fails the check.
void ExpectAbortLine(const std::function<void()>& call, const std::string& line) {
  auto r = RunChild(call);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out, line + "\n");
}

TEST(Cond, KnownConditionNumbers) {
  NRMat<double> identity = nms::test_support::Identity(4);
  EXPECT_EQ(cond(identity), 1.0);
  NRMat<double> diag = FromRows({{2, 0}, {0, 0.5}});
  EXPECT_NEAR(cond(diag), 4.0, 4 * kEps * 4.0);
  NRMat<double> rank_one = FromRows({{3, 0}, {0, 0}});
  // The smallest singular value is 0, so the guard alone divides: 3 / 1e-100 = 3e100.
  EXPECT_NEAR(cond(rank_one), 3e100, 4 * kEps * 3e100);
  NRMat<double> zero(0.0, 2, 2);
  // With every singular value 0 the quotient is 0 / 1e-100 = 0, so a zero matrix does not report a
  // huge condition number.
  EXPECT_EQ(cond(zero), 0.0);
  NRMat<double> one = FromRows({{-5.0}});
  EXPECT_EQ(cond(one), 1.0);

  const NRMat<double> q = Householder({1, -2, 3, 0.5});
  const std::vector<double> d = {10, 1, 0.1, 2};
  NRMat<double> a = Spectral(q, d);
  const NRMat<double> before(a);
  // The expected value is 10 / 0.1 = 100. The tolerance holds 100 twice: once as the condition
  // number that amplifies the rounding, once to turn a relative error into an absolute one.
  EXPECT_NEAR(cond(a), 100.0, kSpectralTolerance * 4 * kEps * 100.0 * 100.0);
  EXPECT_TRUE(SameBits(a, before));
}

TEST(Detmat, KnownDeterminants) {
  NRMat<double> a = FromRows({{1, 2}, {3, 4}});
  const NRMat<double> before(a);
  EXPECT_NEAR(detmat(a), -2.0, 8 * kEps);
  EXPECT_TRUE(SameBits(a, before));

  NRMat<double> swap = FromRows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
  // One row interchange gives parity -1; the cycle below needs two, which brings the sign back to
  // +1.
  EXPECT_EQ(detmat(swap), -1.0);
  NRMat<double> cycle = FromRows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}});
  EXPECT_EQ(detmat(cycle), 1.0);
  NRMat<double> diag = FromRows({{2, 0, 0}, {0, -3, 0}, {0, 0, 0.5}});
  EXPECT_EQ(detmat(diag), -3.0);

  // det(Q D Q^T) = det(D) for an orthogonal Q (det Q = -1 twice).
  const NRMat<double> q = Householder({2, 1, -1, 3, 1});
  NRMat<double> s = Spectral(q, {4, 0.5, 3, -2, 1.5});
  // Largest over smallest magnitude in the list: 4 / 0.5. The determinant is 4 * 0.5 * 3 * -2 *
  // 1.5 = -18.
  const double cond_s = 8.0;
  EXPECT_NEAR(detmat(s), -18.0, kSpectralTolerance * 5 * kEps * cond_s * 18.0);

  // The leading square block of a wide matrix.
  NRMat<double> wide = FromRows({{1, 2, 100}, {3, 4, -7}});
  EXPECT_NEAR(detmat(wide), -2.0, 8 * kEps);
}

TEST(Detmat, ProductOrderFromTheParityUp) {
  // Pivots 3 and 2/3 (rounded) after one interchange: det = (2/3)*(3*(-1)).
  NRMat<double> a = FromRows({{1, 2}, {3, 4}});
  // Written in the elimination's own order, multiplier 1/3 first and then times 4, because the
  // bitwise comparison would notice a differently rounded 2/3.
  const double u11 = 2.0 - (1.0 / 3.0) * 4.0;
  EXPECT_TRUE(SameBits(detmat(a), u11 * (3.0 * -1.0)));
}

TEST(Detmat, SingularWithoutZeroRowIsTinyNotZero) {
  NRMat<double> a = FromRows({{1, 2}, {2, 4}});
  const double det = detmat(a);
  // Elimination cancels the second pivot exactly (2 - 0.5 * 4 = 0), so the nonzero result comes
  // from ludcmp, not from rounding. Callers therefore cannot detect a singular matrix by comparing
  // the determinant with 0.
  EXPECT_NE(det, 0.0);
  EXPECT_LT(std::fabs(det), 1e-15);
}

TEST(Detmat, ZeroRowEndsThroughTheKit) {
  ExpectKitFailure(
      [] {
        NRMat<double> a = FromRows({{1, 2, 3}, {0, 0, 0}, {4, 5, 6}});
        // detmat checks only the shape, so the zero row is first noticed inside ludcmp.
        detmat(a);
      },
      "Singular matrix in routine ludcmp");
}

TEST(Invmat, InverseTimesAIsTheIdentity) {
  std::vector<NRMat<double>> matrices;
  matrices.push_back(Spectral(Householder({1, -2, 3, 0.5}), {10, 1, 0.1, 2}));
  matrices.push_back(nms::test_support::RandomMatrix(25, 25, 77));
  // Taking 1e-3 as the first pivot would need a multiplier of 1000, so this matrix exercises the
  // choice of pivot.
  matrices.push_back(FromRows({{1e-3, 1}, {1, 1}}));
  for (auto& a : matrices) {
    const int n = a.nrows();
    const NRMat<double> before(a);
    // The target must already have the right size: invmat refuses a mismatch instead of resizing.
    NRMat<double> inverse(n, n);
    invmat(a, inverse);
    EXPECT_TRUE(SameBits(a, before));
    const double ratio =
        nms::test_support::ProductMinusNorm(inverse, a, nms::test_support::Identity(n)) /
        (nms::test_support::Frobenius(a) * nms::test_support::Frobenius(inverse) * n * kEps);
    EXPECT_LT(ratio, kBackwardErrorLimit) << "n = " << n;
  }
}

TEST(Invmat, ExactInversesAndInPlace) {
  NRMat<double> perm = FromRows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}});
  NRMat<double> inverse(3, 3);
  invmat(perm, inverse);
  EXPECT_TRUE(nms::test_support::SameValues(inverse, FromRows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}})));

  NRMat<double> diag = FromRows({{4, 0}, {0, -0.5}});
  // Passing one matrix as both arguments works because invmat inverts a copy and assigns the
  // target last.
  invmat(diag, diag);
  EXPECT_TRUE(nms::test_support::SameValues(diag, FromRows({{0.25, 0}, {0, -2}})));

  // Same result in place as into a separate matrix.
  NRMat<double> a = nms::test_support::RandomMatrix(6, 6, 9);
  NRMat<double> separate(6, 6);
  // This call has to come first, since the next one overwrites a.
  invmat(a, separate);
  invmat(a, a);
  EXPECT_TRUE(SameBits(a, separate));
}

TEST(Invmat, SingularEndsThroughTheKit) {
  ExpectKitFailure(
      [] {
        // For this same matrix detmat returns a tiny value, whereas gaussj ends the process.
        NRMat<double> a = FromRows({{1, 2}, {2, 4}});
        NRMat<double> inverse(2, 2);
        invmat(a, inverse);
      },
      "gaussj: Singular Matrix");
}

TEST(ShapeChecks, EachOperationRefusesWithItsLine) {
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* line;
  };
  // Each entry is meant to trip a particular clause of a shape check. The 0x0 matrices pass the
  // comparisons of rows with columns and are stopped only by the size test, and detmat refuses 1x1
  // as well because it requires at least two rows.
  const std::vector<Case> cases = {
      {"cond 2x3",
       [] {
         NRMat<double> a(1.0, 2, 3);
         cond(a);
       },
       "Matrix/vector dimension error in cond. "},
      {"cond 0x0",
       [] {
         NRMat<double> a(0, 0);
         cond(a);
       },
       "Matrix/vector dimension error in cond. "},
      {"detmat 1x1",
       [] {
         NRMat<double> a(1.0, 1, 1);
         detmat(a);
       },
       "Matrix/vector dimension error in detmat. "},
      {"detmat 0x0",
       [] {
         NRMat<double> a(0, 0);
         detmat(a);
       },
       "Matrix/vector dimension error in detmat. "},
      {"detmat 3x2",
       [] {
         NRMat<double> a(1.0, 3, 2);
         detmat(a);
       },
       "Matrix/vector dimension error in detmat. "},
      {"invmat 3x3 into 2x2",
       [] {
         NRMat<double> a(1.0, 3, 3), b(2, 2);
         invmat(a, b);
       },
       "Matrix/vector dimension error in invmat. "},
      {"invmat 2x3",
       [] {
         NRMat<double> a(1.0, 2, 3), b(2, 2);
         invmat(a, b);
       },
       "Matrix/vector dimension error in invmat. "},
      {"invmat into 2x3",
       [] {
         // A itself is acceptable here; only the target's column count is wrong.
         NRMat<double> a(1.0, 2, 2), b(2, 3);
         invmat(a, b);
       },
       "Matrix/vector dimension error in invmat. "},
      {"invmat 0x0",
       [] {
         NRMat<double> a(0, 0), b(0, 0);
         invmat(a, b);
       },
       "Matrix/vector dimension error in invmat. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAbortLine(c.call, c.line);
  }
}

}  // namespace
