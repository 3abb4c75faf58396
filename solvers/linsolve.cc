// Square solves by LU decomposition, Gauss-Jordan elimination and Householder
// QR, each on private copies of A and b.
#include "common/fail.h"
#include "kit/nr.h"
#include "solvers/solve.h"

namespace {

// The shape tests shared by the square solves, in this order: A square, b as
// long as A has rows, x as long as A has rows. Fails with `message`.
void CheckSquareSystem(const NRMat<double>& A, const NRVec<double>& b, const NRVec<double>& x,
                       const char* message) {
  const int n = A.nrows();
  if (A.ncols() != n || b.size() != n || x.size() != n) nms::common::AbortWithLine(message);
}

}  // namespace

void LUsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  CheckSquareSystem(A, b, x, "Matrix/vector dimension error in LUsolve. ");
  const int n = A.nrows();
  if (n == 0) return;  // the empty system: its solution is the empty x

  NRMat<double> a(A);
  NRVec<double> bb(b);
  NRVec<int> indx(n);
  double d;
  NR::ludcmp(a, indx, d);
  NR::lubksb(a, indx, bb);
  x = bb;
}

void GJsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  CheckSquareSystem(A, b, x, "Matrix/vector dimension error in GJsolve. ");
  const int n = A.nrows();
  if (n == 0) return;

  NRMat<double> a(A);
  NRMat<double> bm(n, 1);
  for (int i = 0; i < n; ++i) bm[i][0] = b[i];
  NR::gaussj(a, bm);
  for (int i = 0; i < n; ++i) x[i] = bm[i][0];
}

void QRsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  CheckSquareSystem(A, b, x, "Matrix/vector dimension error in QRsolve. ");
  const int n = A.nrows();
  if (n == 0) return;

  NRMat<double> a(A);
  NRVec<double> c(n);
  NRVec<double> d(n);
  bool sing;
  NR::qrdcmp(a, c, d, sing);
  if (sing) nms::common::AbortWithLine("Singularity in qrdcmp");
  x = b;
  NR::qrsolv(a, c, d, x);
}
