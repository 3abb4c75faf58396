// Internal to the kit: not installed.
//
// Inside the kit's singular value decomposition: the two ways to the factors
// behind NR::svdcmp's one dispatch point, reachable one by one for the kit's
// own tests. Not part of the kit's interface.
#ifndef NMS_KIT_SVD_INTERNAL_H_
#define NMS_KIT_SVD_INTERNAL_H_

#include <cstddef>
#include <vector>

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

// A matrix counts as graded when the Euclidean lengths of its rows, or those
// of its columns, spread by more than GradingRatio(m, n); a graded matrix has
// its rows and columns sorted by decreasing length before the QR iteration,
// whose small values then keep their relative accuracy.
//
// From order kDivideAndConquerMinOrder on the ratio is kGradingRatio.
// Divide and conquer finds each singular value to within p*eps*sigma_max, p
// a small multiple that grows slowly with the order (measured up to 10 at
// order 200). With the columns' lengths within kGradingRatio of one another,
// A = B*D for D the lengths and cond(A) <= kGradingRatio*cond(B); B is within
// sqrt(n) of the best-conditioned column scaling of A (van der Sluis), so
// each value is within p*kGradingRatio*sqrt(n)*eps*cond(B) relative for any
// grading A = B*D (rows alike): inside 30*max(m,n)*eps*cond(B) for such p.
inline constexpr double kGradingRatio = 4.0;

// Below that order, and for the tall path, the QR iteration runs on A as
// given unless its lengths spread by more than
//   min(kSmallGradingFactor * n^2, kSmallGradingCap),  n the column count.
// On a matrix graded in the wrong order (upwards, shuffled) its error in the
// small values grows in proportion to the spread. Measured with the spread
// just below this ratio (random B, geometric D, 40 matrices a shape, 36
// shapes from 1 x 6 to 300 x 20, wide, square and tall, the tall path's
// included): at worst 0.59 of 30*max(m,n)*eps*cond(B) (6 x 40), below 0.5 of
// it everywhere else. The factor is also just large enough that the
// temperature fit's design matrices (6 columns x^2, y^2, xy, x, y, 1 of
// cities on the map x 0..9, y -0.5..16, whose rows spread by at most 305 and
// columns by at most 256 unless the cities crowd along x = 0 or y = 0, which
// makes the x or y columns short) keep the unsorted factorisation, for any
// number of cities.
inline constexpr double kSmallGradingFactor = 9.0;
inline constexpr double kSmallGradingCap = 4096.0;

// The spread beyond which svdcmp counts an m x n matrix as graded.
inline double GradingRatio(int m, int n) {
  if ((m < n ? m : n) >= kDivideAndConquerMinOrder) return kGradingRatio;
  const double ratio = kSmallGradingFactor * n * n;
  return ratio < kSmallGradingCap ? ratio : kSmallGradingCap;
}

// The shapes svdcmp hands to the tall path.
inline bool UseTallPath(int m, int n) {
  return n >= 1 && n <= kTallMaxColumns && m >= kTallMinRows && m >= kTallMinRowsPerColumn * n;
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

// One pass over `count` elements from p: false when one is not finite;
// otherwise amax is their largest magnitude (0 for none).
bool ScanFiniteElements(const double* p, std::size_t count, double& amax);

// The rows of an m x n matrix made on demand: fill(context, first, count,
// out) writes rows first .. first + count - 1 into `out` (count x n,
// row-major), the same values at every call.
struct RowSource {
  void (*fill)(const void* context, int first, int count, double* out);
  const void* context;
};

// The tall path of svdcmp for a matrix given by its rows, with no m x n
// array: the rows are made block by block, once for the factorisation and
// once more for U, which is handed out a block at a time. Its w, V and U are
// those of NR::svdcmp on the matrix made whole, bit for bit.
class TallFactorByRows {
 public:
  // Factors the m x n matrix of `rows`. True with w (size n) and v (n x n)
  // set as svdcmp sets them; false, w and v unchanged, when svdcmp would not
  // factor it block by block: outside UseTallPath(m, n), fewer than two
  // blocks of rows, an element that is not finite, or a largest magnitude
  // the tall path scales by a power of two. The caller then makes the matrix
  // whole and calls svdcmp, which also gives svdcmp's failures.
  //   rows  in  made from again by VisitU: what its context points to must
  //             outlive the calls.
  //   w, v  out w and v of svdcmp; their shapes are the caller's to get right.
  bool Factor(int m, int n, RowSource rows, NRVec<double>& w, NRMat<double>& v);

  // After Factor returned true: calls visit(context, first, count, u) for
  // blocks of consecutive rows in ascending order, `u` the count x n rows of
  // svdcmp's U from row `first` on (row-major, valid during the call).
  void VisitU(void (*visit)(void* context, int first, int count, const double* u),
              void* context) const;

 private:
  int m_ = 0;
  int n_ = 0;
  RowSource rows_ = {nullptr, nullptr};
  std::vector<double> pieces_;  // per block of rows, the n x n matrix its Q is applied to
};

}  // namespace nms::kit::svd

namespace NR {

// svbksb's two steps, for a caller that holds U a block of rows at a time.
//   SvbksbAccumulate: t[j] += u[i][j] * b[i] for the `count` rows of `u`
//     (count x n, row-major) and their entries of b, i ascending; svbksb's
//     sums are these over all rows from t = 0.
//   SvbksbFinish: x = V * (t ./ w) over the first n entries, a zero w[j]
//     taking t[j] as 0; t (size n) is overwritten.
void SvbksbAccumulate(const double* u, int count, int n, const double* b, double* t);
void SvbksbFinish(int n, const NRVec<double>& w, const NRMat<double>& v, double* t,
                  NRVec<double>& x);

}  // namespace NR

#endif  // NMS_KIT_SVD_INTERNAL_H_
