#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "matrix/matmul_internal.h"
#include "matrix/matutl02.h"
#include "testing/child.h"
#include "testing/kernel_sets.h"
#include "testing/test_matrices.h"

namespace {

using nms::test_support::FromRows;
using nms::test_support::RunChild;
using nms::test_support::SameBits;
using nms::test_support::VecOf;

// Summing (1, 1e16, -1e16) from 0 in ascending order gives 0 (the 1 is lost
// in 1 + 1e16); any other order gives 1 or a different value. A product whose
// terms are these three numbers shows the order of the sum.
constexpr double kBig = 1e16;

TEST(ElementWise, ScaleAndShiftWorkInPlaceAndLeaveTheRestOfB) {
  NRMat<double> a = FromRows({{1, -2}, {3, 0.5}});
  NRMat<double> b(9.0, 3, 3);
  scalmatmul(a, 2.0, b);
  EXPECT_TRUE(SameBits(b, FromRows({{2, -4, 9}, {6, 1, 9}, {9, 9, 9}})));
  scalmatsum(a, 1.0, b);
  EXPECT_TRUE(SameBits(b, FromRows({{2, -1, 9}, {4, 1.5, 9}, {9, 9, 9}})));

  scalmatmul(a, -1.0, a);
  EXPECT_TRUE(SameBits(a, FromRows({{-1, 2}, {-3, -0.5}})));
  scalmatsum(a, 0.5, a);
  EXPECT_TRUE(SameBits(a, FromRows({{-0.5, 2.5}, {-2.5, 0}})));
}

TEST(ElementWise, OnesAndUnitmatCoverTheWholeShape) {
  NRMat<double> a(2, 3);
  ones(a);
  EXPECT_TRUE(SameBits(a, FromRows({{1, 1, 1}, {1, 1, 1}})));
  unitmat(a);
  EXPECT_TRUE(SameBits(a, FromRows({{1, 0, 0}, {0, 1, 0}})));
  NRMat<double> tall(3, 2);
  unitmat(tall);
  EXPECT_TRUE(SameBits(tall, FromRows({{1, 0}, {0, 1}, {0, 0}})));
  NRMat<double> empty(2, 0);
  ones(empty);
  unitmat(empty);
}

TEST(Transp, IntoExactShapeLargerMatrixAndItself) {
  NRMat<double> a = FromRows({{1, 2, 3}, {4, 5, 6}});
  NRMat<double> b(3, 2);
  transp(a, b);
  EXPECT_TRUE(SameBits(b, FromRows({{1, 4}, {2, 5}, {3, 6}})));

  NRMat<double> big(7.0, 4, 3);
  transp(a, big);
  EXPECT_TRUE(SameBits(big, FromRows({{1, 4, 7}, {2, 5, 7}, {3, 6, 7}, {7, 7, 7}})));

  NRMat<double> square = FromRows({{1, 2}, {3, 4}});
  transp(square, square);
  EXPECT_TRUE(SameBits(square, FromRows({{1, 3}, {2, 4}})));
}

TEST(Matsum, AddsAndMayWriteIntoAnOperand) {
  NRMat<double> a = FromRows({{1, 2}, {3, 4}});
  NRMat<double> b = FromRows({{0.5, -2}, {1, 1}});
  NRMat<double> p(2, 2);
  matsum(a, b, p);
  EXPECT_TRUE(SameBits(p, FromRows({{1.5, 0}, {4, 5}})));
  matsum(a, b, b);
  EXPECT_TRUE(SameBits(b, FromRows({{1.5, 0}, {4, 5}})));
}

// Products of random matrices of awkward shapes: every element bit for bit
// that of the plain loop, whose sums run from 0.0 over k ascending.
TEST(Matmul, BitForBitThePlainLoop) {
  struct Shape {
    int m, n, p;
  };
  const std::vector<Shape> shapes = {{1, 1, 1},       {2, 3, 2},   {5, 7, 3},
                                     {4, 4, 4},       {9, 130, 6}, {17, 300, 515},
                                     {64, 129, 1030}, {3, 1, 8},   {130, 5, 517}};
  std::uint64_t seed = 1;
  for (const Shape& s : shapes) {
    NRMat<double> a = nms::test_support::RandomMatrix(s.m, s.n, seed++, -1e3, 1e3);
    NRMat<double> b = nms::test_support::RandomMatrix(s.n, s.p, seed++, -1.0, 1.0);
    NRMat<double> p(s.m, s.p);
    matmul(a, b, p);
    EXPECT_TRUE(SameBits(p, nms::test_support::PlainProduct(a, b)))
        << s.m << " x " << s.n << " times " << s.n << " x " << s.p;
  }
}

// The blocked form over each kernel table, and the plain form, called
// directly, over shapes that reach every edge of the blocking (rows beyond
// the groups of four, columns beyond the groups, several panels in both
// directions): each bit for bit the plain loop.
class MatmulFast : public nms::test_support::OverKernelSets {};

TEST_P(MatmulFast, BlockedFormBitForBitThePlainLoop) {
  struct Shape {
    int m, n, p;
  };
  const std::vector<Shape> shapes = {{1, 1, 1},   {4, 1, 8},     {5, 7, 3},      {4, 4, 4},
                                     {7, 129, 9}, {8, 128, 16},  {13, 300, 515}, {64, 257, 1030},
                                     {3, 1, 8},   {130, 5, 517}, {12, 3, 1023},  {9, 200, 7}};
  std::uint64_t seed = 101;
  for (const Shape& s : shapes) {
    NRMat<double> a = nms::test_support::RandomMatrix(s.m, s.n, seed++, -1e3, 1e3);
    NRMat<double> b = nms::test_support::RandomMatrix(s.n, s.p, seed++, -1.0, 1.0);
    const NRMat<double> plain = nms::test_support::PlainProduct(a, b);
    NRMat<double> p(7.0, s.m, s.p);
    nms::matutl02::MultiplyFast(a, b, p, Kernels());
    EXPECT_TRUE(SameBits(p, plain))
        << SetName() << ": " << s.m << " x " << s.n << " times " << s.n << " x " << s.p;
    NRMat<double> q(7.0, s.m, s.p);
    nms::matutl02::MultiplyPlain(a, b, q);
    EXPECT_TRUE(SameBits(q, plain)) << "plain: " << s.m << " x " << s.n << " times " << s.p;
  }
}
NMS_OVER_KERNEL_SETS(MatmulFast);

TEST(Matmul, SumStartsFromZeroInAscendingOrder) {
  // Row (1, 1e16, -1e16) times a column of ones: 0 in ascending order.
  NRMat<double> a = FromRows({{1, kBig, -kBig}, {-0.0, -0.0, -0.0}});
  NRMat<double> b(1.0, 3, 5);
  NRMat<double> p(2, 5);
  matmul(a, b, p);
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(p[0][j], 0.0);
    // 0.0 + (-0.0) is +0.0: the running total starts at +0.0.
    EXPECT_FALSE(std::signbit(p[1][j]));
  }
}

TEST(Matmul, NoColumnsGivesZerosAndLargerResultKeepsTheRest) {
  NRMat<double> a(2, 0), b(0, 3);
  NRMat<double> p(5.0, 3, 4);
  matmul(a, b, p);
  EXPECT_TRUE(SameBits(p, FromRows({{0, 0, 0, 5}, {0, 0, 0, 5}, {5, 5, 5, 5}})));
}

TEST(Matmul, ResultMayBeAnOperand) {
  NRMat<double> a = nms::test_support::RandomMatrix(6, 6, 42);
  NRMat<double> b = nms::test_support::RandomMatrix(6, 6, 43);
  const NRMat<double> expected = nms::test_support::PlainProduct(a, b);
  NRMat<double> a2(a);
  matmul(a2, b, a2);
  EXPECT_TRUE(SameBits(a2, expected));
  NRMat<double> b2(b);
  matmul(a, b2, b2);
  EXPECT_TRUE(SameBits(b2, expected));
}

// Products known without any reference loop: a small one worked out by hand,
// the same with the result written over either operand, and large ones of
// integers (exact in double) whose every element has a closed form, over
// shapes that cross the row groups, column panels and depth blocks.
TEST(Matmul, KnownProducts) {
  const NRMat<double> a = FromRows({{1, 2, 3}, {-4, 0.5, 6}});
  const NRMat<double> b = FromRows({{2, 0}, {1, -1}, {0.25, 4}});
  const NRMat<double> ab = FromRows({{4.75, 10}, {-6, 23.5}});
  NRMat<double> a1(a), b1(b), p(2, 2);
  matmul(a1, b1, p);
  EXPECT_TRUE(SameBits(p, ab));

  NRMat<double> s = FromRows({{1, 2}, {3, 4}});
  NRMat<double> t = FromRows({{0, 1}, {1, 0}});
  matmul(s, t, s);  // columns swapped
  EXPECT_TRUE(SameBits(s, FromRows({{2, 1}, {4, 3}})));
  NRMat<double> u = FromRows({{1, 2}, {3, 4}});
  matmul(t, u, u);  // rows swapped
  EXPECT_TRUE(SameBits(u, FromRows({{3, 4}, {1, 2}})));

  // A[i][k] = i + 1, B[k][j] = k - j: P[i][j] = (i + 1) (d (d - 1) / 2 - d j)
  // for depth d, every partial sum an integer below 2^53.
  struct Shape {
    int m, d, n;
  } shapes[] = {{5, 3, 7}, {9, 130, 6}, {6, 257, 515}, {13, 1, 1030}};
  for (const Shape& sh : shapes) {
    NRMat<double> x(sh.m, sh.d), y(sh.d, sh.n), q(sh.m, sh.n);
    for (int i = 0; i < sh.m; ++i)
      for (int k = 0; k < sh.d; ++k) x[i][k] = i + 1;
    for (int k = 0; k < sh.d; ++k)
      for (int j = 0; j < sh.n; ++j) y[k][j] = k - j;
    matmul(x, y, q);
    int wrong = 0;
    for (int i = 0; i < sh.m; ++i) {
      for (int j = 0; j < sh.n; ++j) {
        const double d = sh.d;
        if (q[i][j] != (i + 1) * (d * (d - 1) / 2 - d * j)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << sh.m << " x " << sh.d << " times " << sh.d << " x " << sh.n;
  }
}

TEST(VectorProducts, SumsInAscendingOrder) {
  // v^T * A with a 3 x 2 A: two sums of three products each.
  NRVec<double> v = VecOf({1, kBig, -kBig});
  NRMat<double> a = FromRows({{1, 2}, {1, 1}, {1, 1}});
  NRVec<double> w(2);
  vecmatmul(v, a, w);
  EXPECT_EQ(w[0], 0.0);  // 1 + 1e16 - 1e16 in this order
  EXPECT_EQ(w[1], 2.0);  // 2 + 1e16 is exact, minus 1e16

  NRMat<double> row = FromRows({{1, kBig, -kBig}, {1, 2, 3}});
  NRVec<double> ones3 = VecOf({1, 1, 1});
  NRVec<double> z(2);
  matvecmul(row, ones3, z);
  EXPECT_EQ(z[0], 0.0);
  EXPECT_EQ(z[1], 6.0);
}

TEST(VectorProducts, BitForBitThePlainLoopAndMayWriteIntoV) {
  const NRMat<double> a = nms::test_support::RandomMatrix(37, 37, 5);
  const NRVec<double> v = nms::test_support::RandomVector(37, 6);
  NRVec<double> left(37), right(37);
  for (int j = 0; j < 37; ++j) {
    double s = 0.0, t = 0.0;
    for (int k = 0; k < 37; ++k) {
      s += v[k] * a[k][j];
      t += a[j][k] * v[k];
    }
    left[j] = s;
    right[j] = t;
  }
  NRMat<double> am(a);
  NRVec<double> v1(v), v2(v);
  vecmatmul(v1, am, v1);
  matvecmul(am, v2, v2);
  EXPECT_TRUE(SameBits(v1, left));
  EXPECT_TRUE(SameBits(v2, right));

  NRMat<double> no_rows(0, 3), no_cols(3, 0);
  NRVec<double> empty(0), w(9.0, 3);
  vecmatmul(empty, no_rows, w);
  EXPECT_TRUE(SameBits(w, VecOf({0, 0, 0})));
  w = NRVec<double>(9.0, 3);
  matvecmul(no_cols, empty, w);
  EXPECT_TRUE(SameBits(w, VecOf({0, 0, 0})));
}

TEST(Norms, KnownValues) {
  NRVec<double> v = VecOf({3, -4});
  EXPECT_EQ(vnormp(v, 2.0), 5.0);
  EXPECT_EQ(vnormp(v, 1.0), 7.0);
  NRVec<double> empty(0);
  EXPECT_EQ(vnormp(empty, 2.0), 0.0);
  NRMat<double> a = FromRows({{1, 2}, {2, 4}});
  EXPECT_EQ(mnormp(a, 2.0), 5.0);
  EXPECT_EQ(mnormp(a, 1.0), 9.0);
}

TEST(Residual, ZeroForAnExactSolutionAndTheNormOtherwise) {
  NRMat<double> a = FromRows({{1, 2}, {3, 4}, {5, 6}});
  NRVec<double> x = VecOf({1, -1});
  NRVec<double> b = VecOf({-1, -1, -1});
  EXPECT_EQ(residual(a, x, b), 0.0);
  NRVec<double> off = VecOf({2, -5, -1});  // A*x - off = (-3, 4, 0)
  EXPECT_EQ(residual(a, x, off), 5.0);
  EXPECT_TRUE(SameBits(x, VecOf({1, -1})));
  EXPECT_TRUE(SameBits(off, VecOf({2, -5, -1})));
}

struct ShapeFailure {
  const char* name;
  std::function<void()> call;
  const char* line;
};

TEST(ShapeChecks, WriteTheirLineAndAbort) {
  const std::vector<ShapeFailure> cases = {
      {"matsum",
       [] {
         NRMat<double> a(2, 3), b(3, 3), p(3, 3);
         matsum(a, b, p);
       },
       "Incompatible matrix dimensions/matsum:  ma, na= 2 3 mb, nb= 3 3\n"},
      {"matsum columns",
       [] {
         NRMat<double> a(2, 3), b(2, 4), p(3, 4);
         matsum(a, b, p);
       },
       "Incompatible matrix dimensions/matsum:  ma, na= 2 3 mb, nb= 2 4\n"},
      {"matmul",
       [] {
         NRMat<double> a(2, 3), b(2, 3), p(3, 3);
         matmul(a, b, p);
       },
       "Incompatible matrix dimensions/matmul:  na, mb= 3 2\n"},
      {"vecmatmul w",
       [] {
         NRVec<double> v(2), w(3);
         NRMat<double> a(2, 2);
         vecmatmul(v, a, w);
       },
       "Incompatible factors in vecmatmul, ma,na,nv, nb =2, 2, 2, 3\n"},
      {"vecmatmul v",
       [] {
         NRVec<double> v(3), w(3);
         NRMat<double> a(2, 3);
         vecmatmul(v, a, w);
       },
       "Incompatible factors in vecmatmul, ma,na,nv, nb =2, 3, 3, 3\n"},
      {"matvecmul v",
       [] {
         NRVec<double> v(2), w(2);
         NRMat<double> a(2, 3);
         matvecmul(a, v, w);
       },
       "Incompatible factors/matvecmul, ma,na,nv, nb =2, 3, 2, 2\n"},
      {"matvecmul w",
       [] {
         NRVec<double> v(3), w(3);
         NRMat<double> a(2, 3);
         matvecmul(a, v, w);
       },
       "Incompatible factors/matvecmul, ma,na,nv, nb =2, 3, 3, 3\n"},
      {"residual x",
       [] {
         NRVec<double> x(3), b(3);
         NRMat<double> a(3, 2);
         residual(a, x, b);
       },
       "Argument error in residual\n"},
      {"residual b",
       [] {
         NRVec<double> x(2), b(2);
         NRMat<double> a(3, 2);
         residual(a, x, b);
       },
       "Argument error in residual\n"},
  };
  for (const auto& c : cases) {
    auto r = RunChild(c.call);
    EXPECT_FALSE(r.exited) << c.name;
    EXPECT_EQ(r.signal, SIGABRT) << c.name;
    EXPECT_EQ(r.out, c.line) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

}  // namespace
