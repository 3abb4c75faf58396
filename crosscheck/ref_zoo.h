// Internal to the cross-checks: not installed.
//
// Test support for the reference cross-checks: a zoo of matrices of many
// shapes and kinds (built from testing/'s builders), and a record of the
// largest ratio each check met. Not part of any library.
#ifndef NMS_CROSSCHECK_REF_ZOO_H_
#define NMS_CROSSCHECK_REF_ZOO_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kit/nr.h"
#include "kit/nrtypes.h"
#include "testing/child.h"
#include "testing/long_double.h"
#include "testing/test_matrices.h"

#if defined(__SANITIZE_ADDRESS__)
#define NMS_CROSSCHECK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NMS_CROSSCHECK_SANITIZED 1
#endif
#endif

namespace nms::crosscheck {

using nms::test_support::kEps;

// The sanitizer build runs an order of magnitude slower: its zoo stops at
// smaller sizes so that the whole suite stays within a few seconds there too.
#if defined(NMS_CROSSCHECK_SANITIZED)
constexpr int kLargeSide = 100;
constexpr int kMediumSide = 60;
#else
constexpr int kLargeSide = 200;
constexpr int kMediumSide = 120;
#endif

using nms::test_support::Distance;
using nms::test_support::Frobenius;
using nms::test_support::LMat;
using nms::test_support::Norm;
using nms::test_support::RelativeDistance;
using nms::test_support::ResidualNorm;
using nms::test_support::Transpose;

// Keeps the largest of the ratios one check meets, expects each below its
// limit, and prints the largest with the case where it was met.
class RatioRecord {
 public:
  RatioRecord(std::string what, double limit) : what_(std::move(what)), limit_(limit) {}
  RatioRecord(const RatioRecord&) = delete;
  RatioRecord& operator=(const RatioRecord&) = delete;
  ~RatioRecord() {
    std::printf("[  ratio   ] %s: largest %.3g (limit %g) at %s, %d cases\n", what_.c_str(),
                largest_, limit_, where_.c_str(), cases_);
  }

  void Check(double ratio, const std::string& where) {
    ++cases_;
    EXPECT_LT(ratio, limit_) << what_ << " at " << where;
    if (!(ratio <= largest_)) {  // NaN is recorded too
      largest_ = ratio;
      where_ = where;
    }
  }

  int cases() const { return cases_; }

 private:
  std::string what_;
  double limit_;
  double largest_ = 0.0;
  std::string where_ = "-";
  int cases_ = 0;
};

struct ZooMatrix {
  std::string name;
  NRMat<double> a;
  bool zero = false;       // every element is 0
  bool deficient = false;  // rank-deficient in exact arithmetic (zero included)
};

inline std::string Shape(int m, int n) { return std::to_string(m) + "x" + std::to_string(n); }

using nms::test_support::GradedColumns;
using nms::test_support::GradedRows;
using nms::test_support::Hilbert;
using nms::test_support::LowRank;
using nms::test_support::Scaled;
using nms::test_support::Transposed;
using nms::test_support::Vandermonde;

// Elements scaled far from 1: their squares underflow or overflow, so a
// routine that forms squares or products without care shows it.
constexpr double kTinyScale = 1e-150;
constexpr double kHugeScale = 1e150;

template <class Make>
void AddIf(std::vector<ZooMatrix>& zoo, int largest, int side, Make make) {
  if (side <= largest) zoo.push_back(make(side));
}

// Square matrices of order 1 to kLargeSide: random, Hilbert, Vandermonde,
// rank-deficient, graded by rows and by columns, tiny and huge, and zero.
// The rank-deficient ones keep rounding-sized singular values, which may
// come out as an exact zero pivot or diagonal element of R: the solves that
// end the process on those are screened by the tests.
inline std::vector<ZooMatrix> SquareZoo() {
  std::vector<ZooMatrix> zoo;
  const int top = kLargeSide;
  for (int n : {1, 2, 3, 4, 5, 8, 13, 21, 32, 50, 64, 100, 128, 200}) {
    AddIf(zoo, top, n, [](int k) {
      return ZooMatrix{"random " + Shape(k, k), nms::test_support::RandomMatrix(k, k, 7000 + k)};
    });
  }
  for (int n : {2, 3, 5, 8, 11, 14, 20}) {
    AddIf(zoo, top, n, [](int k) { return ZooMatrix{"hilbert " + Shape(k, k), Hilbert(k, k)}; });
  }
  for (int n : {3, 6, 10, 15, 25, 40}) {
    AddIf(zoo, top, n, [](int k) {
      return ZooMatrix{"vandermonde " + Shape(k, k), Vandermonde(k, k)};
    });
  }
  for (int n : {2, 3, 5, 32, 100, 200}) {
    AddIf(zoo, top, n, [](int k) {
      return ZooMatrix{"rank " + std::to_string(k - 1) + " of " + Shape(k, k),
                       LowRank(k, k, k - 1, 7100 + k), false, true};
    });
  }
  for (int n : {8, 64, 200}) {
    AddIf(zoo, top, n, [](int k) {
      return ZooMatrix{"rank " + std::to_string(k / 2) + " of " + Shape(k, k),
                       LowRank(k, k, k / 2, 7200 + k), false, true};
    });
  }
  for (int n : {4, 32, 100}) {
    AddIf(zoo, top, n, [](int k) {
      return ZooMatrix{"rows graded over 12 decades " + Shape(k, k),
                       GradedRows(k, k, 12, 7300 + k)};
    });
    AddIf(zoo, top, n, [](int k) {
      return ZooMatrix{"columns graded over 12 decades " + Shape(k, k),
                       GradedColumns(k, k, 12, 7400 + k)};
    });
  }
  for (int n : {2, 3, 32, 100}) {
    AddIf(zoo, top, n, [](int k) {
      return ZooMatrix{"tiny " + Shape(k, k),
                       Scaled(nms::test_support::RandomMatrix(k, k, 7500 + k), kTinyScale)};
    });
    AddIf(zoo, top, n, [](int k) {
      return ZooMatrix{"huge " + Shape(k, k),
                       Scaled(nms::test_support::RandomMatrix(k, k, 7600 + k), kHugeScale)};
    });
  }
  for (int n : {1, 4, 50}) {
    AddIf(zoo, top, n, [](int k) {
      return ZooMatrix{"zero " + Shape(k, k), NRMat<double>(0.0, k, k), true, true};
    });
  }
  return zoo;
}

// Matrices of every shape from 1 x 1 to kLargeSide x kMediumSide, tall and
// wide: random, rank-deficient, graded, Vandermonde, tiny, huge and zero.
inline std::vector<ZooMatrix> ShapeZoo() {
  const int big = kLargeSide;
  const int mid = kMediumSide;
  struct Dims {
    int m, n;
  };
  std::vector<ZooMatrix> zoo;
  std::uint64_t seed = 8000;
  for (Dims d :
       {Dims{1, 1}, Dims{1, 6}, Dims{6, 1}, Dims{3, 2}, Dims{2, 3}, Dims{17, 9}, Dims{9, 17},
        Dims{60, 40}, Dims{40, 60}, Dims{mid, mid}, Dims{big, mid}, Dims{mid, big}}) {
    zoo.push_back({"random " + Shape(d.m, d.n), nms::test_support::RandomMatrix(d.m, d.n, ++seed)});
  }
  // Square and well conditioned: random with a dominant diagonal.
  NRMat<double> dominant = nms::test_support::RandomMatrix(50, 50, ++seed);
  for (int i = 0; i < 50; ++i) dominant[i][i] += 50.0;
  zoo.push_back({"diagonally dominant 50x50", dominant});
  for (Dims d : {Dims{30, 20}, Dims{20, 30}, Dims{big, mid}, Dims{mid, big}}) {
    const int r = std::min(d.m, d.n) / 2;
    zoo.push_back({"rank " + std::to_string(r) + " of " + Shape(d.m, d.n),
                   LowRank(d.m, d.n, r, ++seed), false, true});
  }
  // Columns graded within the range the cut-offs keep: 6 decades on the
  // direct path (tall), 2 on the wide path, whose cut-off is near 1e-4.
  zoo.push_back({"columns graded over 6 decades 60x40", GradedColumns(60, 40, 6, ++seed)});
  zoo.push_back({"columns graded over 2 decades 40x60", GradedColumns(40, 60, 2, ++seed)});
  zoo.push_back({"rows graded over 6 decades 60x40", GradedRows(60, 40, 6, ++seed)});
  zoo.push_back({"vandermonde 50x8", Vandermonde(50, 8)});
  zoo.push_back({"vandermonde transposed 4x30", Transposed(Vandermonde(30, 4))});
  for (Dims d : {Dims{60, 40}, Dims{40, 60}}) {
    zoo.push_back({"tiny " + Shape(d.m, d.n),
                   Scaled(nms::test_support::RandomMatrix(d.m, d.n, ++seed), kTinyScale)});
    zoo.push_back({"huge " + Shape(d.m, d.n),
                   Scaled(nms::test_support::RandomMatrix(d.m, d.n, ++seed), kHugeScale)});
  }
  for (Dims d : {Dims{7, 3}, Dims{3, 7}, Dims{big, mid}}) {
    zoo.push_back({"zero " + Shape(d.m, d.n), NRMat<double>(0.0, d.m, d.n), true, true});
  }
  return zoo;
}

// Rounding can leave an exactly zero pivot or an exactly zero last diagonal
// element of R in a rank-deficient matrix, on which gaussj and qrdcmp's
// callers end the process. GaussjRunsThrough tries gaussj in a child process;
// QrdcmpFlagsSingular runs qrdcmp on a copy.
inline bool GaussjRunsThrough(const ZooMatrix& z) {
  if (!z.deficient) return true;
  const nms::test_support::ChildResult r = nms::test_support::RunChild([&z] {
    NRMat<double> a(z.a);
    NRMat<double> b(1.0, z.a.nrows(), 1);
    NR::gaussj(a, b);
  });
  return r.exited && r.status == 0;
}

inline bool QrdcmpFlagsSingular(const ZooMatrix& z) {
  const int n = z.a.nrows();
  NRMat<double> a(z.a);
  NRVec<double> c(n), d(n);
  bool sing = false;
  NR::qrdcmp(a, c, d, sing);
  return sing;
}

}  // namespace nms::crosscheck

#endif  // NMS_CROSSCHECK_REF_ZOO_H_
