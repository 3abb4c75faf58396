// The matrix product P = A * B: the plain loop and its one dispatch.
//
// Every P[i][j] starts from 0.0 and gains its terms in ascending k, each
// product and each sum rounded on its own; the blocked form (matmul_fast.cc)
// changes only which sums are in progress at a time, never the order of the
// terms within one sum, so both give the same bits.
#include <algorithm>
#include <sstream>

#include "common/fail.h"
#include "matrix/matmul_internal.h"
#include "matrix/matutl02.h"

namespace {

// Below this many multiplications (m * depth * n) matmul uses the plain
// loop: the packed panel costs more than it saves.
constexpr long kPlainProductLimit = 4096;

// The one dispatch point of matmul: the blocked form by the widest kernels
// the processor runs; products too small to pay for the panel use the plain
// loop.
void MultiplyInto(const NRMat<double>& A, const NRMat<double>& B, NRMat<double>& P) {
  if (static_cast<long>(A.nrows()) * A.ncols() * B.ncols() < kPlainProductLimit) {
    nms::matutl02::MultiplyPlain(A, B, P);
  } else {
    nms::matutl02::MultiplyFast(A, B, P, nms::kit::kernels::Active());
  }
}

}  // namespace

namespace nms::matutl02 {

void MultiplyPlain(const NRMat<double>& A, const NRMat<double>& B, NRMat<double>& P) {
  const int m = A.nrows();
  const int depth = A.ncols();
  const int n = B.ncols();
  for (int i = 0; i < m; ++i) {
    const double* a = A[i];
    double* p = P[i];
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int k = 0; k < depth; ++k) sum += a[k] * B[k][j];
      p[j] = sum;
    }
  }
}

}  // namespace nms::matutl02

void matmul(NRMat<double>& A, NRMat<double>& B, NRMat<double>& P) {
  if (A.ncols() != B.nrows()) {
    std::ostringstream line;
    line << "Incompatible matrix dimensions/matmul: "
         << " na, mb= " << A.ncols() << " " << B.nrows();
    nms::common::AbortWithLine(line.str());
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
