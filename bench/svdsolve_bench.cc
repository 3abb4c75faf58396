// SVDsolve on m x 6 least-squares systems, the shape of varmik's fit.
#include <benchmark/benchmark.h>

#include <random>

#include "kit/nrtypes.h"
#include "solvers/solve.h"

namespace {

constexpr int kColumns = 6;

void BM_SVDsolve(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  // The fixed seed gives the same system for a given m on every run, so timings stay comparable.
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  NRMat<double> a(m, kColumns);
  NRVec<double> b(m);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < kColumns; ++j) a[i][j] = u(gen);
    b[i] = u(gen);
  }
  NRVec<double> x(kColumns);
  for (auto _ : state) {
    SVDsolve(a, b, x);
    benchmark::DoNotOptimize(x[0]);
  }
  // For example, 50 iterations at m = 1000 count as 50000 rows.
  state.SetItemsProcessed(state.iterations() * m);  // rows per second
}

// Even the smallest case has 10 rows for 6 columns, so every system is overdetermined.
BENCHMARK(BM_SVDsolve)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
