// dravin's command line: no arguments for the run, --help and --version. Any
// other argument ends the program before anything is written, exit status 2.
#include <cstdio>
#include <string>

#include "common/stdoutcheck.h"
#include "descent/dravin.h"

namespace {

constexpr const char* kUsage = "Usage: dravin [--help] [--version]\n";

constexpr const char* kHelp =
    "Usage: dravin [--help] [--version]\n"
    "\n"
    "Minimises Rosenbrock's function 100*(x0^2 - x1)^2 + (x0 - 1)^2 from a\n"
    "random start in [0, 2]^2 by 20 steepest-descent steps, each a line\n"
    "minimisation along the numerical gradient. gnuplot shows the line search\n"
    "of every second step and then the whole route; press Return in the\n"
    "terminal to close each plot. The route table is printed at the end.\n"
    "\n"
    "Files in the current directory (all written):\n"
    "  zsteep.dat, zsteep2.dat  the route, and each step's line profile\n"
    "  plot.cmd, mnmx.dat       gnuplot's command file and the picture margin\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  nms::common::CheckStandardOutputAtExit("dravin");
  if (argc > 1) {
    const std::string arg = argv[1];
    if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("dravin %s\n", NMS_VERSION);
      return 0;
    }
    std::fprintf(stderr, "dravin: unknown argument '%s'\n%s", arg.c_str(), kUsage);
    return 2;
  }
  return RunDravin();
}
