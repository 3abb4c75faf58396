// The map as a picture file (see picture.h).
#include "temperature/picture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/fail.h"
#include "temperature/mapscript.h"
#include "temperature/warnings.h"

extern char** environ;

namespace nms::varmik::picture {

namespace {

constexpr const char* kTitle = "Isotherms of the fitted temperature surface";

// Labels stand this far right of their city, in map units (as in map.cmd).
constexpr double kLabelOffset = 0.3;

// Pages a little taller than wide, so that the map (1.4 times as tall as
// wide) with its title and key fills them.
constexpr const char* kPngTerminal = "set term pngcairo size 700,980 linewidth 1.5\n";
constexpr const char* kSvgTerminal = "set term svg size 700,980 dynamic\n";
constexpr const char* kPdfTerminal = "set term pdfcairo size 5in,7in\n";

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() <= tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[s.size() - tail.size() + i]);
    if (std::tolower(c) != tail[i]) return false;
  }
  return true;
}

// Whether `text` is a plain decimal number as gnuplot writes a level: an
// optional sign, digits with at most one point, an optional exponent.
bool IsPlainNumber(const std::string& text) {
  if (text.empty() || text.size() > 24) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.' &&
        c != 'e' && c != 'E') {
      return false;
    }
  }
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

std::string Trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// How far (x, y) lies inside the map box: its distance to the nearest edge,
// negative outside.
double Depth(double x, double y) {
  return std::min(std::min(x - kMapXMin, kMapXMax - x), std::min(y - kMapYMin, kMapYMax - y));
}

std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

void AppendLabels(std::string& script, int n, const NRVec<double>& x, const NRVec<double>& y,
                  NameTable names) {
  for (int i = 0; i < n; ++i) {
    const std::string_view name(names[i], strnlen(names[i], kNameRecordSize));
    std::string line(nms::varmik::mapscript::LabelLineLimit(name.size()), '\0');
    char* end = nms::varmik::mapscript::WriteLabelLine(line.data(), name, x[i] + kLabelOffset, y[i]);
    script.append(line.data(), end);
  }
}

}  // namespace

Format FormatOf(std::string_view file) {
  if (EndsWithNoCase(file, ".png")) return Format::kPng;
  if (EndsWithNoCase(file, ".svg")) return Format::kSvg;
  if (EndsWithNoCase(file, ".pdf")) return Format::kPdf;
  return Format::kUnknown;
}

std::string QuotedFileName(std::string_view file) {
  std::string out = "'";
  if (file.empty() || file[0] != '/') out += "./";
  for (const char c : file) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

std::vector<IsothermLabel> IsothermLabels(const std::string& table) {
  constexpr std::string_view kHeader = "# Contour ";
  constexpr std::string_view kLabel = "label:";
  std::vector<IsothermLabel> labels;
  std::string value;
  bool in_contour = false;
  bool found = false;
  double best_depth = 0.0;
  IsothermLabel best;

  const auto end_contour = [&] {
    if (in_contour && found && IsPlainNumber(value)) {
      best.value = value;
      labels.push_back(best);
    }
    in_contour = false;
    found = false;
  };

  std::istringstream in(table);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(kHeader, 0) == 0) {
      end_contour();
      const std::size_t at = line.find(kLabel);
      value = at == std::string::npos ? "" : Trimmed(line.substr(at + kLabel.size()));
      in_contour = true;
      continue;
    }
    if (Trimmed(line).empty()) continue;  // between the pieces of a contour
    if (line[0] == '#') {
      end_contour();
      continue;
    }
    std::istringstream fields(line);
    double x = 0.0, y = 0.0;
    if (!in_contour || !(fields >> x >> y) || !std::isfinite(x) || !std::isfinite(y)) continue;
    const double depth = Depth(x, y);
    if (!found || depth > best_depth) {
      found = true;
      best_depth = depth;
      best.x = x;
      best.y = y;
    }
  }
  end_contour();
  return labels;
}

std::string PictureScript(Format format, std::string_view file, int ndat, int nres,
                          const NRVec<double>& xdat, const NRVec<double>& ydat,
                          NameTable datnames, const NRVec<double>& xres,
                          const NRVec<double>& yres, NameTable resnames,
                          const std::vector<IsothermLabel>& levels) {
  std::string script;
  switch (format) {
    case Format::kPng: script += kPngTerminal; break;
    case Format::kSvg: script += kSvgTerminal; break;
    case Format::kPdf: script += kPdfTerminal; break;
    case Format::kUnknown: break;
  }
  script += "set output " + QuotedFileName(file) + "\n";
  script += "set size ratio 1.4\n";
  script += std::string("set title \"") + kTitle + "\"\n";
  script += "set key below horizontal box\n";
  AppendLabels(script, nres, xres, yres, resnames);
  AppendLabels(script, ndat, xdat, ydat, datnames);
  // Each value on its line, on a white box that interrupts the line.
  script += "set style textbox opaque noborder\n";
  for (const IsothermLabel& level : levels) {
    script += "set label \"" + level.value + "\" at " + Fixed(level.x, 3) + "," +
              Fixed(level.y, 3) + " center front textcolor lt 3 boxed\n";
  }
  script +=
      "set xtics 1\n"
      "set ytics 1\n"
      "set grid\n"
      "plot \"tempfile\" notitle w l lt 3 lw 1,"
      "\"bordfin.dat\" notitle w l lt 1 lw 2,"
      "\"bordala.dat\" notitle w l lt 1 lw 2,"
      "\"rescrd\" title \"check cities\" w p lt 1 pt 1 ps 2,"
      "\"datcrd\" title \"data cities\" w p lt 2 pt 6 ps 2\n"
      "unset output\n";
  return script;
}

int RunGnuplotScript(const std::string& script) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  char name[] = "gnuplot";
  char* argv[] = {name, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "gnuplot", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (spawned != 0) {
    close(fds[1]);
    return -1;
  }
  // A gnuplot that ends early must not end this process through SIGPIPE.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  std::size_t done = 0;
  while (done < script.size()) {
    const ssize_t n = write(fds[1], script.data() + done, script.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fds[1]);
  sigaction(SIGPIPE, &old, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace nms::varmik::picture

namespace {

constexpr const char* kContourTable = "tempfile";

// The whole text of a file; empty when it cannot be read.
std::string ReadWhole(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void DrawMapPicture(const char* file, int ndat, int nres, const NRVec<double>& xdat,
                    const NRVec<double>& ydat, NameTable datnames, const NRVec<double>& xres,
                    const NRVec<double>& yres, NameTable resnames) {
  WriteMapScript(ndat, nres, xdat, ydat, datnames, xres, yres, resnames);
  std::cout.flush();
  std::fflush(stdout);

  const std::string fault = std::string("varmik: the picture '") + file + "' was not drawn: ";
  const int table_status = nms::varmik::picture::RunGnuplotScript(std::string(nms::varmik::mapscript::kTablePass));
  if (table_status < 0) nms::common::ExitWithStderrText(fault + "gnuplot could not be started\n");
  if (table_status != 0) nms::common::ExitWithStderrText(fault + "gnuplot failed\n");
  const std::string table = ReadWhole(kContourTable);
  if (table.empty()) nms::common::ExitWithStderrText(fault + "gnuplot wrote no contour table\n");

  const std::string script = nms::varmik::picture::PictureScript(
      nms::varmik::picture::FormatOf(file), file, ndat, nres, xdat, ydat, datnames, xres, yres, resnames,
      nms::varmik::picture::IsothermLabels(table));
  if (nms::varmik::picture::RunGnuplotScript(script) != 0) nms::common::ExitWithStderrText(fault + "gnuplot failed\n");
}
