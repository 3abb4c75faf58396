// Least-squares solves through the singular value decomposition.
#include "common/fail.h"
#include "kit/nr.h"
#include "solvers/solve.h"

namespace {

// The default relative threshold of SVDsolve: singular values below one
// millionth of the largest are treated as zero.
constexpr double kDefaultRelativeThreshold = 1e-6;

// Solves with the relative threshold `rel` and returns the number of
// singular values the solution uses (kept and not zero).
int SolveWithThreshold(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel,
                       const char* message) {
  const int m = A.nrows();
  const int n = A.ncols();
  if (n != x.size() || m != b.size()) nms::common::AbortWithLine(message);

  NRVec<double> w(n);
  NRVec<double> bcopy(b);
  NRVec<double> result(n);
  NRMat<double> U(A);
  NRMat<double> V(n, n);
  NR::svdcmp(U, w, V);

  double wmax = 0.0;
  for (int j = 0; j < n; ++j) {
    if (w[j] > wmax) wmax = w[j];
  }
  const double threshold = wmax * rel;
  int used = 0;
  for (int j = 0; j < n; ++j) {
    if (w[j] < threshold) w[j] = 0.0;
    if (w[j] != 0.0) ++used;
  }
  NR::svbksb(U, w, V, bcopy, result);
  x = result;
  return used;
}

}  // namespace

void SVDsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  SolveWithThreshold(A, b, x, kDefaultRelativeThreshold,
                     "Matrix/vector dimension error in SVDsolve. ");
}

int SVDsolveRank(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  return SolveWithThreshold(A, b, x, kDefaultRelativeThreshold,
                            "Matrix/vector dimension error in SVDsolveRank. ");
}

void SVDsolve2(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel) {
  SolveWithThreshold(A, b, x, rel, "Matrix/vector dimension error in SVDsolve2. ");
}
