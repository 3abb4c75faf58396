#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/nr.h"
#include "kit/svd_internal.h"
#include "testing/child.h"
#include "testing/test_matrices.h"
#include "testing/tolerances.h"

namespace {

using nms::test_support::kEps;
// LAPACK-style ratios: a backward-stable factorisation keeps them O(1).
constexpr double kRatioLimit = nms::test_support::kBackwardErrorLimit;

NRMat<double> RandomMatrix(int m, int n, unsigned seed, double scale = 1.0) {
  NRMat<double> a = nms::test_support::RandomMatrix(m, n, seed);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[i][j] *= scale;
  return a;
}

using nms::test_support::Frobenius;
using nms::test_support::Hilbert;

struct SvdRatios {
  double backward;  // ||A - U diag(w) V^T|| / (||A|| max(m,n) eps)
  double orth_u;    // ||U^T U - I_k|| / (m eps), k = min(m, n)
  double orth_v;    // ||V^T V - I|| / (n eps)
};

using Factorizer = void (*)(NRMat<double>&, NRVec<double>&, NRMat<double>&);

// The factors of A by one of the ways to them.
struct Factors {
  NRMat<double> u;
  NRVec<double> w;
  NRMat<double> v;
};

Factors Factor(const NRMat<double>& a, Factorizer factor) {
  Factors f{NRMat<double>(a), NRVec<double>(a.ncols()), NRMat<double>(a.ncols(), a.ncols())};
  factor(f.u, f.w, f.v);
  return f;
}

SvdRatios Ratios(const NRMat<double>& a, const Factors& f);

SvdRatios Decompose(const NRMat<double>& a, Factorizer factor = &NR::svdcmp) {
  return Ratios(a, Factor(a, factor));
}

SvdRatios Ratios(const NRMat<double>& a, const Factors& f) {
  const int m = a.nrows(), n = a.ncols();
  const NRMat<double>& u = f.u;
  const NRVec<double>& w = f.w;
  const NRMat<double>& v = f.v;
  for (int j = 0; j < n; ++j) EXPECT_GE(w[j], 0.0);

  long double res = 0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      long double s = 0;
      for (int k = 0; k < n; ++k) s += static_cast<long double>(u[i][k]) * w[k] * v[j][k];
      const long double d = a[i][j] - s;
      res += d * d;
    }
  const int k = m < n ? m : n;
  long double ou = 0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      long double s = 0;
      for (int i = 0; i < m; ++i) s += static_cast<long double>(u[i][p]) * u[i][q];
      const long double want = (p == q && p < k) ? 1 : 0;
      ou += (s - want) * (s - want);
    }
  long double ov = 0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      long double s = 0;
      for (int i = 0; i < n; ++i) s += static_cast<long double>(v[i][p]) * v[i][q];
      const long double want = p == q ? 1 : 0;
      ov += (s - want) * (s - want);
    }
  const double norm_a = Frobenius(a);
  const int mx = m > n ? m : n;
  SvdRatios r;
  r.backward = norm_a == 0 ? static_cast<double>(std::sqrt(res))
                           : static_cast<double>(std::sqrt(res)) / (norm_a * mx * kEps);
  r.orth_u = static_cast<double>(std::sqrt(ou)) / ((m > 0 ? m : 1) * kEps);
  r.orth_v = static_cast<double>(std::sqrt(ov)) / ((n > 0 ? n : 1) * kEps);
  return r;
}

struct Shape {
  int m, n;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.m << "x" << s.n; }

class SvdShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(SvdShapes, FactorsAreBackwardStableAndOrthogonal) {
  const Shape s = GetParam();
  for (double scale : {1.0, 1e-150, 1e150}) {
    const SvdRatios r = Decompose(RandomMatrix(s.m, s.n, 17u * s.m + s.n, scale));
    EXPECT_LT(r.backward, kRatioLimit) << s.m << "x" << s.n << " scale " << scale;
    EXPECT_LT(r.orth_u, kRatioLimit) << s.m << "x" << s.n;
    EXPECT_LT(r.orth_v, kRatioLimit) << s.m << "x" << s.n;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SvdShapes,
                         ::testing::Values(Shape{1, 1}, Shape{1, 5}, Shape{5, 1}, Shape{6, 6},
                                           Shape{40, 6}, Shape{6, 40}, Shape{120, 90},
                                           Shape{90, 120}, Shape{200, 120}));

TEST(Svdcmp, IllConditionedAndGradedMatrices) {
  NRMat<double> graded(8, 5);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 5; ++j) graded[i][j] = std::pow(10.0, -3.0 * j) * (1.0 + i * j);
  for (const NRMat<double>& a : {Hilbert(10), graded}) {
    const SvdRatios r = Decompose(a);
    EXPECT_LT(r.backward, kRatioLimit);
    EXPECT_LT(r.orth_u, kRatioLimit);
    EXPECT_LT(r.orth_v, kRatioLimit);
  }
}

TEST(Svdcmp, KnownSingularValuesInAnyOrder) {
  const double data[] = {0, 3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 0};  // 4 x 3
  NRMat<double> u(data, 4, 3);
  NRVec<double> w(3);
  NRMat<double> v(3, 3);
  NR::svdcmp(u, w, v);
  std::vector<double> got = {w[0], w[1], w[2]};
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got[0], 0.0);
  EXPECT_NEAR(got[1], 3.0, 4 * kEps * 4);
  EXPECT_NEAR(got[2], 4.0, 4 * kEps * 4);
}

TEST(Svdcmp, WideMatrixPadsWAndU) {
  NRMat<double> a = RandomMatrix(2, 5, 3);
  NRMat<double> u(a);
  NRVec<double> w(5);
  NRMat<double> v(5, 5);
  NR::svdcmp(u, w, v);
  for (int j = 2; j < 5; ++j) {
    EXPECT_EQ(w[j], 0.0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(u[i][j], 0.0);
  }
}

TEST(Svdcmp, ZeroAndEmptyMatrices) {
  NRMat<double> zero(0.0, 4, 3);
  NRVec<double> w(3);
  NRMat<double> v(3, 3);
  NR::svdcmp(zero, w, v);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(w[j], 0.0);
  EXPECT_LT(Decompose(NRMat<double>(0.0, 4, 3)).orth_v, kRatioLimit);

  NRMat<double> no_rows(0, 2);
  NRVec<double> w2(2);
  NRMat<double> v2(2, 2);
  NR::svdcmp(no_rows, w2, v2);
  EXPECT_EQ(w2[0], 0.0);
  EXPECT_EQ(v2[0][0], 1.0);
  EXPECT_EQ(v2[0][1], 0.0);
}

TEST(Svdcmp, NonFiniteInputEndsThroughTheKitError) {
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    const auto r = nms::test_support::RunChild([bad] {
      NRMat<double> a(1.0, 3, 2);
      a[1][1] = bad;
      NRVec<double> w(2);
      NRMat<double> v(2, 2);
      NR::svdcmp(a, w, v);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, nms::test_support::KitFailureText("no convergence in 30 svdcmp iterations"));
    EXPECT_EQ(r.out, "");
  }
}

TEST(Svbksb, ZeroSingularValuesContributeNothing) {
  // A = diag(2, 5) with w[1] zeroed: only the first component is solved.
  const double data[] = {2, 0, 0, 5};
  NRMat<double> u(data, 2, 2);
  NRVec<double> w(2);
  NRMat<double> v(2, 2);
  NR::svdcmp(u, w, v);
  for (int j = 0; j < 2; ++j)
    if (w[j] > 3) w[j] = 0.0;
  const double bdata[] = {4, 10};
  NRVec<double> b(bdata, 2);
  NRVec<double> x(2);
  NR::svbksb(u, w, v, b, x);
  EXPECT_NEAR(x[0], 2.0, 4 * kEps);
  EXPECT_EQ(x[1], 0.0);
}

// --- the ways to the factors, held to one another -------------------------

namespace si = nms::kit::svd;

void General(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v) { si::SvdcmpPlain(a, w, v); }
void GeneralQr(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v) {
  si::SvdcmpPlain(a, w, v, si::Driver::kQrIteration);
}
void GeneralDc(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v) {
  si::SvdcmpPlain(a, w, v, si::Driver::kDivideAndConquer);
}
void GeneralSorted(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v) {
  si::SvdcmpPlain(a, w, v, si::Driver::kSortedQrIteration);
}

std::vector<double> Sorted(const NRVec<double>& w) {
  std::vector<double> s(w.size());
  for (int j = 0; j < w.size(); ++j) s[j] = w[j];
  std::sort(s.begin(), s.end());
  return s;
}

// Two sets of singular values of the same m x n matrix: a backward-stable
// decomposition moves each value by at most ||E||_2 <= c*max(m,n)*eps*||A||_2
// (Weyl), so the sorted values may differ by that much: the ratio is
// max |s_i - t_i| / (sigma_max * max(m, n) * eps).
double ValueRatio(const NRVec<double>& w1, const NRVec<double>& w2, int m) {
  const std::vector<double> a = Sorted(w1), b = Sorted(w2);
  const int mx = std::max(m, w1.size());
  const double top = std::max(a.back(), b.back());
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return top == 0.0 ? worst : worst / (top * mx * kEps);
}

bool SameBits(const Factors& x, const Factors& y) {
  return nms::test_support::SameBits(x.u, y.u) && nms::test_support::SameBits(x.v, y.v) &&
         nms::test_support::SameBits(x.w, y.w);
}

// A random matrix, scaled as a whole, or with one column far below the rest
// (the tall path scales the matrix and forms tiny column norms afresh).
NRMat<double> Operand(int m, int n, unsigned seed, int kind) {
  NRMat<double> a = RandomMatrix(m, n, seed);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      if (kind == 1) a[i][j] *= 1e-150;
      if (kind == 2) a[i][j] *= 1e150;
      if (kind == 3 && j == n / 2) a[i][j] *= 1e-200;
    }
  return a;
}

struct TallCase {
  int m, n;
  bool tall;     // whether svdcmp takes the tall path for this shape
  bool by_rows;  // whether TallFactorByRows takes it (of two blocks or more)
};

void PrintTo(const TallCase& c, std::ostream* os) {
  *os << c.m << "x" << c.n << (c.tall ? " tall" : " general");
}

class SvdTallPath : public ::testing::TestWithParam<TallCase> {};

// The tall path against the general path, the oracle, on the same matrices;
// and svdcmp's dispatch: bit for bit the way the shape selects.
TEST_P(SvdTallPath, AgreesWithTheGeneralPathAndIsChosenByShape) {
  const TallCase c = GetParam();
  ASSERT_EQ(si::UseTallPath(c.m, c.n), c.tall);
  for (int kind = 0; kind < 4; ++kind) {
    const NRMat<double> a = Operand(c.m, c.n, 31u * c.m + c.n + kind, kind);
    const Factors plain = Factor(a, &General);
    const SvdRatios rp = Ratios(a, plain);
    EXPECT_LT(rp.backward, kRatioLimit) << "general, kind " << kind;
    EXPECT_LT(rp.orth_u, kRatioLimit) << "general, kind " << kind;
    EXPECT_LT(rp.orth_v, kRatioLimit) << "general, kind " << kind;
    const Factors by_svdcmp = Factor(a, &NR::svdcmp);
    if (!c.tall) {
      EXPECT_TRUE(SameBits(by_svdcmp, plain)) << "kind " << kind;
      continue;
    }
    const Factors tall = Factor(a, &si::SvdcmpFast);
    const SvdRatios rt = Ratios(a, tall);
    EXPECT_LT(rt.backward, kRatioLimit) << "tall, kind " << kind;
    EXPECT_LT(rt.orth_u, kRatioLimit) << "tall, kind " << kind;
    EXPECT_LT(rt.orth_v, kRatioLimit) << "tall, kind " << kind;
    EXPECT_LT(ValueRatio(tall.w, plain.w, c.m), kRatioLimit) << "kind " << kind;
    for (int j = 0; j < c.n; ++j) EXPECT_GE(tall.w[j], 0.0);
    EXPECT_TRUE(SameBits(by_svdcmp, tall)) << "kind " << kind;

    // Made a block of rows at a time: svdcmp's factors bit for bit, U from
    // the visits; refused for the shapes of one block and for the matrices
    // the tall path scales (kinds 1 and 2, and 3 when its one column is the
    // whole matrix).
    si::TallFactorByRows by_rows;
    Factors streamed{NRMat<double>(0.0, c.m, c.n), NRVec<double>(c.n), NRMat<double>(c.n, c.n)};
    const bool taken =
        by_rows.Factor(c.m, c.n, nms::test_support::RowsOf(a), streamed.w, streamed.v);
    const bool scaled = kind == 1 || kind == 2 || (kind == 3 && c.n == 1);
    EXPECT_EQ(taken, c.by_rows && !scaled) << "kind " << kind;
    if (!taken) continue;
    struct Visits {
      NRMat<double>& u;
      int next_row;
    } visits = {streamed.u, 0};
    by_rows.VisitU(
        [](void* context, int first, int count, const double* u) {
          Visits& s = *static_cast<Visits*>(context);
          EXPECT_EQ(first, s.next_row);
          for (int i = 0; i < count; ++i)
            for (int j = 0; j < s.u.ncols(); ++j) s.u[first + i][j] = u[i * s.u.ncols() + j];
          s.next_row = first + count;
        },
        &visits);
    EXPECT_EQ(visits.next_row, c.m);
    EXPECT_TRUE(SameBits(by_svdcmp, streamed)) << "by rows, kind " << kind;
  }
}

// A matrix with an element that is not finite is left to svdcmp, whose
// failure it is.
TEST(SvdTallPath, ByRowsLeavesANonFiniteMatrixToSvdcmp) {
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL}) {
    NRMat<double> a = nms::test_support::RandomMatrix(5000, 6, 3);
    a[4321][2] = bad;
    NRVec<double> w(7.0, 6);
    NRMat<double> v(8.0, 6, 6);
    si::TallFactorByRows by_rows;
    EXPECT_FALSE(by_rows.Factor(5000, 6, nms::test_support::RowsOf(a), w, v));
    EXPECT_EQ(w[0], 7.0);
    EXPECT_EQ(v[5][5], 8.0);
  }
}

// The tall path's bounds: 1 and kTallMaxColumns columns, at the rows
// thresholds (kTallMinRows, kTallMinRowsPerColumn per column) and just
// below and above them; matrices of one block, of two blocks (the stacked
// triangles reduced once more) and of many.
constexpr int kMaxCols = si::kTallMaxColumns;
constexpr int kMinRows = si::kTallMinRows;
constexpr int kPerColumn = si::kTallMinRowsPerColumn;
INSTANTIATE_TEST_SUITE_P(
    Bounds, SvdTallPath,
    ::testing::Values(TallCase{kMinRows - 1, 1, false, false}, TallCase{kMinRows, 1, true, false},
                      TallCase{kMinRows + 1, 1, true, false}, TallCase{4095, 1, true, false},
                      TallCase{4096, 1, true, true}, TallCase{4097, 1, true, true},
                      TallCase{kMinRows, kMinRows / kPerColumn, true, false},
                      TallCase{kMinRows - 1, kMinRows / kPerColumn, false, false},
                      TallCase{kPerColumn * kMaxCols - 1, kMaxCols, false, false},
                      TallCase{kPerColumn * kMaxCols, kMaxCols, true, false},
                      TallCase{kPerColumn * kMaxCols + 1, kMaxCols, true, false},
                      TallCase{255, kMaxCols, true, false}, TallCase{256, kMaxCols, true, true},
                      TallCase{1000, kMaxCols, true, true},
                      TallCase{2000, kMaxCols + 1, false, false}, TallCase{681, 6, true, false},
                      TallCase{682, 6, true, true}, TallCase{1000, 6, true, true},
                      TallCase{70000, 6, true, true}));

TEST(SvdTallPath, RefusesShapesOutsideIt) {
  const auto r = nms::test_support::RunChild([] {
    NRMat<double> a(1.0, kMinRows - 1, 1);
    NRVec<double> w(1);
    NRMat<double> v(1, 1);
    si::SvdcmpFast(a, w, v);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, nms::test_support::KitFailureText("svdcmp: shape outside the tall path"));
}

class SvdDrivers : public ::testing::TestWithParam<Shape> {};

// Divide and conquer against the QR iteration on the same matrices, and the
// general path's choice between them by the order min(m, n).
TEST_P(SvdDrivers, DivideAndConquerAgreesWithTheQrIteration) {
  const Shape s = GetParam();
  for (double scale : {1.0, 1e-150, 1e150}) {
    const NRMat<double> a = RandomMatrix(s.m, s.n, 7u * s.m + s.n, scale);
    const Factors qr = Factor(a, &GeneralQr);
    const Factors dc = Factor(a, &GeneralDc);
    for (const Factors* f : {&qr, &dc}) {
      const SvdRatios r = Ratios(a, *f);
      EXPECT_LT(r.backward, kRatioLimit) << "scale " << scale;
      EXPECT_LT(r.orth_u, kRatioLimit) << "scale " << scale;
      EXPECT_LT(r.orth_v, kRatioLimit) << "scale " << scale;
    }
    EXPECT_LT(ValueRatio(qr.w, dc.w, s.m), kRatioLimit) << "scale " << scale;
    const bool dc_by_size = std::min(s.m, s.n) >= si::kDivideAndConquerMinOrder;
    EXPECT_TRUE(SameBits(Factor(a, &General), dc_by_size ? dc : qr)) << "scale " << scale;
  }
}

constexpr int kDc = si::kDivideAndConquerMinOrder;
INSTANTIATE_TEST_SUITE_P(Shapes, SvdDrivers,
                         ::testing::Values(Shape{kDc - 1, kDc - 1}, Shape{kDc, kDc},
                                           Shape{kDc + 4, kDc}, Shape{kDc, kDc + 4},
                                           Shape{kDc - 1, 60}, Shape{60, 40}, Shape{40, 60},
                                           Shape{150, 150}, Shape{200, 120}));

TEST(Svdcmp, GradedAndRankDeficientMatricesByEitherDriver) {
  NRMat<double> graded(40, 30);
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 30; ++j) graded[i][j] = std::pow(10.0, -0.5 * j) * (1.0 + i * j % 7);
  NRMat<double> low_rank(40, 40);  // rank 2: outer products of two vectors
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j) low_rank[i][j] = (i + 1.0) * (j - 3.0) + std::sin(i) * j;
  for (const NRMat<double>& a : {graded, low_rank, Hilbert(30)}) {
    for (Factorizer f : {&GeneralQr, &GeneralDc}) {
      const SvdRatios r = Decompose(a, f);
      EXPECT_LT(r.backward, kRatioLimit);
      EXPECT_LT(r.orth_u, kRatioLimit);
      EXPECT_LT(r.orth_v, kRatioLimit);
    }
  }
}

// --- singular values alone ------------------------------------------------

class SvdValues : public ::testing::TestWithParam<Shape> {};

TEST_P(SvdValues, AgreeWithTheDecompositionsValues) {
  const Shape s = GetParam();
  for (double scale : {1.0, 1e-150, 1e150}) {
    const NRMat<double> a = RandomMatrix(s.m, s.n, 5u * s.m + s.n, scale);
    const NRMat<double> before(a);
    NRVec<double> w(s.n);
    NR::svdvals(a, w);
    EXPECT_TRUE(nms::test_support::SameBits(a, before));
    const Factors f = Factor(a, &GeneralQr);
    EXPECT_LT(ValueRatio(w, f.w, s.m), kRatioLimit) << "scale " << scale;
    for (int j = 0; j < s.n; ++j) {
      EXPECT_GE(w[j], 0.0);
      if (j >= s.m) {
        EXPECT_EQ(w[j], 0.0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SvdValues,
                         ::testing::Values(Shape{1, 1}, Shape{1, 5}, Shape{5, 1}, Shape{6, 6},
                                           Shape{40, 6}, Shape{6, 40}, Shape{kDc, kDc},
                                           Shape{120, 90}, Shape{90, 120}));

TEST(Svdvals, KnownValuesAndDegenerateMatrices) {
  NRVec<double> w(3);
  NR::svdvals(nms::test_support::FromRows({{0, 3, 0}, {0, 0, 0}, {-4, 0, 0}, {0, 0, 0}}), w);
  const std::vector<double> got = Sorted(w);
  EXPECT_EQ(got[0], 0.0);
  EXPECT_NEAR(got[1], 3.0, 4 * kEps * 4);
  EXPECT_NEAR(got[2], 4.0, 4 * kEps * 4);

  NR::svdvals(NRMat<double>(0.0, 4, 3), w);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(w[j], 0.0);
  NRVec<double> w2(7.0, 2);
  NR::svdvals(NRMat<double>(0, 2), w2);
  EXPECT_EQ(w2[0], 0.0);
  EXPECT_EQ(w2[1], 0.0);
}

TEST(Svdvals, NonFiniteInputEndsThroughTheKitError) {
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    const auto r = nms::test_support::RunChild([bad] {
      NRMat<double> a(1.0, 40, 30);
      a[20][10] = bad;
      NRVec<double> w(30);
      NR::svdvals(a, w);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, nms::test_support::KitFailureText("no convergence in 30 svdcmp iterations"));
    EXPECT_EQ(r.out, "");
  }
}

// --- graded matrices: relative accuracy of the small values ---------------

// The singular values of the columns of x (p x q, column-major, long double)
// by one-sided Jacobi (Hestenes), rotating pairs of columns until each pair
// is orthogonal to the working precision; ascending. On a matrix graded by
// columns, B*D, each value comes out within about q*eps_ld*cond(B) relative
// (Demmel and Veselic), 2048 times finer than the bounds checked here.
std::vector<long double> JacobiValues(std::vector<long double> x, int p, int q) {
  const long double eps = std::numeric_limits<long double>::epsilon();
  constexpr int kMaxSweeps = 60;
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    bool rotated = false;
    for (int i = 0; i + 1 < q; ++i) {
      for (int j = i + 1; j < q; ++j) {
        long double* xi = &x[static_cast<std::size_t>(i) * p];
        long double* xj = &x[static_cast<std::size_t>(j) * p];
        long double a = 0, b = 0, g = 0;
        for (int k = 0; k < p; ++k) {
          a += xi[k] * xi[k];
          b += xj[k] * xj[k];
          g += xi[k] * xj[k];
        }
        if (std::fabs(g) <= eps * std::sqrt(a) * std::sqrt(b)) continue;
        rotated = true;
        const long double zeta = (b - a) / (2 * g);
        const long double t = (zeta >= 0 ? 1 : -1) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
        const long double c = 1 / std::sqrt(1 + t * t);
        const long double s = c * t;
        for (int k = 0; k < p; ++k) {
          const long double u = xi[k], v = xj[k];
          xi[k] = c * u - s * v;
          xj[k] = s * u + c * v;
        }
      }
    }
    if (!rotated) break;
  }
  std::vector<long double> values(q);
  for (int j = 0; j < q; ++j) {
    const long double* column = &x[static_cast<std::size_t>(j) * p];
    long double sum = 0;
    for (int k = 0; k < p; ++k) sum += column[k] * column[k];
    values[j] = std::sqrt(sum);
  }
  std::sort(values.begin(), values.end());
  return values;
}

// The min(m, n) singular values of A, ascending, by Jacobi on A's columns or
// (by_rows) on its rows: the graded side.
std::vector<long double> ReferenceValues(const NRMat<double>& a, bool by_rows) {
  const int m = a.nrows(), n = a.ncols();
  const int p = by_rows ? n : m, q = by_rows ? m : n;
  std::vector<long double> x(static_cast<std::size_t>(m) * n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      x[by_rows ? static_cast<std::size_t>(i) * n + j : static_cast<std::size_t>(j) * m + i] =
          a[i][j];
    }
  std::vector<long double> values = JacobiValues(x, p, q);
  values.erase(values.begin(), values.begin() + (q - std::min(m, n)));  // the zeros
  return values;
}

// The largest relative error of the min(m, n) computed values (in w, any
// order, zero padding beyond) against the ascending reference.
double WorstRelativeError(const NRVec<double>& w, const std::vector<long double>& ref) {
  std::vector<double> got = Sorted(w);
  got.erase(got.begin(), got.begin() + (got.size() - ref.size()));
  double worst = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    worst = std::max(worst, static_cast<double>(std::fabs(got[i] - ref[i]) / ref[i]));
  }
  return worst;
}

// The order of the graded rows or columns: the largest first, the smallest
// first, or a random order.
enum class Grading { kDownwards, kUpwards, kShuffled };

struct GradedCase {
  int m, n;
  bool by_rows;
  Grading order;
};

void PrintTo(const GradedCase& c, std::ostream* os) {
  static const char* const kOrders[] = {" downwards", " upwards", " shuffled"};
  *os << c.m << "x" << c.n << (c.by_rows ? " rows" : " columns")
      << kOrders[static_cast<int>(c.order)];
}

class SvdGraded : public ::testing::TestWithParam<GradedCase> {};

// A = B*D or D*B, D from 1 down to 1e-15: A fixes every singular value to
// about max(m,n)*eps*cond(B) relative, the smallest (about 1e-15 of the
// largest) included; svdcmp and svdvals must find them so.
TEST_P(SvdGraded, SmallValuesKeepTheirRelativeAccuracy) {
  const GradedCase c = GetParam();
  const unsigned seed = 13u * c.m + c.n;
  NRMat<double> a = nms::test_support::GradedMatrix(c.m, c.n, seed, c.by_rows);
  if (c.order != Grading::kDownwards) {
    std::vector<int> order(c.by_rows ? c.m : c.n);
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    if (c.order == Grading::kUpwards) {
      std::reverse(order.begin(), order.end());
    } else {
      std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    }
    const NRMat<double> graded(a);
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < c.n; ++j) a[i][j] = c.by_rows ? graded[order[i]][j] : graded[i][order[j]];
  }
  const std::vector<long double> b_values =
      ReferenceValues(nms::test_support::RandomMatrix(c.m, c.n, seed), false);
  const double cond_b = static_cast<double>(b_values.back() / b_values.front());
  const double bound = kRatioLimit * std::max(c.m, c.n) * kEps * cond_b;
  const std::vector<long double> ref = ReferenceValues(a, c.by_rows);
  if ((c.by_rows ? c.m : c.n) == std::min(c.m, c.n)) {
    // Graded along the shorter side, the grading shows in the values.
    ASSERT_LT(static_cast<double>(ref.front() / ref.back()), 1e-12);
  }

  const Factors f = Factor(a, &NR::svdcmp);
  EXPECT_LT(WorstRelativeError(f.w, ref), bound) << "svdcmp";
  EXPECT_LT(Ratios(a, f).backward, kRatioLimit);
  NRVec<double> w(c.n);
  NR::svdvals(a, w);
  EXPECT_LT(WorstRelativeError(w, ref), bound) << "svdvals";
}

// Orders 6 to 100 and the tall path's shapes, in both orientations, the
// grading running downwards, upwards or in a random order.
constexpr Grading kDown = Grading::kDownwards;
constexpr Grading kUp = Grading::kUpwards;
constexpr Grading kShuffled = Grading::kShuffled;
INSTANTIATE_TEST_SUITE_P(
    Shapes, SvdGraded,
    ::testing::Values(GradedCase{6, 6, false, kUp}, GradedCase{6, 6, true, kShuffled},
                      GradedCase{12, 12, false, kShuffled}, GradedCase{12, 12, true, kUp},
                      GradedCase{20, 14, false, kUp}, GradedCase{14, 20, true, kShuffled},
                      GradedCase{25, 25, false, kDown}, GradedCase{25, 25, true, kDown},
                      GradedCase{25, 25, false, kUp}, GradedCase{25, 25, true, kUp},
                      GradedCase{25, 25, false, kShuffled}, GradedCase{25, 25, true, kShuffled},
                      GradedCase{26, 26, false, kDown}, GradedCase{26, 26, true, kDown},
                      GradedCase{26, 26, false, kShuffled}, GradedCase{26, 26, true, kShuffled},
                      GradedCase{27, 27, false, kDown}, GradedCase{27, 27, true, kDown},
                      GradedCase{50, 50, false, kShuffled}, GradedCase{50, 50, true, kShuffled},
                      GradedCase{100, 100, false, kDown}, GradedCase{100, 100, true, kDown},
                      GradedCase{100, 100, false, kShuffled}, GradedCase{100, 100, true, kShuffled},
                      GradedCase{60, 40, false, kShuffled}, GradedCase{60, 40, true, kShuffled},
                      GradedCase{40, 60, false, kShuffled}, GradedCase{40, 60, true, kShuffled},
                      GradedCase{1000, 26, false, kShuffled}, GradedCase{300, 26, true, kShuffled},
                      GradedCase{26, 300, false, kShuffled}, GradedCase{1000, 16, false, kDown},
                      GradedCase{300, 16, true, kDown}, GradedCase{1000, 16, false, kUp},
                      GradedCase{1000, 16, false, kShuffled}, GradedCase{300, 16, true, kUp},
                      GradedCase{300, 16, true, kShuffled}, GradedCase{1000, 6, false, kShuffled},
                      GradedCase{200, 6, true, kShuffled}));

// Graded on both sides, H = D*B*D with B symmetric positive definite and D
// from 1 down to 1e-15 (the smallest value near 1e-30 of the largest): the
// values are H's eigenvalues, fixed to about n*eps*cond(B) relative, and the
// squares of the singular values of H's Cholesky factor L = D*chol(B), which
// is graded by rows (Demmel and Veselic). svdcmp and svdvals must do no worse
// than dgesvd on H as given, nor than that bound.
TEST(SvdGradedBothSides, NoWorseThanTheQrIteration) {
  for (int n : {6, 12, 25, 26, 40, 100}) {
    SCOPED_TRACE(n);
    const NRMat<double> g = nms::test_support::RandomMatrix(2 * n, n, 5u * n);
    NRMat<double> h(n, n);
    NRMat<double> b(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        long double sum = 0;
        for (int k = 0; k < 2 * n; ++k) sum += static_cast<long double>(g[k][i]) * g[k][j];
        b[i][j] = static_cast<double>(sum / n);
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) b[i][j] = b[j][i];
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        h[i][j] = b[i][j] * std::pow(1e-15, static_cast<double>(i) / (n - 1)) *
                  std::pow(1e-15, static_cast<double>(j) / (n - 1));
      }
    // L, long double Cholesky of H; the values of H are those of L squared.
    std::vector<long double> l(static_cast<std::size_t>(n) * n, 0);
    for (int j = 0; j < n; ++j) {
      long double d = h[j][j];
      for (int k = 0; k < j; ++k) d -= l[j * n + k] * l[j * n + k];
      l[j * n + j] = std::sqrt(d);
      for (int i = j + 1; i < n; ++i) {
        long double t = h[i][j];
        for (int k = 0; k < j; ++k) t -= l[i * n + k] * l[j * n + k];
        l[i * n + j] = t / l[j * n + j];
      }
    }
    std::vector<long double> ref = JacobiValues(l, n, n);  // columns of L^T: rows of L
    for (long double& v : ref) v *= v;
    const std::vector<long double> b_values = ReferenceValues(b, false);
    const double bound =
        kRatioLimit * n * kEps * static_cast<double>(b_values.back() / b_values.front());
    const double by_qr = WorstRelativeError(Factor(h, &GeneralQr).w, ref);
    const double allowed = std::max(by_qr, bound);
    EXPECT_LE(WorstRelativeError(Factor(h, &NR::svdcmp).w, ref), allowed);
    NRVec<double> w(n);
    NR::svdvals(h, w);
    EXPECT_LE(WorstRelativeError(w, ref), allowed);
  }
}

// Ones, m x n, with column (or row) 1 scaled by `factor`.
NRMat<double> Scaled(int m, int n, bool row, double factor) {
  NRMat<double> a(1.0, m, n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      if ((row ? i : j) == 1) a[i][j] = factor;
  return a;
}

// The rows x^2, y^2, xy, x, y, 1 of `count` cities on the map x 0..9,
// y -0.5..16: the origin (the shortest row, 1) and the four corners ((9, 16)
// the longest, 305), then points spread over the map.
NRMat<double> DesignMatrix(int count) {
  const double first[5][2] = {{0, 0}, {0, -0.5}, {9, -0.5}, {0, 16}, {9, 16}};
  NRMat<double> a(count, 6);
  for (int i = 0; i < count; ++i) {
    const double x = i < 5 ? first[i][0] : 9.0 * ((7 * i) % count) / count;
    const double y = i < 5 ? first[i][1] : -0.5 + 16.5 * ((11 * i) % count) / count;
    const double row[6] = {x * x, y * y, x * y, x, y, 1.0};
    for (int j = 0; j < 6; ++j) a[i][j] = row[j];
  }
  return a;
}

// The grading test and the sorted way: which matrices count as graded, and
// the sorted factors permuted back are A's (wide shapes keep their zero
// columns of U).
TEST(SvdGraded, GradingTestAndSortedFactors) {
  const NRMat<double> ones(1.0, 30, 30);
  NRMat<double> column_at_ratio(ones), column_beyond(ones), zero_column(ones);
  for (int i = 0; i < 30; ++i) {
    column_at_ratio[i][7] = si::kGradingRatio;  // lengths spread by exactly the ratio
    column_beyond[i][7] = 1.01 * si::kGradingRatio;
    zero_column[i][7] = 0.0;
  }
  const struct {
    const char* name;
    NRMat<double> a;
    bool graded;
  } cases[] = {
      {"ones", ones, false},
      {"zero matrix", NRMat<double>(0.0, 30, 30), false},
      {"a column at the ratio", column_at_ratio, false},
      {"a column beyond it", column_beyond, true},
      {"a zero column", zero_column, true},
      {"random", RandomMatrix(60, 40, 3), false},
      {"rows graded", nms::test_support::GradedMatrix(30, 40, 4, true, 0.1), true},
      {"huge elements", RandomMatrix(30, 30, 5, 1e300), false},
      // Below order 26 the ratio is 9*n^2, at most 4096.
      {"10 x 6, a column at 9*6^2", Scaled(10, 6, false, 324.0), false},
      {"10 x 6, a column beyond it", Scaled(10, 6, false, 1.01 * 324.0), true},
      {"10 x 6, a row beyond it", Scaled(10, 6, true, 1.01 * 324.0), true},
      {"20 x 25, a column at 4096", Scaled(20, 25, false, 4096.0), false},
      {"20 x 25, a column beyond it", Scaled(20, 25, false, 1.01 * 4096.0), true},
      // The temperature fit's design matrices for cities at the map's corners
      // and inside it: rows spread by 305, columns by less.
      {"6 cities", DesignMatrix(6), false},
      {"64 cities", DesignMatrix(64), false},
  };
  for (const auto& c : cases) {
    double amax = 0;
    for (int i = 0; i < c.a.nrows(); ++i)
      for (int j = 0; j < c.a.ncols(); ++j) amax = std::max(amax, std::fabs(c.a[i][j]));
    EXPECT_EQ(si::Graded(c.a, amax), c.graded) << c.name;
  }
  for (const Shape s : {Shape{40, 30}, Shape{30, 40}, Shape{26, 26}}) {
    NRMat<double> a = nms::test_support::GradedMatrix(s.m, s.n, 9u * s.m, s.m > s.n, 1e-12);
    // A grading that runs upwards in one direction and is shuffled in the other.
    for (int i = 0; i < s.m; ++i) std::reverse(a[i], a[i] + s.n);
    std::vector<int> rows(s.m);
    for (int i = 0; i < s.m; ++i) rows[i] = (7 * i) % s.m;
    const NRMat<double> graded(a);
    for (int i = 0; i < s.m; ++i) std::copy(graded[rows[i]], graded[rows[i]] + s.n, a[i]);
    const Factors f = Factor(a, &GeneralSorted);
    const SvdRatios r = Ratios(a, f);
    EXPECT_LT(r.backward, kRatioLimit) << s.m << "x" << s.n;
    EXPECT_LT(r.orth_u, kRatioLimit) << s.m << "x" << s.n;
    EXPECT_LT(r.orth_v, kRatioLimit) << s.m << "x" << s.n;
    for (int j = s.m; j < s.n; ++j) {
      EXPECT_EQ(f.w[j], 0.0);
      for (int i = 0; i < s.m; ++i) EXPECT_EQ(f.u[i][j], 0.0);
    }
    EXPECT_TRUE(SameBits(Factor(a, &NR::svdcmp), f)) << "svdcmp sorts graded matrices";
  }
}

}  // namespace
