// matmul's blocked product: the operands as row tables, a panel of scratch
// space, and the kernel table's product.
#include <cstddef>
#include <vector>

#include "matrix/matmul_internal.h"

namespace nms::matutl02 {

// Hands the kernel pointers to the rows of A, B and P, so it reads and writes the matrices' own
// storage and no result is copied back.
void MultiplyFast(const NRMat<double>& A, const NRMat<double>& B, NRMat<double>& P,
                  const nms::kit::kernels::Kernels& kernels) {
  const int m = A.nrows();
  const int depth = A.ncols();
  const int n = B.ncols();
  std::vector<const double*> a_rows(static_cast<std::size_t>(m));
  std::vector<const double*> b_rows(static_cast<std::size_t>(depth));
  std::vector<double*> p_rows(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) a_rows[static_cast<std::size_t>(i)] = A[i];
  // The row count comes from A's columns, so B must have at least depth rows; matmul compares the
  // two before calling.
  for (int k = 0; k < depth; ++k) b_rows[static_cast<std::size_t>(k)] = B[k];
  for (int i = 0; i < m; ++i) p_rows[static_cast<std::size_t>(i)] = P[i];
  // Allocated anew on each call, so concurrent products share no scratch space.
  std::vector<double> panel(static_cast<std::size_t>(nms::kit::kernels::kPanelDoubles));
  kernels.matmul(nms::kit::kernels::MatmulPass{a_rows.data(), b_rows.data(), p_rows.data(), m,
                                               depth, n, panel.data()});
}

}  // namespace nms::matutl02
