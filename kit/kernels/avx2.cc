// The four-wide kernels. This file alone is compiled for AVX2, without FMA:
// each product and each sum or difference is rounded on its own, as in the
// plain forms. Its kernels are reached only through Avx2(), which checks the
// processor first; everything else it holds has internal linkage (vec.h), so
// no code compiled here can be shared with baseline callers.
#include "kit/kernels/gaussj_kernel.h"
#include "kit/kernels/kernels.h"
#include "kit/kernels/lu_kernel.h"
#include "kit/kernels/matmul_kernel.h"
#include "kit/kernels/qr_kernel.h"

namespace nms::kit::kernels {
namespace {

void Lu(const LuPass& pass) { LuKernel<4>::Run(pass); }
void Gaussj(const GaussjPass& pass, PivotSearch& search) { GaussjKernel<4>::Run(pass, search); }
void Qr(const QrPass& pass) { QrKernel<4>::Run(pass); }
void Matmul(const MatmulPass& pass) { MatmulKernel<4>::Run(pass); }

}  // namespace

extern const Kernels kAvx2Kernels = {"four-wide", Lu, Gaussj, Qr, Matmul};

}  // namespace nms::kit::kernels
