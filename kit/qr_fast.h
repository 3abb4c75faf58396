// Internal to the kit: not installed.
//
// The forms of the row walk of qrdcmp's fused form, on
// raw row tables. Not part of the kit's interface; qrdcmp chooses one, and
// the kit's tests call each to compare them.
#ifndef NMS_KIT_QR_FAST_H_
#define NMS_KIT_QR_FAST_H_

namespace nms::kit {

// One walk of step k over the rows of an n x n matrix, rows[i] being the
// start of row i, on columns j0 .. j0 + count - 1 (j0 = k + 1). With
// `corrections` (indexed from j0), rows pending .. n-1 first get the pending
// step's corrections
//   rows[i][j] = rows[i][j] - corrections[j] * rows[i][pending];
// with `sums` (indexed from j0), rows k .. n-1, each after its correction,
// add their terms to the dot products
//   sums[j] = sums[j] + rows[i][k] * rows[i][j],
// in ascending i. Each product and each sum or difference rounded on its
// own. Either pointer may be null (no pending step; no reflector at step k).
struct RowWalk {
  double* const* rows;
  int n;
  int k;
  int pending;
  int j0;
  int count;
  const double* corrections;
  double* sums;
};
typedef void (*RowWalkFn)(const RowWalk& walk);

// Two-wide vectors (the x86-64 baseline's SSE2); runs on every processor.
void WalkRowsTwoWide(const RowWalk& walk);

// Four-wide AVX2 vectors (separate multiply and add, no fused multiply-add):
// the same bits. Only where HaveQrAvx2Kernel() is true.
void WalkRowsAvx2(const RowWalk& walk);

// True when this build carries WalkRowsAvx2 and the processor runs it.
bool HaveQrAvx2Kernel();

}  // namespace nms::kit

#endif  // NMS_KIT_QR_FAST_H_
