// The grid file, the map script and the clean-up of the intermediate files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fail.h"
#include "common/format.h"
#include "common/replacefile.h"
#include "common/stdoutcheck.h"
#include "temperature/grid.h"
#include "temperature/mapscript.h"
#include "temperature/outputs.h"
#include "temperature/runfiles.h"
#include "temperature/surface.h"
#include "temperature/varmik.h"

namespace {

namespace runfiles = nms::varmik::runfiles;

constexpr const char* kErrorLine = "Dataerror in varmik";

constexpr int kGridField = 6;  // each value "%-6.2f"

// Labels stand this far right of their city, in map units.
constexpr double kLabelOffset = 0.3;

// A file created anew and written through one fixed buffer, so that no text
// of the size of the file is ever held. It is written under a temporary name
// and renamed over its own once complete (nms::common::ReplacingFile), so the name
// never holds a partial file. A name that is one of the run's inputs is
// refused before anything is written. When the file cannot be created, or a
// write, the close or the rename fails (a full disk, a directory of that
// name), ends the process with kErrorLine on standard output, exit status 1;
// a failed write is reported at Close.
class OutputFile {
 public:
  explicit OutputFile(const char* file) : name_(file), file_(RefusingInputs(file)) {
    if (file_.failure() != nms::common::ReplacingFile::Failure::kNone) Fail(": cannot be created");
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Room for `bytes` more bytes at the returned position; Commit(end) then
  // keeps what was written there up to `end`.
  char* Reserve(std::size_t bytes) {
    if (buffer_.size() - used_ < bytes) {
      Flush();
      if (buffer_.size() < bytes) buffer_.resize(bytes);
    }
    return buffer_.data() + used_;
  }
  void Commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  void Write(std::string_view text) {
    if (text.size() > buffer_.size()) {
      Flush();
      file_.Write(text.data(), text.size());
      return;
    }
    char* at = Reserve(text.size());
    std::memcpy(at, text.data(), text.size());
    Commit(at + text.size());
  }

  void Close() {
    Flush();
    if (!file_.Commit()) {
      Fail(file_.failure() == nms::common::ReplacingFile::Failure::kWrite ? ": cannot be written"
                                                                          : ": cannot be created");
    }
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 18;

  static const char* RefusingInputs(const char* file) {
    nms::varmik::outputs::RefuseIfInput(file, kErrorLine);
    return file;
  }
  [[noreturn]] void Fail(const char* what) {
    file_.Discard();
    nms::common::ExitWithStdoutLines({kErrorLine}, std::string(name_) + what);
  }
  void Flush() {
    file_.Write(buffer_.data(), used_);
    used_ = 0;
  }

  const char* name_;
  nms::common::ReplacingFile file_;
  std::vector<char> buffer_ = std::vector<char>(kBufferSize);
  std::size_t used_ = 0;
};

// Writes one "set label" line per city, in table order: the escaped name,
// then the position x + kLabelOffset, y, each "%.2f".
void WriteLabels(OutputFile& script, int n, const NRVec<double>& x, const NRVec<double>& y,
                 NameTable names) {
  for (int i = 0; i < n; ++i) {
    char* const out = script.Reserve(nms::varmik::mapscript::kRecordLabelLineLimit);
    script.Commit(
        nms::varmik::mapscript::WriteRecordLabelLine(out, names[i], x[i] + kLabelOffset, y[i]));
  }
}

}  // namespace

void MakeIsoFile(NRVec<double> c) {
  // The grid of the map area, stepped in one place (SurfaceGrid): both
  // coordinates are running sums, x = 0.0 + 0.1 + 0.1 + ..., tested
  // inclusively against their bounds: 91 x values (the last 8.999999999999984)
  // and 166 y values (the sixth -2.8e-17, printed -0.00). Its values are
  // Quadratic's bits (Surface::At). Every block has the same x values, so
  // their texts are worked out once.
  const nms::varmik::maparea::Grid g =
      nms::varmik::maparea::SurfaceGrid(nms::varmik::Surface{std::move(c)}, {});
  std::vector<std::string> x_texts;
  for (const double x : g.x) {
    std::string text;
    nms::common::AppendFixedLeft(text, x, 2, kGridField);
    x_texts.push_back(text);
  }

  const std::size_t nx = g.x.size();
  std::string grid;
  grid.reserve(g.y.size() * (nx * (3 * kGridField + 1) + 1));
  std::string y_text;
  for (std::size_t j = 0; j < g.y.size(); ++j) {
    y_text.clear();
    nms::common::AppendFixedLeft(y_text, g.y[j], 2, kGridField);
    for (std::size_t i = 0; i < nx; ++i) {
      grid += x_texts[i];
      grid += y_text;
      nms::common::AppendFixedLeft(grid, g.t[j * nx + i], 2, kGridField);
      grid += '\n';
    }
    grid += '\n';
  }
  OutputFile file(runfiles::kGrid.name);
  file.Write(grid);
  file.Close();
}

void WriteMapScript(int ndat, int nres, const NRVec<double>& xdat, const NRVec<double>& ydat,
                    NameTable datnames, const NRVec<double>& xres, const NRVec<double>& yres,
                    NameTable resnames) {
  // The first pass writes the contour lines of the grid as a table into
  // "tempfile"; the second draws them in an X11 window with the borders, the
  // cities and their labels, and waits for Return.
  OutputFile script(runfiles::kMapScript.name);
  script.Write(nms::varmik::mapscript::TablePass(runfiles::kContourTable.name));
  script.Write(
      "set term X11\n"
      "set size ratio 1.4\n");
  WriteLabels(script, nres, xres, yres, resnames);
  WriteLabels(script, ndat, xdat, ydat, datnames);
  script.Write(
      "set xtics 1\n"
      "set ytics 1\n"
      "set grid\n");
  script.Write("plot " + runfiles::Quoted(runfiles::kContourTable) + " notitle w l lt 3 lw 1," +
               runfiles::Quoted(runfiles::kBorderFin) + " notitle w l lt 1 lw 2," +
               runfiles::Quoted(runfiles::kBorderAla) + " notitle w l lt 1 lw 2," +
               runfiles::Quoted(runfiles::kResCoords) + " notitle w p lt 1 pt 1 ps 2," +
               runfiles::Quoted(runfiles::kDatCoords) + " notitle w p lt 2 pt 6 ps 2\n");
  script.Write("pause -1\n");
  script.Close();
  // gnuplot writes the contour table: it must not replace an input.
  nms::varmik::outputs::RefuseIfInput(runfiles::kContourTable.name, kErrorLine);
}

void DrawMap(int ndat, int nres, NRVec<double> xdat, NRVec<double> ydat, NameTable datnames,
             NRVec<double> xres, NRVec<double> yres, NameTable resnames) {
  WriteMapScript(ndat, nres, xdat, ydat, datnames, xres, yres, resnames);

  // What the run has printed comes before anything gnuplot prints.
  nms::common::FlushStandardOutput();
  // gnuplot's outcome is not examined: a missing gnuplot or border file is
  // reported by the shell or by gnuplot itself.
  const int status = std::system(("gnuplot " + std::string(runfiles::kMapScript.name)).c_str());
  (void)status;
}

void Cleanup() {
  for (const runfiles::RunFile& file :
       {runfiles::kResCoords, runfiles::kDatCoords, runfiles::kContourTable, runfiles::kGrid}) {
    const int status = std::system(("rm " + std::string(file.name)).c_str());
    (void)status;
  }
}
