// Internal to the test support: not installed.
//
// Test support: long-double references. A dense long-double matrix with its
// product, transpose and norms, vector norms and distances, residuals, and
// the orthogonal factor of qrdcmp's packed form rebuilt: residuals formed
// without rounding errors of the size of the ones being measured.
#ifndef NMS_TESTING_LONG_DOUBLE_H_
#define NMS_TESTING_LONG_DOUBLE_H_

#include <cmath>
#include <cstddef>
#include <vector>

#include "kit/nrtypes.h"

namespace nms::test_support {

// A dense long-double matrix, row-major.
class LMat {
 public:
  LMat(int m, int n, long double fill = 0.0L)
      : m_(m), n_(n), e_(static_cast<std::size_t>(m) * n, fill) {}
  explicit LMat(const NRMat<double>& a) : LMat(a.nrows(), a.ncols()) {
    for (int i = 0; i < m_; ++i) {
      for (int j = 0; j < n_; ++j) (*this)(i, j) = a[i][j];
    }
  }
  static LMat Identity(int n) {
    LMat id(n, n);
    for (int i = 0; i < n; ++i) id(i, i) = 1.0L;
    return id;
  }

  long double& operator()(int i, int j) { return e_[static_cast<std::size_t>(i) * n_ + j]; }
  long double operator()(int i, int j) const { return e_[static_cast<std::size_t>(i) * n_ + j]; }
  int rows() const { return m_; }
  int cols() const { return n_; }

 private:
  int m_, n_;
  std::vector<long double> e_;
};

// a * b, each element's terms added in ascending k from 0 (none skipped, so
// an infinity or a NaN in either factor shows).
inline LMat operator*(const LMat& a, const LMat& b) {
  LMat p(a.rows(), b.cols());
  for (int i = 0; i < a.rows(); ++i) {
    for (int k = 0; k < a.cols(); ++k) {
      const long double aik = a(i, k);
      for (int j = 0; j < b.cols(); ++j) p(i, j) += aik * b(k, j);
    }
  }
  return p;
}

inline LMat Transpose(const LMat& a) {
  LMat t(a.cols(), a.rows());
  for (int i = 0; i < a.rows(); ++i) {
    for (int j = 0; j < a.cols(); ++j) t(j, i) = a(i, j);
  }
  return t;
}

// The Frobenius norm.
inline long double Frobenius(const LMat& a) {
  long double sum = 0.0L;
  for (int i = 0; i < a.rows(); ++i) {
    for (int j = 0; j < a.cols(); ++j) sum += a(i, j) * a(i, j);
  }
  return std::sqrt(sum);
}

// ||a - b||_F.
inline long double Distance(const LMat& a, const LMat& b) {
  long double sum = 0.0L;
  for (int i = 0; i < a.rows(); ++i) {
    for (int j = 0; j < a.cols(); ++j) {
      const long double d = a(i, j) - b(i, j);
      sum += d * d;
    }
  }
  return std::sqrt(sum);
}

// ||a - a^T||_F of a square matrix.
inline long double Asymmetry(const LMat& a) {
  long double sum = 0.0L;
  for (int i = 0; i < a.rows(); ++i) {
    for (int j = 0; j < a.cols(); ++j) sum += (a(i, j) - a(j, i)) * (a(i, j) - a(j, i));
  }
  return std::sqrt(sum);
}

// The 2-norm of v.
inline long double Norm(const NRVec<double>& v) {
  long double sum = 0.0L;
  for (int i = 0; i < v.size(); ++i) sum += static_cast<long double>(v[i]) * v[i];
  return std::sqrt(sum);
}

// ||x - y||_2.
inline long double Distance(const NRVec<double>& x, const NRVec<double>& y) {
  long double sum = 0.0L;
  for (int i = 0; i < x.size(); ++i) {
    const long double d = static_cast<long double>(x[i]) - y[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// ||x - ref|| / ||ref||.
inline double RelativeDistance(const NRVec<double>& x, const NRVec<double>& ref) {
  return static_cast<double>(Distance(x, ref) / Norm(ref));
}

// ||A*x - b||, the product formed in long double.
inline long double ResidualNorm(const NRMat<double>& a, const NRVec<double>& x,
                                const NRVec<double>& b) {
  long double sum = 0.0L;
  for (int i = 0; i < a.nrows(); ++i) {
    long double r = -static_cast<long double>(b[i]);
    for (int j = 0; j < a.ncols(); ++j) r += static_cast<long double>(a[i][j]) * x[j];
    sum += r * r;
  }
  return std::sqrt(sum);
}

// Q = H_0 * H_1 * ... * H_{n-2} of qrdcmp's packed form (a and c as qrdcmp
// leaves them), applied to the identity in long double.
inline LMat RebuildQ(const NRMat<double>& a, const NRVec<double>& c) {
  const int n = a.nrows();
  LMat q = LMat::Identity(n);
  for (int k = n - 2; k >= 0; --k) {
    if (c[k] == 0.0) continue;
    for (int j = 0; j < n; ++j) {
      long double dot = 0.0L;
      for (int i = k; i < n; ++i) dot += static_cast<long double>(a[i][k]) * q(i, j);
      const long double s = c[k] * dot;
      for (int i = k; i < n; ++i) q(i, j) -= s * a[i][k];
    }
  }
  return q;
}

}  // namespace nms::test_support

#endif  // NMS_TESTING_LONG_DOUBLE_H_
