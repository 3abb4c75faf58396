// ludcmp's blocked elimination. For each block of kLuBlock columns
// [k0, k1):
//   1. the panel: steps k0 .. k1-1 of the plain form (pivot search in column
//      k, interchange of whole rows, tiny-pivot rule, multipliers), with the
//      corrections applied only to columns below k1;
//   2. the kernel: the block's rows of U get, in columns k1 and beyond, the
//      corrections of the block's earlier steps, and the trailing block those
//      of all its steps, each element in ascending k.
// Each element thus receives the same corrections in the same order as in
// the plain form, each rounded on its own; the pivot columns hold the same
// values when searched, so the pivot choices and all bits are the same.
#include <vector>

#include "kit/lu_internal.h"

namespace nms::kit {

void EliminateFast(NRMat<double>& a, int n, NRVec<int>& indx, double& d,
                   const kernels::Kernels& kernels) {
  // The interchanges move elements, never rows: the row starts stay valid.
  std::vector<double*> rows(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rows[static_cast<std::size_t>(i)] = a[i];
  d = 1.0;
  for (int k0 = 0; k0 < n; k0 += kLuBlock) {
    const int k1 = n < k0 + kLuBlock ? n : k0 + kLuBlock;
    EliminatePlain(a, n, k0, k1, indx, d);
    if (k1 == n) break;
    kernels.lu(kernels::LuPass{rows.data(), n, k0, k1});
  }
}

}  // namespace nms::kit
