// varmik --picture on the bundled Finland sample, and dravin --seed 3
// --picture, with the real gnuplot, beside the same runs of a baseline build
// (NMS_BASELINE_VARMIK, NMS_BASELINE_DRAVIN, built by bench/picture_baseline.sh
// from an older commit): the runs alternate, one of each in turn, so that both
// meet the same load of the machine, and the result is the ratio of their
// median wall times. Beside them, the picture of 100,000 cities against that
// of 1,000 on the same area.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/program_run.h"

namespace {

const std::string kVarmik = NMS_BINARY_DIR "/temperature/varmik";

std::string Work(const std::string& name) {
  const std::string work = NMS_BINARY_DIR "/bench-work/picture-" + name;
  std::filesystem::create_directories(work);
  for (const char* f : {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"}) {
    nms::bench::CopyFile(NMS_SOURCE_DIR "/examples/finland/" + std::string(f), work + "/" + f);
  }
  return work;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One run each of `a` and `b` (program, folder and arguments) for every
// iteration of `state`, in turn, with `env`: the median wall time of each,
// with the ratio of a's to b's, in state's counters named `a_name`,
// `b_name` and "ratio". A failed run skips the benchmark.
struct Side {
  std::string program, folder;
  std::vector<std::string> args;
  const char* name;
};
void RunAlternating(benchmark::State& state, const std::map<std::string, std::string>& env,
                    const Side& a, const Side& b) {
  std::vector<double> first, second;
  for (auto _ : state) {
    const nms::bench::ProgramRun x = nms::bench::RunMeasured(a.program, a.folder, env, a.args);
    const nms::bench::ProgramRun y = nms::bench::RunMeasured(b.program, b.folder, env, b.args);
    if (x.status != 0 || y.status != 0) {
      state.SkipWithError("a run failed");
      return;
    }
    first.push_back(x.seconds);
    second.push_back(y.seconds);
  }
  state.counters[a.name] = Median(first);
  state.counters[b.name] = Median(second);
  state.counters["ratio"] = Median(first) / Median(second);
}

void BM_PictureBesideBaseline(benchmark::State& state) {
  const char* baseline = std::getenv("NMS_BASELINE_VARMIK");
  if (!baseline || !std::filesystem::exists(baseline)) {
    state.SkipWithError("NMS_BASELINE_VARMIK names no program (bench/picture_baseline.sh)");
    return;
  }
  const std::string ours = Work("ours"), theirs = Work("baseline");
  // The user's own gnuplot set-up stays out; no window is opened.
  const std::map<std::string, std::string> env = {{"HOME", ours}, {"DISPLAY", ""}};
  RunAlternating(state, env, {kVarmik, ours, {"--picture", "map.png"}, "median_s"},
                 {baseline, theirs, {"--picture", "map.png"}, "baseline_median_s"});
}
BENCHMARK(BM_PictureBesideBaseline)->Iterations(30)->Unit(benchmark::kMillisecond);

const std::string kDravin = NMS_BINARY_DIR "/descent/dravin";

void BM_DravinPictureBesideBaseline(benchmark::State& state) {
  const char* baseline = std::getenv("NMS_BASELINE_DRAVIN");
  if (!baseline || !std::filesystem::exists(baseline)) {
    state.SkipWithError("NMS_BASELINE_DRAVIN names no program (bench/picture_baseline.sh)");
    return;
  }
  const std::string ours = NMS_BINARY_DIR "/bench-work/dravin-picture-ours";
  const std::string theirs = NMS_BINARY_DIR "/bench-work/dravin-picture-baseline";
  std::filesystem::create_directories(ours);
  std::filesystem::create_directories(theirs);
  const std::map<std::string, std::string> env = {{"HOME", ours}, {"DISPLAY", ""}};
  const std::vector<std::string> args = {"--seed", "3", "--picture", "route.png"};
  RunAlternating(state, env, {kDravin, ours, args, "median_s"},
                 {baseline, theirs, args, "baseline_median_s"});
}
BENCHMARK(BM_DravinPictureBesideBaseline)->Iterations(15)->Unit(benchmark::kMillisecond);

// A synthetic network of n data and 100 check cities over the map box
// (tools/gen_cities.py), with the Finnish sample's borders: the same area
// whatever n.
std::string Network(int n) {
  const std::string work = NMS_BINARY_DIR "/bench-work/picture-network-" + std::to_string(n);
  std::filesystem::create_directories(work);
  const nms::bench::ProgramRun made = nms::bench::RunMeasured(
      "/usr/bin/python3", work, {},
      {NMS_SOURCE_DIR "/tools/gen_cities.py", std::to_string(n), work, "--check", "100"});
  if (made.status != 0) return "";
  for (const char* f : {"bordfin.dat", "bordala.dat"}) {
    nms::bench::CopyFile(NMS_SOURCE_DIR "/examples/finland/" + std::string(f), work + "/" + f);
  }
  return work;
}

// The picture of 100,000 cities beside that of 1,000 on the same area,
// alternating: the ratio of the median wall times, which placement over the
// spatial index keeps far below the ratio of the cities.
void BM_PictureOfManyCitiesBesideFew(benchmark::State& state) {
  const std::string few = Network(1000), many = Network(100000);
  if (few.empty() || many.empty()) {
    state.SkipWithError("tools/gen_cities.py did not write the networks");
    return;
  }
  const std::map<std::string, std::string> env = {{"HOME", few}, {"DISPLAY", ""}};
  RunAlternating(state, env, {kVarmik, many, {"--picture", "map.png"}, "median_100000_s"},
                 {kVarmik, few, {"--picture", "map.png"}, "median_1000_s"});
}
BENCHMARK(BM_PictureOfManyCitiesBesideFew)->Iterations(11)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
