// varmik's command line: no arguments for the map in a window, --picture FILE
// for the map in a file, --stats for the fit's statistics, --help and
// --version. Any other argument ends the
// program before anything is read or written, with exit status 2.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/samefile.h"
#include "common/stdoutcheck.h"
#include "temperature/picture.h"
#include "temperature/varmik.h"

namespace {

constexpr const char* kUsage =
    "Usage: varmik [--picture FILE.png|FILE.svg|FILE.pdf] [--stats] [--help] [--version]\n";

constexpr const char* kHelp =
    "Usage: varmik [--picture FILE.png|FILE.svg|FILE.pdf] [--stats] [--help] [--version]\n"
    "\n"
    "Fits the quadratic temperature surface\n"
    "  T(x, y) = c0*x^2 + c1*y^2 + c2*x*y + c3*x + c4*y + c5\n"
    "to the data cities by SVD least squares, prints the six coefficients and a\n"
    "table of observed against estimated temperatures for the check cities,\n"
    "and has gnuplot draw the isotherm map with the borders and the cities.\n"
    "\n"
    "Files in the current directory:\n"
    "  reads    initdata.dat (data cities), resdata.dat (check cities);\n"
    "           gnuplot reads bordfin.dat and bordala.dat (the borders)\n"
    "  writes   datcrd, rescrd, griddat.dat, map.cmd; gnuplot writes tempfile\n"
    "\n"
    "Options:\n"
    "  --picture FILE  draw the map into FILE (PNG, SVG or PDF, by its extension)\n"
    "                  with the isotherm values, a title and a key, instead of\n"
    "                  showing it in a window; nothing waits for Return\n"
    "  --stats         after the table, how good the fit is: the RMS and largest\n"
    "                  residual of the data cities, the error at the check cities,\n"
    "                  the leave-one-out error, the surface's range over the map\n"
    "                  area and the isotherm levels\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Without --picture the map opens in a gnuplot window; press Return in the\n"
    "terminal to close it. Warnings about a fit that cannot be trusted go to\n"
    "standard error, among them a surface that strays far beyond the data's\n"
    "temperatures inside the borders.\n";

// The files a run reads or writes besides the picture.
constexpr const char* kRunFiles[] = {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat",
                                     "datcrd",       "rescrd",      "griddat.dat", "map.cmd",
                                     "tempfile"};

int UsageError(const std::string& fault) {
  std::fprintf(stderr, "varmik: %s\n%s", fault.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  nms::common::CheckStandardOutputAtExit("varmik");
  RunOptions options;
  const char* picture = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("varmik %s\n", NMS_VERSION);
      return 0;
    }
    if (arg == "--picture" || arg.rfind("--picture=", 0) == 0) {
      if (picture) return UsageError("--picture is given twice");
      if (arg == "--picture") {
        if (i + 1 == argc) return UsageError("--picture needs a file name");
        picture = argv[++i];
      } else {
        picture = argv[i] + std::strlen("--picture=");
      }
      continue;
    }
    if (arg == "--stats") {
      options.stats = true;
      continue;
    }
    return UsageError("unknown argument '" + arg + "'");
  }
  if (picture) {
    if (nms::varmik::picture::FormatOf(picture) == nms::varmik::picture::Format::kUnknown) {
      return UsageError(std::string("the picture '") + picture +
                        "' must end in .png, .svg or .pdf");
    }
    if (std::strchr(picture, '\n')) {
      return UsageError("the picture's name must not hold a line end");
    }
    for (const char* file : kRunFiles) {
      if (nms::common::SameFile(picture, file)) {
        return UsageError(std::string("the picture '") + picture + "' is the same file as " +
                          file);
      }
    }
  }
  options.picture = picture;
  return RunVarmik(options);
}
