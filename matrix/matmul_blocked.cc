// matmul's blocked product with two-wide vectors: the x86-64 baseline (SSE2),
// and the fallback wherever the four-wide form is not available.
#include "matrix/matmul_fast.h"

namespace nms::matutl02::matmul {
namespace {

// Two doubles handled as one value; every operation on it is the element-wise
// double operation.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

#include "matrix/matmul_blocked_impl.h"

}  // namespace

void MultiplyBlocked(const Operands& operands) {
  BlockedProduct<Pair, 2, 4>::Multiply(operands);
}

#if defined(NMS_MATMUL_AVX2)
bool HaveAvx2Kernel() { return __builtin_cpu_supports("avx2"); }
#else
// Without the AVX2 file in the build, the four-wide form is never chosen.
bool HaveAvx2Kernel() { return false; }
void MultiplyBlockedAvx2(const Operands& operands) { MultiplyBlocked(operands); }
#endif

}  // namespace nms::matutl02::matmul
