// Least-squares solves through the singular value decomposition.
#include <vector>

#include "common/fail.h"
#include "kit/nr.h"
#include "kit/svd_rows.h"
#include "solvers/solve.h"
#include "solvers/svdsolve_internal.h"
#include "solvers/svdsolve_rows.h"

namespace {

// The default relative threshold of SVDsolve: singular values below one
// millionth of the largest are treated as zero.
constexpr double kDefaultRelativeThreshold = 1e-6;

constexpr const char* kRankMessage = "Matrix/vector dimension error in SVDsolveRank. ";
constexpr const char* kLeverageMessage = "Matrix/vector dimension error in SVDsolveLeverage. ";

// Aborts after `message` when x, b or `leverage` do not fit an m x n matrix.
void CheckSizes(int m, int n, const NRVec<double>& b, const NRVec<double>& x, const char* message,
                const NRVec<double>* leverage) {
  if (n != x.size() || m != b.size()) nms::common::AbortWithLine(message);
  if (leverage && leverage->size() != m) nms::common::AbortWithLine(message);
}

void CheckSizes(const NRMat<double>& A, const NRVec<double>& b, const NRVec<double>& x,
                const char* message, const NRVec<double>* leverage) {
  CheckSizes(A.nrows(), A.ncols(), b, x, message, leverage);
}

// Sets the singular values below `rel` times the largest to zero; returns
// how many are left that are not zero.
int ApplyThreshold(NRVec<double>& w, double rel) {
  const int n = w.size();
  double wmax = 0.0;
  for (int j = 0; j < n; ++j) {
    if (w[j] > wmax) wmax = w[j];
  }
  const double threshold = wmax * rel;
  int used = 0;
  for (int j = 0; j < n; ++j) {
    if (w[j] < threshold) w[j] = 0.0;
    if (w[j] != 0.0) ++used;
  }
  return used;
}

// The leverage of a row of U (n entries): the sum of its squares over the
// singular values that are not zero, j ascending.
double RowLeverage(const double* row, const NRVec<double>& w) {
  double sum = 0.0;
  for (int j = 0; j < w.size(); ++j) {
    if (w[j] != 0.0) sum += row[j] * row[j];
  }
  return sum;
}

// The leverages of `count` rows of U from u (row-major, n a row) into out:
// RowLeverage of each, the same bits. With every singular value kept the
// test per term is left out, and the temperature fit's 6 and 7 columns get
// loops of a fixed length.
template <int N>
void FullRankLeverages(const double* u, int count, double* out) {
  int i = 0;
  // Two rows at a time: two sums, each in its own row's order.
  for (; i + 1 < count; i += 2, u += 2 * N) {
    double a = 0.0, b = 0.0;
    for (int j = 0; j < N; ++j) {
      a += u[j] * u[j];
      b += u[N + j] * u[N + j];
    }
    out[i] = a;
    out[i + 1] = b;
  }
  for (; i < count; ++i, u += N) {
    double sum = 0.0;
    for (int j = 0; j < N; ++j) sum += u[j] * u[j];
    out[i] = sum;
  }
}

void BlockLeverages(const double* u, int count, const NRVec<double>& w, double* out) {
  const int n = w.size();
  bool all_kept = true;
  for (int j = 0; j < n; ++j) all_kept = all_kept && w[j] != 0.0;
  if (all_kept && n == 6) return FullRankLeverages<6>(u, count, out);
  if (all_kept && n == 7) return FullRankLeverages<7>(u, count, out);
  for (int i = 0; i < count; ++i) out[i] = RowLeverage(u + static_cast<std::size_t>(i) * n, w);
}

// (A^T A)^+ over the singular values w that are not zero, from V.
void InverseGram(const NRVec<double>& w, const NRMat<double>& V, NRMat<double>& g) {
  const int n = w.size();
  for (int p = 0; p < n; ++p) {
    for (int q = 0; q < n; ++q) {
      double sum = 0.0;
      for (int j = 0; j < n; ++j) {
        if (w[j] != 0.0) sum += V[p][j] * V[q][j] / (w[j] * w[j]);
      }
      g[p][q] = sum;
    }
  }
}

// Solves with the relative threshold `rel` from the decomposition of U, which
// holds A on entry and its left singular vectors on return (sizes checked by
// the caller), and returns the number of singular values the solution uses
// (kept and not zero). With `leverage`, also sets leverage[i] to the sum of
// U[i][j]^2 over those singular values, j ascending.
int SolveFactoring(NRMat<double>& U, const NRVec<double>& b, NRVec<double>& x, double rel,
                   NRVec<double>* leverage, NRMat<double>* inverse_gram = nullptr) {
  const int m = U.nrows();
  const int n = U.ncols();
  NRVec<double> w(n);
  NRVec<double> result(n);
  NRMat<double> V(n, n);
  NR::svdcmp(U, w, V);
  const int used = ApplyThreshold(w, rel);
  NR::svbksb(U, w, V, b, result);
  x = result;
  if (leverage) {
    for (int i = 0; i < m; ++i) (*leverage)[i] = RowLeverage(U[i], w);
  }
  if (inverse_gram) InverseGram(w, V, *inverse_gram);
  return used;
}

// SolveFactoring for the m x n matrix that `rows` makes (sizes checked by the
// caller): block by block where svdcmp's tall path allows it, otherwise on
// the matrix made whole.
int SolveFactoringRows(int m, int n, const nms::kit::svd::RowSource& rows, const NRVec<double>& b,
                       NRVec<double>& x, double rel, NRVec<double>* leverage,
                       NRMat<double>* inverse_gram) {
  nms::kit::svd::TallFactorByRows factor;
  NRVec<double> w(n);
  NRMat<double> V(n, n);
  if (!factor.Factor(m, n, rows, w, V)) {
    NRMat<double> U(m, n);
    if (m > 0 && n > 0) rows.fill(rows.context, 0, m, U[0]);
    return SolveFactoring(U, b, x, rel, leverage, inverse_gram);
  }
  const int used = ApplyThreshold(w, rel);
  // svbksb's sums and the leverages, from U's rows as they are made.
  struct Sums {
    const NRVec<double>& b;
    const NRVec<double>& w;
    NRVec<double>* leverage;
    std::vector<double> t;
  } sums = {b, w, leverage, std::vector<double>(n, 0.0)};
  factor.VisitU(
      [](void* context, int first, int count, const double* u) {
        Sums& s = *static_cast<Sums*>(context);
        const int n = s.w.size();
        NR::SvbksbAccumulate(u, count, n, &s.b[first], s.t.data());
        if (s.leverage) BlockLeverages(u, count, s.w, &(*s.leverage)[first]);
      },
      &sums);
  NRVec<double> result(n);
  NR::SvbksbFinish(n, w, V, sums.t.data(), result);
  x = result;
  if (inverse_gram) InverseGram(w, V, *inverse_gram);
  return used;
}

// Solves with the relative threshold `rel` on a private copy of A, which
// comes back unchanged; as SolveFactoring otherwise.
int SolveWithThreshold(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel,
                       const char* message, NRVec<double>* leverage = nullptr) {
  CheckSizes(A, b, x, message, leverage);
  NRMat<double> U(A);
  return SolveFactoring(U, b, x, rel, leverage);
}

}  // namespace

namespace nms::solve::svdsolve {

int SolveRankOverwriting(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  CheckSizes(A, b, x, kRankMessage, nullptr);
  return SolveFactoring(A, b, x, kDefaultRelativeThreshold, nullptr);
}

int SolveLeverageOverwriting(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x,
                             NRVec<double>& h) {
  CheckSizes(A, b, x, kLeverageMessage, &h);
  return SolveFactoring(A, b, x, kDefaultRelativeThreshold, &h);
}

int SolveByRows(int m, int n, const nms::kit::svd::RowSource& rows, NRVec<double>& b,
                NRVec<double>& x, NRVec<double>* leverage, NRMat<double>* inverse_gram) {
  const char* message = leverage ? kLeverageMessage : kRankMessage;
  CheckSizes(m, n, b, x, message, leverage);
  if (inverse_gram && (inverse_gram->nrows() != n || inverse_gram->ncols() != n)) {
    nms::common::AbortWithLine(message);
  }
  return SolveFactoringRows(m, n, rows, b, x, kDefaultRelativeThreshold, leverage, inverse_gram);
}

}  // namespace nms::solve::svdsolve

void SVDsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  SolveWithThreshold(A, b, x, kDefaultRelativeThreshold,
                     "Matrix/vector dimension error in SVDsolve. ");
}

int SVDsolveRank(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x) {
  return SolveWithThreshold(A, b, x, kDefaultRelativeThreshold, kRankMessage);
}

void SVDsolve2(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel) {
  SolveWithThreshold(A, b, x, rel, "Matrix/vector dimension error in SVDsolve2. ");
}

int SVDsolveLeverage(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, NRVec<double>& h) {
  return SolveWithThreshold(A, b, x, kDefaultRelativeThreshold, kLeverageMessage, &h);
}
