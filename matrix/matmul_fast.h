// Internal to matutl02: not installed.
//
// Internal to matutl02: the fast forms of matmul's plain loop, chosen in
// arith.cc. Not part of the unit's interface; the unit's tests call them to
// compare each with the plain loop.
#ifndef NMS_MATRIX_MATMUL_FAST_H_
#define NMS_MATRIX_MATMUL_FAST_H_

namespace nms::matutl02::matmul {

// The operands of P = A * B as row tables: a[i] is row i of A (m x depth),
// b[k] row k of B (depth x n), p[i] row i of P (m x n). P is distinct from A
// and B. `panel` is scratch space of kPanelDoubles doubles.
struct Operands {
  const double* const* a;
  const double* const* b;
  double* const* p;
  int m;
  int depth;
  int n;
  double* panel;
};

// Rows of B by columns of B held in one packed panel (512 KiB).
constexpr int kDepthBlock = 128;
constexpr int kColumnBlock = 512;
constexpr int kPanelDoubles = kDepthBlock * kColumnBlock;

// MultiplyBlocked: P[i][j] = sum over k ascending of A[i][k] * B[k][j], from
// 0.0, each product and each sum rounded on its own: bit for bit the plain
// loop. Two-wide vectors (the x86-64 baseline's SSE2). Runs on every
// processor.
void MultiplyBlocked(const Operands& operands);

// MultiplyBlockedAvx2: the same result bit for bit with four-wide AVX2
// vectors (separate multiply and add, no fused multiply-add). Only on a
// processor with AVX2, and only where HaveAvx2Kernel() is true.
void MultiplyBlockedAvx2(const Operands& operands);

// True when this build carries MultiplyBlockedAvx2 and the processor runs it.
bool HaveAvx2Kernel();

}  // namespace nms::matutl02::matmul

#endif  // NMS_MATRIX_MATMUL_FAST_H_
