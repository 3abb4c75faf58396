// Internal to varmik: not installed.
//
// varmik: the temperature-map program.
//
// It fits the quadratic surface
//   T(x, y) = c0*x^2 + c1*y^2 + c2*x*y + c3*x + c4*y + c5
// to the observed temperatures of the data cities in "initdata.dat" by SVD
// least squares, prints the coefficients and a table of observed against
// estimated temperatures for the check cities of "resdata.dat", samples the
// surface on a grid ("griddat.dat") and has gnuplot draw the isotherm map from
// the script "map.cmd". All files are in the current directory; their names
// are in the table of runfiles.h.
//
// The functions below are the program's units; main() only calls them in turn
// (RunVarmik, run.h). A data-file failure prints its fixed line on standard output
// (plus one line naming file, record and fault on standard error) and exits
// with status 1.
#ifndef NMS_TEMPERATURE_VARMIK_H_
#define NMS_TEMPERATURE_VARMIK_H_

#include <vector>

#include "kit/nrtypes.h"
#include "temperature/graticule.h"
#include "temperature/mapbox.h"

// This header holds the program's fixed units and nothing else; the run's
// own types are in run.h (RunOptions, RunVarmik), cities.h, surface.h and
// mapbox.h (the map box, the grid step and the name table's record).

// ReadDim: the record counts of "initdata.dat" (ndat) and "resdata.dat"
// (nres), read before anything is sized. Both files are checked in full for
// what could make sizing unsafe: a count that is not an integer or negative,
// a data-city count of 0, and fewer records than the count announces.
//   ndat, nres  out.
// Missing "initdata.dat": "Dataerror in ReadDim" and "The datafiles can be
// found at the end of varmik", exit 1. Missing "resdata.dat": "Dataerror in
// ReadDim" with two blanks before the name, exit 1. A faulty count or a short
// file gives the same line as the missing file of its kind (the first line
// only, for "initdata.dat").
// ReadDim keeps, for each file, the count and the text it read (the readers'
// state g_init and g_res): ReadInit and ReadRes then read that many records
// (at most what the vectors hold), one missing being a file changed since;
// they use the kept text when the file is the same regular file, unchanged
// (device, inode, size, modification and change times), read it again
// otherwise, and release it. Without ReadDim before them they read as many
// records as the vectors hold.
void ReadDim(int& ndat, int& nres);

// ReadInit: reads the records of "initdata.dat" into x, y, temperature and the
// name table (record i at index i; each value read in single precision and
// widened to double) and writes "datcrd", one "%-8.2f%-8.2f\n" line of x and y
// per record.
//   x, y, t  out  size >= the file's count.
//   names    out  >= count records.
// "datcrd" is created before either open is tested. A file that cannot be
// opened or created, or a faulty record (a field that is not a finite number,
// a name over 19 characters, a missing record, a count larger than the
// vectors): "Dataerror in ReadInit", exit 1.
void ReadInit(NRVec<double>& x, NRVec<double>& y, NRVec<double>& t, NameTable names);

// ReadRes: the same for "resdata.dat", writing "rescrd"; its failure line is
// "Dataerror in sorvel".
void ReadRes(NRVec<double>& x, NRVec<double>& y, NRVec<double>& t, NameTable names);

// ReadHeights: the heights in metres of the data and check cities, from the
// heights file `file` (nms::varmik::heights: one "NAME HEIGHT" a line; blank
// and '#' lines skipped; names of no city ignored). Called after ReadDim and
// before ReadInit and ReadRes, so that a faulty file ends the run before any
// file is written: the names are those of the texts ReadDim kept. ReadInit
// and ReadRes then refuse a city file that holds other names when read again.
//   file        in   the heights file's name.
//   hdat, hres  out  size >= the counts of ReadDim; record i at index i.
// A city without a height, a name given twice with two heights, a height that
// is not a finite number from -500 to 9000 m, or a file that cannot be read:
// "Dataerror in ReadHeights" on standard output and a line naming the file,
// the city and the line on standard error, exit 1. A faulty city record
// fails as its reader would ("Dataerror in ReadInit", "Dataerror in sorvel").
void ReadHeights(const char* file, NRVec<double>& hdat, NRVec<double>& hres);

// ReadGraticule: the meridians and parallels of the graticule file `file`
// (nms::varmik::graticule), for the picture. Called before ReadInit, so that
// a faulty file ends the run before any file is written.
//   file  in  the graticule file's name.
// A file that cannot be read, or a fault of its text: "Dataerror in
// ReadGraticule" on standard output and a line naming the file, the line and
// the fault on standard error, exit 1.
std::vector<nms::varmik::graticule::Run> ReadGraticule(const char* file);

// SetupMatCoef: fills the design matrix, row i = (x_i^2, y_i^2, x_i*y_i, x_i,
// y_i, 1).
//   A     out  size(x) x 6.
//   x, y  in   equal sizes.
// Aborts after "Argeument error in SetupMatCoef" on standard output when
// size(x) != rows of A, A does not have 6 columns, or size(x) != size(y).
void SetupMatCoef(NRMat<double>& A, NRVec<double> x, NRVec<double> y);

// Quadratic: the model value at point p = (x, y) with coefficients c (>= 6),
// summed term by term in the order c0*x^2 + c1*y^2 + c2*x*y + c3*x + c4*y + c5.
// No size check: p must hold >= 2 elements, c >= 6.
double Quadratic(NRVec<double> p, NRVec<double> c);

// PrintResult: prints the table of observed against estimated temperatures
// of the check cities on standard output (formatted printing): an empty line,
// the header "%9s%12s%6s  %10s %10s" of "City name", "xcrd", "ycrd",
// "Real. temp.", "Estim. temp.", then one row per city in table order,
// "%-15s % 5.2lf % 5.2lf % 8.2lf % 10.2lf" of name, x, y, observed
// temperature and Quadratic((x, y), c).
//   n        in  the number of rows; n = 0 prints the header alone.
//   x, y, t  in  size >= n (copies).
//   c        in  size >= 6, the coefficients.
//   names    in  >= n records.
// Nothing is checked against n.
void PrintResult(int n, NRVec<double> x, NRVec<double> y, NRVec<double> t, NRVec<double> c,
                 NameTable names);

// PrintResultEstimates: PrintResult's table, header and rows alike, with
// the estimate of row i given in estimates[i] (the check city's estimate at
// its own height) in place of Quadratic.
//   n                   in  the number of rows.
//   x, y, t, estimates  in  size >= n.
//   names               in  >= n records.
void PrintResultEstimates(int n, const NRVec<double>& x, const NRVec<double>& y,
                          const NRVec<double>& t, const NRVec<double>& estimates, NameTable names);

// MakeIsoFile: samples the surface with coefficients c (size >= 6) on the map
// area and writes "griddat.dat" in gnuplot's grid layout: for y = -0.5, -0.4,
// ... while y <= 16.0 (166 blocks) and in each for x = 0.0, 0.1, ... while
// x <= 9.0 (91 lines), the line "%-6.2f%-6.2f%-6.2f" of x, y and
// Quadratic((x, y), c); an empty line after every block. x and y are running
// sums of 0.1, not multiples of it, so the sixth block shows y as -0.00.
// When the file cannot be created or written: "Dataerror in varmik" on
// standard output, exit 1.
void MakeIsoFile(NRVec<double> c);

// DrawMap: writes the map script "map.cmd" and runs "gnuplot map.cmd" through
// the shell, returning when gnuplot has ended. The script has gnuplot write
// the contour lines of "griddat.dat" into the table "tempfile", then draw
// them in an X11 window with the borders "bordfin.dat" and "bordala.dat", the
// cities of "rescrd" and "datcrd" as points and one label per city, 0.3 to
// the right of it: first the nres check cities, then the ndat data cities,
// each group in table order. Names are escaped as
// nms::varmik::mapscript::EscapeLabelName escapes them, and a name with text
// markup is drawn noenhanced. The script ends with "pause -1":
// gnuplot waits for a line on standard input.
//   ndat, nres          in  the city counts.
//   xdat, ydat          in  size >= ndat;  datnames  >= ndat records.
//   xres, yres          in  size >= nres;  resnames  >= nres records.
// When "map.cmd" cannot be created or written, or "tempfile" (which gnuplot
// writes) is the same file as an input of the run: "Dataerror in varmik" on
// standard output (and, for tempfile, a line naming both files on standard
// error), exit 1, and gnuplot is not run. gnuplot's outcome is not
// examined: a missing gnuplot or border file is reported by the shell or by
// gnuplot only.
void DrawMap(int ndat, int nres, NRVec<double> xdat, NRVec<double> ydat, NameTable datnames,
             NRVec<double> xres, NRVec<double> yres, NameTable resnames);

// WriteMapScript: writes "map.cmd", the script DrawMap runs, and nothing
// else. Arguments and failures as in DrawMap.
void WriteMapScript(int ndat, int nres, const NRVec<double>& xdat, const NRVec<double>& ydat,
                    NameTable datnames, const NRVec<double>& xres, const NRVec<double>& yres,
                    NameTable resnames);

// Cleanup: removes the intermediate files with "rm rescrd", "rm datcrd",
// "rm tempfile" and "rm griddat.dat" through the shell, in this order,
// ignoring each result ("map.cmd" stays). Not called by the run.
void Cleanup();

#endif  // NMS_TEMPERATURE_VARMIK_H_
