// varmik's command line: no arguments for the map in a window, --picture FILE
// for the better map in a file, --show for it in a window, --title and
// --km-per-unit for its title and scale bar, --stats for the fit's
// statistics, --heights FILE for station heights in the fit, with
// --lapse-rate R for a fixed rate and --at-height M for the map's height,
// --values [residual] for the cities' values and --graticule FILE for
// meridians and parallels in the picture, --help and --version. Any other
// argument or a bad value ends the program before anything is read or
// written, with exit status 2.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/picturefile.h"
#include "common/samefile.h"
#include "common/stdoutcheck.h"
#include "temperature/heights.h"
#include "temperature/run.h"
#include "temperature/runfiles.h"
#include "temperature/varmik.h"

namespace {

#define NMS_VARMIK_USAGE                                                           \
  "Usage: varmik [--picture FILE.png|FILE.svg|FILE.pdf] [--show] [--title TEXT]\n" \
  "              [--km-per-unit S] [--all-names] [--stats] [--heights FILE\n"      \
  "              [--lapse-rate R] [--at-height M]] [--values [residual]]\n"        \
  "              [--graticule FILE] [--help] [--version]\n"

constexpr const char* kUsage = NMS_VARMIK_USAGE;

constexpr const char* kHelp = NMS_VARMIK_USAGE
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
    "                  instead of showing it in a window; nothing waits for\n"
    "                  Return. The map is drawn to equal scale, with isotherms\n"
    "                  over the area inside the borders only, their values,\n"
    "                  coloured bands with a key in degrees C, a title and a\n"
    "                  key of the cities\n"
    "  --show          show that map in a window (with --picture, as well) and\n"
    "                  wait for Return\n"
    "  --title TEXT    the map's title (default: \"Isotherms of the fitted\n"
    "                  temperature surface (°C)\"): one line of UTF-8 text\n"
    "  --km-per-unit S the map's scale, S km per map unit (as varmik-region\n"
    "                  prints it), from 0.00001 to 10000: draws a scale bar\n"
    "  --all-names     draw the names with no free place too\n"
    "                  (--title, --km-per-unit, --all-names need --picture or --show)\n"
    "  --stats         after the table, how good the fit is: the RMS and largest\n"
    "                  residual of the data cities, the error at the check cities,\n"
    "                  the leave-one-out error, the surface's range over the map\n"
    "                  area and the isotherm levels\n"
    "  --heights FILE  station heights: FILE holds one \"NAME HEIGHT\" a line, the\n"
    "                  height in metres (varmik-region writes it as heights.dat);\n"
    "                  every data and check city needs one. The fit adds the\n"
    "                  term c6*h, h in km: seven coefficients, each check city's\n"
    "                  estimate at its own height, then the fitted change of\n"
    "                  temperature with height and its standard error. The map\n"
    "                  shows the surface reduced to sea level\n"
    "  --lapse-rate R  with --heights: do not fit c6 but use the rate R in °C per\n"
    "                  km (for example -6.5): the temperatures are reduced to sea\n"
    "                  level by R*h before the six-term fit. For stations whose\n"
    "                  heights span too little to fit a rate\n"
    "  --at-height M   with --heights: draw the map at M metres, not at sea level\n"
    "  --values        write each city's observed temperature after its name in\n"
    "                  the picture, one decimal (with --heights reduced to the\n"
    "                  map's height, so that it compares with the isotherms)\n"
    "  --values residual\n"
    "                  write the observed minus the fitted temperature at each\n"
    "                  city instead, with its sign\n"
    "  --graticule FILE\n"
    "                  draw the meridians and parallels of FILE (varmik-region\n"
    "                  writes it as graticule.dat) as thin grey lines, labelled\n"
    "                  at the frame in degrees in place of the map units\n"
    "                  (--values and --graticule need --picture or --show)\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Without --picture the map opens in a gnuplot window; press Return in the\n"
    "terminal to close it. Warnings about a fit that cannot be trusted go to\n"
    "standard error, among them a surface that strays far beyond the data's\n"
    "temperatures inside the borders, a surface that fits the stations poorly\n"
    "(a leave-one-out RMS error above 2 °C, or one above 4 °C at a station), and\n"
    "a height term that the stations' heights cannot determine.\n";

int UsageError(const std::string& fault) {
  std::fprintf(stderr, "varmik: %s\n%s", fault.c_str(), kUsage);
  return 2;
}

}  // namespace

// Takes the value of option `name` at argv[i], given as "NAME VALUE" or
// "NAME=VALUE"; false when argv[i] is not that option. `fault` is set when
// the value is missing or the option was given before (`seen`).
bool TakeValue(int argc, char** argv, int& i, const char* name, bool& seen, const char*& value,
               std::string& fault) {
  const std::string arg = argv[i];
  const std::string n = name;
  if (arg != n && arg.rfind(n + "=", 0) != 0) return false;
  if (seen) {
    fault = n + " is given twice";
    return true;
  }
  seen = true;
  if (arg == n) {
    if (i + 1 == argc) {
      const bool file = n == "--picture" || n == "--heights" || n == "--graticule";
      fault = n + " needs " + (file ? "a file name" : "a value");
      return true;
    }
    value = argv[++i];
  } else {
    value = argv[i] + n.size() + 1;
  }
  return true;
}

// `text` as a whole finite number in `value`, without blanks before or
// after it; false otherwise.
bool FiniteNumber(const char* text, double& value) {
  if (std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(value);
}

// The scales S of --km-per-unit whose scale bar is a round length from 1 mm
// to 40,000 km. The bar is the largest 1, 2 or 5 times 10^k km within a
// third of the view, and the view of a map inside the map box is 0.8 (one
// point with its margins) to 9.8 map units wide (the whole box with its
// margins): from 1e-5 km per unit the shortest bar is 2 mm, up to 1e4 the
// longest is 20,000 km.
constexpr double kLeastScale = 1e-5;
constexpr double kMostScale = 1e4;

// The scale S of --km-per-unit: a number from kLeastScale to kMostScale,
// without blanks before or after it; -1 otherwise.
double Scale(const char* text) {
  if (std::isspace(static_cast<unsigned char>(*text))) return -1;
  char* end = nullptr;
  const double s = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(s >= kLeastScale && s <= kMostScale)) return -1;
  return s;
}

// What keeps `title` from being a picture's title, or "" when nothing does.
// A title is UTF-8 text without control bytes (a line end is one) and
// without U+FFFE and U+FFFF, which an SVG cannot hold; the fault names the
// first byte at fault, counted from 1, and its value.
std::string TitleFault(const char* title) {
  const auto* t = reinterpret_cast<const unsigned char*>(title);
  for (std::size_t i = 0; t[i] != '\0';) {
    const unsigned c = t[i];
    char at[64];
    std::snprintf(at, sizeof at, " (0x%02X) at byte %zu", c, i + 1);
    if (c < 0x20 || c == 0x7f) return std::string("--title holds a control character") + at;
    // The length of the sequence that c leads; 0 for a byte that leads none.
    const std::size_t n = c < 0x80                ? 1
                          : c >= 0xC2 && c < 0xE0 ? 2
                          : c >= 0xE0 && c < 0xF0 ? 3
                          : c >= 0xF0 && c < 0xF5 ? 4
                                                  : 0;
    unsigned long code = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    bool whole = n > 0;
    for (std::size_t k = 1; whole && k < n; ++k) {
      whole = (t[i + k] & 0xC0) == 0x80;
      code = code << 6 | (t[i + k] & 0x3F);
    }
    const unsigned long least = n == 3 ? 0x800 : n == 4 ? 0x10000 : 0;
    if (!whole || code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
      return std::string("--title holds a byte that is not UTF-8") + at;
    }
    if (code == 0xFFFE || code == 0xFFFF) {
      std::snprintf(at, sizeof at, "U+%04lX, which no picture can hold, at byte %zu", code, i + 1);
      return std::string("--title holds ") + at;
    }
    i += n;
  }
  return "";
}

int main(int argc, char** argv) {
  nms::common::CheckStandardOutputAtExit("varmik");
  RunOptions options;
  const char* picture = nullptr;
  const char* title = nullptr;
  const char* scale = nullptr;
  const char* heights = nullptr;
  const char* lapse_rate = nullptr;
  const char* at_height = nullptr;
  bool seen_picture = false, seen_title = false, seen_scale = false;
  bool seen_heights = false, seen_lapse_rate = false, seen_at_height = false;
  const char* graticule = nullptr;
  bool seen_graticule = false, seen_values = false;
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
    if (arg == "--show") {
      if (options.show) return UsageError("--show is given twice");
      options.show = true;
      continue;
    }
    if (arg == "--values" || arg.rfind("--values=", 0) == 0) {
      if (seen_values) return UsageError("--values is given twice");
      seen_values = true;
      // The kind is optional: "--values", "--values residual" or
      // "--values=KIND".
      std::string kind = "observed";
      if (arg != "--values") {
        kind = arg.substr(std::strlen("--values="));
      } else if (i + 1 < argc && (std::strcmp(argv[i + 1], "residual") == 0 ||
                                  std::strcmp(argv[i + 1], "observed") == 0)) {
        kind = argv[++i];
      }
      if (kind == "observed") {
        options.values = CityValues::kObserved;
      } else if (kind == "residual") {
        options.values = CityValues::kResidual;
      } else {
        return UsageError("--values takes 'observed' or 'residual', not '" + kind + "'");
      }
      continue;
    }
    std::string fault;
    if (TakeValue(argc, argv, i, "--picture", seen_picture, picture, fault) ||
        TakeValue(argc, argv, i, "--title", seen_title, title, fault) ||
        TakeValue(argc, argv, i, "--km-per-unit", seen_scale, scale, fault) ||
        TakeValue(argc, argv, i, "--heights", seen_heights, heights, fault) ||
        TakeValue(argc, argv, i, "--lapse-rate", seen_lapse_rate, lapse_rate, fault) ||
        TakeValue(argc, argv, i, "--at-height", seen_at_height, at_height, fault) ||
        TakeValue(argc, argv, i, "--graticule", seen_graticule, graticule, fault)) {
      if (!fault.empty()) return UsageError(fault);
      continue;
    }
    if (arg == "--stats") {
      options.stats = true;
      continue;
    }
    if (arg == "--all-names") {
      if (options.all_names) return UsageError("--all-names is given twice");
      options.all_names = true;
      continue;
    }
    return UsageError("unknown argument '" + arg + "'");
  }
  if (title) {
    if (*title == '\0') return UsageError("--title needs a text that is not empty");
    const std::string fault = TitleFault(title);
    if (!fault.empty()) return UsageError(fault);
    options.title = title;
  }
  if (scale) {
    options.km_per_unit = Scale(scale);
    if (options.km_per_unit <= 0) {
      return UsageError(std::string("--km-per-unit needs a number of km from 0.00001 to 10000, "
                                    "not '") +
                        scale + "'");
    }
  }
  if (graticule && *graticule == '\0') {
    return UsageError("--graticule needs a file name that is not empty");
  }
  options.graticule = graticule;
  for (const char* only : {title ? "--title" : nullptr, scale ? "--km-per-unit" : nullptr,
                           seen_values ? "--values" : nullptr, graticule ? "--graticule" : nullptr,
                           options.all_names ? "--all-names" : nullptr}) {
    if (only && !picture && !options.show) {
      return UsageError(std::string(only) + " needs --picture or --show");
    }
  }
  if (picture) {
    if (nms::common::PictureFormatOf(picture) == nms::common::PictureFormat::kUnknown) {
      return UsageError(std::string("the picture '") + picture +
                        "' must end in .png, .svg or .pdf");
    }
    if (std::strchr(picture, '\n')) {
      return UsageError("the picture's name must not hold a line end");
    }
    // The picture must be none of the files the run reads or writes.
    for (const nms::varmik::runfiles::RunFile& file : nms::varmik::runfiles::kAll) {
      if (nms::common::SameFileOrName(picture, file.name)) {
        return UsageError(std::string("the picture '") + picture + "' is the same file as " +
                          file.name);
      }
    }
  }
  if (heights && *heights == '\0')
    return UsageError("--heights needs a file name that is not empty");
  options.heights = heights;
  if (lapse_rate) {
    if (!heights) return UsageError("--lapse-rate needs --heights");
    if (!FiniteNumber(lapse_rate, options.lapse_rate)) {
      return UsageError(std::string("--lapse-rate needs a number of °C per km, not '") +
                        lapse_rate + "'");
    }
    options.fixed_lapse_rate = true;
  }
  if (at_height) {
    if (!heights) return UsageError("--at-height needs --heights");
    namespace hf = nms::varmik::heights;
    if (!FiniteNumber(at_height, options.at_height) || options.at_height < hf::kLowestMetres ||
        options.at_height > hf::kHighestMetres) {
      return UsageError("--at-height needs a height in metres from " +
                        std::to_string(static_cast<int>(hf::kLowestMetres)) + " to " +
                        std::to_string(static_cast<int>(hf::kHighestMetres)) + ", not '" +
                        at_height + "'");
    }
  }
  options.picture = picture;
  return RunVarmik(options);
}
