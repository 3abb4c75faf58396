// Least-squares solves through the singular value decomposition.
#include "common/fail.h"
#include "kit/nr.h"
#include "solvers/solve.h"
#include "solvers/svdsolve_internal.h"

namespace {

// The default relative threshold of SVDsolve: singular values below one
// millionth of the largest are treated as zero.
constexpr double kDefaultRelativeThreshold = 1e-6;

constexpr const char* kRankMessage = "Matrix/vector dimension error in SVDsolveRank. ";
constexpr const char* kLeverageMessage = "Matrix/vector dimension error in SVDsolveLeverage. ";

// Aborts after `message` when x, b or `leverage` do not fit A.
void CheckSizes(const NRMat<double>& A, const NRVec<double>& b, const NRVec<double>& x,
                const char* message, const NRVec<double>* leverage) {
  if (A.ncols() != x.size() || A.nrows() != b.size()) nms::common::AbortWithLine(message);
  if (leverage && leverage->size() != A.nrows()) nms::common::AbortWithLine(message);
}

// Solves with the relative threshold `rel` from the decomposition of U, which
// holds A on entry and its left singular vectors on return (sizes checked by
// the caller), and returns the number of singular values the solution uses
// (kept and not zero). With `leverage`, also sets leverage[i] to the sum of
// U[i][j]^2 over those singular values, j ascending.
int SolveFactoring(NRMat<double>& U, const NRVec<double>& b, NRVec<double>& x, double rel,
                   NRVec<double>* leverage) {
  const int m = U.nrows();
  const int n = U.ncols();
  NRVec<double> w(n);
  NRVec<double> result(n);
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
  NR::svbksb(U, w, V, b, result);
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

// Solves with the relative threshold `rel` on a private copy of A, which
// comes back unchanged; as SolveFactoring otherwise.
int SolveWithThreshold(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel,
                       const char* message, NRVec<double>* leverage = nullptr) {
  CheckSizes(A, b, x, message, leverage);
  NRMat<double> U(A);
  return SolveFactoring(U, b, x, rel, leverage);
}

}  // namespace

namespace nms::solve::svdsolve {

int SolveRankOverwriting(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  CheckSizes(A, b, x, kRankMessage, nullptr);
  return SolveFactoring(A, b, x, kDefaultRelativeThreshold, nullptr);
}

int SolveLeverageOverwriting(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x,
                             NRVec<double>& h) {
  CheckSizes(A, b, x, kLeverageMessage, &h);
  return SolveFactoring(A, b, x, kDefaultRelativeThreshold, &h);
}

}  // namespace nms::solve::svdsolve

void SVDsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  SolveWithThreshold(A, b, x, kDefaultRelativeThreshold,
                     "Matrix/vector dimension error in SVDsolve. ");
}

int SVDsolveRank(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  return SolveWithThreshold(A, b, x, kDefaultRelativeThreshold, kRankMessage);
}

void SVDsolve2(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel) {
  SolveWithThreshold(A, b, x, rel, "Matrix/vector dimension error in SVDsolve2. ");
}

int SVDsolveLeverage(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, NRVec<double>& h) {
  return SolveWithThreshold(A, b, x, kDefaultRelativeThreshold, kLeverageMessage, &h);
}
