// Moore-Penrose pseudo-inverse through the singular value decomposition; wide
// matrices through the square matrix A^T*A.
#include <algorithm>
#include <limits>

#include "common/fail.h"
#include "kit/nr.h"
#include "matrix/matutl02.h"
#include "solvers/solve.h"

namespace {

// A singular value w counts as nonzero when w*w exceeds this, an absolute
// cut-off near 1e-8 that does not depend on the largest singular value.
constexpr double kSquaredCutoff = 1e-16;

// A singular value no larger than max(m, n) * eps times the largest is below
// what the decomposition can tell from rounding noise, and is dropped as
// well. The absolute cut-off alone keeps such noise once the largest value is
// big: A^T*A of a wide matrix has n - m singular values that are zero exactly
// but come out near n * eps * sigma_max^2, above 1e-8 as soon as sigma_max
// passes about 1e3, and inverting them would make P meaningless.
constexpr double kNoiseFloorFactor = std::numeric_limits<double>::epsilon();

}  // namespace

void pseudoinv(NRMat<double>& A, NRMat<double>& P) {
  const int m = A.nrows();
  const int n = A.ncols();
  if (P.nrows() != n || P.ncols() != m) {
    nms::AbortWithLine("Matrix/vector dimension error in pseudoinv. ");
  }
  if (m == 0 || n == 0) return;  // the empty pseudo-inverse: nothing to write
  if (m < n) {
    psinv(A, P);
    return;
  }

  NRMat<double> U(A);
  NRVec<double> w(n);
  NRMat<double> V(n, n);
  NRMat<double> S(0.0, n, n);
  NR::svdcmp(U, w, V);
  double wmax = 0.0;
  for (int i = 0; i < n; ++i) wmax = std::max(wmax, w[i]);
  const double noise_floor = std::max(m, n) * kNoiseFloorFactor * wmax;
  for (int i = 0; i < n; ++i) {
    const bool kept = w[i] * w[i] > kSquaredCutoff && w[i] > noise_floor;
    S[i][i] = kept ? 1.0 / w[i] : 0.0;
  }
  NRMat<double> Ut(n, m);
  transp(U, Ut);
  NRMat<double> G(n, m);
  matmul(S, Ut, G);
  matmul(V, G, P);
}

void psinv(NRMat<double>& A, NRMat<double>& P) {
  const int m = A.nrows();
  const int n = A.ncols();
  if (m > n || P.nrows() != n || P.ncols() != m) {
    nms::AbortWithLine("Matrix/vector dimension error in psinv2. ");
  }
  if (m == 0) return;  // n x 0: nothing to write

  NRMat<double> At(n, m);
  transp(A, At);
  NRMat<double> B(n, n);
  matmul(At, A, B);
  NRMat<double> Q(n, n);
  pseudoinv(B, Q);
  matmul(Q, At, P);
}
