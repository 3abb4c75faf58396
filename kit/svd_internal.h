// Internal to the kit: not installed.
//
// Inside the kit's singular value decomposition: the two ways to the factors
// behind NR::svdcmp's one dispatch point, reachable one by one for the kit's
// own tests. Not part of the kit's interface.
#ifndef NMS_KIT_SVD_INTERNAL_H_
#define NMS_KIT_SVD_INTERNAL_H_

#include "kit/nrtypes.h"

namespace nms::kit::svd {

inline constexpr const char* kNoConvergence = "no convergence in 30 svdcmp iterations";

// The tall path serves matrices of 1 to kTallMaxColumns columns: beyond that
// the n x n work per row outweighs what the blocking saves...
inline constexpr int kTallMaxColumns = 16;
// ... with at least kTallMinRowsPerColumn rows per column and kTallMinRows
// rows; shorter matrices go to the general path, for which they are cheap.
inline constexpr int kTallMinRowsPerColumn = 8;
inline constexpr int kTallMinRows = 64;

// The general path factors by divide and conquer (LAPACK's dgesdd) once the
// smaller dimension reaches this; below it by the implicit QR iteration
// (dgesvd), which dgesdd itself falls back to for such orders.
inline constexpr int kDivideAndConquerMinOrder = 26;

// The shapes svdcmp hands to the tall path.
inline bool UseTallPath(int m, int n) {
  return n >= 1 && n <= kTallMaxColumns && m >= kTallMinRows &&
         m >= kTallMinRowsPerColumn * n;
}

// Which LAPACK driver the general path calls: chosen by size (as svdcmp
// does), or one of the two for every size.
enum class Driver { kBySize, kQrIteration, kDivideAndConquer };

// svdcmp's checks: ends through nrerror when w or v have the wrong shape or A
// holds a non-finite value; sets w to zero and amax to A's largest magnitude.
// Returns false, with V = I, when A has no rows or no columns (nothing left to
// do), true otherwise.
bool PrepareFactors(const NRMat<double>& a, NRVec<double>& w, NRMat<double>& v,
                    double& amax);

// svdcmp through the general path for every shape, with the given driver.
// Same contract as NR::svdcmp.
void SvdcmpGeneral(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v,
                   Driver driver = Driver::kBySize);

// svdcmp through the tall path. Same contract as NR::svdcmp, for the shapes
// UseTallPath accepts; other shapes end through nrerror with a shape message.
void SvdcmpTall(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v);

// The tall path's work, for svdcmp's dispatch: `a` (m x n, UseTallPath(m, n),
// every element finite, largest magnitude amax) is replaced by U; w and v
// (already of size n and n x n) receive the singular values and V.
void TallFactor(NRMat<double>& a, double amax, NRVec<double>& w, NRMat<double>& v);

}  // namespace nms::kit::svd

#endif  // NMS_KIT_SVD_INTERNAL_H_
