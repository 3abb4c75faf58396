// The kit's singular value decomposition of a tall matrix given by its rows,
// and the back-substitution of svbksb in two steps: for a caller that never
// holds the matrix whole. Used across the suite; not installed.
#ifndef NMS_KIT_SVD_ROWS_H_
#define NMS_KIT_SVD_ROWS_H_

#include <vector>

#include "kit/nrtypes.h"

namespace nms::kit::svd {

// svdcmp's tall path (a blocked QR, then the SVD of its triangle) serves
// matrices of 1 to kTallMaxColumns columns: beyond that the n x n work per
// row outweighs what the blocking saves...
inline constexpr int kTallMaxColumns = 16;
// ... with at least kTallMinRowsPerColumn rows per column and kTallMinRows
// rows; shorter matrices go to the general path, for which they are cheap.
inline constexpr int kTallMinRowsPerColumn = 8;
inline constexpr int kTallMinRows = 64;

// UseTallPath: whether svdcmp factors an m x n matrix (m, n in) by the tall
// path, the only shapes TallFactorByRows factors.
inline bool UseTallPath(int m, int n) {
  return n >= 1 && n <= kTallMaxColumns && m >= kTallMinRows && m >= kTallMinRowsPerColumn * n;
}

// The rows of an m x n matrix made on demand: fill(context, first, count,
// out) writes rows first .. first + count - 1 into `out` (count x n,
// row-major), the same values at every call.
struct RowSource {
  void (*fill)(const void* context, int first, int count, double* out);
  const void* context;
};

// TallFactorByRows: the tall path of svdcmp for a matrix given by its rows,
// with no m x n array: the rows are made block by block, once for the factorisation and
// once more for U, which is handed out a block at a time. Its w, V and U are
// those of NR::svdcmp on the matrix made whole, bit for bit.
class TallFactorByRows {
 public:
  // Factors the m x n matrix of `rows` (m, n in). True with w (size n) and v (n x n)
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

#endif  // NMS_KIT_SVD_ROWS_H_
