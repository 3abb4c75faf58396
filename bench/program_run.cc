/*
 * Runs a program as a child process and measures it, and prepares the input files such runs need.
 * RunMeasured builds the arguments and environment, forks, and takes its figures from the clock
 * and from wait4. EnsureCityFiles starts the Python generator only when a city file is missing,
 * and CopyFile replaces an existing target.
 */
#include "bench/program_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/child.h"

namespace nms::bench {
namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

}  // namespace

ProgramRun RunMeasured(const std::string& path, const std::string& cwd,
                       const std::map<std::string, std::string>& env,
                       const std::vector<std::string>& args) {
  // envp and argv hold pointers into strings and words, so neither vector may change between here
  // and execve.
  std::vector<std::string> strings = nms::test_support::EnvironmentWith(env);
  std::vector<char*> envp;
  for (auto& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  ProgramRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    // A failed chdir ends the child with 125 and a failed execve with 127, so the caller sees both
    // as a nonzero status.
    if (chdir(cwd.c_str()) != 0) _exit(125);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  // wait4 reports on this child alone; getrusage with RUSAGE_CHILDREN would carry over the largest
  // peak of earlier runs.
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.max_rss_kb = usage.ru_maxrss;
  run.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void EnsureCityFiles(const std::string& dir, int ndat, int nres) {
  std::error_code ec;
  // Only existence is checked, not the city counts, so each pair of ndat and nres needs its own
  // directory.
  if (std::filesystem::exists(dir + "/initdata.dat", ec) &&
      std::filesystem::exists(dir + "/resdata.dat", ec)) {
    return;
  }
  const std::string cmd = "python3 '" NMS_SOURCE_DIR "/tools/gen_cities.py' " +
                          std::to_string(ndat) + " '" + dir + "' --check " + std::to_string(nres);
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "could not generate the city files: %s\n", cmd.c_str());
    std::exit(1);
  }
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                    ec);
}

}  // namespace nms::bench
