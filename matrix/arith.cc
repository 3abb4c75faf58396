// Element-wise operations, products and norms.
//
// Every sum over an index runs in ascending order from a running total of 0.0,
// so each result is bit for bit the one of the plain loop; the faster loop
// orders below change only which sums are in progress at a time, never the
// order of the terms within one sum.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "common/fail.h"
#include "matrix/matutl02.h"

namespace {

// matmul, the fast form of the plain loop "P[i][j] = 0; for k ascending:
// P[i][j] += A[i][k] * B[k][j]". B is taken in panels of kDepthBlock rows by
// kColumnBlock columns, copied into a contiguous buffer (512 KiB: it stays in
// cache while every row of A passes over it); within a panel, blocks of
// kRowGroup rows by kColumnGroup columns of P are held in registers while k
// runs through the panel's rows. Each P[i][j] still starts from 0.0 and gains
// its terms one at a time in ascending k (panels are visited in ascending k
// for a given column range), each product and each sum rounded on its own, so
// the result is bit for bit the plain loop's.
constexpr int kDepthBlock = 128;
constexpr int kColumnBlock = 512;
constexpr int kRowGroup = 4;
constexpr int kColumnGroup = 4;

// Two doubles handled as one value (GCC and Clang vector extension); every
// operation on it is the element-wise double operation.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

Pair LoadPair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void StorePair(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// Copies B[k0..k1)[j0..j0 + groups * kColumnGroup) into `panel`, group by
// group of kColumnGroup columns: panel[(g * depth + k) * kColumnGroup + c] is
// B[k0 + k][j0 + g * kColumnGroup + c].
void PackPanel(const NRMat<double>& B, int k0, int k1, int j0, int groups,
               double* panel) {
  const int depth = k1 - k0;
  for (int g = 0; g < groups; ++g) {
    for (int k = 0; k < depth; ++k) {
      const double* from = B[k0 + k] + j0 + g * kColumnGroup;
      double* to = panel + (static_cast<std::size_t>(g) * depth + k) * kColumnGroup;
      std::copy(from, from + kColumnGroup, to);
    }
  }
}

// P[i0 + r][j + c] += A[i0 + r][k] * B[k][j + c] for k from k0 ascending over
// the `depth` rows of the packed column group `group`, r < kRowGroup and
// c < kColumnGroup; the 16 running sums stay in registers meanwhile.
void AccumulateBlock(const NRMat<double>& A, NRMat<double>& P, int i0, int j,
                     int k0, int depth, const double* group) {
  const double* a0 = A[i0] + k0;
  const double* a1 = A[i0 + 1] + k0;
  const double* a2 = A[i0 + 2] + k0;
  const double* a3 = A[i0 + 3] + k0;
  double* p0 = P[i0] + j;
  double* p1 = P[i0 + 1] + j;
  double* p2 = P[i0 + 2] + j;
  double* p3 = P[i0 + 3] + j;
  Pair s00 = LoadPair(p0), s01 = LoadPair(p0 + 2);
  Pair s10 = LoadPair(p1), s11 = LoadPair(p1 + 2);
  Pair s20 = LoadPair(p2), s21 = LoadPair(p2 + 2);
  Pair s30 = LoadPair(p3), s31 = LoadPair(p3 + 2);
  for (int k = 0; k < depth; ++k) {
    const Pair b0 = LoadPair(group + kColumnGroup * k);
    const Pair b1 = LoadPair(group + kColumnGroup * k + 2);
    const Pair f0 = {a0[k], a0[k]};
    s00 += f0 * b0;
    s01 += f0 * b1;
    const Pair f1 = {a1[k], a1[k]};
    s10 += f1 * b0;
    s11 += f1 * b1;
    const Pair f2 = {a2[k], a2[k]};
    s20 += f2 * b0;
    s21 += f2 * b1;
    const Pair f3 = {a3[k], a3[k]};
    s30 += f3 * b0;
    s31 += f3 * b1;
  }
  StorePair(p0, s00), StorePair(p0 + 2, s01);
  StorePair(p1, s10), StorePair(p1 + 2, s11);
  StorePair(p2, s20), StorePair(p2 + 2, s21);
  StorePair(p3, s30), StorePair(p3 + 2, s31);
}

// P[i][j0..j1) += A[i][k] * B[k][j0..j1) for k in [k0, k1) ascending: the
// rows and columns left over by the register blocks.
void AccumulateRow(const NRMat<double>& A, const NRMat<double>& B,
                   NRMat<double>& P, int i, int j0, int j1, int k0, int k1) {
  double* p = P[i];
  const double* a = A[i];
  for (int k = k0; k < k1; ++k) {
    const double* b = B[k];
    const double f = a[k];
    for (int j = j0; j < j1; ++j) p[j] += f * b[j];
  }
}

// P = A * B for P distinct from A and B, shapes already checked.
void MultiplyInto(const NRMat<double>& A, const NRMat<double>& B,
                  NRMat<double>& P) {
  const int m = A.nrows();
  const int depth = A.ncols();
  const int n = B.ncols();
  for (int i = 0; i < m; ++i) std::fill(P[i], P[i] + n, 0.0);
  if (m == 0 || n == 0 || depth == 0) return;

  std::vector<double> panel(static_cast<std::size_t>(kDepthBlock) * kColumnBlock);
  const int full_rows = m - m % kRowGroup;
  for (int j0 = 0; j0 < n; j0 += kColumnBlock) {
    const int j1 = std::min(n, j0 + kColumnBlock);
    const int groups = (j1 - j0) / kColumnGroup;
    const int j_rest = j0 + groups * kColumnGroup;
    for (int k0 = 0; k0 < depth; k0 += kDepthBlock) {
      const int k1 = std::min(depth, k0 + kDepthBlock);
      PackPanel(B, k0, k1, j0, groups, panel.data());
      for (int i = 0; i < full_rows; i += kRowGroup) {
        for (int g = 0; g < groups; ++g) {
          const double* group =
              panel.data() + static_cast<std::size_t>(g) * (k1 - k0) * kColumnGroup;
          AccumulateBlock(A, P, i, j0 + g * kColumnGroup, k0, k1 - k0, group);
        }
        for (int r = 0; r < kRowGroup; ++r) {
          AccumulateRow(A, B, P, i + r, j_rest, j1, k0, k1);
        }
      }
      for (int i = full_rows; i < m; ++i) AccumulateRow(A, B, P, i, j0, j1, k0, k1);
    }
  }
}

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
  nms::AbortWithLine(line.str());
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
         << " ma, na= " << A.nrows() << " " << A.ncols()
         << " mb, nb= " << B.nrows() << " " << B.ncols();
    nms::AbortWithLine(line.str());
  }
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < A.ncols(); ++j) P[i][j] = A[i][j] + B[i][j];
  }
}

void matmul(NRMat<double>& A, NRMat<double>& B, NRMat<double>& P) {
  if (A.ncols() != B.nrows()) {
    std::ostringstream line;
    line << "Incompatible matrix dimensions/matmul: "
         << " na, mb= " << A.ncols() << " " << B.nrows();
    nms::AbortWithLine(line.str());
  }
  if (&P == &A || &P == &B) {
    // The product of a matrix with itself as the result goes through a
    // separate matrix, since P is written while A and B are still read.
    NRMat<double> product(A.nrows(), B.ncols());
    MultiplyInto(A, B, product);
    for (int i = 0; i < product.nrows(); ++i) {
      std::copy(product[i], product[i] + product.ncols(), P[i]);
    }
    return;
  }
  MultiplyInto(A, B, P);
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
    nms::AbortWithLine("Argument error in residual");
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
