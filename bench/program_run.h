// Internal to the benchmarks: not installed.
//
// Whole-program runs for benchmarks: wall time and peak memory of a child.
#ifndef NMS_BENCH_PROGRAM_RUN_H_
#define NMS_BENCH_PROGRAM_RUN_H_

#include <map>
#include <string>
#include <vector>

namespace nms::bench {

struct ProgramRun {
  double seconds = 0;      // wall time from start to the end of the wait
  long max_rss_kb = 0;     // peak resident memory of the program (wait4's rusage)
  double cpu_seconds = 0;  // processor time of the program and of the children it waited for
  int status = -1;         // exit status; -1 when it did not exit normally
};

// Runs `path` with `args` in `cwd`, standard input and output on /dev/null,
// with `env` added to the environment.
ProgramRun RunMeasured(const std::string& path, const std::string& cwd,
                       const std::map<std::string, std::string>& env,
                       const std::vector<std::string>& args = {});

// Makes sure `dir` holds the city files of tools/gen_cities.py for `ndat`
// data cities and `nres` check cities (generated once, then kept).
void EnsureCityFiles(const std::string& dir, int ndat, int nres = 100);

// A file copy; false when it fails.
bool CopyFile(const std::string& from, const std::string& to);

}  // namespace nms::bench

#endif  // NMS_BENCH_PROGRAM_RUN_H_
