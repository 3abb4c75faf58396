// matmul's blocked product with four-wide AVX2 vectors. This file alone is
// compiled for AVX2 (without FMA: each product and each sum is rounded on its
// own, as in the plain loop); it is called only after HaveAvx2Kernel() has
// found AVX2 on the processor. It holds no library code that the linker
// could share with baseline files.
#include "matrix/matmul_fast.h"

namespace nms::matutl02::matmul {
namespace {

// Four doubles handled as one value; every operation on it is the
// element-wise double operation.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));

#include "matrix/matmul_blocked_impl.h"

}  // namespace

void MultiplyBlockedAvx2(const Operands& operands) {
  BlockedProduct<Quad, 4, 4>::Multiply(operands);
}

}  // namespace nms::matutl02::matmul
