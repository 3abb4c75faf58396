/*
 * Runs a function or a program in a forked child and returns its output, error text and exit
 * status or signal, and gives tests scratch directories and small file helpers. The public runners
 * lead to Spawn, which prepares three unnamed temporary files as the child's standard streams,
 * forks, and lets Wait collect the result. Program runs build their argument and environment
 * vectors before the fork and call execve after it. Failures to set up a child are reported
 * through exit statuses from 124 to 127, while failures in the parent abort the test.
 */
#include "testing/child.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

extern char** environ;

namespace nms::test_support {
namespace {

// An empty TMPDIR counts as unset. The six X's must stay at the end, as mkstemp and mkdtemp
// replace them in place with a unique suffix.
std::string TempTemplate(const char* stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  return base + "/" + stem + "XXXXXX";
}

// A temporary file holding `content`, opened for reading; its name is removed
// at once so nothing is left behind.
int InputFd(const std::string& content) {
  std::string name = TempTemplate("nms-in-");
  int fd = mkstemp(name.data());
  if (fd < 0) {
    perror("mkstemp");
    std::abort();
  }
  unlink(name.c_str());
  if (!content.empty() &&
      write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    perror("write");
    std::abort();
  }
  // Back to the start, because the child inherits this offset and would otherwise begin reading at
  // the end of the content.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// Output is caught in a file rather than a pipe: a pipe would fill up and block a talkative child,
// since the parent does not read until the child has ended.
int OutputFd() { return InputFd(""); }

std::string ReadAll(int fd) {
  // The child's writes moved the offset it shares with the parent, so reading has to start from
  // the beginning again. The descriptor is closed here as well and must not be used afterwards.
  lseek(fd, 0, SEEK_SET);
  std::string text;
  char buf[65536];
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(got));
  close(fd);
  return text;
}

ChildResult Wait(pid_t pid, int out_fd, int err_fd) {
  int status = 0;
  // A signal arriving in the parent can interrupt waitpid, so the call is repeated until it
  // succeeds.
  while (waitpid(pid, &status, 0) < 0) {
  }
  ChildResult r;
  r.out = ReadAll(out_fd);
  r.err = ReadAll(err_fd);
  if (WIFEXITED(status)) {
    r.exited = true;
    r.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  return r;
}

// The three descriptors must be above 2; otherwise the closes at the end would shut a stream that
// was just set up.
void Redirect(int in_fd, int out_fd, int err_fd) {
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  close(in_fd);
  close(out_fd);
  close(err_fd);
}

// Forks a child with standard input `input`, standard output and error
// captured and working directory `cwd` (when not empty), runs `in_child` there
// (which must not return) and waits for it.
ChildResult Spawn(const std::string& input, const std::string& cwd,
                  const std::function<void()>& in_child) {
  // Text still buffered at the fork would be copied into the child, whose own flush would then put
  // it into the captured output.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  int in_fd = InputFd(input);
  int out_fd = OutputFd();
  int err_fd = OutputFd();
  pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    std::abort();
  }
  if (pid == 0) {
    Redirect(in_fd, dup(out_fd), dup(err_fd));
    // _exit skips the exit handlers and buffers inherited from the test program. Status 125 means
    // the setup failed, and 126 below means that in_child returned although it must not.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(125);
    in_child();
    _exit(126);
  }
  close(in_fd);
  return Wait(pid, out_fd, err_fd);
}

}  // namespace

ChildResult RunChild(const std::function<void()>& body, const std::string& input,
                     const std::string& cwd) {
  return Spawn(input, cwd, [&] {
    // The child's streams start clean: no state inherited from the test.
    std::cin.clear();
    body();
    // _exit writes out no buffers, so without these flushes the body's last output would be lost.
    std::cout.flush();
    std::fflush(nullptr);
    _exit(0);
  });
}

ChildResult RunChildWithAddressSpaceCap(const std::function<void()>& body,
                                        unsigned long long cap_bytes, const std::string& input) {
  return RunChild(
      [&] {
        // Soft and hard limit are equal, so an unprivileged body cannot raise the cap again. It
        // covers the whole address space, including what the child inherited from the test.
        const rlimit cap{static_cast<rlim_t>(cap_bytes), static_cast<rlim_t>(cap_bytes)};
        if (setrlimit(RLIMIT_AS, &cap) != 0) {
          perror("setrlimit");
          _exit(125);
        }
        body();
      },
      input);
}

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  // Entries of env replace inherited ones of the same name, so each variable occurs once in the
  // result.
  for (const auto& [k, v] : env) vars[k] = v;
  std::vector<std::string> strings;
  for (const auto& [k, v] : vars) strings.push_back(k + "=" + v);
  return strings;
}

namespace {

// The argument and environment vectors of a program to start with execve.
struct Exec {
  // argv points into the caller's path and args, and envp into env_strings, so those strings must
  // outlive this object, and a copy of it would still point into the original. Both vectors end
  // with the null pointer that execve requires.
  Exec(const std::string& path, const std::vector<std::string>& args,
       const std::map<std::string, std::string>& env)
      : env_strings(EnvironmentWith(env)) {
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
  }
  [[noreturn]] void Run() {
    // execve does not search PATH, and it returns just when it fails; status 127 then reports
    // that, as shells do.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  std::vector<std::string> env_strings;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

}  // namespace

ChildResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                       const std::string& cwd, const std::map<std::string, std::string>& env,
                       const std::string& input) {
  Exec exec(path, args, env);
  return Spawn(input, cwd, [&] { exec.Run(); });
}

// Works on the calling process, so it belongs in the child. Writes to /dev/full fail with ENOSPC.
// Writes to a pipe without a reader fail with EPIPE, provided SIGPIPE is ignored, a setting that
// survives execve.
bool BreakStandardOutput(BrokenOutput broken) {
  int fd = -1;
  if (broken == BrokenOutput::kFullDevice) {
    fd = open("/dev/full", O_WRONLY);
  } else {
    int ends[2];
    if (pipe(ends) != 0) return false;
    close(ends[0]);
    fd = ends[1];
    if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) return false;
  }
  if (fd < 0 || dup2(fd, 1) < 0) return false;
  close(fd);
  return true;
}

ChildResult RunProgramWithBrokenOutput(const std::string& path,
                                       const std::vector<std::string>& args, const std::string& cwd,
                                       const std::map<std::string, std::string>& env,
                                       BrokenOutput broken, const std::string& input) {
  Exec exec(path, args, env);
  return Spawn(input, cwd, [&] {
    if (!BreakStandardOutput(broken)) _exit(124);
    exec.Run();
  });
}

ScratchDir::ScratchDir() {
  std::string name = TempTemplate("nms-scratch-");
  if (!mkdtemp(name.data())) {
    perror("mkdtemp");
    std::abort();
  }
  path_ = name;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Make every folder writable again first, so tests may take rights away.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::Write(const std::string& name, const std::string& content) const {
  WriteFile(file(name), content);
}

std::string ScratchDir::Read(const std::string& name) const { return ReadFile(file(name)); }

// lstat does not follow links, so a symbolic link counts as existing even when its target is
// missing.
bool ScratchDir::Exists(const std::string& name) const {
  struct stat st;
  return lstat(file(name).c_str(), &st) == 0;
}

// A file that cannot be opened reads as an empty string; EndsWithin relies on this to see that a
// process is gone.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string FakeGnuplotDir() { return NMS_FAKE_GNUPLOT_DIR; }

std::string PathWithFakeGnuplot() {
  const char* path = std::getenv("PATH");
  return FakeGnuplotDir() + ":" + (path ? path : "/usr/bin:/bin");
}

std::string BlockingGnuplotDir() { return NMS_BLOCKING_GNUPLOT_DIR; }

std::map<std::string, std::string> BlockingGnuplotEnv(const std::string& at,
                                                      const std::string& signal,
                                                      const std::string& pid_file) {
  return {{"PATH", BlockingGnuplotDir() + ":/usr/bin:/bin"},
          {"BLOCKING_GNUPLOT_AT", at},
          {"BLOCKING_GNUPLOT_SIGNAL", signal},
          {"BLOCKING_GNUPLOT_PID", pid_file}};
}

// The text must consist of digits and line ends before std::stol may have it. The process is
// polled every 10 ms, at least once even for zero seconds, and a zombie counts as ended.
bool EndsWithin(const std::string& pid_file, double seconds) {
  const std::string text = ReadFile(pid_file);
  if (text.empty() || text.find_first_not_of("0123456789\n") != std::string::npos) return false;
  const std::string stat = "/proc/" + std::to_string(std::stol(text)) + "/stat";
  for (double waited = 0; waited <= seconds; waited += 0.01) {
    // The state follows the name in parentheses: "Z" for a zombie.
    const std::string line = ReadFile(stat);
    // The name itself may contain a parenthesis, so the last one is sought. In "412 (gnuplot) Z 1"
    // the three characters from there are ") Z".
    const std::size_t close = line.rfind(')');
    if (line.empty() || (close != std::string::npos && line.compare(close, 3, ") Z") == 0)) {
      return true;
    }
    usleep(10000);
  }
  return false;
}

ChildResult RunChildWithFakeGnuplot(const std::function<void()>& body, const std::string& cwd,
                                    const std::string& log_dir) {
  const std::string path = PathWithFakeGnuplot();
  return RunChild(
      [&] {
        // Set in the child, so the test's own environment stays as it was.
        setenv("PATH", path.c_str(), 1);
        setenv("FAKE_GNUPLOT_LOG", log_dir.c_str(), 1);
        body();
      },
      "", cwd);
}

std::set<std::string> FileNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// A final line end does not add an empty line: "a\n" gives one line, and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace nms::test_support
