// The trailing update of ludcmp's blocked elimination with four-wide AVX2
// vectors. This file alone is compiled for AVX2 (without FMA: each product
// and each difference is rounded on its own, as in the plain elimination);
// it is called only where HaveLuAvx2Kernel() is true. It holds no library
// code that the linker could share with baseline files.
#include "kit/lu_fast.h"

namespace nms::kit {
namespace {

// Four doubles handled as one value; every operation on it is the
// element-wise double operation.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));

#include "kit/lu_update_impl.h"

}  // namespace

void UpdateTrailingAvx2(double* const* rows, int n, int k0, int k1) {
  TrailingUpdate<Quad, 4>::Run(rows, n, k0, k1);
}

}  // namespace nms::kit
