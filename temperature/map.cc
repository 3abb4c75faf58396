// The grid file, the map script and the clean-up of the intermediate files.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "common/fail.h"
#include "common/format.h"
#include "temperature/mapscript.h"
#include "temperature/varmik.h"

namespace {

constexpr const char* kGridFile = "griddat.dat";
constexpr const char* kMapScript = "map.cmd";
constexpr const char* kErrorLine = "Dataerror in varmik";

// Grid of the map area, stepped by running sums (see MakeIsoFile).
constexpr double kGridStep = 0.1;
constexpr double kXFirst = 0.0;
constexpr double kXLast = 9.0;
constexpr double kYFirst = -0.5;
constexpr double kYLast = 16.0;
constexpr int kGridField = 6;  // each value "%-6.2f"

// Labels stand this far right of their city, in map units.
constexpr double kLabelOffset = 0.3;

// Creates `file` anew and writes `text` into it in one piece. When the file
// cannot be created, or the write or the close fails (a full disk), ends the
// process with kErrorLine on standard output, exit status 1.
void WriteWhole(const char* file, const std::string& text) {
  std::FILE* f = std::fopen(file, "w");
  if (!f) nms::ExitWithStdoutLines({kErrorLine}, std::string(file) + ": cannot be created");
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    nms::ExitWithStdoutLines({kErrorLine}, std::string(file) + ": cannot be written");
  }
}

// Appends one "set label" line per city, in table order: the escaped name,
// then the position x + kLabelOffset, y, each "%.2f".
void AppendLabels(std::string& script, int n, const NRVec<double>& x, const NRVec<double>& y,
                  NameTable names) {
  for (int i = 0; i < n; ++i) {
    script += "set label \"";
    script += mapscript::EscapeLabelName(names[i]);
    script += "\" at ";
    nms::AppendFixedLeft(script, x[i] + kLabelOffset, 2, 0);
    script += ',';
    nms::AppendFixedLeft(script, y[i], 2, 0);
    script += '\n';
  }
}

}  // namespace

namespace mapscript {

std::string EscapeLabelName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '`':
        out += "\\140";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

}  // namespace mapscript

void MakeIsoFile(NRVec<double> c) {
  // Both coordinates are running sums, x = 0.0 + 0.1 + 0.1 + ..., tested
  // inclusively against their bounds: 91 x values (the last 8.999999999999984)
  // and 166 y values (the sixth -2.8e-17, printed -0.00). Every block steps x
  // the same way, so its values and their texts are worked out once.
  std::vector<double> xs;
  std::vector<std::string> x_texts;
  for (double x = kXFirst; x <= kXLast; x += kGridStep) {
    xs.push_back(x);
    std::string text;
    nms::AppendFixedLeft(text, x, 2, kGridField);
    x_texts.push_back(text);
  }

  std::string grid;
  grid.reserve(166 * (xs.size() * (3 * kGridField + 1) + 1));
  NRVec<double> point(2);
  std::string y_text;
  for (double y = kYFirst; y <= kYLast; y += kGridStep) {
    y_text.clear();
    nms::AppendFixedLeft(y_text, y, 2, kGridField);
    point[1] = y;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      point[0] = xs[i];
      grid += x_texts[i];
      grid += y_text;
      nms::AppendFixedLeft(grid, Quadratic(point, c), 2, kGridField);
      grid += '\n';
    }
    grid += '\n';
  }
  WriteWhole(kGridFile, grid);
}

void DrawMap(int ndat, int nres, NRVec<double> xdat, NRVec<double> ydat, NameTable datnames,
             NRVec<double> xres, NRVec<double> yres, NameTable resnames) {
  // The first pass writes the contour lines of the grid as a table into
  // "tempfile"; the second draws them in an X11 window with the borders, the
  // cities and their labels, and waits for Return.
  std::string script =
      "set nosurface\n"
      "set contour\n"
      "set cntrparam bspline\n"
      "set cntrparam points 7\n"
      "set cntrparam order 10\n"
      "set cntrparam levels auto 8\n"
      "set clabel\n"
      "set table \"tempfile\"\n"
      "splot \"griddat.dat\"\n"
      "unset table\n"
      "set term X11\n"
      "set size ratio 1.4\n";
  AppendLabels(script, nres, xres, yres, resnames);
  AppendLabels(script, ndat, xdat, ydat, datnames);
  script +=
      "set xtics 1\n"
      "set ytics 1\n"
      "set grid\n"
      "plot \"tempfile\" notitle w l lt 3 lw 1,"
      "\"bordfin.dat\" notitle w l lt 1 lw 2,"
      "\"bordala.dat\" notitle w l lt 1 lw 2,"
      "\"rescrd\" notitle w p lt 1 pt 1 ps 2,"
      "\"datcrd\" notitle w p lt 2 pt 6 ps 2\n"
      "pause -1\n";
  WriteWhole(kMapScript, script);

  // What the run has printed comes before anything gnuplot prints.
  std::cout.flush();
  std::fflush(stdout);
  // gnuplot's outcome is not examined: a missing gnuplot or border file is
  // reported by the shell or by gnuplot itself.
  const int status = std::system("gnuplot map.cmd");
  (void)status;
}

void Cleanup() {
  for (const char* command : {"rm rescrd", "rm datcrd", "rm tempfile", "rm griddat.dat"}) {
    const int status = std::system(command);
    (void)status;
  }
}
