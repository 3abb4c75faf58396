// The tall path of the singular value decomposition: for m x n matrices with
// m much larger than n and n small (at most kTallMaxColumns), the shape of the
// temperature fit's design matrix.
//
// A = Q*R first, by a tall-skinny QR on the row-major data in place: the rows
// are cut into blocks that fit the first-level cache, each block is reduced by
// Householder reflections to an n x n triangle, the stacked triangles are
// reduced the same way (recursively), and Q times the left singular vectors of
// R is formed block by block at the end. LAPACK's dgesvd factors the small
// R = U_R * S * V_R^T; then U_A = Q * U_R and V_A = V_R. The data is read and
// written twice in all, and no m x n work array is needed.
//
// Results: the same factorisation as the general path (svd.cc) up to
// rounding; the factors differ from it in the last bits, and the signs of
// matching singular vector pairs may differ.
//
// Sources: tall-skinny QR, J. Demmel, L. Grigori, M. Hoemmen, J. Langou,
// "Communication-optimal parallel and sequential QR and LU factorizations",
// SIAM J. Sci. Comput. 34 (2012); QR before the SVD of a tall matrix,
// T. F. Chan, ACM Trans. Math. Softw. 8 (1982) 72-83; the Householder vector
// and QR, Golub & Van Loan, Matrix Computations, 4th ed., Alg. 5.1.1 and
// 5.2.1; the compact WY form of a product of reflectors, R. Schreiber and
// C. Van Loan, SIAM J. Sci. Stat. Comput. 10 (1989) 53-57.
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "kit/kernels/vec.h"
#include "kit/nr.h"
#include "kit/svd_internal.h"

namespace nms::kit::svd {
namespace {
// Blocks of the tall path hold about this many elements (16 KiB), so a block
// stays in the first-level cache through all of its Householder steps.
constexpr int kBlockElements = 2048;

// The tall path keeps the largest magnitude of A within 2^-400 .. 2^400 by an
// exact power-of-two scaling (undone on the singular values), so that no sum
// of squares or product in it can overflow.
constexpr int kScaleExponent = 400;

// A sum of squares of at least this size has lost nothing that matters to
// underflow: squares below the smallest normal number are 2^-420 of it or
// less. Smaller sums are formed again from the column scaled by a power of two.
constexpr double kSafeSquares = 0x1p-600;

constexpr int BlockRows(int n) { return std::max(2 * n, kBlockElements / n); }

// A power of two 2^-e near 1/amax (amax > 0), kept finite.
double ReciprocalScale(double amax) {
  int e = 0;
  std::frexp(amax, &e);
  e = std::min(1000, std::max(-1000, e));
  return std::ldexp(1.0, -e);
}

// ---------------------------------------------------------------------------
// Tall path. Every kernel takes the column count N as a template argument and
// works on whole rows held in vector registers (Row<N>), so that the
// loops over rows are the only ones of variable length. Blocks are row-major
// with row stride N. Sums over rows are formed in two interleaved partial sums
// (even and odd rows, each ascending) added at the end, which keeps two
// chains of additions in flight.

// A row of N doubles in vector registers: the kit's Row<N> (kit/kernels/vec.h).
using nms::kit::kernels::Row;

// Sum of squares of column k in rows first..rows-1 (unscaled).
template <int N>
double ColumnSquares(const double* a, int rows, int k, int first) {
  double s0 = 0.0, s1 = 0.0;
  int i = first;
  for (; i + 2 <= rows; i += 2) {
    const double x0 = a[static_cast<std::size_t>(i) * N + k];
    const double x1 = a[static_cast<std::size_t>(i + 1) * N + k];
    s0 += x0 * x0;
    s1 += x1 * x1;
  }
  if (i < rows) {
    const double x = a[static_cast<std::size_t>(i) * N + k];
    s0 += x * x;
  }
  return s0 + s1;
}

// Step K of the Householder QR of a block (rows x N, rows >= N). ss is the
// sum of squares of column K below the diagonal; the return value is the same
// for column K+1 after this step. gram[j] receives v_j^T v_K for j < K (v the
// reflector vectors with their leading 1).
//
// Every row is worked on whole: the columns left of K take part with a zero
// factor (x - 0*v is x), and their dot products with v_K are exactly the
// v_j^T v_K that the compact form of Q needs.
template <int N, int K>
double FactorStep(double* a, int rows, double ss, double* tau, double* gram) {
  auto at = [a](int i) { return a + static_cast<std::size_t>(i) * N; };
  double* rowk = at(K);
  tau[K] = 0.0;
  for (int j = 0; j < K; ++j) gram[j] = 0.0;

  double s = 1.0;
  double alpha = rowk[K];
  if (!(ss >= kSafeSquares)) {
    double amax = 0.0;
    for (int i = K; i < rows; ++i) amax = std::max(amax, std::fabs(at(i)[K]));
    if (amax > 0.0) {
      s = ReciprocalScale(amax);
      alpha *= s;
      ss = 0.0;
      for (int i = K + 1; i < rows; ++i) {
        const double x = at(i)[K] * s;
        ss += x * x;
      }
    }
  }
  if (ss == 0.0) {
    // Already zero below the diagonal: H_K = I, nothing changes.
    return K + 1 < N ? ColumnSquares<N>(a, rows, K + 1, K + 2) : 0.0;
  }

  const double norm = std::sqrt(alpha * alpha + ss);
  const double beta = alpha >= 0.0 ? -norm : norm;
  const double t = (beta - alpha) / beta;
  const double f = s / (alpha - beta);
  tau[K] = t;

  // v_i = a_iK * f below the diagonal (v_K = 1), and d_j = v^T a_j over rows
  // K.. (for j < K, a_j holds v_j there).
  Row<N> d0 = Row<N>::Zero(), d1 = Row<N>::Zero();
  int i = K + 1;
  // (Each row is loaded whole before v is stored into it: a narrow store
  // followed by a wide load of the same bytes would stall the pipeline.)
  for (; i + 2 <= rows; i += 2) {
    double* r0 = at(i);
    double* r1 = at(i + 1);
    Row<N> x0 = Row<N>::Load(r0);
    Row<N> x1 = Row<N>::Load(r1);
    const double v0 = x0.Get(K) * f;
    const double v1 = x1.Get(K) * f;
    x0.Set(K, v0);
    x1.Set(K, v1);
    r0[K] = v0;
    r1[K] = v1;
    d0.AddScaled(v0, x0);
    d1.AddScaled(v1, x1);
  }
  if (i < rows) {
    double* r0 = at(i);
    Row<N> x0 = Row<N>::Load(r0);
    const double v0 = x0.Get(K) * f;
    x0.Set(K, v0);
    r0[K] = v0;
    d0.AddScaled(v0, x0);
  }
  d0.Add(d1);
  Row<N> d = Row<N>::Load(rowk);
  d.Add(d0);
  double tw_[N];
  d.Store(tw_);
  for (int j = 0; j < N; ++j) {
    if (j < K) gram[j] = tw_[j];
    tw_[j] = j > K ? t * tw_[j] : 0.0;
  }
  for (int j = K + 1; j < N; ++j) rowk[j] -= tw_[j];
  rowk[K] = beta / s;
  if (K + 1 >= N) return 0.0;

  // a_j -= (t d_j) v for j > K, and the squares of the next column.
  const Row<N> tw = Row<N>::Load(tw_);
  {
    double* r = at(K + 1);
    Row<N> x = Row<N>::Load(r);
    x.SubScaled(tw, x.Get(K));
    x.Store(r);
  }
  double q0 = 0.0, q1 = 0.0;
  for (i = K + 2; i + 2 <= rows; i += 2) {
    double* r0 = at(i);
    double* r1 = at(i + 1);
    Row<N> x0 = Row<N>::Load(r0);
    Row<N> x1 = Row<N>::Load(r1);
    x0.SubScaled(tw, x0.Get(K));
    x1.SubScaled(tw, x1.Get(K));
    x0.Store(r0);
    x1.Store(r1);
    const double y0 = x0.Get(K + 1);
    const double y1 = x1.Get(K + 1);
    q0 += y0 * y0;
    q1 += y1 * y1;
  }
  if (i < rows) {
    double* r0 = at(i);
    Row<N> x0 = Row<N>::Load(r0);
    x0.SubScaled(tw, x0.Get(K));
    x0.Store(r0);
    const double y0 = x0.Get(K + 1);
    q0 += y0 * y0;
  }
  return q0 + q1;
}

template <int N, int... K>
void FactorSteps(double* a, int rows, double* tau, double* gram, std::integer_sequence<int, K...>) {
  double ss = ColumnSquares<N>(a, rows, 0, 1);
  ((ss = FactorStep<N, K>(a, rows, ss, tau, gram + K * N)), ...);
}

// Householder QR of a block in place, rows x N with rows >= N, in compact
// form. Out: R on and above the diagonal; the reflector vectors v_k below the
// diagonal of column k (their leading 1 not stored); and in t (N x N) the
// upper triangular T with H_0 H_1 ... H_{N-1} = I - Y T Y^T, Y = [v_0 ...
// v_{N-1}]. A column already zero below the diagonal gets H_k = I.
template <int N>
void FactorBlock(double* a, int rows, double* t) {
  double tau[N];
  double gram[N * N];  // row k: v_j^T v_k for j < k
  FactorSteps<N>(a, rows, tau, gram, std::make_integer_sequence<int, N>{});
  // T(k, k) = tau_k; T(0:k, k) = -tau_k T(0:k, 0:k) Y(:, 0:k)^T v_k.
  for (int k = 0; k < N; ++k) {
    for (int i = 0; i < k; ++i) {
      double sum = 0.0;
      for (int j = i; j < k; ++j) sum += t[i * N + j] * gram[k * N + j];
      t[i * N + k] = -tau[k] * sum;
    }
    t[k * N + k] = tau[k];
    for (int i = k + 1; i < N; ++i) t[i * N + k] = 0.0;
  }
}

// Overwrites a block left by FactorBlock (with its t) by Q * w, Q the block's
// rows x N factor with orthonormal columns and w an N x N matrix:
//   Q w = (I - Y T Y^T) [w; 0] = [w; 0] - Y z,  z = T (Y_1^T w),
// Y_1 the top N x N (unit lower triangular) part of Y.
template <int N>
void ExpandBlock(double* a, int rows, const double* t, const double* w) {
  auto at = [a](int i) { return a + static_cast<std::size_t>(i) * N; };
  auto y1 = [&](int i, int j) { return j < i ? at(i)[j] : j == i ? 1.0 : 0.0; };
  double p[N * N];
  double z[N * N];
  for (int j = 0; j < N; ++j)
    for (int c = 0; c < N; ++c) {
      double sum = 0.0;
      for (int i = j; i < N; ++i) sum += y1(i, j) * w[i * N + c];
      p[j * N + c] = sum;
    }
  for (int i = 0; i < N; ++i)
    for (int c = 0; c < N; ++c) {
      double sum = 0.0;
      for (int j = i; j < N; ++j) sum += t[i * N + j] * p[j * N + c];
      z[i * N + c] = sum;
    }
  // The top N rows: w - Y_1 z.
  for (int i = 0; i < N; ++i) {
    double out[N];
    for (int c = 0; c < N; ++c) {
      double sum = 0.0;
      for (int j = 0; j <= i; ++j) sum += y1(i, j) * z[j * N + c];
      out[c] = w[i * N + c] - sum;
    }
    for (int c = 0; c < N; ++c) at(i)[c] = out[c];
  }
  // The rows below: -Y(i, :) z, summed over j ascending.
  Row<N> nz[N];
  for (int j = 0; j < N; ++j) {
    for (int c = 0; c < N; ++c) z[j * N + c] = -z[j * N + c];
    nz[j] = Row<N>::Load(z + j * N);
  }
  for (int i = N; i < rows; ++i) {
    double* row = at(i);
    Row<N> out = Row<N>::Zero();
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) out.AddScaled(row[j], nz[j]);
    out.Store(row);
  }
}

// Copies the triangle R of a factored block (its first N rows) into the N x N
// row-major r, zeros below the diagonal.
template <int N>
void CopyTriangle(const double* a, double* r) {
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) r[i * N + j] = j >= i ? a[i * N + j] : 0.0;
}

// The blocks of TallQR's top level for an m x N matrix with at least two of
// them: their count, and the first row and row count of block b (the last
// one takes the remainder as well).
template <int N>
struct TopBlocks {
  static constexpr int kRows = BlockRows(N);
  int m;
  int count() const { return m / kRows; }
  int first(int b) const { return b * kRows; }
  int rows(int b) const { return b == count() - 1 ? m - b * kRows : kRows; }
  // Room for the largest block (the last may have up to 2 * kRows - 1 rows).
  static constexpr std::size_t kMaxElements = static_cast<std::size_t>(2 * kRows) * N;
};

// Tall-skinny QR of the row-major m x N matrix `a` (m >= N) in place: A = Q*R.
// finish(r, mult) is called once with R (N x N row-major) and must fill the
// N x N row-major `mult`; on return `a` holds Q * mult.
template <int N, class Finish>
void TallQR(double* a, int m, const Finish& finish) {
  constexpr std::size_t kNN = static_cast<std::size_t>(N) * N;
  if (m < 2 * TopBlocks<N>::kRows) {
    double t[kNN], r[kNN], mult[kNN];
    FactorBlock<N>(a, m, t);
    CopyTriangle<N>(a, r);
    finish(r, mult);
    ExpandBlock<N>(a, m, t, mult);
    return;
  }
  const TopBlocks<N> blocks{m};
  const int nb = blocks.count();
  auto start_of = [&](int b) { return a + static_cast<std::size_t>(blocks.first(b)) * N; };
  std::vector<double> t(nb * kNN);
  std::vector<double> stack(nb * kNN);
  for (int b = 0; b < nb; ++b) {
    FactorBlock<N>(start_of(b), blocks.rows(b), &t[b * kNN]);
    CopyTriangle<N>(start_of(b), &stack[b * kNN]);
  }
  // The stacked triangles are nb*N x N; their Q times mult, cut into N x N
  // pieces, is what each block's Q is multiplied by.
  TallQR<N>(stack.data(), nb * N, finish);
  for (int b = 0; b < nb; ++b)
    ExpandBlock<N>(start_of(b), blocks.rows(b), &t[b * kNN], &stack[b * kNN]);
}

// Whether the tall path scales a matrix of largest magnitude amax by a power
// of two before its QR.
bool NeedsScaling(double amax) {
  return amax > std::ldexp(1.0, kScaleExponent) || amax < std::ldexp(1.0, -kScaleExponent);
}

// The finish of the tall path's QR (see TallQR) for an m x N matrix: R's
// singular value decomposition, with w (times `unscale`) and V out and U_R as
// the multiplier of Q.
template <int N>
struct SvdOfTriangle {
  int m;
  double unscale;
  NRVec<double>& w;
  NRMat<double>& v;

  void operator()(const double* r, double* mult) const {
    // Householder QR keeps each column's error relative to that column's
    // length, in any column order: R holds A's column grading, and a graded R
    // is factored by the sorted way.
    NRMat<double> graded(r, N, N);
    NRVec<double> values(N);
    if (FactorIfColumnsGraded(graded, m, values, v)) {
      for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) mult[i * N + j] = graded[i][j];
        w[i] = values[i] * unscale;
      }
      return;
    }
    // R = U_R * S * V_R^T, R handed to LAPACK column-major.
    double rc[N * N], s[N], ur[N * N], vrt[N * N], superb[N];
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) rc[j * N + i] = r[i * N + j];
    const int info =
        LAPACKE_dgesvd(LAPACK_COL_MAJOR, 'A', 'A', N, N, rc, N, s, ur, N, vrt, N, superb);
    if (info != 0) NR::nrerror(kNoConvergence);
    for (int i = 0; i < N; ++i) {
      for (int j = 0; j < N; ++j) {
        mult[i * N + j] = ur[j * N + i];
        v[i][j] = vrt[i * N + j];  // V = (V_R^T)^T
      }
      w[i] = s[i] * unscale;
    }
  }
};

// The tall path of svdcmp: a (m x N, all finite, largest magnitude amax) in,
// U in a, w and V out.
template <int N>
void TallSvd(NRMat<double>& a, double amax, NRVec<double>& w, NRMat<double>& v) {
  const int m = a.nrows();
  double* data = a[0];
  double unscale = 1.0;
  if (NeedsScaling(amax)) {
    const double s = ReciprocalScale(amax);
    const std::size_t count = static_cast<std::size_t>(m) * N;
    for (std::size_t k = 0; k < count; ++k) data[k] *= s;
    unscale = 1.0 / s;
  }
  TallQR<N>(data, m, SvdOfTriangle<N>{m, unscale, w, v});
}

// TallFactorByRows::Factor for N columns (m >= 2 * BlockRows(N)): the top
// level of TallQR with each block made from `rows` into a buffer, then
// TallQR on the stacked triangles. `pieces` receives the stack's Q * U_R, the
// multipliers of the blocks' Q.
template <int N>
bool FactorRows(int m, const RowSource& rows, std::vector<double>& pieces, NRVec<double>& w,
                NRMat<double>& v) {
  constexpr std::size_t kNN = static_cast<std::size_t>(N) * N;
  const TopBlocks<N> blocks{m};
  const int nb = blocks.count();
  std::vector<double> block(TopBlocks<N>::kMaxElements);
  std::vector<double> stack(nb * kNN);
  double t[kNN];
  double amax = 0.0;
  for (int b = 0; b < nb; ++b) {
    const int count = blocks.rows(b);
    rows.fill(rows.context, blocks.first(b), count, block.data());
    double block_max = 0.0;
    if (!ScanFiniteElements(block.data(), static_cast<std::size_t>(count) * N, block_max)) {
      return false;
    }
    amax = std::max(amax, block_max);
    FactorBlock<N>(block.data(), count, t);
    CopyTriangle<N>(block.data(), &stack[b * kNN]);
  }
  if (NeedsScaling(amax)) return false;
  TallQR<N>(stack.data(), nb * N, SvdOfTriangle<N>{m, 1.0, w, v});
  pieces = std::move(stack);
  return true;
}

// TallFactorByRows::VisitU for N columns: each block made again and factored
// again (the same bits as the first time), then expanded to its rows of U.
template <int N>
void VisitRows(int m, const RowSource& rows, const std::vector<double>& pieces,
               void (*visit)(void*, int, int, const double*), void* context) {
  constexpr std::size_t kNN = static_cast<std::size_t>(N) * N;
  const TopBlocks<N> blocks{m};
  std::vector<double> block(TopBlocks<N>::kMaxElements);
  double t[kNN];
  for (int b = 0; b < blocks.count(); ++b) {
    const int count = blocks.rows(b);
    rows.fill(rows.context, blocks.first(b), count, block.data());
    FactorBlock<N>(block.data(), count, t);
    ExpandBlock<N>(block.data(), count, t, &pieces[b * kNN]);
    visit(context, blocks.first(b), count, block.data());
  }
}

template <int... N>
void DispatchTallSvd(NRMat<double>& a, double amax, NRVec<double>& w, NRMat<double>& v,
                     std::integer_sequence<int, N...>) {
  using Kernel = void (*)(NRMat<double>&, double, NRVec<double>&, NRMat<double>&);
  static constexpr Kernel kKernels[] = {&TallSvd<N + 1>...};
  kKernels[a.ncols() - 1](a, amax, w, v);
}

template <int... N>
bool DispatchFactorRows(int m, int n, const RowSource& rows, std::vector<double>& pieces,
                        NRVec<double>& w, NRMat<double>& v, std::integer_sequence<int, N...>) {
  using Kernel =
      bool (*)(int, const RowSource&, std::vector<double>&, NRVec<double>&, NRMat<double>&);
  static constexpr Kernel kKernels[] = {&FactorRows<N + 1>...};
  static constexpr int kMinRows[] = {2 * BlockRows(N + 1)...};
  if (m < kMinRows[n - 1]) return false;
  return kKernels[n - 1](m, rows, pieces, w, v);
}

template <int... N>
void DispatchVisitRows(int m, int n, const RowSource& rows, const std::vector<double>& pieces,
                       void (*visit)(void*, int, int, const double*), void* context,
                       std::integer_sequence<int, N...>) {
  using Kernel = void (*)(int, const RowSource&, const std::vector<double>&,
                          void (*)(void*, int, int, const double*), void*);
  static constexpr Kernel kKernels[] = {&VisitRows<N + 1>...};
  kKernels[n - 1](m, rows, pieces, visit, context);
}

}  // namespace

void TallFactor(NRMat<double>& a, double amax, NRVec<double>& w, NRMat<double>& v) {
  DispatchTallSvd(a, amax, w, v, std::make_integer_sequence<int, kTallMaxColumns>{});
}

bool TallFactorByRows::Factor(int m, int n, RowSource rows, NRVec<double>& w, NRMat<double>& v) {
  if (!UseTallPath(m, n)) return false;
  NRVec<double> values(n);
  NRMat<double> vectors(n, n);
  if (!DispatchFactorRows(m, n, rows, pieces_, values, vectors,
                          std::make_integer_sequence<int, kTallMaxColumns>{})) {
    return false;
  }
  w = values;
  v = vectors;
  m_ = m;
  n_ = n;
  rows_ = rows;
  return true;
}

void TallFactorByRows::VisitU(void (*visit)(void*, int, int, const double*), void* context) const {
  DispatchVisitRows(m_, n_, rows_, pieces_, visit, context,
                    std::make_integer_sequence<int, kTallMaxColumns>{});
}

void SvdcmpFast(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v) {
  if (!UseTallPath(a.nrows(), a.ncols())) NR::nrerror("svdcmp: shape outside the tall path");
  double amax = 0.0;
  if (!PrepareFactors(a, w, v, amax)) return;
  TallFactor(a, amax, w, v);
}

}  // namespace nms::kit::svd
