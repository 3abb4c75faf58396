// Internal to the suite: not installed.
//
// The kernels of the kit's fast forms, on raw row tables: one pass structure
// per kernel and one table of kernels per vector width. Each kernel gives
// exactly the bits of the scalar loop its contract states (every product,
// sum and difference rounded on its own, no fused multiply-add), so every
// table gives the same results; only the speed differs. This folder includes
// nothing from the rest of the suite; any unit of the suite and its tests may
// include it, no installed header does.
#ifndef NMS_KIT_KERNELS_KERNELS_H_
#define NMS_KIT_KERNELS_KERNELS_H_

namespace nms::kit::kernels {

// LuPass: the corrections of the block of steps k0 .. k1-1 of ludcmp's
// blocked elimination to the columns right of the block.
//   rows    in/out  rows[i] is the start of row i of an n-column matrix (the
//                   rows distinct); columns 0 .. k1-1 are only read.
//   n       in      the order of the leading block.
//   k0, k1  in      the block's steps, 0 <= k0 < k1 <= n.
// Every element (i, j), i > k0 and j >= k1, gets the corrections of steps
// k = k0 .. min(i, k1) - 1 in ascending k,
//   rows[i][j] = rows[i][j] - rows[i][k] * rows[k][j]:
// the block's rows of U first (rows k0+1 .. k1-1), then the trailing block.
struct LuPass {
  double* const* rows;
  int n;
  int k0;
  int k1;
};

// The running search for gaussj's next pivot: the element of largest
// magnitude, the first met on ties. row < 0 while no element has been met.
struct PivotSearch {
  int row;
  int col;
  double largest;
};

// GaussjPass: one exchange pass of gaussj's fast form.
//   a            in/out  a[i] is row i of the n x n matrix; row c is already
//                        divided by the pivot (whose place holds 1/pivot).
//   b            in/out  b[i] is row i of the n x k right-hand sides.
//   n, k, c      in      the order, the right-hand sides, the pivot column.
//   free_row     in      size n; not zero for a row not yet pivoted.
//   free_columns in      the columns not yet pivoted, ascending, free_count
//                        of them.
//   free_mask    in      size n; every bit set for a listed column, none for
//                        the others.
// For every row i != c in ascending order whose element a[i][c] (the factor)
// is not zero: a[i][c] = 0, then a[i][j] = a[i][j] - factor * a[c][j] for
// every j and b[i][j] = b[i][j] - factor * b[c][j] for every j; then, when
// free_row[i] is not zero, the row's elements in the listed columns are met
// by the search in that order, an element replacing the best when its
// magnitude is strictly larger (or no element has been met).
struct GaussjPass {
  double* const* a;
  double* const* b;
  int n;
  int k;
  int c;
  const unsigned char* free_row;
  const int* free_columns;
  int free_count;
  const unsigned long long* free_mask;
};

// QrPass: one walk of qrdcmp's step k over the rows of its fast form.
//   rows         in/out  rows[i] is the start of row i of the n x n matrix.
//   n, k         in      the order and the step.
//   pending      in      the step whose corrections are pending (< k).
//   j0, count    in      the columns j0 .. j0 + count - 1 (j0 = k + 1).
//   corrections  in      indexed from j0, or null when no step is pending:
//                        rows pending .. n-1 get
//                        rows[i][j] = rows[i][j] - corrections[j] * rows[i][pending].
//   sums         in/out  indexed from j0, or null when step k has no
//                        reflector: rows k .. n-1, each after its correction,
//                        add their terms sums[j] = sums[j] + rows[i][k] * rows[i][j]
//                        in ascending i.
struct QrPass {
  double* const* rows;
  int n;
  int k;
  int pending;
  int j0;
  int count;
  const double* corrections;
  double* sums;
};

// The panel of B that MatmulPass packs: kDepthBlock rows by kColumnBlock
// columns (512 KiB).
constexpr int kDepthBlock = 128;
constexpr int kColumnBlock = 512;
constexpr int kPanelDoubles = kDepthBlock * kColumnBlock;

// MatmulPass: P = A * B.
//   a      in   a[i] is row i of A, m x depth.
//   b      in   b[k] is row k of B, depth x n.
//   p      out  p[i] is row i of P, m x n; distinct from A and B.
//   panel  --   scratch space of kPanelDoubles doubles.
// P[i][j] = sum over k ascending of A[i][k] * B[k][j], from 0.0.
struct MatmulPass {
  const double* const* a;
  const double* const* b;
  double* const* p;
  int m;
  int depth;
  int n;
  double* panel;
};

// One table of kernels, all of one vector width.
struct Kernels {
  const char* name;  // "two-wide" or "four-wide"
  void (*lu)(const LuPass& pass);
  void (*gaussj)(const GaussjPass& pass, PivotSearch& search);
  void (*qr)(const QrPass& pass);
  void (*matmul)(const MatmulPass& pass);
};

// Two-wide vectors (the x86-64 baseline's SSE2): runs on every processor.
const Kernels& Baseline();

// Four-wide AVX2 vectors (separate multiplies and adds, no fused
// multiply-add); null unless this build carries them and the processor runs
// them.
const Kernels* Avx2();

// The widest table this processor runs: the one the fast forms use.
const Kernels& Active();

}  // namespace nms::kit::kernels

#endif  // NMS_KIT_KERNELS_KERNELS_H_
