// varmik with the real gnuplot: the contour table it has gnuplot write, city
// names that must not run commands, and the map window under a virtual X
// server, closed by Return.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temperature/map_fixture.h"
#include "testing/child.h"
#include "testing/real_gnuplot.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::Lines;
using nms::test_support::ScratchDir;

// The real gnuplot, and only the system's own programs, never a stand-in.
using nms::test_support::real_gnuplot::kGnuplot;
using nms::test_support::real_gnuplot::kSystemPath;

// gnuplot writes the contour table with 6 significant digits; a point on the
// edge of the grid may print a few units of the last digit outside it.
constexpr double kTablePrintSlack = 1e-4;

bool Installed(const char* program) { return access(program, X_OK) == 0; }

void CopySample(const ScratchDir& dir) { nms::varmik::map_fixture::CopyExample(dir, "finland"); }

ChildResult RunGnuplot(const ScratchDir& dir, const std::string& script_file) {
  return nms::test_support::RunProgram(kGnuplot, {script_file}, dir.path(),
                                       nms::varmik::map_fixture::RunEnv(dir, kSystemPath));
}

TEST(VarmikGnuplot, ContourTableLevelsLieWithinTheGridValues) {
  if (!Installed(kGnuplot)) GTEST_SKIP() << "no " << kGnuplot;
  ScratchDir dir;
  CopySample(dir);
  // No display: gnuplot writes the table, cannot open its window, and the
  // pause returns at the end of the (empty) input.
  const ChildResult r = nms::varmik::map_fixture::RunVarmikIn(
      dir, nms::varmik::map_fixture::RunEnv(dir, kSystemPath));
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(dir.Exists("tempfile")) << r.err;

  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (const std::string& line : Lines(dir.Read("griddat.dat"))) {
    if (line.empty()) continue;
    const double t = std::stod(line.substr(12));
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  ASSERT_LT(lo, hi);

  std::set<double> levels;
  int points = 0;
  int headers = 0;
  for (const std::string& line : Lines(dir.Read("tempfile"))) {
    if (line.rfind("# Contour ", 0) == 0) ++headers;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    double x, y, z;
    ASSERT_TRUE(in >> x >> y >> z) << line;
    ++points;
    levels.insert(z);
    EXPECT_GE(z, lo) << line;
    EXPECT_LE(z, hi) << line;
    EXPECT_GE(x, 0.0 - kTablePrintSlack) << line;
    EXPECT_LE(x, 9.0 + kTablePrintSlack) << line;
    EXPECT_GE(y, -0.5 - kTablePrintSlack) << line;
    EXPECT_LE(y, 16.0 + kTablePrintSlack) << line;
  }
  EXPECT_GT(points, 100);
  // About 8 automatic levels were asked for; gnuplot rounds them to nice
  // numbers inside the range.
  EXPECT_GE(levels.size(), 3u);
  EXPECT_LE(levels.size(), 20u);
  EXPECT_GE(headers, static_cast<int>(levels.size()));
}

TEST(VarmikGnuplot, BackquotesInCityNamesRunNothing) {
  if (!Installed(kGnuplot)) GTEST_SKIP() << "no " << kGnuplot;
  ScratchDir dir;
  // First make sure the danger is real here: gnuplot does run a command
  // between backquotes in a label string.
  dir.Write("control.cmd", "set label \"`touch${IFS}CONTROL`\" at 1,1\n");
  RunGnuplot(dir, "control.cmd");
  ASSERT_TRUE(dir.Exists("CONTROL")) << "this gnuplot does not substitute backquotes";

  std::vector<nms::varmik::map_fixture::City> data = nms::varmik::map_fixture::ExactDataCities();
  data[1].name = "Q\"u\\o";
  data[4].name = "`touch${IFS}PWNED`";
  data[5].name = "x\\`>PWNED2`y";
  nms::varmik::map_fixture::WriteCities(dir, data, nms::varmik::map_fixture::ExactCheckCities());
  const ChildResult r = nms::varmik::map_fixture::RunVarmikIn(
      dir, nms::varmik::map_fixture::RunEnv(dir, kSystemPath));
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(dir.Exists("tempfile")) << r.err;  // gnuplot did read the script
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find("PWNED"), std::string::npos) << entry.path();
  }

  // And gnuplot shows each name as it is: draw the labels as text.
  std::string script = dir.Read("map.cmd");
  const auto replace_line = [&](const std::string& from, const std::string& to) {
    const std::size_t at = script.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    script.replace(at, from.size(), to);
  };
  replace_line("set term X11\n", "set term dumb size 200,100\n");
  replace_line(script.substr(script.find("plot \"tempfile\"")),
               "plot [0:9] [-0.5:16] -100 notitle\n");
  dir.Write("labels.cmd", script);
  const ChildResult drawn = RunGnuplot(dir, "labels.cmd");
  for (const nms::varmik::map_fixture::City& c : data) {
    EXPECT_NE(drawn.out.find(c.name), std::string::npos) << c.name << "\n" << drawn.out;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find("PWNED"), std::string::npos) << entry.path();
  }
}

// ---------------------------------------------------------------------------
// The map window under a virtual X server

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kWindowTimeout = std::chrono::seconds(60);
constexpr auto kExitTimeout = std::chrono::seconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(100);
// An empty window on the black root shows two colours; the map has white
// paper, black text and frame, and coloured borders, isotherms and points.
constexpr int kMinColours = 4;

// A process started by this test, stopped and reaped when the object goes.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { Stop(); }

  // Starts argv[0] (a path) in `cwd` with `env`; standard input from `in_fd`
  // (or /dev/null when -1), standard output and error into `log`.
  void Start(const std::vector<std::string>& argv, const std::string& cwd,
             const std::vector<std::string>& env, int in_fd, const std::string& log,
             int keep_fd = -1) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int null_fd = open("/dev/null", O_RDONLY);
      const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in_fd >= 0 ? in_fd : null_fd, 0);
      dup2(log_fd, 1);
      dup2(log_fd, 2);
      // Nothing else of the test is inherited but the one descriptor asked for.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keep_fd) close(fd);
      }
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(125);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
  }

  bool started() const { return pid_ > 0; }

  // Whether it has ended; then `status` holds its wait status.
  bool Ended(int& status) {
    if (pid_ <= 0) return true;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    return false;
  }

  // Waits up to `limit` for the end; false if it is still running.
  bool WaitFor(std::chrono::milliseconds limit, int& status) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!Ended(status)) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(kPollInterval);
    }
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitFor(std::chrono::seconds(5), status)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The write end of a pipe, closed when the object goes.
struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// Reads the display number Xvfb writes once it is ready.
bool ReadDisplayNumber(int fd, std::string& number) {
  const auto until = std::chrono::steady_clock::now() + kStartTimeout;
  char ch;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    if (read(fd, &ch, 1) != 1) return false;
    if (ch == '\n') return !number.empty();
    number += ch;
  }
  return false;
}

std::string Shell(const ScratchDir& dir, const std::string& display, const std::string& command) {
  return nms::test_support::RunProgram("/bin/sh", {"-c", command}, dir.path(),
                                       {{"PATH", kSystemPath}, {"DISPLAY", display}})
      .out;
}

TEST(VarmikX11, MapWindowAppearsAndReturnEndsTheRun) {
  for (const char* p :
       {kGnuplot, "/usr/bin/Xvfb", "/usr/bin/xwininfo", "/usr/bin/xwd", "/usr/bin/convert"}) {
    if (!Installed(p)) GTEST_SKIP() << "no " << p;
  }
  ScratchDir dir;
  ScratchDir work;  // logs and screenshots
  CopySample(dir);

  // A virtual X server on a display it picks itself among the free ones.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  Process xvfb;
  xvfb.Start({"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
              "1024x1024x24", "-nolisten", "tcp"},
             work.path(), {"PATH=/usr/bin:/bin"}, -1, work.file("xvfb.log"), ready[1]);
  close(ready[1]);
  std::string number;
  const bool up = ReadDisplayNumber(ready[0], number);
  close(ready[0]);
  ASSERT_TRUE(up) << nms::test_support::ReadFile(work.file("xvfb.log"));
  const std::string display = ":" + number;

  // varmik with its standard input on a pipe kept open: gnuplot's pause
  // waits for the line that is written after the screenshot.
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  Fd keyboard{input[1]};
  Process varmik;
  varmik.Start({nms::varmik::map_fixture::kVarmik}, dir.path(),
               {"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "DISPLAY=" + display}, input[0],
               work.file("varmik.log"));
  close(input[0]);

  // Wait for the gnuplot window, then for a screenshot with the map drawn.
  int colours = 0;
  bool window = false;
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + kWindowTimeout;
  while (std::chrono::steady_clock::now() < until && colours < kMinColours) {
    ASSERT_FALSE(varmik.Ended(status)) << "varmik ended before Return was sent:\n"
                                       << nms::test_support::ReadFile(work.file("varmik.log"));
    std::this_thread::sleep_for(kPollInterval);
    if (!window) {
      window =
          Shell(work, display, "xwininfo -root -tree").find("\"Gnuplot\"") != std::string::npos;
      if (!window) continue;
    }
    Shell(work, display, "xwd -root -silent | convert xwd:- png:map.png");
    const std::string count = Shell(work, display, "convert map.png -format %k info:");
    colours = count.empty() ? 0 : std::atoi(count.c_str());
  }
  ASSERT_TRUE(window) << "no gnuplot window:\n"
                      << nms::test_support::ReadFile(work.file("varmik.log"));
  EXPECT_GE(colours, kMinColours) << "the screenshot is blank";
  // Keep the picture for a look after the run.
  std::filesystem::copy_file(work.file("map.png"), NMS_BINARY_DIR "/temperature/x11_map.png",
                             std::filesystem::copy_options::overwrite_existing);

  // Return closes the map and ends the run.
  ASSERT_EQ(write(keyboard.fd, "\n", 1), 1);
  keyboard.Close();
  ASSERT_TRUE(varmik.WaitFor(kExitTimeout, status)) << "varmik still runs after Return";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(nms::test_support::ReadFile(work.file("varmik.log")).find("Kittila"),
            std::string::npos);
}

}  // namespace
