// Internal to plot: not installed.
//
// The plot driver's cores: reading data files, decoding style texts and
// writing the plot files, each returning what it found or what went wrong
// without ending the process. plot() calls them and then fails in its style;
// tests and fuzz targets drive them directly. Not part of the public
// interface of the unit.
#ifndef NMS_PLOTTING_PLOT_INTERNAL_H_
#define NMS_PLOTTING_PLOT_INTERNAL_H_

#include <cstdio>
#include <string>
#include <vector>

// The room unpacksty's caller provides: the longest clause, "p lt T pt P ps S"
// (16 characters), and its NUL.
constexpr int kStyleClauseSize = 17;

// unpacksty: decodes the style text `style` (see plot in plot.h) into its
// style clause.
//   style   in   NUL-terminated; an empty text gives "l lt 1 lw 1".
//   clause  out  room for kStyleClauseSize characters; receives the clause,
//                NUL-terminated.
void unpacksty(const char* style, char* clause);

namespace nms::plot {

// The data bounds of one plot call.
struct Bounds {
  bool seeded = false;  // false until the first pair has been read
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// ReadPairs: reads pairs with fscanf(in, "%lf %lf") while a read converts
// exactly two numbers. The first pair of a not yet seeded b seeds it; every
// other pair widens it. Returns the number of pairs read.
int ReadPairs(std::FILE* in, Bounds& b);

// QuotedName: `name` between single quotes, every single quote inside it
// doubled.
std::string QuotedName(const char* name);

// IsSpecialToGnuplot: whether gnuplot reads the data-file name `name`
// (NUL-terminated) as something other than the file of that name: a command
// or descriptor to read from ("<..."), a data block ("$..."), inline data
// ("-"), a pseudo-file of samples ("+", "++") or a name in the home folder
// ("~/..."). The empty name, gnuplot's "the previous file", names no file and
// is never opened by plot.
bool IsSpecialToGnuplot(const char* name);

// NameOfTheFile: the form of `name` that gnuplot reads as the file itself:
// "./" and the name when IsSpecialToGnuplot(name), otherwise the name as
// given.
std::string NameOfTheFile(const char* name);

// The bounds file's two lines for b, "%lf %lf\n" each: the upper corner with
// its margin, then the lower one. For b not seeded, those of the unit square.
std::string BoundsText(const Bounds& b);

struct PlotPair {
  const char* file;
  const char* style;
};

// What writing the files of a plot came to.
struct WriteResult {
  enum Fault { kNone, kCommandFile, kDataFile, kBoundsFile, kLineEndInName, kSameFile };
  Fault fault = kNone;
  std::string file;   // the file that could not be opened, when fault != kNone
  std::string input;  // kSameFile: the data file that `file` leads to
};

// WritePlotFiles: writes "plot.cmd" and "mnmx.dat" for `pairs` (at least one)
// as plot does. A data-file name holding a line end cannot stand in a gnuplot
// string (the rest of the name would be read as commands): such a call is
// refused before any file is written (kLineEndInName). So is a call where
// "plot.cmd" or "mnmx.dat" is the same file as one of its data files (a
// symbolic or hard link, or the very name), since creating it would empty that
// data file (kSameFile, `file` the output and `input` the data file). A data
// file that opens but cannot be read, such as a folder, is one that cannot be
// opened (kDataFile). Otherwise it writes them,
// reading the data files on the way, the PostScript pass
// included when print_flag == 1. Stops at the first file that cannot be
// opened, with every file it opened closed again and "plot.cmd" holding what
// was written before.
WriteResult WritePlotFiles(const std::vector<PlotPair>& pairs, int print_flag);

// The message plot writes on standard error for a fault.
std::string FaultMessage(const WriteResult& r);

}  // namespace nms::plot

#endif  // NMS_PLOTTING_PLOT_INTERNAL_H_
