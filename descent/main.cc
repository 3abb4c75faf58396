// dravin's command line: no arguments for the run in windows, --picture FILE
// for the route in a file, --seed N for a start that can be had again, --help
// and --version. Any other argument, and any bad value, ends the program
// before anything is written, exit status 2.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/picturefile.h"
#include "common/samefile.h"
#include "common/stdoutcheck.h"
#include "descent/dravin.h"

namespace {

constexpr const char* kUsage =
    "Usage: dravin [--picture FILE.png|FILE.svg|FILE.pdf] [--seed N] [--help] [--version]\n";

constexpr const char* kHelp =
    "Usage: dravin [--picture FILE.png|FILE.svg|FILE.pdf] [--seed N] [--help] [--version]\n"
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
    "  --picture FILE  draw the route into FILE (PNG, SVG or PDF, by its\n"
    "                  extension) over the contour lines of the function, with\n"
    "                  the steps numbered and the start, the final point and the\n"
    "                  minimum marked, instead of showing the plots in windows;\n"
    "                  nothing waits for Return\n"
    "  --seed N        draw the start from the random generator seeded with N\n"
    "                  (a whole number from 0 to 4294967295) instead of the\n"
    "                  clock: every run with the same N takes the same route,\n"
    "                  and different N different routes\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Without --seed the generator is seeded with the clock in whole seconds.\n"
    "To show a route again, give its seed; for example\n"
    "  dravin --seed 7 --picture route.png\n"
    "draws the same route into route.png on every run.\n";

// The files a run writes besides the picture.
constexpr const char* kRunFiles[] = {"zsteep.dat", "zsteep2.dat", "plot.cmd", "mnmx.dat"};

int UsageError(const std::string& fault) {
  std::fprintf(stderr, "dravin: %s\n%s", fault.c_str(), kUsage);
  return 2;
}

// The seed of "--seed N": N a whole number without sign that an unsigned
// int holds. False for anything else.
bool ParseSeed(const char* text, unsigned& seed) {
  if (*text == '\0') return false;
  unsigned long long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<unsigned>(*c - '0');
    if (value > UINT_MAX) return false;
  }
  seed = static_cast<unsigned>(value);
  return true;
}

// The value of option `name` at argv[i], as "--name VALUE" or "--name=VALUE";
// null when argv[i] is not that option. `missing` is set when the value is.
const char* OptionValue(const std::string& name, int argc, char** argv, int& i, bool& missing) {
  const std::string arg = argv[i];
  if (arg == name) {
    if (i + 1 == argc) {
      missing = true;
      return nullptr;
    }
    return argv[++i];
  }
  if (arg.rfind(name + "=", 0) == 0) return argv[i] + name.size() + 1;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  nms::common::CheckStandardOutputAtExit("dravin");
  DravinOptions options;
  const char* seed = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("dravin %s\n", NMS_VERSION);
      return 0;
    }
    bool missing = false;
    if (const char* value = OptionValue("--picture", argc, argv, i, missing)) {
      if (options.picture) return UsageError("--picture is given twice");
      options.picture = value;
      continue;
    }
    if (missing) return UsageError("--picture needs a file name");
    if (const char* value = OptionValue("--seed", argc, argv, i, missing)) {
      if (seed) return UsageError("--seed is given twice");
      seed = value;
      continue;
    }
    if (missing) return UsageError("--seed needs a number");
    return UsageError("unknown argument '" + arg + "'");
  }
  if (seed) {
    if (!ParseSeed(seed, options.seed)) {
      return UsageError(std::string("the seed '") + seed +
                        "' is not a whole number from 0 to 4294967295");
    }
    options.seeded = true;
  }
  if (options.picture) {
    if (nms::common::PictureFormatOf(options.picture) == nms::common::PictureFormat::kUnknown) {
      return UsageError(std::string("the picture '") + options.picture +
                        "' must end in .png, .svg or .pdf");
    }
    for (const char* file : kRunFiles) {
      if (nms::common::SameFileOrName(options.picture, file)) {
        return UsageError(std::string("the picture '") + options.picture +
                          "' is the same file as " + file + ", which the run writes");
      }
    }
  }
  return RunDravin(options);
}
