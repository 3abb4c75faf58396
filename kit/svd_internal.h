// Internal to the kit: not installed.
//
// Inside the kit's singular value decomposition: the two forms behind
// NR::svdcmp's one dispatch point (svd.cc), reachable one by one for the
// kit's own tests. SvdcmpPlain, the general path, serves every shape;
// SvdcmpFast, the tall path (svd_fast.cc), serves the shapes of UseTallPath
// with factors of the same backward error, not the same bits. Not part of
// the kit's interface.
#ifndef NMS_KIT_SVD_INTERNAL_H_
#define NMS_KIT_SVD_INTERNAL_H_

#include <cstddef>
#include <vector>

#include "kit/nrtypes.h"
#include "kit/svd_rows.h"

namespace nms::kit::svd {

inline constexpr const char* kNoConvergence = "no convergence in 30 svdcmp iterations";

// The general path factors by divide and conquer (LAPACK's dgesdd) once the
// smaller dimension reaches this; below it by the implicit QR iteration
// (dgesvd), which dgesdd itself falls back to for such orders.
inline constexpr int kDivideAndConquerMinOrder = 26;

// A matrix counts as graded when the Euclidean lengths of its rows, or those
// of its columns, spread by more than GradingRatio(m, n); a graded matrix has
// its rows and columns sorted by decreasing length before the QR iteration,
// whose small values then keep their relative accuracy.
//
// From order kDivideAndConquerMinOrder on the ratio is kGradingRatio.
// Divide and conquer finds each singular value to within p*eps*sigma_max, p
// a small multiple that grows slowly with the order (docs/accuracy.md). With the columns' lengths
// within kGradingRatio of one another, A = B*D for D the lengths and cond(A) <=
// kGradingRatio*cond(B); B is within sqrt(n) of the best-conditioned column scaling of A (van der
// Sluis), so each value is within p*kGradingRatio*sqrt(n)*eps*cond(B) relative for any grading A =
// B*D (rows alike): inside 30*max(m,n)*eps*cond(B) for such p.
inline constexpr double kGradingRatio = 4.0;

// Below that order, and for the tall path, the QR iteration runs on A as
// given unless its lengths spread by more than
//   min(kSmallGradingFactor * n^2, kSmallGradingCap),  n the column count.
// On a matrix graded in the wrong order (upwards, shuffled) its error in the
// small values grows in proportion to the spread: the factor is the largest
// that keeps it inside 30*max(m,n)*eps*cond(B) with the spread just below
// the ratio, on wide, square and tall shapes (docs/accuracy.md, "Graded
// matrices below order 26 and on the tall path"). The cap keeps the ratio of
// wide and many-column matrices within the same bound. Below the ratio a
// matrix keeps the unsorted factorisation, whose last bits the sort would
// change: at 6 columns, spreads of up to 324.
inline constexpr double kSmallGradingFactor = 9.0;
inline constexpr double kSmallGradingCap = 4096.0;

// The spread beyond which svdcmp counts an m x n matrix as graded.
inline double GradingRatio(int m, int n) {
  if ((m < n ? m : n) >= kDivideAndConquerMinOrder) return kGradingRatio;
  const double ratio = kSmallGradingFactor * n * n;
  return ratio < kSmallGradingCap ? ratio : kSmallGradingCap;
}

// Which way the general path takes: chosen by size and grading (as svdcmp
// does), or one of the three for every matrix: dgesvd on A as given, dgesdd
// on A as given, or dgesvd on A with its rows and its columns each put in
// order of decreasing Euclidean length (the factors permuted back).
enum class Driver { kBySize, kQrIteration, kDivideAndConquer, kSortedQrIteration };

// Whether A (all finite, largest magnitude amax) is graded in the sense of
// GradingRatio(m, n). A zero row or column beside a nonzero one makes A
// graded; the zero matrix is not.
bool Graded(const NRMat<double>& a, double amax);

// For the tall path's triangle R (n x n, all finite) of an m x n matrix A:
// when R's column lengths (A's, up to rounding) spread by more than
// GradingRatio(m, n), R's factors by the sorted way (U_R in `r`, w and V_R
// out) and true; otherwise false, nothing changed. A's rows are not tested:
// the Householder QR before it is left with A's row order.
bool FactorIfColumnsGraded(NRMat<double>& r, int m, NRVec<double>& w, NRMat<double>& v);

// svdcmp's checks: ends through nrerror when w or v have the wrong shape or A
// holds a non-finite value; sets w to zero and amax to A's largest magnitude.
// Returns false, with V = I, when A has no rows or no columns (nothing left to
// do), true otherwise.
bool PrepareFactors(const NRMat<double>& a, NRVec<double>& w, NRMat<double>& v, double& amax);

// SvdcmpPlain: svdcmp through the general path for every shape, with the
// given driver. Same contract as NR::svdcmp.
void SvdcmpPlain(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v,
                 Driver driver = Driver::kBySize);

// SvdcmpFast: svdcmp through the tall path. Same contract as NR::svdcmp, for the shapes
// UseTallPath accepts; other shapes end through nrerror with a shape message.
void SvdcmpFast(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v);

// The tall path's work, for svdcmp's dispatch: `a` (m x n, UseTallPath(m, n),
// every element finite, largest magnitude amax) is replaced by U; w and v
// (already of size n and n x n) receive the singular values and V.
void TallFactor(NRMat<double>& a, double amax, NRVec<double>& w, NRMat<double>& v);

// One pass over `count` elements from p: false when one is not finite;
// otherwise amax is their largest magnitude (0 for none).
bool ScanFiniteElements(const double* p, std::size_t count, double& amax);

}  // namespace nms::kit::svd

#endif  // NMS_KIT_SVD_INTERNAL_H_
