// The row walk of qrdcmp's fused form with four-wide AVX2 vectors. This file
// alone is compiled for AVX2 (without FMA: each product and each sum is
// rounded on its own, as in the plain form); it is called only where
// HaveQrAvx2Kernel() is true. It holds no library code that the linker could
// share with baseline files.
#include "kit/qr_fast.h"

namespace nms::kit {
namespace {

// Four doubles handled as one value; every operation on it is the
// element-wise double operation.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));

#include "kit/qr_walk_impl.h"

}  // namespace

void WalkRowsAvx2(const RowWalk& walk) { RowWalker<Quad, 4>::Run(walk); }

}  // namespace nms::kit
