// Benchmark of the steepest-descent program as a whole: dravin run as a
// process in a scratch directory, with the stand-in gnuplot first on PATH
// (it records each of the ten plots and returns at once), standard input and
// output on /dev/null. Reports the wall time of a run and, from wait4's
// resource usage, the peak resident set and the processor time (dravin's and
// that of the processes it waited for: the shell and the stand-in gnuplot).
// Run by hand (bench/run.sh); never part of the test suite.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct Usage {
  bool ok = false;
  double wall_seconds = 0.0;
  long max_rss_kib = 0;
  double cpu_seconds = 0.0;
};

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; }

// Runs the program once in `dir`, the stand-in recording into `log`.
Usage RunOnce(const std::string& dir, const std::string& log) {
  Usage usage;
  const std::string path = std::string(NMS_FAKE_GNUPLOT_DIR) + ":" + std::getenv("PATH");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return usage;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("PATH", path.c_str(), 1);
    setenv("FAKE_GNUPLOT_LOG", log.c_str(), 1);
    execl(NMS_DRAVIN, "dravin", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return usage;
  const auto end = std::chrono::steady_clock::now();
  usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  usage.wall_seconds = std::chrono::duration<double>(end - start).count();
  usage.max_rss_kib = ru.ru_maxrss;
  usage.cpu_seconds = Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
  return usage;
}

void BM_DravinWholeRun(benchmark::State& state) {
  char tmpl[] = "/tmp/nms-bench-dravin-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (made == nullptr) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const std::string dir = made;
  long max_rss = 0;
  double cpu = 0.0;
  int runs = 0;
  for (auto _ : state) {
    // A fresh log each run: the stand-in numbers its runs by trying names.
    const std::string log = dir + "/log-" + std::to_string(runs);
    const Usage u = RunOnce(dir, log);
    if (!u.ok) {
      state.SkipWithError("dravin did not complete its run");
      break;
    }
    state.SetIterationTime(u.wall_seconds);
    max_rss = std::max(max_rss, u.max_rss_kib);
    cpu += u.cpu_seconds;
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
