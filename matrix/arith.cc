// Element-wise operations, products and norms.
//
// Every sum over an index runs in ascending order from a running total of 0.0,
// so each result is bit for bit the one of the plain loop; the faster loop
// orders (here and in matmul's blocked form, matmul.cc) change only which
// sums are in progress at a time, never the order of the terms within one
// sum.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "common/fail.h"
#include "matrix/matutl02.h"

namespace {

// B[j][i] = A[i][j] for B distinct from A.
void TransposeInto(const NRMat<double>& A, NRMat<double>& B) {
  for (int i = 0; i < A.nrows(); ++i) {
    const double* row = A[i];
    for (int j = 0; j < A.ncols(); ++j) B[j][i] = row[j];
  }
}

// The shape failure of vecmatmul and matvecmul: `message` followed by the
// rows and columns of A and the sizes of v and w, separated by ", ".
[[noreturn]] void AbortIncompatibleFactors(const char* message, const NRMat<double>& A,
                                           const NRVec<double>& v, const NRVec<double>& w) {
  std::ostringstream line;
  line << message << A.nrows() << ", " << A.ncols() << ", " << v.size() << ", " << w.size();
  nms::common::AbortWithLine(line.str());
}

// Copies the elements of the vector `from` into `to`, which has its size.
void CopyInto(const std::vector<double>& from, NRVec<double>& to) {
  for (int i = 0; i < to.size(); ++i) to[i] = from[static_cast<std::size_t>(i)];
}

}  // namespace

void scalmatmul(NRMat<double>& A, double x, NRMat<double>& B) {
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < A.ncols(); ++j) B[i][j] = A[i][j] * x;
  }
}

void scalmatsum(NRMat<double>& A, double x, NRMat<double>& B) {
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < A.ncols(); ++j) B[i][j] = A[i][j] + x;
  }
}

void ones(NRMat<double>& A) {
  for (int i = 0; i < A.nrows(); ++i) std::fill(A[i], A[i] + A.ncols(), 1.0);
}

void unitmat(NRMat<double>& A) {
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < A.ncols(); ++j) A[i][j] = (i == j) ? 1.0 : 0.0;
  }
}

void transp(NRMat<double>& A, NRMat<double>& B) {
  if (&A == &B) {
    // Transposing a matrix onto itself reads from a copy.
    const NRMat<double> source(A);
    TransposeInto(source, B);
    return;
  }
  TransposeInto(A, B);
}

void matsum(NRMat<double>& A, NRMat<double>& B, NRMat<double>& P) {
  if (A.nrows() != B.nrows() || A.ncols() != B.ncols()) {
    std::ostringstream line;
    line << "Incompatible matrix dimensions/matsum: "
         << " ma, na= " << A.nrows() << " " << A.ncols() << " mb, nb= " << B.nrows() << " "
         << B.ncols();
    nms::common::AbortWithLine(line.str());
  }
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < A.ncols(); ++j) P[i][j] = A[i][j] + B[i][j];
  }
}

void vecmatmul(NRVec<double>& v, NRMat<double>& A, NRVec<double>& w) {
  if (A.ncols() != w.size() || A.nrows() != v.size()) {
    AbortIncompatibleFactors("Incompatible factors in vecmatmul, ma,na,nv, nb =", A, v, w);
  }
  // Row by row of A, each w[j] gaining its terms in ascending k.
  const int n = w.size();
  std::vector<double> sums(static_cast<std::size_t>(n), 0.0);
  for (int k = 0; k < A.nrows(); ++k) {
    const double* row = A[k];
    const double f = v[k];
    for (int j = 0; j < n; ++j) sums[static_cast<std::size_t>(j)] += f * row[j];
  }
  CopyInto(sums, w);
}

void matvecmul(NRMat<double>& A, NRVec<double>& v, NRVec<double>& w) {
  if (A.ncols() != v.size() || A.nrows() != w.size()) {
    AbortIncompatibleFactors("Incompatible factors/matvecmul, ma,na,nv, nb =", A, v, w);
  }
  const int m = w.size();
  std::vector<double> sums(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    const double* row = A[i];
    double sum = 0.0;
    for (int k = 0; k < v.size(); ++k) sum += row[k] * v[k];
    sums[static_cast<std::size_t>(i)] = sum;
  }
  CopyInto(sums, w);
}

double residual(NRMat<double>& A, NRVec<double>& x, NRVec<double>& b) {
  if (A.ncols() != x.size() || A.nrows() != b.size()) {
    nms::common::AbortWithLine("Argument error in residual");
  }
  NRVec<double> r(A.nrows());
  matvecmul(A, x, r);
  for (int i = 0; i < r.size(); ++i) r[i] = r[i] - b[i];
  return vnormp(r, 2.0);
}

double vnormp(NRVec<double>& v, double p) {
  double total = 0.0;
  for (int i = 0; i < v.size(); ++i) total = total + std::pow(std::fabs(v[i]), p);
  return std::pow(total, 1.0 / p);
}

double mnormp(NRMat<double>& A, double p) {
  double total = 0.0;
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < A.ncols(); ++j) {
      total = total + std::pow(std::fabs(A[i][j]), p);
    }
  }
  return std::pow(total, 1.0 / p);
}
