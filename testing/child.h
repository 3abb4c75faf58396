// Internal to the test support: not installed.
//
// Test support: run code or programs in child processes and capture what they
// print, and scratch directories for program runs.
//
// Messages written before abort() go to standard output, which gtest death
// tests do not capture; RunChild runs the code in a forked child with both
// streams redirected to files and reports everything back.
#ifndef NMS_TESTING_CHILD_H_
#define NMS_TESTING_CHILD_H_

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nms::test_support {

struct ChildResult {
  std::string out;      // everything written on standard output
  std::string err;      // everything written on standard error
  bool exited = false;  // ended through exit (or return from main)
  int status = -1;      // exit status when exited
  int signal = 0;       // terminating signal otherwise (SIGABRT for abort())
};

// Runs `body` in a forked child whose standard input is `input` and whose
// standard output and error are captured. The child exits with status 0 when
// `body` returns. The child's working directory is `cwd` when not empty.
ChildResult RunChild(const std::function<void()>& body, const std::string& input = "",
                     const std::string& cwd = "");

// Whether RunChildWithAddressSpaceCap makes large allocations fail. Not under
// AddressSanitizer, which reserves far more address space than any cap leaves
// and reports a failed allocation itself instead of returning it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceCapWorks = false;
#else
inline constexpr bool kAddressSpaceCapWorks = true;
#endif

// The resident memory a program takes beyond its own: under AddressSanitizer
// its shadow memory, quarantine and allocator caches hold some 30 MiB in even
// a small run (a varmik run of 20 cities peaks at about 37 MiB against 9 MiB
// without it); 32 MiB keeps a bound on a child's peak meaningful in both
// builds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kSanitizerResidentKiB = 32 * 1024;
#else
inline constexpr long kSanitizerResidentKiB = 0;
#endif

// RunChild with the child's address space capped at `cap_bytes` (RLIMIT_AS),
// so that allocations beyond it fail whatever the machine's memory.
ChildResult RunChildWithAddressSpaceCap(const std::function<void()>& body,
                                        unsigned long long cap_bytes,
                                        const std::string& input = "");

// Runs the program `path` with `args` in directory `cwd`, with standard input
// `input` (an empty input reads as end of file at once), and with `env` added
// to (or replacing entries of) the current environment. PATH entries may be
// set.
ChildResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                       const std::string& cwd, const std::map<std::string, std::string>& env = {},
                       const std::string& input = "");

// Standard output that cannot be written: /dev/full, where every write fails
// with ENOSPC, or a pipe whose read end is closed, with SIGPIPE ignored so
// that every write fails with EPIPE instead of ending the process.
enum class BrokenOutput { kFullDevice, kClosedPipe };

// Makes the calling process's standard output `broken` (meant for a child:
// inside a RunChild body). False when that fails.
bool BreakStandardOutput(BrokenOutput broken);

// RunProgram with standard output `broken`; the result's `out` stays empty.
ChildResult RunProgramWithBrokenOutput(const std::string& path,
                                       const std::vector<std::string>& args, const std::string& cwd,
                                       const std::map<std::string, std::string>& env,
                                       BrokenOutput broken, const std::string& input = "");

// The current environment as "NAME=value" strings, with `env` added to (or
// replacing entries of) it: the environment RunProgram gives a program.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& env);

// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes out of scope.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// Reads a whole file; an empty string when it cannot be opened.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// The names of the entries of folder `dir` (not of its subfolders), sorted.
std::set<std::string> FileNames(const std::string& dir);

// The folder of the stand-in gnuplot, to put first on PATH, and a PATH value
// that starts with it.
std::string FakeGnuplotDir();
std::string PathWithFakeGnuplot();

// The folder of the stand-in gnuplot that blocks while it draws and sends
// its starter a signal (testing/blocking_gnuplot/gnuplot), to put first on
// PATH, and the environment that has it block on commands holding `at`,
// send `signal` (a name such as "TERM") and write its process id into
// `pid_file`.
std::string BlockingGnuplotDir();
std::map<std::string, std::string> BlockingGnuplotEnv(const std::string& at,
                                                      const std::string& signal,
                                                      const std::string& pid_file);

// Whether the process whose id file `pid_file` holds has ended (is gone or
// a zombie) within `seconds`; false too when the file holds no id.
bool EndsWithin(const std::string& pid_file, double seconds);

// RunChild with the stand-in gnuplot first on PATH, recording its runs into
// `log_dir`.
ChildResult RunChildWithFakeGnuplot(const std::function<void()>& body, const std::string& cwd,
                                    const std::string& log_dir);

// Splits text into lines (without their line ends).
std::vector<std::string> Lines(const std::string& text);

}  // namespace nms::test_support

#endif  // NMS_TESTING_CHILD_H_
