// Cross-checks of the condition number, determinant and inverse against
// LAPACK on the large square zoo: the inverse's residual and its agreement
// with LAPACK's LU solve, the determinant against the diagonal of LAPACK's
// LU factor, and the condition number against LAPACK's singular values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crosscheck/ref_lapack.h"
#include "crosscheck/ref_zoo.h"
#include "matrix/matutl02.h"
#include "testing/tolerances.h"

namespace {

using nms::crosscheck::kEps;
using nms::crosscheck::LMat;
using nms::crosscheck::RatioRecord;
using nms::crosscheck::ZooMatrix;

// ||A*Ainv - I|| / (||A|| ||Ainv|| n eps) and ||Ainv*A - I|| / (the same):
// the normwise residuals of an inverse from Gauss-Jordan elimination with
// full pivoting stay of order 1 on this zoo (a wrong inverse gives order
// 1/eps). That is this zoo's
// finding, not a property of the method: Gauss-Jordan elimination is not
// backward stable (Kahan's matrix of order 60 takes its solve's residual
// ratio to about 3e3; crosscheck/solvers_crosscheck_test.cc).
constexpr double kInverseResidualLimit = nms::test_support::kBackwardErrorLimit;

// Where cond * n * eps is at most this, the inverse is compared with LAPACK's:
// the bound below still promises several correct digits.
constexpr double kWellConditioned = 1e-4;

// ||Ainv - X_lapack|| / ||X_lapack|| <= kForwardErrorLimit * cond * n * eps:
// both inverses have residuals of order n * eps on this zoo (above), so their
// forward errors are bounded by the condition number times n * eps.
constexpr double kForwardErrorLimit = nms::test_support::kBackwardErrorLimit;

// |det - det_lapack| / (n eps sigma_1 * sigma_1 * ... * sigma_{n-1}): a
// backward error E of size n eps ||A|| moves the determinant by at most
// |adj(A) : E| <= sigma_1 ... sigma_{n-1} * ||E||, which bounds the distance
// of two backward-stable LU determinants, singular matrices included (for a
// regular one it is cond * n * eps relative to |det|).
constexpr double kDeterminantLimit = nms::test_support::kBackwardErrorLimit;

// The guard cond adds to the smallest singular value.
constexpr double kGuard = 1e-100;

// |s - s_lapack| / ((sigma_max + s_lapack) n eps), s = sigma_min + kGuard:
// a backward-stable decomposition moves every singular value by at most a
// small multiple of n eps sigma_max (Weyl), and the largest by n eps of
// itself.
constexpr double kSingularValueLimit = nms::test_support::kBackwardErrorLimit;

double Condition(const std::vector<double>& s) { return s.front() / s.back(); }

TEST(InvmatZoo, ResidualsAndAgreementWithLapack) {
  RatioRecord right("invmat ||A Ainv - I|| / (||A|| ||Ainv|| n eps)", kInverseResidualLimit);
  RatioRecord left("invmat ||Ainv A - I|| / (||A|| ||Ainv|| n eps)", kInverseResidualLimit);
  RatioRecord agree("invmat ||Ainv - X_dgesv|| / (||X_dgesv|| cond n eps)", kForwardErrorLimit);
  int screened = 0, candidates = 0;
  for (const ZooMatrix& z : nms::crosscheck::SquareZoo()) {
    if (z.zero) continue;  // gaussj refuses it
    ++candidates;
    if (!nms::crosscheck::GaussjRunsThrough(z)) {
      ++screened;
      continue;
    }
    const int n = z.a.nrows();
    NRMat<double> a(z.a);
    NRMat<double> inverse(n, n);
    invmat(a, inverse);
    const LMat la(z.a), li(inverse), id = LMat::Identity(n);
    const long double scale =
        nms::crosscheck::Frobenius(la) * nms::crosscheck::Frobenius(li) * n * kEps;
    right.Check(static_cast<double>(nms::crosscheck::Distance(la * li, id) / scale), z.name);
    left.Check(static_cast<double>(nms::crosscheck::Distance(li * la, id) / scale), z.name);

    const double cond = Condition(nms::crosscheck::LapackSingularValues(z.a));
    if (!(cond * n * kEps <= kWellConditioned)) continue;
    NRMat<double> x(n, n);
    ASSERT_TRUE(nms::crosscheck::LapackLuSolve(z.a, nms::test_support::Identity(n), x)) << z.name;
    const LMat lx(x);
    agree.Check(
        static_cast<double>(nms::crosscheck::Distance(li, lx) / nms::crosscheck::Frobenius(lx)) /
            (cond * n * kEps),
        z.name);
  }
  std::printf("[  note    ] %d rank-deficient matrices screened out (exact zero pivot)\n",
              screened);
  // Most of the zoo is well conditioned: at least half of it is compared.
  EXPECT_GE(agree.cases(), candidates / 2);
}

TEST(DetmatZoo, AgreesWithTheDiagonalOfLapacksLu) {
  RatioRecord record("detmat |det - det_dgetrf| / (n eps sigma_1 ... sigma_{n-1})",
                     kDeterminantLimit);
  int out_of_range = 0;
  for (const ZooMatrix& z : nms::crosscheck::SquareZoo()) {
    const int n = z.a.nrows();
    if (n < 2 || z.zero) continue;  // refused, or a zero row ending in the kit
    const nms::crosscheck::LapackDet ref = nms::crosscheck::LapackDeterminant(z.a);
    NRMat<double> a(z.a);
    const double det = detmat(a);
    if (!ref.in_range) {
      // A partial product leaves the normal range of double, where the double
      // product in the same order overflows or loses digits: not compared.
      ++out_of_range;
      continue;
    }
    const std::vector<double> s = nms::crosscheck::LapackSingularValues(z.a);
    long double bound = n * kEps * static_cast<long double>(s[0]);
    for (int i = 0; i + 1 < n; ++i) bound *= s[static_cast<std::size_t>(i)];
    record.Check(static_cast<double>(std::fabs(det - ref.det) / bound), z.name);
  }
  std::printf("[  note    ] %d determinants beyond the range of double not compared\n",
              out_of_range);
}

TEST(CondZoo, AgreesWithLapacksSingularValues) {
  RatioRecord record("cond |s - s_dgesdd| / ((sigma_max + s_dgesdd) n eps), s = sigma_min + 1e-100",
                     kSingularValueLimit);
  for (const ZooMatrix& z : nms::crosscheck::SquareZoo()) {
    const int n = z.a.nrows();
    NRMat<double> a(z.a);
    const double c = cond(a);
    if (z.zero) {
      EXPECT_EQ(c, 0.0) << z.name;
      continue;
    }
    const std::vector<double> s = nms::crosscheck::LapackSingularValues(z.a);
    const long double sigma_max = s.front();
    const long double s_ref = static_cast<long double>(s.back()) + kGuard;
    // cond = sigma_max / (sigma_min + guard) of the kit's decomposition; with
    // LAPACK's sigma_max in its place this recovers the guarded smallest value
    // to n eps of itself.
    const long double s_kit = sigma_max / c;
    record.Check(static_cast<double>(std::fabs(s_kit - s_ref) / ((sigma_max + s_ref) * n * kEps)),
                 z.name);
  }
}

}  // namespace
