// Tests of the square solves LUsolve, GJsolve and QRsolve: backward errors on
// a zoo of matrices, agreement with the built-in solution, with each other and
// with SVDsolve, and the shape and singularity failures as a user sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kit/nr.h"
#include "solvers/solve.h"
#include "testing/child.h"
#include "testing/long_double.h"
#include "testing/outcomes.h"
#include "testing/test_matrices.h"
#include "testing/tolerances.h"

namespace {

using nms::test_support::ExpectKitExit;
using nms::test_support::ExpectQuietReturn;
using nms::test_support::FromRows;
using nms::test_support::Frobenius;
using nms::test_support::Hilbert;
using nms::test_support::kEps;
using nms::test_support::Norm;
using nms::test_support::RandomMatrix;
using nms::test_support::RelativeDistance;
using nms::test_support::ResidualNorm;
using nms::test_support::SameBits;
using nms::test_support::VecOf;

// ||A*x - b|| / (||A|| * ||x|| * n * eps): LU with partial pivoting and
// Householder QR are backward stable, so the ratio stays of order 1 even for
// singular and ill-conditioned A. Gauss-Jordan elimination is not (on Kahan's
// matrix of order 60 its ratio is about 3e3, LU's about 2e-3; see
// crosscheck/solvers_crosscheck_test.cc), yet on the matrices here it stays
// as small as LU's and is held to the same limit.
using nms::test_support::kBackwardErrorLimit;

// The forward error of a backward-stable solve is bounded by the condition
// number times the backward error: ||x - x_ref|| / ||x_ref|| must stay below
// kForwardErrorLimit * cond(A) * n * eps.
constexpr double kForwardErrorLimit = nms::test_support::kBackwardErrorLimit;

// SVDsolve drops singular values below 1e-6 of the largest: only for better
// conditioned matrices does it solve the same system as the other three.
constexpr double kSvdsolveKeepsAllBelowCond = 1e5;

// A 1 x 1 solve is one division, or one reciprocal and one product
// (Gauss-Jordan): within two roundings of b/a.
constexpr double kOneByOneLimit = 2 * kEps;

using Solver = void (*)(NRMat<double>&, NRVec<double>&, NRVec<double>&);

struct NamedSolver {
  const char* name;
  Solver solve;
};

const NamedSolver kSolvers[] = {{"LUsolve", LUsolve}, {"GJsolve", GJsolve}, {"QRsolve", QRsolve}};

NRMat<double> DiagonallyDominant(int n, std::uint64_t seed) {
  NRMat<double> a = RandomMatrix(n, n, seed);
  for (int i = 0; i < n; ++i) a[i][i] = (i % 2 ? -1.0 : 1.0) * (n + 1.0);
  return a;
}

// Rows (1, t, t^2, ...) at n equally spaced nodes t in [0, 1].
NRMat<double> Vandermonde(int n) { return nms::test_support::Vandermonde(n, n); }

// Rank n-1 in exact arithmetic: the product of random n x (n-1) and
// (n-1) x n factors. Rounding leaves no exact zero pivot.
NRMat<double> RankDeficient(int n, std::uint64_t seed) {
  return nms::test_support::LowRank(n, n, n - 1, seed);
}

double BackwardErrorRatio(const NRMat<double>& a, const NRVec<double>& x, const NRVec<double>& b) {
  const int n = a.nrows();
  return static_cast<double>(ResidualNorm(a, x, b) / Norm(x)) / (Frobenius(a) * n * kEps);
}

// The 2-norm condition number from the kit's singular values.
double Condition(const NRMat<double>& a) {
  const int n = a.ncols();
  NRMat<double> u(a);
  NRVec<double> w(n);
  NRMat<double> v(n, n);
  NR::svdcmp(u, w, v);
  double wmax = 0.0, wmin = std::numeric_limits<double>::infinity();
  for (int j = 0; j < n; ++j) {
    wmax = std::fmax(wmax, w[j]);
    wmin = std::fmin(wmin, w[j]);
  }
  return wmax / wmin;
}

// How a child run ended, as a user sees it (and testing/outcomes.h).
void ExpectAbortAfter(const nms::test_support::ChildResult& r, const std::string& out) {
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, "");
}

struct System {
  std::string name;
  NRMat<double> a;
  bool regular;     // nonsingular, so the solution is unique
  NRVec<double> x;  // the built-in solution (1, 1.25, 1.5, ...)
  NRVec<double> b;  // A * x, rounded once from long double
};

System MakeSystem(std::string name, NRMat<double> a, bool regular = true) {
  const int n = a.nrows();
  NRVec<double> x(n), b(n);
  for (int j = 0; j < n; ++j) x[j] = 1.0 + 0.25 * j;
  for (int i = 0; i < n; ++i) {
    long double sum = 0.0L;
    for (int j = 0; j < n; ++j) sum += static_cast<long double>(a[i][j]) * x[j];
    b[i] = static_cast<double>(sum);
  }
  return {std::move(name), std::move(a), regular, x, b};
}

std::vector<System> Zoo() {
  std::vector<System> zoo;
  for (int n : {2, 3, 5, 10, 30}) {
    zoo.push_back(MakeSystem("random" + std::to_string(n), RandomMatrix(n, n, 100 + n)));
  }
  zoo.push_back(MakeSystem("dominant7", DiagonallyDominant(7, 7)));
  zoo.push_back(MakeSystem("hilbert6", Hilbert(6)));
  zoo.push_back(MakeSystem("hilbert10", Hilbert(10)));
  zoo.push_back(MakeSystem("vandermonde8", Vandermonde(8)));
  zoo.push_back(MakeSystem("rank_deficient6", RankDeficient(6, 66), false));
  zoo.push_back(MakeSystem("one_by_one", FromRows({{-0.3}})));
  return zoo;
}

TEST(SquareSolves, BackwardErrorOnTheZooAndArgumentsUnchanged) {
  for (const System& s : Zoo()) {
    for (const NamedSolver& solver : kSolvers) {
      SCOPED_TRACE(s.name + " " + solver.name);
      NRMat<double> a(s.a);
      NRVec<double> b(s.b);
      NRVec<double> x(a.nrows());
      solver.solve(a, b, x);
      EXPECT_LT(BackwardErrorRatio(s.a, x, s.b), kBackwardErrorLimit);
      EXPECT_TRUE(SameBits(a, s.a));
      EXPECT_TRUE(SameBits(b, s.b));
    }
  }
}

TEST(SquareSolves, AgreeWithTheSolutionEachOtherAndSvdsolve) {
  for (const System& s : Zoo()) {
    if (!s.regular) continue;
    const int n = s.a.nrows();
    const double cond = Condition(s.a);
    const double limit = kForwardErrorLimit * cond * n * kEps;
    NRMat<double> a(s.a);
    NRVec<double> b(s.b);
    NRVec<double> x_lu(n);
    LUsolve(a, b, x_lu);
    NRVec<double> x_svd(n);
    SVDsolve(a, b, x_svd);
    for (const NamedSolver& solver : kSolvers) {
      SCOPED_TRACE(s.name + " " + solver.name + " cond " + std::to_string(cond));
      NRVec<double> x(n);
      solver.solve(a, b, x);
      EXPECT_LT(RelativeDistance(x, s.x), limit);
      EXPECT_LT(RelativeDistance(x, x_lu), 2 * limit);
      if (cond < kSvdsolveKeepsAllBelowCond) {
        EXPECT_LT(RelativeDistance(x, x_svd), 2 * limit);
      }
    }
  }
}

TEST(SquareSolves, OneByOneIsTheQuotient) {
  for (const NamedSolver& solver : kSolvers) {
    for (const auto& [av, bv] : {std::pair{3.0, 1.0}, {-7.0, 2.0}, {0.1, 0.3}, {1e-300, 1e-10}}) {
      SCOPED_TRACE(std::string(solver.name) + " a=" + std::to_string(av));
      NRMat<double> a(av, 1, 1);
      NRVec<double> b(bv, 1);
      NRVec<double> x(1);
      solver.solve(a, b, x);
      const double q = bv / av;
      EXPECT_LE(std::fabs(x[0] - q), kOneByOneLimit * std::fabs(q));
    }
  }
}

TEST(SquareSolves, EmptySystemReturnsAtOnce) {
  for (const NamedSolver& solver : kSolvers) {
    SCOPED_TRACE(solver.name);
    const nms::test_support::ChildResult r = nms::test_support::RunChild([&] {
      NRMat<double> a(0, 0);
      NRVec<double> b(0), x(0);
      solver.solve(a, b, x);
      if (x.size() != 0) std::abort();
    });
    ExpectQuietReturn(r);
  }
}

// The shapes are tested before anything else, so a wrong shape is reported
// even when A would also fail inside the kit.
TEST(SquareSolves, WrongShapesAbortWithTheSolvesMessage) {
  struct Shape {
    const char* name;
    int rows, cols, nb, nx;
  };
  const Shape shapes[] = {
      {"A 2 x 3", 2, 3, 2, 3},    {"A 3 x 2", 3, 2, 3, 2},           {"A 0 x 3", 0, 3, 0, 3},
      {"b too long", 2, 2, 3, 2}, {"b too short", 2, 2, 1, 2},       {"x one too long", 2, 2, 2, 3},
      {"x empty", 2, 2, 2, 0},    {"empty A, b of one", 0, 0, 1, 0},
  };
  for (const NamedSolver& solver : kSolvers) {
    const std::string expected =
        std::string("Matrix/vector dimension error in ") + solver.name + ". \n";
    for (const Shape& sh : shapes) {
      SCOPED_TRACE(std::string(solver.name) + " " + sh.name);
      const nms::test_support::ChildResult r = nms::test_support::RunChild([&] {
        // A zero row: inside the kit this matrix would fail as singular.
        NRMat<double> a(0.0, sh.rows, sh.cols);
        NRVec<double> b(1.0, sh.nb), x(sh.nx);
        solver.solve(a, b, x);
      });
      ExpectAbortAfter(r, expected);
    }
  }
}

TEST(SquareSolves, ZeroRowEndsEachSolveInItsStyle) {
  auto run = [](Solver solve) {
    return nms::test_support::RunChild([solve] {
      NRMat<double> a = FromRows({{1, 2}, {0, 0}});
      NRVec<double> b = VecOf({1, 1});
      NRVec<double> x(2);
      solve(a, b, x);
    });
  };
  ExpectKitExit(run(LUsolve), "Singular matrix in routine ludcmp");
  ExpectKitExit(run(GJsolve), "gaussj: Singular Matrix");
  ExpectAbortAfter(run(QRsolve), "Singularity in qrdcmp\n");
}

// A zero column at the first step is flagged even though no row is zero.
TEST(SquareSolves, QrsolveAbortsOnAZeroColumn) {
  const nms::test_support::ChildResult r = nms::test_support::RunChild([] {
    NRMat<double> a = FromRows({{0, 1, 2}, {0, 3, 1}, {0, 5, 9}});
    NRVec<double> b = VecOf({1, 2, 3});
    NRVec<double> x(3);
    QRsolve(a, b, x);
  });
  ExpectAbortAfter(r, "Singularity in qrdcmp\n");
}

// Singular without a zero row: the zero pivot is replaced and the solve goes
// on silently with huge values.
TEST(SquareSolves, LusolveOnSingularMatrixWithoutZeroRowCompletes) {
  const nms::test_support::ChildResult r = nms::test_support::RunChild([] {
    NRMat<double> a = FromRows({{1, 2}, {2, 4}});
    NRVec<double> b = VecOf({1, 1});
    NRVec<double> x(2);
    LUsolve(a, b, x);
  });
  ExpectQuietReturn(r);

  NRMat<double> a = FromRows({{1, 2}, {2, 4}});
  NRVec<double> b = VecOf({1, 1});
  NRVec<double> x(2);
  LUsolve(a, b, x);
  EXPECT_GT(std::fabs(x[0]) + std::fabs(x[1]), 1e15);
}

}  // namespace
