// Internal to matutl02: not installed.
//
// The two forms of matmul's product, chosen in matmul.cc. The unit's tests
// call both to compare them.
#ifndef NMS_MATRIX_MATMUL_INTERNAL_H_
#define NMS_MATRIX_MATMUL_INTERNAL_H_

#include "kit/kernels/kernels.h"
#include "kit/nrtypes.h"

namespace nms::matutl02 {

// MultiplyPlain: P = A * B, the plain loop (matmul.cc).
//   A  in   m x depth.
//   B  in   depth x n.
//   P  out  at least m x n, distinct from A and B; the rest is not touched.
// Each P[i][j] starts from 0.0 and gains its terms A[i][k] * B[k][j] in
// ascending k, each product and each sum rounded on its own.
void MultiplyPlain(const NRMat<double>& A, const NRMat<double>& B, NRMat<double>& P);

// MultiplyFast: the same product, blocked (matmul_fast.cc), bit for bit the
// plain loop's.
//   A, B, P  as MultiplyPlain.
//   kernels  in  the table whose kernel forms the product.
void MultiplyFast(const NRMat<double>& A, const NRMat<double>& B, NRMat<double>& P,
                  const nms::kit::kernels::Kernels& kernels);

}  // namespace nms::matutl02

#endif  // NMS_MATRIX_MATMUL_INTERNAL_H_
