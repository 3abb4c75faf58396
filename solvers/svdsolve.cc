// Least-squares solves through the singular value decomposition.
#include "common/fail.h"
#include "kit/nr.h"
#include "solvers/solve.h"

namespace {

// The default relative threshold of SVDsolve: singular values below one
// millionth of the largest are treated as zero.
constexpr double kDefaultRelativeThreshold = 1e-6;

// Solves with the relative threshold `rel` and returns the number of
// singular values the solution uses (kept and not zero). With `leverage`, also
// sets leverage[i] to the sum of U[i][j]^2 over those singular values, j
// ascending.
int SolveWithThreshold(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel,
                       const char* message, NRVec<double>* leverage = nullptr) {
  const int m = A.nrows();
  const int n = A.ncols();
  if (n != x.size() || m != b.size()) nms::common::AbortWithLine(message);
  if (leverage && leverage->size() != m) nms::common::AbortWithLine(message);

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
  if (leverage) {
    for (int i = 0; i < m; ++i) {
      const double* row = U[i];
      double sum = 0.0;
      for (int j = 0; j < n; ++j) {
        if (w[j] != 0.0) sum += row[j] * row[j];
      }
      (*leverage)[i] = sum;
    }
  }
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

int SVDsolveLeverage(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, NRVec<double>& h) {
  return SolveWithThreshold(A, b, x, kDefaultRelativeThreshold,
                            "Matrix/vector dimension error in SVDsolveLeverage. ", &h);
}
