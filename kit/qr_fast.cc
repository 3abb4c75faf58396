// qrdcmp walking the rows of the row-major matrix instead of its strided
// columns, once per step, the walk being the kernel table's. Each column j
// keeps its own dot product, gaining its terms in ascending i from 0.0, and
// each element gets its one correction s[j] * a[i][k]: the operations of the
// column-by-column form, in its order, so the bits are the same.
#include <cstddef>
#include <vector>

#include "kit/qr_internal.h"

namespace nms::kit {

void QrdcmpFast(NRMat<double>& a, NRVec<double>& c, NRVec<double>& d, bool& sing,
                const kernels::Kernels& kernels) {
  const int n = a.nrows();
  CheckQrShapes(a, c, d);
  sing = false;
  std::vector<double*> rows(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rows[static_cast<std::size_t>(i)] = a[i];
  // s[j]: beta * dot of the pending step, whose corrections columns j > k
  // still await; dot[j]: the dot products of step k in progress.
  std::vector<double> s(static_cast<std::size_t>(n)), dot(static_cast<std::size_t>(n));
  int pending = -1;  // the step whose corrections are pending, or none
  for (int k = 0; k + 1 < n; ++k) {
    if (pending >= 0) {
      for (int i = pending; i < n; ++i) a[i][k] -= s[k] * a[i][pending];
    }
    double beta = 0.0;
    double diag = 0.0;
    const bool made = MakeReflector(a, k, beta, diag);
    const int count = n - k - 1;
    double* sums = dot.data() + k + 1;
    for (int j = 0; j < count; ++j) sums[j] = 0.0;
    kernels.qr(kernels::QrPass{rows.data(), n, k, pending, k + 1, count,
                               pending >= 0 ? s.data() + k + 1 : nullptr, made ? sums : nullptr});
    if (!made) {
      // Nothing to eliminate: the identity stands in for the reflector.
      sing = true;
      c[k] = 0.0;
      d[k] = 0.0;
      pending = -1;
      continue;
    }
    for (int j = k + 1; j < n; ++j) s[j] = beta * dot[j];
    c[k] = beta;
    d[k] = diag;
    pending = k;
  }
  if (n > 0) {
    if (pending >= 0) {
      for (int i = pending; i < n; ++i) a[i][n - 1] -= s[n - 1] * a[i][pending];
    }
    c[n - 1] = 0.0;
    d[n - 1] = a[n - 1][n - 1];
    if (d[n - 1] == 0.0) sing = true;
  }
}

}  // namespace nms::kit
