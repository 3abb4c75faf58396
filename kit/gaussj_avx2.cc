// The exchange pass of gaussj's fused elimination with four-wide AVX2
// vectors. This file alone is compiled for AVX2 (without FMA: each product
// and each difference is rounded on its own, as in the plain exchange step);
// it is called only where HaveGaussjAvx2Kernel() is true. It holds no library
// code that the linker could share with baseline files.
#include "kit/gaussj_fast.h"

namespace nms::kit {
namespace {

// Four doubles handled as one value, and four 64-bit integers; every
// operation on them is the element-wise operation.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));
typedef long long QuadBits __attribute__((vector_size(4 * sizeof(long long))));

#include "kit/gaussj_exchange_impl.h"

}  // namespace

void ExchangeAvx2(const ExchangePass& pass, PivotSearch& search) {
  Exchange<Quad, QuadBits, 4>::Run(pass, search);
}

}  // namespace nms::kit
