// Condition number, determinant and inverse, each over one routine of the kit.
#include "common/fail.h"
#include "kit/nr.h"
#include "matrix/matutl02.h"

namespace {

// Added to the smallest singular value before dividing, so that a singular
// matrix gets a finite (huge) condition number instead of a division by zero.
constexpr double kSingularValueGuard = 1e-100;

}  // namespace

double cond(NRMat<double>& A) {
  const int n = A.nrows();
  if (n != A.ncols() || n == 0) {
    nms::common::AbortWithLine("Matrix/vector dimension error in cond. ");
  }
  // Only the values are used: the vectors, most of a decomposition's work,
  // are not formed.
  NRVec<double> w(n);
  NR::svdvals(A, w);

  double largest = w[0];
  double smallest = w[0];
  for (int i = 1; i < n; ++i) {
    if (w[i] > largest) largest = w[i];
    if (w[i] < smallest) smallest = w[i];
  }
  return largest / (smallest + kSingularValueGuard);
}

double detmat(NRMat<double>& A) {
  const int n = A.nrows();
  if (n < 2 || A.ncols() < n) {
    nms::common::AbortWithLine("Matrix/vector dimension error in detmat. ");
  }
  NRMat<double> M(A);
  NRVec<int> r(n);
  double d = 0.0;
  NR::ludcmp(M, r, d);

  double det = d;
  for (int i = 0; i < n; ++i) det = M[i][i] * det;
  return det;
}

void invmat(NRMat<double>& A, NRMat<double>& Ainv) {
  const int n = A.nrows();
  if (A.ncols() != n || Ainv.nrows() != Ainv.ncols() || Ainv.nrows() != n || n == 0) {
    nms::common::AbortWithLine("Matrix/vector dimension error in invmat. ");
  }
  NRMat<double> W(A);
  NRMat<double> b(1.0, n, 1);
  NR::gaussj(W, b);
  Ainv = W;
}
