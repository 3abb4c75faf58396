// varmik as a whole program on generated city files (tools/gen_cities.py) of
// 10^3, 10^5 and 10^6 data cities, with the no-op stand-in gnuplot of
// bench/null_gnuplot first on PATH: wall time per run and the peak resident
// memory the kernel reports, with the mean and the fastest of the runs;
// varmik beside the NumPy reference of bench/numpy_reference.py, and beside
// its input and output floor (bench/io_floor.cc). NMS_VARMIK in the
// environment names another varmik to time (an older build, for example);
// NMS_VARMIK_BEFORE names the build a plain run is timed beside
// (BM_VarmikBesideBefore).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/program_run.h"
#include "testing/child.h"

namespace {

const std::string kVarmik =
    getenv("NMS_VARMIK") ? getenv("NMS_VARMIK") : NMS_BINARY_DIR "/temperature/varmik";
const std::string kNullGnuplot = NMS_NULL_GNUPLOT_DIR;
const std::string kIoFloor = NMS_BINARY_DIR "/bench/io_floor";
const std::string kNumpyReference = NMS_SOURCE_DIR "/bench/numpy_reference.py";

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

// A work directory `name`-NDAT holding the generated city files of ndat data
// cities and nres check cities and the border files.
std::string PrepareWork(const std::string& name, int ndat, int nres = 100) {
  const std::string cities = std::to_string(ndat) + (nres == 100 ? "" : "-" + std::to_string(nres));
  const std::string data = NMS_BINARY_DIR "/bench-data/cities-" + cities;
  const std::string work = NMS_BINARY_DIR "/bench-work/" + name + "-" + cities;
  nms::bench::EnsureCityFiles(data, ndat, nres);
  std::filesystem::create_directories(work);
  for (const char* f : {"initdata.dat", "resdata.dat"}) {
    nms::bench::CopyFile(data + "/" + f, work + "/" + f);
  }
  for (const char* f : {"bordfin.dat", "bordala.dat"}) {
    nms::bench::CopyFile(NMS_SOURCE_DIR "/examples/finland/" + std::string(f), work + "/" + f);
  }
  return work;
}

// The wall times of one program's runs in a side-by-side benchmark, and its
// processor time.
struct RunTimes {
  double total = 0, best = 0, cpu = 0;

  void Add(const nms::bench::ProgramRun& run) {
    total += run.seconds;
    cpu += run.cpu_seconds;
    if (best == 0 || run.seconds < best) best = run.seconds;
  }
  // The counters NAME_mean_ms and NAME_best_ms.
  void Report(benchmark::State& state, const std::string& name) const {
    state.counters[name + "_mean_ms"] = total / static_cast<double>(state.iterations()) * 1e3;
    state.counters[name + "_best_ms"] = best * 1e3;
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

std::string NullGnuplotPath() {
  return kNullGnuplot + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
}

void RunVarmikBenchmark(benchmark::State& state, bool new_files) {
  const int ndat = static_cast<int>(state.range(0));
  const std::string work = PrepareWork("varmik", ndat);
  const std::string path = NullGnuplotPath();
  long max_rss_kb = 0;
  double best_seconds = 0;
  for (auto _ : state) {
    if (new_files) RemoveOutputs(work);
    const nms::bench::ProgramRun run = nms::bench::RunMeasured(kVarmik, work, {{"PATH", path}});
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

// The program varmik is timed beside: its path, work directory, arguments,
// and the message when it fails.
struct Peer {
  std::string path;
  std::string work;
  std::vector<std::string> args;
  const char* failed;
};

// One pair of runs in turn, each creating its files anew: `peer`, then
// varmik in varmik_work, each after `idle_seconds` of sleep. False, with the
// benchmark skipped, when either does not end with status 0.
bool RunPairAnew(benchmark::State& state, const Peer& peer, const std::string& varmik_work,
                 const std::map<std::string, std::string>& env, nms::bench::ProgramRun& peer_run,
                 nms::bench::ProgramRun& varmik_run, unsigned idle_seconds = 0) {
  RemoveOutputs(peer.work);
  if (idle_seconds > 0) sleep(idle_seconds);
  peer_run = nms::bench::RunMeasured(peer.path, peer.work, env, peer.args);
  RemoveOutputs(varmik_work);
  if (idle_seconds > 0) sleep(idle_seconds);
  varmik_run = nms::bench::RunMeasured(kVarmik, varmik_work, env);
  if (peer_run.status == 0 && varmik_run.status == 0) return true;
  state.SkipWithError(peer_run.status != 0 ? peer.failed : "varmik did not end with status 0");
  return false;
}

// varmik and the NumPy script of bench/numpy_reference.py (the same fit and
// grid; no coordinate files, no map script) run in turn on the same city
// files, each creating its files anew: on a shared machine only runs taken
// side by side compare. The time is varmik's; the counters give the means
// and the fastest runs of both, the ratio of the means and whether the two
// wrote the same grid file. Skipped when Debian's python3 with NumPy is
// missing (bench/run.sh installs it).
void BM_VarmikBesideNumpy(benchmark::State& state) {
  const int ndat = static_cast<int>(state.range(0));
  const std::string varmik_work = PrepareWork("beside-varmik", ndat);
  const std::string numpy_work = PrepareWork("beside-numpy", ndat);
  const std::map<std::string, std::string> env = {{"PATH", NullGnuplotPath()}};
  RunTimes varmik_times, numpy_times;
  for (auto _ : state) {
    nms::bench::ProgramRun numpy, varmik;
    if (!RunPairAnew(
            state,
            {kNumpyReference, numpy_work, {}, "the NumPy reference did not run (python3-numpy?)"},
            varmik_work, env, numpy, varmik)) {
      return;
    }
    state.SetIterationTime(varmik.seconds);
    varmik_times.Add(varmik);
    numpy_times.Add(numpy);
  }
  varmik_times.Report(state, "varmik");
  numpy_times.Report(state, "numpy");
  state.counters["time_ratio"] = varmik_times.total / numpy_times.total;
  // The same output: 1 when the two grid files are byte for byte the same.
  state.counters["same_grid"] = nms::test_support::ReadFile(varmik_work + "/griddat.dat") ==
                                        nms::test_support::ReadFile(numpy_work + "/griddat.dat")
                                    ? 1
                                    : 0;
}

// The cost of --stats: a plain run and a run with --stats on the same city
// files (in two work directories), interleaved and in turn first, so that
// both see the same load. The time is the --stats run's; the counters give
// the means and fastest runs of both and the ratios of the means and of the
// fastest runs (--stats over plain), and the ratio of the processor times,
// which the machine's other load disturbs less. Argument 0 is the bundled
// sample.
void BM_VarmikStatsBesidePlain(benchmark::State& state) {
  const int ndat = static_cast<int>(state.range(0));
  std::string plain_work, stats_work;
  if (ndat == 0) {
    plain_work = NMS_BINARY_DIR "/bench-work/stats-plain-sample";
    stats_work = NMS_BINARY_DIR "/bench-work/stats-stats-sample";
    for (const std::string& work : {plain_work, stats_work}) {
      std::filesystem::create_directories(work);
      for (const char* f : {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"}) {
        nms::bench::CopyFile(NMS_SOURCE_DIR "/examples/finland/" + std::string(f), work + "/" + f);
      }
    }
  } else {
    plain_work = PrepareWork("stats-plain", ndat);
    stats_work = PrepareWork("stats-stats", ndat);
  }
  const std::map<std::string, std::string> env = {{"PATH", NullGnuplotPath()}};
  RunTimes plain_times, stats_times;
  bool stats_first = false;
  for (auto _ : state) {
    nms::bench::ProgramRun plain, stats;
    stats_first = !stats_first;
    if (stats_first) stats = nms::bench::RunMeasured(kVarmik, stats_work, env, {"--stats"});
    plain = nms::bench::RunMeasured(kVarmik, plain_work, env);
    if (!stats_first) stats = nms::bench::RunMeasured(kVarmik, stats_work, env, {"--stats"});
    if (plain.status != 0 || stats.status != 0) {
      state.SkipWithError("varmik did not end with status 0");
      return;
    }
    state.SetIterationTime(stats.seconds);
    plain_times.Add(plain);
    stats_times.Add(stats);
  }
  plain_times.Report(state, "plain");
  stats_times.Report(state, "stats");
  state.counters["mean_ratio"] = stats_times.total / plain_times.total;
  state.counters["best_ratio"] = stats_times.best / plain_times.best;
  state.counters["cpu_ratio"] = stats_times.cpu / plain_times.cpu;
}

// A plain run beside the same run of another build (NMS_VARMIK_BEFORE, an
// older varmik), on the same city files in two work directories, interleaved
// and in turn first, each creating its files anew. The time is varmik's; the
// counters give the means and fastest runs of both, the ratios (varmik over
// the other build) of the means, of the fastest runs and of the processor
// times, and the median of the ratios of each pair. Skipped without
// NMS_VARMIK_BEFORE.
void BM_VarmikBesideBefore(benchmark::State& state) {
  const char* before = getenv("NMS_VARMIK_BEFORE");
  if (!before || !*before) {
    state.SkipWithError("NMS_VARMIK_BEFORE names no build to compare with");
    return;
  }
  const int ndat = static_cast<int>(state.range(0));
  const std::string varmik_work = PrepareWork("now-varmik", ndat);
  const std::string before_work = PrepareWork("before-varmik", ndat);
  const std::map<std::string, std::string> env = {{"PATH", NullGnuplotPath()}};
  RunTimes varmik_times, before_times;
  std::vector<double> ratios;
  bool before_first = false;
  for (auto _ : state) {
    before_first = !before_first;
    nms::bench::ProgramRun earlier, varmik;
    if (before_first) {
      RemoveOutputs(before_work);
      earlier = nms::bench::RunMeasured(before, before_work, env);
    }
    RemoveOutputs(varmik_work);
    varmik = nms::bench::RunMeasured(kVarmik, varmik_work, env);
    if (!before_first) {
      RemoveOutputs(before_work);
      earlier = nms::bench::RunMeasured(before, before_work, env);
    }
    if (earlier.status != 0 || varmik.status != 0) {
      state.SkipWithError("a varmik did not end with status 0");
      return;
    }
    state.SetIterationTime(varmik.seconds);
    varmik_times.Add(varmik);
    before_times.Add(earlier);
    ratios.push_back(varmik.seconds / earlier.seconds);
  }
  varmik_times.Report(state, "varmik");
  before_times.Report(state, "before");
  state.counters["mean_ratio"] = varmik_times.total / before_times.total;
  state.counters["best_ratio"] = varmik_times.best / before_times.best;
  state.counters["cpu_ratio"] = varmik_times.cpu / before_times.cpu;
  state.counters["ratio_median"] = Median(ratios);
}

// At 10^6 cities a fixed 15 runs, so that the mean does not rest on the
// three or four that a second of benchmark time holds.
// varmik beside its input and output floor (bench/io_floor.cc: initdata.dat
// read whole, files of the sizes of varmik's four outputs written under a
// temporary name and renamed), in turn on the same city files with 1,000
// check cities, each creating its files anew. The time is varmik's; the
// counters give the medians of both and the median of the ratios of each
// pair of runs taken one after the other. The second argument is a pause in
// seconds before each run: a program run now and then finds fresh memory
// dearer than one run again at once (on a virtual machine that hands freed
// pages back to its host, much dearer).
void BM_VarmikBesideFloor(benchmark::State& state) {
  const int ndat = static_cast<int>(state.range(0));
  const auto idle_seconds = static_cast<unsigned>(state.range(1));
  const std::string varmik_work = PrepareWork("floor-varmik", ndat, 1000);
  const std::string floor_work = PrepareWork("floor-io", ndat, 1000);
  const std::map<std::string, std::string> env = {{"PATH", NullGnuplotPath()}};
  // The sizes of the outputs, from one run before the timed ones.
  if (nms::bench::RunMeasured(kVarmik, varmik_work, env).status != 0) {
    state.SkipWithError("varmik did not end with status 0");
    return;
  }
  std::vector<std::string> args = {"initdata.dat"};
  for (const char* f : {"griddat.dat", "datcrd", "rescrd", "map.cmd"}) {
    args.push_back(f);
    args.push_back(std::to_string(std::filesystem::file_size(varmik_work + "/" + f)));
  }
  // The machine's load (one-minute average) before and after the timed runs.
  double load_before = -1, load_after = -1;
  getloadavg(&load_before, 1);
  std::vector<double> varmik_s, floor_s, ratios;
  for (auto _ : state) {
    nms::bench::ProgramRun floor, varmik;
    if (!RunPairAnew(state, {kIoFloor, floor_work, args, "io_floor did not end with status 0"},
                     varmik_work, env, floor, varmik, idle_seconds)) {
      return;
    }
    state.SetIterationTime(varmik.seconds);
    varmik_s.push_back(varmik.seconds);
    floor_s.push_back(floor.seconds);
    ratios.push_back(varmik.seconds / floor.seconds);
  }
  state.counters["varmik_median_ms"] = Median(varmik_s) * 1e3;
  state.counters["floor_median_ms"] = Median(floor_s) * 1e3;
  state.counters["ratio_median"] = Median(ratios);
  getloadavg(&load_after, 1);
  state.counters["load_before"] = load_before;
  state.counters["load_after"] = load_after;
}

BENCHMARK(BM_Varmik)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Varmik)->Arg(1000000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VarmikNewFiles)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VarmikNewFiles)
    ->Arg(1000000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_VarmikStatsBesidePlain)
    ->Arg(0)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VarmikStatsBesidePlain)
    ->Arg(1000000)
    ->Iterations(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_VarmikBesideBefore)
    ->Arg(1000000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_VarmikBesideNumpy)
    ->Arg(1000000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_VarmikBesideFloor)
    ->Args({1000000, 0})
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VarmikBesideFloor)
    ->Args({1000000, 3})
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
