// Tests of the pseudo-inverse: the four Moore-Penrose conditions on tall,
// square and wide matrices, the absolute cut-off on both paths, and the shape
// failures as a user sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "solvers/pseudoinv_internal.h"
#include "solvers/solve.h"
#include "testing/child.h"
#include "testing/long_double.h"
#include "testing/outcomes.h"
#include "testing/test_matrices.h"
#include "testing/tolerances.h"

namespace {

using nms::test_support::AllZero;
using nms::test_support::Asymmetry;
using nms::test_support::Distance;
using nms::test_support::ExpectQuietReturn;
using nms::test_support::Frobenius;
using nms::test_support::FromRows;
using nms::test_support::kEps;
using nms::test_support::LMat;
using nms::test_support::LowRank;
using nms::test_support::RandomMatrix;
using nms::test_support::SameBits;

// Each Moore-Penrose residual is divided by the norms it is made of and by
// max(m, n) * eps, e.g. ||A*P*A - A|| / (||A|| * ||P|| * ||A|| * max(m, n) * eps).
// On the direct path P comes from a backward-stable decomposition, so these
// ratios are of order 1.
constexpr double kMoorePenroseLimit = nms::test_support::kBackwardErrorLimit;

// On the wide path P is formed from A^T*A, whose condition number is that of A
// squared; the same ratios are then allowed to grow with cond(A).
constexpr double kWidePathLimitPerCond = nms::test_support::kBackwardErrorLimit;

// A kept singular value w gives an element 1/w that is exact to a few
// roundings (the decomposition of a diagonal matrix is exact up to rounding).
constexpr double kElementLimit = 8 * kEps;

// Columns scaled by 1, 0.1, 0.01, ...: ill-conditioned, every singular value
// still well above the cut-off.
NRMat<double> GradedColumns(int n, std::uint64_t seed) {
  return nms::test_support::GradedColumns(n, n, n - 1, seed);
}

struct MoorePenrose {
  double apa, pap, ap_sym, pa_sym;  // the four ratios
  double Max() const { return std::max({apa, pap, ap_sym, pa_sym}); }
};

MoorePenrose Conditions(const NRMat<double>& a_in, const NRMat<double>& p_in) {
  const LMat a(a_in), p(p_in);
  const double scale = std::max(a_in.nrows(), a_in.ncols()) * kEps;
  const long double na = Frobenius(a), np = Frobenius(p);
  const LMat ap = a * p, pa = p * a;
  return {static_cast<double>(Distance(ap * a, a) / (na * np * na * scale)),
          static_cast<double>(Distance(pa * p, p) / (np * na * np * scale)),
          static_cast<double>(Asymmetry(ap) / (na * np * scale)),
          static_cast<double>(Asymmetry(pa) / (np * na * scale))};
}

// ||A||_F * ||P||_F, an upper bound of the 2-norm condition number over the
// kept singular values (sigma_max / smallest kept sigma): enough to scale a
// tolerance.
double ConditionBound(const NRMat<double>& a, const NRMat<double>& p) {
  return nms::test_support::Frobenius(a) * nms::test_support::Frobenius(p);
}

// P created by the test, filled with NaN so that an element left unwritten shows.
NRMat<double> PseudoInverse(const NRMat<double>& a_in) {
  NRMat<double> a(a_in);
  NRMat<double> p(std::numeric_limits<double>::quiet_NaN(), a.ncols(), a.nrows());
  pseudoinv(a, p);
  return p;
}

struct NamedMatrix {
  std::string name;
  NRMat<double> a;
};

TEST(Pseudoinv, MoorePenroseConditionsTallSquareAndWide) {
  const NamedMatrix cases[] = {
      {"tall 3x2", RandomMatrix(3, 2, 1)},
      {"tall 7x4", RandomMatrix(7, 4, 2)},
      {"tall 20x10", RandomMatrix(20, 10, 3)},
      {"tall rank 2 of 6x4", LowRank(6, 4, 2, 4)},
      {"square 1x1", FromRows({{-2.5}})},
      {"square 4x4", RandomMatrix(4, 4, 5)},
      {"square rank 5 of 6x6", LowRank(6, 6, 5, 6)},
      {"square graded columns 5x5", GradedColumns(5, 7)},
      {"wide 2x3", RandomMatrix(2, 3, 11)},
      {"wide 4x7", RandomMatrix(4, 7, 12)},
      {"wide 5x20", RandomMatrix(5, 20, 13)},
      {"wide rank 2 of 3x6", LowRank(3, 6, 2, 14)},
  };
  for (const NamedMatrix& c : cases) {
    SCOPED_TRACE(c.name);
    NRMat<double> a(c.a);
    NRMat<double> p(std::numeric_limits<double>::quiet_NaN(), a.ncols(), a.nrows());
    pseudoinv(a, p);
    EXPECT_TRUE(SameBits(a, c.a));
    const bool wide = a.nrows() < a.ncols();
    const double limit = wide ? kWidePathLimitPerCond * ConditionBound(c.a, p) : kMoorePenroseLimit;
    const MoorePenrose mp = Conditions(c.a, p);
    EXPECT_LT(mp.apa, limit);
    EXPECT_LT(mp.pap, limit);
    EXPECT_LT(mp.ap_sym, limit);
    EXPECT_LT(mp.pa_sym, limit);
  }
}

TEST(Pseudoinv, FullRankGivesOneSidedInverse) {
  // Tall of full column rank: P*A = I. Wide of full row rank: A*P = I.
  const NRMat<double> tall = FromRows({{1, 2}, {3, 4}, {5, 7}});
  const NRMat<double> wide = FromRows({{1, 0, 2}, {-1, 3, 1}});
  const LMat pa = LMat(PseudoInverse(tall)) * LMat(tall);
  const LMat ap = LMat(wide) * LMat(PseudoInverse(wide));
  const LMat identity = LMat::Identity(2);
  // Both matrices have condition numbers near 10; allow that times eps.
  constexpr double kIdentityLimit = 100 * kEps;
  EXPECT_LT(static_cast<double>(Distance(pa, identity)), kIdentityLimit);
  EXPECT_LT(static_cast<double>(Distance(ap, identity)), kIdentityLimit);
}

// w counts as nonzero when w*w > 1e-16: about w > 1e-8, absolute.
TEST(Pseudoinv, SquaredCutOffOnTheDirectPath) {
  struct Case {
    double a, expected;
  };
  const Case one_by_one[] = {{4.0, 0.25}, {1e-9, 0.0}, {1e-7, 1e7}, {-1e-7, -1e7}, {0.0, 0.0}};
  for (const Case& c : one_by_one) {
    const NRMat<double> p = PseudoInverse(NRMat<double>(c.a, 1, 1));
    EXPECT_LE(std::fabs(p[0][0] - c.expected), kElementLimit * std::fabs(c.expected)) << c.a;
  }

  const NRMat<double> p_dropped = PseudoInverse(FromRows({{2, 0}, {0, 1e-9}}));
  const NRMat<double> p_kept = PseudoInverse(FromRows({{2, 0}, {0, 1e-7}}));
  EXPECT_LE(std::fabs(p_dropped[0][0] - 0.5), kElementLimit * 0.5);
  EXPECT_LE(std::fabs(p_dropped[1][1]), kElementLimit * 0.5);
  EXPECT_LE(std::fabs(p_kept[0][0] - 0.5), kElementLimit * 0.5);
  EXPECT_LE(std::fabs(p_kept[1][1] - 1e7), kElementLimit * 1e7);
  for (const NRMat<double>* p : {&p_dropped, &p_kept}) {
    EXPECT_LE(std::fabs((*p)[0][1]) + std::fabs((*p)[1][0]), kElementLimit * 1e7);
  }

  // The cut-off does not follow the matrix's scale: every singular value of
  // this matrix is below 1e-8, so its pseudo-inverse is exactly zero.
  EXPECT_TRUE(AllZero(PseudoInverse(RandomMatrix(4, 3, 21, -1e-9, 1e-9))));
}

TEST(Pseudoinv, ZeroMatrixGivesZero) {
  EXPECT_TRUE(AllZero(PseudoInverse(NRMat<double>(0.0, 4, 3))));
  EXPECT_TRUE(AllZero(PseudoInverse(NRMat<double>(0.0, 3, 3))));
  EXPECT_TRUE(AllZero(PseudoInverse(NRMat<double>(0.0, 2, 5))));
}

// On the wide path the cut-off acts on the singular values of A^T*A, the
// squares of A's: a singular value of A is kept only above about 1e-4. The
// transpose, tall, keeps it.
TEST(Pseudoinv, WidePathCutsSingularValuesBelowAbout1em4) {
  struct Case {
    double sigma;
    double wide_expected;  // P[1][1] of the wide matrix
  };
  for (const Case& c : {Case{1e-5, 0.0}, Case{1e-3, 1e3}}) {
    SCOPED_TRACE(c.sigma);
    const NRMat<double> wide = FromRows({{1, 0, 0}, {0, c.sigma, 0}});
    const NRMat<double> tall = FromRows({{1, 0}, {0, c.sigma}, {0, 0}});
    const NRMat<double> p_wide = PseudoInverse(wide);
    const NRMat<double> p_tall = PseudoInverse(tall);
    EXPECT_LE(std::fabs(p_wide[1][1] - c.wide_expected),
              kElementLimit * std::fmax(1.0, c.wide_expected));
    EXPECT_LE(std::fabs(p_wide[0][0] - 1.0), kElementLimit);
    EXPECT_LE(std::fabs(p_tall[1][1] - 1.0 / c.sigma), kElementLimit / c.sigma);
  }
}

TEST(Psinv, SquareMatrixGivesThePseudoInverse) {
  const NRMat<double> a0 = RandomMatrix(5, 5, 31);
  NRMat<double> a(a0);
  NRMat<double> p(std::numeric_limits<double>::quiet_NaN(), 5, 5);
  psinv(a, p);
  EXPECT_TRUE(SameBits(a, a0));
  const NRMat<double> direct = PseudoInverse(a0);
  const double cond = ConditionBound(a0, direct);
  // Through A^T*A the error grows with the square of the condition number.
  EXPECT_LT(static_cast<double>(Distance(LMat(p), LMat(direct)) / Frobenius(LMat(direct))),
            kWidePathLimitPerCond * cond * cond * 5 * kEps);
}

// Matrices without rows or columns have the empty pseudo-inverse.
TEST(Pseudoinv, EmptyMatricesReturnAtOnce) {
  struct Shape {
    int m, n;
    bool direct;  // call psinv instead of pseudoinv
  };
  for (const Shape& s : {Shape{0, 3, false}, Shape{3, 0, false}, Shape{0, 0, false},
                         Shape{0, 2, true}, Shape{0, 0, true}}) {
    SCOPED_TRACE(std::to_string(s.m) + "x" + std::to_string(s.n) + (s.direct ? " psinv" : ""));
    const nms::test_support::ChildResult r = nms::test_support::RunChild([s] {
      NRMat<double> a(s.m, s.n), p(s.n, s.m);
      if (s.direct) {
        psinv(a, p);
      } else {
        pseudoinv(a, p);
      }
    });
    ExpectQuietReturn(r);
  }
}

TEST(Pseudoinv, WrongShapesAbort) {
  struct Case {
    const char* name;
    int m, n, pm, pn;
    bool direct;
    const char* message;
  };
  const char* kPseudoinv = "Matrix/vector dimension error in pseudoinv. \n";
  const char* kPsinv = "Matrix/vector dimension error in psinv2. \n";
  const Case cases[] = {
      {"P shaped as tall A", 3, 2, 3, 2, false, kPseudoinv},
      {"P shaped as wide A", 2, 3, 2, 3, false, kPseudoinv},
      {"P too big for square A", 2, 2, 3, 3, false, kPseudoinv},
      {"P with one column less", 3, 2, 2, 2, false, kPseudoinv},
      {"P of an empty A not transposed", 0, 3, 0, 3, false, kPseudoinv},
      {"psinv on a tall A", 3, 2, 2, 3, true, kPsinv},
      {"psinv with P shaped as A", 2, 3, 2, 3, true, kPsinv},
      {"psinv with P of one row less", 2, 3, 2, 2, true, kPsinv},
      {"psinv with P of one column less", 2, 3, 3, 1, true, kPsinv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nms::test_support::ChildResult r = nms::test_support::RunChild([c] {
      NRMat<double> a(1.0, c.m, c.n), p(c.pm, c.pn);
      if (c.direct) {
        psinv(a, p);
      } else {
        pseudoinv(a, p);
      }
    });
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.out, c.message);
    EXPECT_EQ(r.err, "");
  }
}

// The fast way against the plain one, the oracle, on the same matrices: the
// same order of operations, so the same bits; and pseudoinv's dispatch by the
// number of columns.
TEST(Pseudoinv, FastWayGivesThePlainWaysBits) {
  namespace pi = nms::solve::pseudoinv;
  constexpr int kFast = pi::kFastMinColumns;
  NRMat<double> tiny_values = RandomMatrix(40, kFast, 41);
  for (int i = 0; i < 40; ++i) tiny_values[i][3] *= 1e-9;  // one value below the cut-off
  NRMat<double> negative_zeros(0.0, kFast + 2, kFast);
  for (int i = 0; i < kFast; ++i) negative_zeros[i][i] = i % 2 ? -2.0 : -0.0;
  const struct {
    const char* name;
    NRMat<double> a;
  } cases[] = {
      {"square below the fast size", RandomMatrix(kFast - 1, kFast - 1, 42)},
      {"square at the fast size", RandomMatrix(kFast, kFast, 43)},
      {"tall", RandomMatrix(70, kFast + 5, 44)},
      {"square, large", RandomMatrix(90, 90, 45)},
      {"rank deficient", LowRank(60, 30, 7, 46)},
      {"graded columns", GradedColumns(kFast + 4, 47)},
      {"a value below the cut-off", tiny_values},
      {"signed zeros", negative_zeros},
      {"zero", NRMat<double>(0.0, 30, 20)},
  };
  for (const auto& c : cases) {
    NRMat<double> a(c.a);
    const int m = a.nrows(), n = a.ncols();
    NRMat<double> plain(n, m), fast(n, m), by_dispatch(n, m);
    pi::PseudoinvPlain(a, plain);
    pi::PseudoinvFast(a, fast);
    pseudoinv(a, by_dispatch);
    EXPECT_TRUE(SameBits(fast, plain)) << c.name;
    EXPECT_TRUE(SameBits(by_dispatch, plain)) << c.name;
    EXPECT_TRUE(SameBits(a, c.a)) << c.name;
  }
}

}  // namespace
