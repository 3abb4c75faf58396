// Tests of the Householder QR decomposition and its solves: the factors are
// rebuilt from the packed form in long double and compared with A, the
// singularity flag is checked on exact cases, and the solves are checked
// against solutions built into the data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kit/nr.h"
#include "kit/qr_internal.h"
#include "testing/child.h"
#include "testing/kernel_sets.h"
#include "testing/long_double.h"
#include "testing/test_matrices.h"
#include "testing/tolerances.h"

namespace {

using nms::test_support::FromRows;
using nms::test_support::Frobenius;
using nms::test_support::kEps;
using nms::test_support::LMat;
using nms::test_support::RandomMatrix;
using nms::test_support::RebuildQ;

// Householder QR is backward stable: ||Q*R - A|| and ||Q^T*Q - I|| stay within
// a small multiple of n*eps (times ||A|| for the first).
using nms::test_support::kBackwardErrorLimit;

// Rows scaled by 1, 1e-4, 1e-8, ...: a graded matrix whose columns mix
// magnitudes far apart.
NRMat<double> Graded(int n, std::uint64_t seed) {
  NRMat<double> a = RandomMatrix(n, n, seed);
  double scale = 1.0;
  for (int i = 0; i < n; ++i, scale *= 1e-4) {
    for (int j = 0; j < n; ++j) a[i][j] *= scale;
  }
  return a;
}

// R from the packed form: d on the diagonal, a above it.
LMat RebuildR(const NRMat<double>& a, const NRVec<double>& d) {
  const int n = a.nrows();
  LMat r(n, n);
  for (int i = 0; i < n; ++i) {
    r(i, i) = d[i];
    for (int j = i + 1; j < n; ++j) r(i, j) = a[i][j];
  }
  return r;
}

struct Decomposition {
  NRMat<double> a;
  NRVec<double> c, d;
  bool sing = false;
};

Decomposition Decompose(const NRMat<double>& a) {
  const int n = a.nrows();
  Decomposition f{a, NRVec<double>(n), NRVec<double>(n)};
  NR::qrdcmp(f.a, f.c, f.d, f.sing);
  return f;
}

struct ZooCase {
  std::string name;
  NRMat<double> a;
};

std::vector<ZooCase> Zoo() {
  std::vector<ZooCase> zoo;
  for (int n : {1, 2, 3, 5, 10, 40}) {
    zoo.push_back({"random" + std::to_string(n), RandomMatrix(n, n, 1000 + n)});
  }
  // Squares of these elements underflow or overflow: the norms must be scaled.
  zoo.push_back({"tiny", RandomMatrix(6, 6, 7, -1e-200, 1e-200)});
  zoo.push_back({"huge", RandomMatrix(6, 6, 8, -1e200, 1e200)});
  zoo.push_back({"graded", Graded(6, 9)});
  zoo.push_back({"upper_triangular", FromRows({{2, 1, 4}, {0, -3, 5}, {0, 0, 7}})});
  // Flagged as singular; the decomposition still runs to its end.
  zoo.push_back({"zero_first_column", FromRows({{0, 1, 2}, {0, 3, 1}, {0, 5, 9}})});
  zoo.push_back({"zero_middle_column", FromRows({{1, 5, 3}, {0, 0, 4}, {0, 0, 1}})});
  zoo.push_back({"zero", FromRows({{0, 0}, {0, 0}})});
  return zoo;
}

TEST(QrdcmpPlain, FactorsRebuildTheMatrix) {
  for (const ZooCase& z : Zoo()) {
    SCOPED_TRACE(z.name);
    const int n = z.a.nrows();
    const Decomposition f = Decompose(z.a);
    const LMat q = RebuildQ(f.a, f.c);
    const LMat r = RebuildR(f.a, f.d);

    long double err = 0.0L, orth = 0.0L;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        long double qr = 0.0L, qtq = 0.0L;
        for (int k = 0; k < n; ++k) {
          qr += q(i, k) * r(k, j);
          qtq += q(k, i) * q(k, j);
        }
        err += (qr - z.a[i][j]) * (qr - z.a[i][j]);
        const long double id = (i == j) ? 1.0L : 0.0L;
        orth += (qtq - id) * (qtq - id);
      }
    }
    const double norm = Frobenius(z.a);
    const double backward = norm == 0.0 ? static_cast<double>(std::sqrt(err))
                                        : static_cast<double>(std::sqrt(err)) / (norm * n * kEps);
    EXPECT_LT(backward, kBackwardErrorLimit);
    EXPECT_LT(static_cast<double>(std::sqrt(orth)) / (n * kEps), kBackwardErrorLimit);
  }
}

// qrdcmp's fused row-walking forms against the plain column-by-column one: the
// same operations in the same order, so every output bit for bit, over the
// zoo and sizes that reach the ends of the two-wide loops; zero columns at
// the start, in the middle and at the end, where a step is the identity and
// no correction is pending for the next.
class QrdcmpFast : public nms::test_support::OverKernelSets {};

TEST_P(QrdcmpFast, RowWalkBitForBitThePlainColumnWalk) {
  std::vector<ZooCase> cases = Zoo();
  for (int n : {4, 6, 7, 9, 11, 33, 130}) {
    cases.push_back({"random" + std::to_string(n), RandomMatrix(n, n, 2000 + n, -1e3, 1e3)});
  }
  NRMat<double> with_zero_column = RandomMatrix(9, 9, 77);
  for (int i = 0; i < 9; ++i) with_zero_column[i][0] = 0.0;
  cases.push_back({"random9_zero_column", with_zero_column});
  // Block upper triangular with a zero first column in the lower block: the
  // steps before it leave the lower rows as they are, so step 20 meets zeros.
  NRMat<double> block = RandomMatrix(40, 40, 78);
  for (int i = 20; i < 40; ++i) {
    for (int j = 0; j <= 20; ++j) block[i][j] = 0.0;
  }
  cases.push_back({"block_zero_middle_column", block});
  NRMat<double> last = RandomMatrix(12, 12, 79);
  for (int j = 0; j < 12; ++j) last[11][j] = 0.0;
  for (int i = 0; i < 12; ++i) last[i][11] = last[i][10];  // rank deficient at the end
  cases.push_back({"repeated_last_column", last});
  cases.push_back({"two_by_two", FromRows({{3, 1}, {4, 2}})});

  // The fast form over this test's kernels; qrdcmp itself through its
  // dispatch as well.
  struct Form {
    const char* name;
    void (*run)(Decomposition& f, const nms::kit::kernels::Kernels& kernels);
  };
  const std::vector<Form> forms = {
      {"fast",
       [](Decomposition& f, const nms::kit::kernels::Kernels& kernels) {
         nms::kit::QrdcmpFast(f.a, f.c, f.d, f.sing, kernels);
       }},
      {"qrdcmp", [](Decomposition& f,
                    const nms::kit::kernels::Kernels&) { NR::qrdcmp(f.a, f.c, f.d, f.sing); }},
  };
  for (const ZooCase& z : cases) {
    const int n = z.a.nrows();
    Decomposition plain{z.a, NRVec<double>(n), NRVec<double>(n)};
    nms::kit::QrdcmpPlain(plain.a, plain.c, plain.d, plain.sing);
    for (const Form& form : forms) {
      Decomposition fast{z.a, NRVec<double>(n), NRVec<double>(n)};
      form.run(fast, Kernels());
      EXPECT_TRUE(nms::test_support::SameBits(fast.a, plain.a))
          << z.name << " " << form.name << " " << SetName();
      EXPECT_TRUE(nms::test_support::SameBits(fast.c, plain.c))
          << z.name << " " << form.name << " " << SetName();
      EXPECT_TRUE(nms::test_support::SameBits(fast.d, plain.d))
          << z.name << " " << form.name << " " << SetName();
      EXPECT_EQ(fast.sing, plain.sing) << z.name << " " << form.name << " " << SetName();
    }
  }
}
NMS_OVER_KERNEL_SETS(QrdcmpFast);

TEST(QrdcmpPlain, PackedFormConventions) {
  const Decomposition f = Decompose(RandomMatrix(5, 5, 42));
  EXPECT_FALSE(f.sing);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(f.a[k][k], 1.0) << k;
    EXPECT_GE(f.c[k], 1.0 - 4 * kEps) << k;
    EXPECT_LE(f.c[k], 2.0 + 4 * kEps) << k;
  }
  EXPECT_EQ(f.c[4], 0.0);
  EXPECT_EQ(f.d[4], f.a[4][4]);
}

// The flag is raised by exact zeros only, never by small values.
TEST(QrdcmpPlain, SingularityFlag) {
  struct Case {
    const char* name;
    NRMat<double> a;
    bool sing;
  };
  const Case cases[] = {
      {"last diagonal of R zero", FromRows({{1, 2}, {0, 0}}), true},
      {"first column zero", FromRows({{0, 1}, {0, 1}}), true},
      {"zeros on and below the diagonal, not above", FromRows({{1, 5, 3}, {0, 0, 4}, {0, 0, 1}}),
       true},
      {"zero matrix", FromRows({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), true},
      {"1x1 zero", FromRows({{0}}), true},
      {"1x1 nonzero", FromRows({{3}}), false},
      {"regular", FromRows({{1, 2}, {3, 4}}), false},
      {"upper triangular", FromRows({{2, 1}, {0, 3}}), false},
      {"tiny diagonal", FromRows({{1e-300, 1}, {0, 1}}), false},
      {"tiny below the diagonal", FromRows({{0, 1}, {1e-300, 1}}), false},
      {"tiny last element", FromRows({{1, 0}, {0, 1e-300}}), false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    const Decomposition f = Decompose(tc.a);
    EXPECT_EQ(f.sing, tc.sing);
  }
}

TEST(QrdcmpPlain, ZeroColumnStepIsTheIdentity) {
  const Decomposition f = Decompose(FromRows({{0, 1}, {0, 1}}));
  EXPECT_TRUE(f.sing);
  EXPECT_EQ(f.c[0], 0.0);
  EXPECT_EQ(f.d[0], 0.0);
  EXPECT_EQ(f.a[0][1], 1.0);  // R's first row is A's: nothing was reflected
  EXPECT_EQ(f.d[1], 1.0);
}

TEST(QrdcmpPlain, WrongShapesEndThroughTheKit) {
  auto run = [](int rows, int cols, int nc, int nd) {
    return nms::test_support::RunChild([=] {
      NRMat<double> a(1.0, rows, cols);
      NRVec<double> c(nc), d(nd);
      bool sing;
      NR::qrdcmp(a, c, d, sing);
    });
  };
  const std::string expected =
      "Numerical Recipes run-time error...\n"
      "qrdcmp: a must be square and c, d must have n elements\n"
      "...now exiting to system...\n";
  for (const auto& r : {run(2, 3, 2, 2), run(2, 2, 1, 2), run(2, 2, 2, 3)}) {
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, expected);
  }
}

TEST(Qrsolv, SolvesWithBuiltInSolution) {
  for (const ZooCase& z : Zoo()) {
    const int n = z.a.nrows();
    const Decomposition f = Decompose(z.a);
    if (f.sing) continue;
    SCOPED_TRACE(z.name);
    // b = A * (1, 1.25, 1.5, ...), rounded once from long double.
    NRVec<double> b(n);
    for (int i = 0; i < n; ++i) {
      long double sum = 0.0L;
      for (int j = 0; j < n; ++j) sum += z.a[i][j] * (1.0L + 0.25L * j);
      b[i] = static_cast<double>(sum);
    }
    NRVec<double> x(b);
    NR::qrsolv(f.a, f.c, f.d, x);

    long double res = 0.0L, xnorm = 0.0L;
    for (int i = 0; i < n; ++i) {
      long double sum = -static_cast<long double>(b[i]);
      for (int j = 0; j < n; ++j) sum += static_cast<long double>(z.a[i][j]) * x[j];
      res += sum * sum;
      xnorm += static_cast<long double>(x[i]) * x[i];
    }
    const double ratio =
        static_cast<double>(std::sqrt(res) / std::sqrt(xnorm)) / (Frobenius(z.a) * n * kEps);
    EXPECT_LT(ratio, kBackwardErrorLimit);
  }
}

TEST(Qrsolv, OneByOneIsTheQuotient) {
  for (double a : {3.0, -7.0, 1e-300, 0.1}) {
    const Decomposition f = Decompose(FromRows({{a}}));
    NRVec<double> b(1);
    b[0] = 2.0;
    NR::qrsolv(f.a, f.c, f.d, b);
    EXPECT_EQ(b[0], 2.0 / a) << a;
  }
}

// Integer data with an integer solution: every operation is exact. The part
// below the diagonal is NaN, so reading it would show.
TEST(Rsolv, ExactBackSubstitutionReadsOnlyTheUpperPart) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  NRMat<double> a = FromRows({{nan, 1, 3}, {nan, nan, 2}, {nan, nan, nan}});
  NRVec<double> d(3), b(3);
  d[0] = 2;
  d[1] = 4;
  d[2] = 1;
  // R * (1, 2, 3) = (2 + 2 + 9, 8 + 6, 3).
  b[0] = 13;
  b[1] = 14;
  b[2] = 3;
  NR::rsolv(a, d, b);
  EXPECT_EQ(b[0], 1.0);
  EXPECT_EQ(b[1], 2.0);
  EXPECT_EQ(b[2], 3.0);
}

}  // namespace
