// The two-wide kernels, the one processor check and the choice of the table.
#include "kit/kernels/gaussj_kernel.h"
#include "kit/kernels/kernels.h"
#include "kit/kernels/lu_kernel.h"
#include "kit/kernels/matmul_kernel.h"
#include "kit/kernels/qr_kernel.h"

namespace nms::kit::kernels {

#if defined(NMS_KIT_AVX2_KERNELS)
// The four-wide table, defined in avx2.cc: its kernels run only where the
// processor has AVX2.
extern const Kernels kAvx2Kernels;
#endif

namespace {

void Lu(const LuPass& pass) { LuKernel<2>::Run(pass); }
void Gaussj(const GaussjPass& pass, PivotSearch& search) { GaussjKernel<2>::Run(pass, search); }
void Qr(const QrPass& pass) { QrKernel<2>::Run(pass); }
void Matmul(const MatmulPass& pass) { MatmulKernel<2>::Run(pass); }

constexpr Kernels kBaselineKernels{"two-wide", Lu, Gaussj, Qr, Matmul};

}  // namespace

const Kernels& Baseline() { return kBaselineKernels; }

const Kernels* Avx2() {
#if defined(NMS_KIT_AVX2_KERNELS)
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported ? &kAvx2Kernels : nullptr;
#else
  return nullptr;
#endif
}

const Kernels& Active() {
  static const Kernels& active = Avx2() != nullptr ? *Avx2() : Baseline();
  return active;
}

}  // namespace nms::kit::kernels
