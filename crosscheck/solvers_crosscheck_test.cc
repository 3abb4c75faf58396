// Cross-checks of the solve unit against LAPACK: the square solves' backward
// errors on the large zoo and their agreement with LAPACK's LU and QR solves
// where the system is well conditioned; the pseudo-inverse against LAPACK's
// minimum-norm least-squares solve and the Moore-Penrose conditions on
// matrices of every shape up to 200 x 120.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "crosscheck/ref_lapack.h"
#include "crosscheck/ref_zoo.h"
#include "kit/nr.h"
#include "solvers/solve.h"
#include "testing/tolerances.h"

namespace {

using nms::test_support::AllZero;
using nms::crosscheck::kEps;
using nms::crosscheck::LMat;
using nms::crosscheck::RatioRecord;
using nms::crosscheck::ZooMatrix;
using nms::test_support::Asymmetry;

// ||A*x - b|| / (||A|| ||x|| n eps). LU with partial pivoting and Householder
// QR are backward stable, so the ratio stays of order 1 even on singular and
// graded matrices. Gauss-Jordan elimination is not backward stable,
// full pivoting or not (its residual may grow with the condition number;
// Higham, Accuracy and Stability of Numerical Algorithms, 2nd ed., sec.
// 14.4): it stays as small as LU's on every matrix of this zoo, Hilbert
// matrices of condition 1e18 included, and is held to the same limit here,
// but Kahan's matrix below takes it far beyond that limit.
using nms::test_support::kBackwardErrorLimit;

// A system counts as well conditioned when cond * n * eps is at most this:
// the forward-error bound below then still promises several correct digits.
constexpr double kWellConditioned = 1e-4;

// ||x - x_lapack|| / ||x_lapack|| <= kForwardErrorLimit * cond * n * eps: the
// forward error of two backward-stable solves of one system is bounded by the
// condition number times their backward errors.
constexpr double kForwardErrorLimit = nms::test_support::kBackwardErrorLimit;

// The pseudo-inverse cuts singular values absolutely: w*w > 1e-16, that is
// w > 1e-8, on the direct path; on the wide path the cut-off acts on A^T*A,
// whose singular values are the squares of A's: w > 1e-4.
constexpr double kDirectCut = 1e-8;
constexpr double kWideCut = 1e-4;

// Matrices with a singular value within this factor of the cut-off are not
// compared with LAPACK: which side of the cut it falls on depends on
// rounding, and the two answers then differ by design.
constexpr double kCutMargin = 100;

// ||P - P_lapack|| / ||P_lapack|| <= kPseudoinverseLimit * kappa * max(m, n) * eps,
// kappa = sigma_max / (smallest kept sigma), and kappa^2 on the wide path,
// which forms A^T*A. The pseudo-inverse's perturbation bound (Wedin) has a
// constant below 2; the limit leaves room for the two decompositions' own
// constants.
constexpr double kPseudoinverseLimit = nms::test_support::kBackwardErrorLimit;

// Each Moore-Penrose residual divided by the norms it is made of and by
// max(m, n) * eps, e.g. ||A P A - A|| / (||A|| ||P|| ||A|| max(m, n) eps): of
// order 1 on the direct path. On the wide path P carries the error of A^T*A,
// and the ratios may grow with kappa^2 (as the forward error does).
constexpr double kMoorePenroseLimit = nms::test_support::kBackwardErrorLimit;

using Solver = void (*)(NRMat<double>&, NRVec<double>&, NRVec<double>&);

struct NamedSolver {
  const char* name;
  Solver solve;
};

const NamedSolver kSolvers[] = {{"LUsolve", LUsolve}, {"QRsolve", QRsolve}, {"GJsolve", GJsolve}};

// A right-hand side with a known solution: b = A*x for a random x, each
// element rounded once from long double.
NRVec<double> RightHandSide(const NRMat<double>& a, std::uint64_t seed) {
  const int n = a.nrows();
  const NRVec<double> x = nms::test_support::RandomVector(a.ncols(), seed);
  NRVec<double> b(n);
  for (int i = 0; i < n; ++i) {
    long double sum = 0.0L;
    for (int j = 0; j < a.ncols(); ++j) sum += static_cast<long double>(a[i][j]) * x[j];
    b[i] = static_cast<double>(sum);
  }
  return b;
}

double Condition(const std::vector<double>& s) {
  return s.empty() ? std::numeric_limits<double>::infinity() : s.front() / s.back();
}

// QRsolve aborts where qrdcmp flags the matrix, GJsolve ends the process on
// an exactly zero pivot: the rank-deficient matrices are screened for both.
bool Solvable(const NamedSolver& solver, const ZooMatrix& z) {
  if (!z.deficient) return true;
  if (solver.solve == QRsolve) return !nms::crosscheck::QrdcmpFlagsSingular(z);
  if (solver.solve == GJsolve) return nms::crosscheck::GaussjRunsThrough(z);
  return true;
}

// Kahan's matrix of order n: upper triangular, row i scaled by s^i, with 1 on
// the diagonal and -c above it (c = cos(theta), s = sin(theta)). Complete
// pivoting leaves it in place, and LU solves it by back substitution, which
// is backward stable; Gauss-Jordan's elimination above the diagonal is not.
NRMat<double> Kahan(int n, double theta) {
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  NRMat<double> k(0.0, n, n);
  double scale = 1.0;
  for (int i = 0; i < n; ++i) {
    k[i][i] = scale;
    for (int j = i + 1; j < n; ++j) k[i][j] = -c * scale;
    scale *= s;
  }
  return k;
}

TEST(SquareSolvesKahan, GaussJordanIsNotBackwardStable) {
  // On Kahan's matrix of order 60 LU's ratio is about 2e-3 and
  // Gauss-Jordan's about 3e3: LU stays within the limit of a backward-stable
  // solve, Gauss-Jordan goes well beyond it. A Gauss-Jordan written
  // independently behaves the same; it is the method's, not a fault.
  constexpr int kOrder = 60;
  constexpr double kTheta = 1.2;
  const NRMat<double> a = Kahan(kOrder, kTheta);
  const NRVec<double> b0 = RightHandSide(a, 61);
  const long double norm_a = nms::crosscheck::Frobenius(LMat(a));
  auto ratio = [&](void (*solve)(NRMat<double>&, NRVec<double>&, NRVec<double>&)) {
    NRMat<double> m(a);
    NRVec<double> b(b0);
    NRVec<double> x(kOrder);
    solve(m, b, x);
    return static_cast<double>(nms::crosscheck::ResidualNorm(a, x, b0) /
                               (norm_a * nms::crosscheck::Norm(x) * kOrder * kEps));
  };
  const double lu = ratio(LUsolve);
  const double gj = ratio(GJsolve);
  std::printf("[  ratio   ] Kahan %d: LUsolve %.3g, GJsolve %.3g\n", kOrder, lu, gj);
  EXPECT_LT(lu, kBackwardErrorLimit);
  EXPECT_GT(gj, kBackwardErrorLimit);
}

TEST(SquareSolvesZoo, BackwardErrors) {
  RatioRecord lu("LUsolve ||A x - b|| / (||A|| ||x|| n eps)", kBackwardErrorLimit);
  RatioRecord qr("QRsolve ||A x - b|| / (||A|| ||x|| n eps)", kBackwardErrorLimit);
  RatioRecord gj("GJsolve ||A x - b|| / (||A|| ||x|| n eps)", kBackwardErrorLimit);
  RatioRecord* records[] = {&lu, &qr, &gj};
  int screened = 0;
  std::uint64_t seed = 500;
  for (const ZooMatrix& z : nms::crosscheck::SquareZoo()) {
    if (z.zero) continue;  // every solve refuses a zero row or column
    const int n = z.a.nrows();
    const NRVec<double> b0 = RightHandSide(z.a, ++seed);
    const long double norm_a = nms::crosscheck::Frobenius(LMat(z.a));
    for (int s = 0; s < 3; ++s) {
      const NamedSolver& solver = kSolvers[s];
      if (!Solvable(solver, z)) {
        ++screened;
        continue;
      }
      NRMat<double> a(z.a);
      NRVec<double> b(b0);
      NRVec<double> x(n);
      solver.solve(a, b, x);
      records[s]->Check(static_cast<double>(nms::crosscheck::ResidualNorm(z.a, x, b0) /
                                            (norm_a * nms::crosscheck::Norm(x) * n * kEps)),
                        z.name);
    }
  }
  std::printf(
      "[  note    ] %d rank-deficient solves screened out (exact zero pivot or R[n-1][n-1])\n",
      screened);
}

TEST(SquareSolvesZoo, AgreeWithLapackLuAndQrWhereWellConditioned) {
  RatioRecord vs_lu("||x - x_dgesv|| / (||x_dgesv|| cond n eps)", kForwardErrorLimit);
  RatioRecord vs_qr("||x - x_dgels|| / (||x_dgels|| cond n eps)", kForwardErrorLimit);
  std::uint64_t seed = 600;
  int candidates = 0;
  for (const ZooMatrix& z : nms::crosscheck::SquareZoo()) {
    if (z.zero) continue;
    ++candidates;
    const int n = z.a.nrows();
    const double cond = Condition(nms::crosscheck::LapackSingularValues(z.a));
    const NRVec<double> b0 = RightHandSide(z.a, ++seed);
    if (!(cond * n * kEps <= kWellConditioned)) continue;
    NRVec<double> x_lu(n), x_qr(n);
    ASSERT_TRUE(nms::crosscheck::LapackLuSolve(z.a, b0, x_lu)) << z.name;
    ASSERT_TRUE(nms::crosscheck::LapackQrSolve(z.a, b0, x_qr)) << z.name;
    const double scale = cond * n * kEps;
    for (const NamedSolver& solver : kSolvers) {
      NRMat<double> a(z.a);
      NRVec<double> b(b0);
      NRVec<double> x(n);
      solver.solve(a, b, x);
      const std::string where = z.name + " " + solver.name;
      vs_lu.Check(nms::crosscheck::RelativeDistance(x, x_lu) / scale, where);
      vs_qr.Check(nms::crosscheck::RelativeDistance(x, x_qr) / scale, where);
    }
  }
  // Most of the zoo is well conditioned: at least half of it is compared.
  EXPECT_GE(vs_lu.cases(), 3 * candidates / 2);
}

// What the zoo's spectrum says about one pseudo-inverse.
struct Spectrum {
  bool wide;   // m < n: the path through A^T*A
  double cut;  // the cut-off in terms of A's singular values
  int kept;    // singular values above it
  double sigma_max;
  double kappa;    // sigma_max / smallest kept, raised to 2 on the wide path
  bool ambiguous;  // a singular value near the cut-off
  double noise;    // the level of the rounding noise that stands for zero singular values
  bool noisy;      // that noise may reach the cut-off
};

// `normal`: the pseudo-inverse is formed through A^T*A, as for every wide A
// and for psinv called directly.
Spectrum SpectrumOf(const NRMat<double>& a, bool normal) {
  const int m = a.nrows(), n = a.ncols();
  const std::vector<double> s = nms::crosscheck::LapackSingularValues(a);
  Spectrum sp{};
  sp.wide = normal;
  sp.cut = normal ? kWideCut : kDirectCut;
  sp.sigma_max = s.empty() ? 0.0 : s.front();
  for (double sigma : s) {
    if (sigma > sp.cut) ++sp.kept;
    if (sigma > sp.cut / kCutMargin && sigma < sp.cut * kCutMargin) sp.ambiguous = true;
  }
  // The singular values that are zero in exact arithmetic come out of the
  // decomposition as rounding noise of the order of max(m, n) * eps times the
  // largest: those of a rank-deficient A on the direct path, and through
  // A^T*A those of A^T*A, which has n - m of them for a wide A (and more when
  // A is rank-deficient), at the level of max(m, n) * eps * sigma_max^2.
  const bool deficient = sp.kept < std::min(m, n);
  if (normal && (m < n || deficient)) {
    sp.noise = std::max(m, n) * kEps * sp.sigma_max * sp.sigma_max;
    sp.noisy = sp.noise * kCutMargin >= kWideCut * kWideCut;
  } else if (deficient) {
    sp.noise = std::max(m, n) * kEps * sp.sigma_max;
    sp.noisy = sp.noise * kCutMargin >= kDirectCut;
  }
  if (sp.kept > 0) {
    sp.kappa = sp.sigma_max / s[static_cast<std::size_t>(sp.kept - 1)];
    if (normal) sp.kappa *= sp.kappa;
  }
  return sp;
}

Spectrum SpectrumOf(const NRMat<double>& a) { return SpectrumOf(a, a.nrows() < a.ncols()); }

// P created by the test and filled with NaN, so that an element left
// unwritten shows.
NRMat<double> PseudoInverse(const NRMat<double>& a_in) {
  NRMat<double> a(a_in);
  NRMat<double> p(std::numeric_limits<double>::quiet_NaN(), a.ncols(), a.nrows());
  pseudoinv(a, p);
  EXPECT_TRUE(nms::test_support::SameBits(a, a_in));
  return p;
}

// Compares a pseudo-inverse p of z with LAPACK's under the same cut-off:
// exactly zero when every singular value is cut; skipped (and counted) near
// the cut-off, where the two answers differ by design, and where the rounding
// noise may reach it, where which values count as noise is a matter of chance.
void CheckAgainstLapack(const ZooMatrix& z, const NRMat<double>& p, const Spectrum& sp,
                        RatioRecord& record, int& skipped) {
  const int m = z.a.nrows(), n = z.a.ncols();
  if (sp.kept == 0) {
    EXPECT_TRUE(AllZero(p)) << z.name;
    return;
  }
  if (sp.ambiguous || sp.noisy) {
    std::printf("[  note    ] %s not compared: %s\n", z.name.c_str(),
                sp.ambiguous ? "a singular value near the cut-off" : "noise may reach the cut-off");
    ++skipped;
    return;
  }
  NRMat<double> ref(n, m);
  int rank = -1;
  ASSERT_TRUE(nms::crosscheck::LapackPseudoInverse(z.a, sp.cut / sp.sigma_max, ref, rank))
      << z.name;
  EXPECT_EQ(rank, sp.kept) << z.name;
  const LMat lref(ref);
  const double err = static_cast<double>(nms::crosscheck::Distance(LMat(p), lref) /
                                         nms::crosscheck::Frobenius(lref));
  record.Check(err / (sp.kappa * std::max(m, n) * kEps), z.name);
}

TEST(PseudoinvZoo, AgreesWithLapackMinimumNormSolve) {
  RatioRecord direct("pseudoinv ||P - P_dgelsd|| / (||P_dgelsd|| kappa max(m,n) eps)",
                     kPseudoinverseLimit);
  RatioRecord wide("pseudoinv wide ||P - P_dgelsd|| / (||P_dgelsd|| kappa^2 max(m,n) eps)",
                   kPseudoinverseLimit);
  int skipped = 0;
  for (const ZooMatrix& z : nms::crosscheck::ShapeZoo()) {
    const Spectrum sp = SpectrumOf(z.a);
    CheckAgainstLapack(z, PseudoInverse(z.a), sp, sp.wide ? wide : direct, skipped);
  }
  EXPECT_LE(skipped, 2);
}

// psinv called directly on the square and wide matrices of the zoo: the
// same pseudo-inverse through A^T*A, with its cut-off near 1e-4.
TEST(PsinvZoo, SquareAndWideAgreeWithLapackMinimumNormSolve) {
  RatioRecord record("psinv ||P - P_dgelsd|| / (||P_dgelsd|| kappa^2 max(m,n) eps)",
                     kPseudoinverseLimit);
  int skipped = 0;
  for (const ZooMatrix& z : nms::crosscheck::ShapeZoo()) {
    if (z.a.nrows() > z.a.ncols()) continue;  // psinv refuses a tall A
    NRMat<double> a(z.a);
    NRMat<double> p(std::numeric_limits<double>::quiet_NaN(), a.ncols(), a.nrows());
    psinv(a, p);
    EXPECT_TRUE(nms::test_support::SameBits(a, z.a)) << z.name;
    CheckAgainstLapack(z, p, SpectrumOf(z.a, true), record, skipped);
  }
  EXPECT_LE(skipped, 3);
}

TEST(PseudoinvZoo, MoorePenroseConditionsOnTheLargeZoo) {
  RatioRecord direct("pseudoinv max Moore-Penrose ratio / (max(m,n) eps)", kMoorePenroseLimit);
  RatioRecord wide("pseudoinv wide max Moore-Penrose ratio / (kappa^2 max(m,n) eps)",
                   kMoorePenroseLimit);
  for (const ZooMatrix& z : nms::crosscheck::ShapeZoo()) {
    const int m = z.a.nrows(), n = z.a.ncols();
    const Spectrum sp = SpectrumOf(z.a);
    if (sp.kept == 0) continue;  // P = 0, seen above
    if (sp.noisy) continue;      // which side of the cut-off the noise falls on is chance
    const LMat a(z.a), p(PseudoInverse(z.a));
    const long double na = nms::crosscheck::Frobenius(a), np = nms::crosscheck::Frobenius(p);
    const LMat ap = a * p, pa = p * a;
    const double scale = std::max(m, n) * kEps;
    const double ratios[] = {
        static_cast<double>(nms::crosscheck::Distance(ap * a, a) / (na * np * na)),
        static_cast<double>(nms::crosscheck::Distance(pa * p, p) / (np * na * np)),
        static_cast<double>(Asymmetry(ap) / (na * np)),
        static_cast<double>(Asymmetry(pa) / (np * na)),
    };
    const double worst = *std::max_element(std::begin(ratios), std::end(ratios)) / scale;
    if (sp.wide) {
      wide.Check(worst / sp.kappa, z.name);
    } else {
      direct.Check(worst, z.name);
    }
  }
}

// On the wide path the cut-off is applied to the singular values of A^T*A,
// which for m < n always has n - m singular values that are zero in exact
// arithmetic and come out as rounding noise near max(m, n) * eps *
// sigma_max^2. The absolute cut-off alone would keep that noise once
// sigma_max exceeds about 1e3 and invert it; the noise floor relative to the
// largest singular value drops it, so even a 2 x 3 matrix of full row rank
// with elements near 1e150 gets A*P equal to the identity.
TEST(PseudoinvZoo, WideMatrixOfLargeNormDropsTheNoiseOfAtA) {
  // Identity limit: kappa^2 * n * eps with kappa near 3 for these matrices.
  constexpr double kIdentityLimit = 1e-12;
  for (double scale : {1.0, 1e4, 1e6, 1e150}) {
    NRMat<double> a =
        nms::crosscheck::Scaled(nms::test_support::FromRows({{1, 0, 2}, {-1, 3, 1}}), scale);
    const LMat ap = LMat(a) * LMat(PseudoInverse(a));
    EXPECT_LT(static_cast<double>(nms::crosscheck::Distance(ap, LMat::Identity(2))), kIdentityLimit)
        << "scale " << scale;
  }
  const NRMat<double> huge = nms::crosscheck::Scaled(nms::test_support::RandomMatrix(40, 60, 9000),
                                                     nms::crosscheck::kHugeScale);
  const Spectrum sp = SpectrumOf(huge);
  NRMat<double> ref(60, 40);
  int rank = -1;
  ASSERT_TRUE(nms::crosscheck::LapackPseudoInverse(huge, sp.cut / sp.sigma_max, ref, rank));
  const LMat lref(ref);
  const double err =
      static_cast<double>(nms::crosscheck::Distance(LMat(PseudoInverse(huge)), lref) /
                          nms::crosscheck::Frobenius(lref));
  EXPECT_LT(err / (sp.kappa * 60 * kEps), kPseudoinverseLimit);
}

}  // namespace
