// Benchmarks of the numerical kernels: the matrix product against the plain
// i-j-k loop it must reproduce bit for bit, the square solves, condition
// number, determinant, inverse and pseudo-inverse, the numerical Jacobian of
// the steepest-descent test function, and the grid file of the temperature
// map. Run by hand (bench/run.sh); never part of the test suite.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "descent/dravin.h"
#include "differentiation/numdiff.h"
#include "matrix/matutl02.h"
#include "solvers/solve.h"
#include "temperature/varmik.h"
#include "testing/test_matrices.h"

namespace {

using nms::test_support::RandomMatrix;
using nms::test_support::RandomVector;

// Random matrices with elements uniform in [-1, 1): regular, with condition
// numbers of the order of n, so every solve runs its whole course.
NRMat<double> Operand(int m, int n, std::uint64_t seed) { return RandomMatrix(m, n, seed); }

void SetFlops(benchmark::State& state, double flops) {
  state.counters["flop/s"] =
      benchmark::Counter(flops, benchmark::Counter::kIsIterationInvariantRate);
}

// --- matmul and the plain loop ---------------------------------------------

// The product as its definition states it: each element from 0.0, its terms
// added in ascending k.
void PlainLoop(const NRMat<double>& a, const NRMat<double>& b, NRMat<double>& p) {
  const int m = a.nrows(), n = b.ncols(), inner = a.ncols();
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int k = 0; k < inner; ++k) sum += a[i][k] * b[k][j];
      p[i][j] = sum;
    }
  }
}

void BM_Matmul(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NRMat<double> a = Operand(n, n, 1), b = Operand(n, n, 2), p(n, n);
  for (auto _ : state) {
    matmul(a, b, p);
    benchmark::ClobberMemory();
  }
  SetFlops(state, 2.0 * n * n * n);
}
BENCHMARK(BM_Matmul)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// After the timed loop, once: matmul's result must equal the plain loop's in
// every bit, or the figures compare different computations.
void BM_MatmulPlainLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NRMat<double> a = Operand(n, n, 1), b = Operand(n, n, 2), p(n, n);
  for (auto _ : state) {
    PlainLoop(a, b, p);
    benchmark::ClobberMemory();
  }
  SetFlops(state, 2.0 * n * n * n);
  NRMat<double> fast(n, n);
  matmul(a, b, fast);
  if (!nms::test_support::SameBits(fast, p)) {
    state.SkipWithError("matmul differs from the plain i-j-k loop");
  }
}
BENCHMARK(BM_MatmulPlainLoop)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// --- the square solves -----------------------------------------------------

template <void (*Solve)(NRMat<double>&, NRVec<double>&, NRVec<double>&)>
void BM_Solve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NRMat<double> a = Operand(n, n, 3);
  NRVec<double> b = RandomVector(n, 4), x(n);
  for (auto _ : state) {
    Solve(a, b, x);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_TEMPLATE(BM_Solve, LUsolve)
    ->Name("BM_LUsolve")
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Solve, QRsolve)
    ->Name("BM_QRsolve")
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Solve, GJsolve)
    ->Name("BM_GJsolve")
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);

// --- condition number, determinant, inverse --------------------------------

void BM_Invmat(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NRMat<double> a = Operand(n, n, 5), inverse(n, n);
  for (auto _ : state) {
    invmat(a, inverse);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Invmat)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_Detmat(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NRMat<double> a = Operand(n, n, 6);
  for (auto _ : state) benchmark::DoNotOptimize(detmat(a));
}
BENCHMARK(BM_Detmat)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_Cond(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NRMat<double> a = Operand(n, n, 7);
  for (auto _ : state) benchmark::DoNotOptimize(cond(a));
}
BENCHMARK(BM_Cond)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// --- pseudo-inverse: tall (direct path) and wide (through A^T*A) ------------

void BM_Pseudoinv(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  NRMat<double> a = Operand(m, n, 8), p(n, m);
  for (auto _ : state) {
    pseudoinv(a, p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Pseudoinv)->Args({500, 300})->Args({300, 500})->Unit(benchmark::kMillisecond);

// --- numerical Jacobian of the test function -------------------------------

void BM_NumjfTestFunction(benchmark::State& state) {
  NRVec<double> x(2);
  x[0] = 0.7;
  x[1] = 1.3;
  NRMat<double> jacobian(1, 2);
  for (auto _ : state) {
    numjf(x, myf, jacobian);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_NumjfTestFunction)->Unit(benchmark::kNanosecond);

// --- the grid file of the temperature map ----------------------------------

// A scratch directory as the working directory for the benchmark's run.
class ScratchCwd {
 public:
  ScratchCwd() {
    char tmpl[] = "/tmp/nms-bench-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir != nullptr && getcwd(old_, sizeof old_) != nullptr && chdir(dir) == 0) {
      path_ = dir;
    }
  }
  ~ScratchCwd() {
    if (path_.empty()) return;
    std::remove((path_ + "/griddat.dat").c_str());
    if (chdir(old_) == 0) rmdir(path_.c_str());
  }
  bool ok() const { return !path_.empty(); }

 private:
  char old_[4096] = {};
  std::string path_;
};

void BM_MakeIsoFile(benchmark::State& state) {
  ScratchCwd cwd;
  if (!cwd.ok()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  // The coefficients of a surface like the sample data's fit.
  NRVec<double> c(6);
  const double coefficients[] = {-0.012, 0.021, 0.004, -0.35, -0.93, 8.1};
  for (int i = 0; i < 6; ++i) c[i] = coefficients[i];
  for (auto _ : state) MakeIsoFile(c);
}
BENCHMARK(BM_MakeIsoFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
