// Internal to the kit: not installed.
//
// The forms of the trailing update of ludcmp's blocked
// elimination, on raw row tables. Not part of the kit's interface; ludcmp
// chooses one, and the kit's tests call each to compare them.
#ifndef NMS_KIT_LU_FAST_H_
#define NMS_KIT_LU_FAST_H_

namespace nms::kit {

// rows[i] is the start of row i of an n-column matrix (the rows distinct).
// Rows and columns k1 .. n-1 get the corrections of steps k0 .. k1-1,
//   rows[i][j] = rows[i][j] - rows[i][k] * rows[k][j],
// in ascending k for every element, each operation rounded on its own.
typedef void (*TrailingUpdateFn)(double* const* rows, int n, int k0, int k1);

// Two-wide vectors (the x86-64 baseline's SSE2); runs on every processor.
void UpdateTrailingTwoWide(double* const* rows, int n, int k0, int k1);

// Four-wide AVX2 vectors (separate multiply and subtract, no fused
// multiply-add): the same bits. Only where HaveLuAvx2Kernel() is true.
void UpdateTrailingAvx2(double* const* rows, int n, int k0, int k1);

// True when this build carries UpdateTrailingAvx2 and the processor runs it.
bool HaveLuAvx2Kernel();

}  // namespace nms::kit

#endif  // NMS_KIT_LU_FAST_H_
