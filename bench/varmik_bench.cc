// varmik as a whole program on generated city files (tools/gen_cities.py) of
// 10^3, 10^5 and 10^6 data cities, with the no-op stand-in gnuplot of
// bench/null_gnuplot first on PATH: wall time per run and the peak resident
// memory the kernel reports, with the mean and the fastest of the runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench/program_run.h"

namespace {

const std::string kVarmik = NMS_BINARY_DIR "/temperature/varmik";
const std::string kNullGnuplot = NMS_NULL_GNUPLOT_DIR;

// Before each timed run of BM_VarmikNewFiles: the output files of the run
// before are removed and the file system is synced, so that the run creates
// its files anew with nothing of the last run still being written back. (On
// ext4, truncating a file written just before waits for its pages and makes
// the close start their writeback: about 0.1 s at 10^6 cities.)
void RemoveOutputs(const std::string& work) {
  for (const char* f : {"map.cmd", "datcrd", "rescrd", "griddat.dat"}) {
    std::error_code ec;
    std::filesystem::remove(work + "/" + f, ec);
  }
  const int dir = open(work.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    syncfs(dir);
    close(dir);
  }
}

void RunVarmikBenchmark(benchmark::State& state, bool new_files) {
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
    if (new_files) RemoveOutputs(work);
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

// Each run writes its files over those of the run before.
void BM_Varmik(benchmark::State& state) { RunVarmikBenchmark(state, false); }
// Each run creates its files anew (see RemoveOutputs).
void BM_VarmikNewFiles(benchmark::State& state) { RunVarmikBenchmark(state, true); }

BENCHMARK(BM_Varmik)
    ->Arg(1000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VarmikNewFiles)
    ->Arg(1000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
