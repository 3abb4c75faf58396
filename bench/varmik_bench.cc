// varmik as a whole program on generated city files (tools/gen_cities.py) of
// 10^3, 10^5 and 10^6 data cities, with the no-op stand-in gnuplot of
// bench/null_gnuplot first on PATH: wall time per run and the peak resident
// memory the kernel reports, with the mean and the fastest of the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench/program_run.h"

namespace {

const std::string kVarmik = NMS_BINARY_DIR "/temperature/varmik";
const std::string kNullGnuplot = NMS_NULL_GNUPLOT_DIR;

void BM_Varmik(benchmark::State& state) {
  const int ndat = static_cast<int>(state.range(0));
  const std::string data = NMS_BINARY_DIR "/bench-data/cities-" + std::to_string(ndat);
  const std::string work = NMS_BINARY_DIR "/bench-work/varmik-" + std::to_string(ndat);
  nms_bench::EnsureCityFiles(data, ndat);
  std::filesystem::create_directories(work);
  for (const char* f : {"initdata.dat", "resdata.dat"}) {
    nms_bench::CopyFile(data + "/" + f, work + "/" + f);
  }
  for (const char* f : {"bordfin.dat", "bordala.dat"}) {
    nms_bench::CopyFile(NMS_SOURCE_DIR "/examples/finland/" + std::string(f), work + "/" + f);
  }
  const std::string path = kNullGnuplot + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  long max_rss_kb = 0;
  double best_seconds = 0;
  for (auto _ : state) {
    const nms_bench::ProgramRun run =
        nms_bench::RunMeasured(kVarmik, work, {{"PATH", path}});
    if (run.status != 0) {
      state.SkipWithError("varmik did not end with status 0");
      break;
    }
    state.SetIterationTime(run.seconds);
    max_rss_kb = std::max(max_rss_kb, run.max_rss_kb);
    if (best_seconds == 0 || run.seconds < best_seconds) best_seconds = run.seconds;
  }
  state.SetItemsProcessed(state.iterations() * ndat);  // data cities per second
  state.counters["peak_rss_MB"] = static_cast<double>(max_rss_kb) / 1024.0;
  state.counters["bytes_per_city"] = static_cast<double>(max_rss_kb) * 1024.0 / ndat;
  // The fastest run: on a shared machine the mean carries the other load.
  state.counters["best_ms"] = best_seconds * 1e3;
}

BENCHMARK(BM_Varmik)
    ->Arg(1000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
