// Householder QR decomposition of a square matrix and the solve with it.
//
// Packed form: step k (k = 0 .. n-2) reflects rows k..n-1 with
//   H_k = I - c[k] * v_k * v_k^T,
// where v_k is zero above row k, v_k[k] = 1, and v_k[k+1..n-1] is kept below
// the diagonal of column k (the 1 is kept on the diagonal, so the whole vector
// sits on and below the diagonal). R is stored strictly above the diagonal of
// `a`, with its diagonal in d. The last column needs no reflector: c[n-1] = 0.
// A reflector with c[k] = 0 is the identity, which is also how a column that is
// already zero on and below the diagonal is recorded.
#include <cmath>

#include "kit/nr.h"
#include "kit/qr_internal.h"

namespace nms::kit {
namespace {

// y := (I - beta * v * v^T) * y on rows k..n-1, where v is column k of `a`
// (rows k..n-1) and y is given by an accessor for row i.
template <class Element>
void Reflect(const NRMat<double>& a, int k, double beta, Element y) {
  const int n = a.nrows();
  double dot = 0.0;
  for (int i = k; i < n; ++i) dot += a[i][k] * y(i);
  const double s = beta * dot;
  for (int i = k; i < n; ++i) y(i) -= s * a[i][k];
}

}  // namespace

// The reflector of step k for column k of a, rows k..n-1: writes v on and
// below the diagonal, returns beta through `beta` and the new diagonal element
// R[k][k] through `diag`. Returns false (and leaves the column as it was) when
// the column is exactly zero on and below the diagonal.
//
// The column is scaled by its largest magnitude before the norm is formed, so
// neither tiny nor huge elements underflow or overflow in the squares; v and
// beta are formed from the scaled values (they do not depend on the scale):
//   sigma = sign(x0) * ||x||,  u = x + sigma * e0,  v = u / u0,
//   beta = 2 / (v^T v) = u0 / sigma,  H x = -sigma * e0.
// The sign of sigma is that of x0 (positive for x0 = 0), so u0 never cancels
// and 1 <= beta <= 2, |v[i]| <= 1.
bool MakeReflector(NRMat<double>& a, int k, double& beta, double& diag) {
  const int n = a.nrows();
  bool all_zero = true;  // exact zeros only: a NaN is not one
  double scale = 0.0;
  for (int i = k; i < n; ++i) {
    if (a[i][k] != 0.0) all_zero = false;
    scale = std::fmax(scale, std::fabs(a[i][k]));
  }
  if (all_zero) return false;

  double sumsq = 0.0;
  for (int i = k; i < n; ++i) {
    const double t = a[i][k] / scale;
    sumsq += t * t;
  }
  const double x0 = a[k][k] / scale;
  const double sigma = std::copysign(std::sqrt(sumsq), x0 == 0.0 ? 1.0 : x0);
  const double u0 = x0 + sigma;

  a[k][k] = 1.0;
  for (int i = k + 1; i < n; ++i) a[i][k] = (a[i][k] / scale) / u0;
  beta = u0 / sigma;
  diag = -sigma * scale;
  return true;
}

void CheckQrShapes(const NRMat<double>& a, const NRVec<double>& c, const NRVec<double>& d) {
  const int n = a.nrows();
  if (a.ncols() != n || c.size() != n || d.size() != n) {
    NR::nrerror("qrdcmp: a must be square and c, d must have n elements");
  }
}

void QrdcmpPlain(NRMat<double>& a, NRVec<double>& c, NRVec<double>& d, bool& sing) {
  const int n = a.nrows();
  CheckQrShapes(a, c, d);
  sing = false;
  for (int k = 0; k + 1 < n; ++k) {
    double beta = 0.0;
    double diag = 0.0;
    if (!MakeReflector(a, k, beta, diag)) {
      // Nothing to eliminate: the identity stands in for the reflector.
      sing = true;
      c[k] = 0.0;
      d[k] = 0.0;
      continue;
    }
    for (int j = k + 1; j < n; ++j) {
      Reflect(a, k, beta, [&a, j](int i) -> double& { return a[i][j]; });
    }
    c[k] = beta;
    d[k] = diag;
  }
  if (n > 0) {
    c[n - 1] = 0.0;
    d[n - 1] = a[n - 1][n - 1];
    if (d[n - 1] == 0.0) sing = true;
  }
}

}  // namespace nms::kit

namespace NR {

// The one dispatch point: the row walk with each step's corrections fused
// into the next step's dot products, by the widest kernels the processor
// runs; the same bits as the plain form.
void qrdcmp(NRMat<double>& a, NRVec<double>& c, NRVec<double>& d, bool& sing) {
  nms::kit::QrdcmpFast(a, c, d, sing, nms::kit::kernels::Active());
}

void qrsolv(const NRMat<double>& a, const NRVec<double>& c, const NRVec<double>& d,
            NRVec<double>& b) {
  const int n = a.nrows();
  // Q^T = H_{n-2} ... H_0: apply the reflectors to b in the order they were made.
  for (int k = 0; k + 1 < n; ++k) {
    if (c[k] == 0.0) continue;
    nms::kit::Reflect(a, k, c[k], [&b](int i) -> double& { return b[i]; });
  }
  rsolv(a, d, b);
}

void rsolv(const NRMat<double>& a, const NRVec<double>& d, NRVec<double>& b) {
  const int n = a.nrows();
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / d[i];
  }
}

}  // namespace NR
