// Benchmark of the steepest-descent program as a whole: dravin run as a
// process in a scratch directory, with the stand-in gnuplot first on PATH
// (it records each of the ten plots and returns at once), standard input and
// output on /dev/null. Reports the wall time of a run and, from wait4's
// resource usage, the peak resident set and the processor time (dravin's and
// that of the processes it waited for: the shell and the stand-in gnuplot).
// Run by hand (bench/run.sh); never part of the test suite.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/program_run.h"

namespace {

void BM_DravinWholeRun(benchmark::State& state) {
  char tmpl[] = "/tmp/nms-bench-dravin-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (made == nullptr) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const std::string dir = made;
  const std::string path = std::string(NMS_FAKE_GNUPLOT_DIR) + ":" + std::getenv("PATH");
  long max_rss = 0;
  double cpu = 0.0;
  int runs = 0;
  for (auto _ : state) {
    // A fresh log each run: the stand-in numbers its runs by trying names.
    const std::string log = dir + "/log-" + std::to_string(runs);
    const nms::bench::ProgramRun run =
        nms::bench::RunMeasured(NMS_DRAVIN, dir, {{"PATH", path}, {"FAKE_GNUPLOT_LOG", log}});
    if (run.status != 0) {
      state.SkipWithError("dravin did not complete its run");
      break;
    }
    state.SetIterationTime(run.seconds);
    max_rss = std::max(max_rss, run.max_rss_kb);
    cpu += run.cpu_seconds;
    ++runs;
  }
  state.counters["peak_rss_KiB"] = static_cast<double>(max_rss);
  state.counters["cpu_s_per_run"] = runs > 0 ? cpu / runs : 0.0;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_DravinWholeRun)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
