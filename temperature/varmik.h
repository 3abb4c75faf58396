// varmik: the temperature-map program.
//
// It fits the quadratic surface
//   T(x, y) = c0*x^2 + c1*y^2 + c2*x*y + c3*x + c4*y + c5
// to the observed temperatures of the data cities in "initdata.dat" by SVD
// least squares, prints the coefficients and a table of observed against
// estimated temperatures for the check cities of "resdata.dat", samples the
// surface on a grid ("griddat.dat") and has gnuplot draw the isotherm map from
// the script "map.cmd". All files are in the current directory.
//
// The functions below are the program's units; main() only calls them in turn
// (see RunVarmik). A data-file failure prints its fixed line on standard output
// (plus one line naming file, record and fault on standard error) and exits
// with status 1.
#ifndef NMS_TEMPERATURE_VARMIK_H_
#define NMS_TEMPERATURE_VARMIK_H_

#include "kit/nrtypes.h"

// Name table: consecutive 20-byte records, each a NUL-terminated city name of
// at most 19 characters.
constexpr int kNameRecordSize = 20;
using NameTable = char (*)[kNameRecordSize];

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

// PrintResult: the table of observed against estimated temperatures of the
// n check cities, on standard output.
void PrintResult(int n, NRVec<double> x, NRVec<double> y, NRVec<double> t,
                 NRVec<double> c, NameTable names);

// MakeIsoFile: samples the surface with coefficients c on the grid and writes
// "griddat.dat".
void MakeIsoFile(NRVec<double> c);

// DrawMap: writes the map script "map.cmd" with the labels of the check
// cities, then of the data cities, runs "gnuplot map.cmd" and waits for it.
void DrawMap(int ndat, int nres, NRVec<double> xdat, NRVec<double> ydat,
             NameTable datnames, NRVec<double> xres, NRVec<double> yres,
             NameTable resnames);

// Cleanup: removes the intermediate files "rescrd", "datcrd", "tempfile" and
// "griddat.dat" (not "map.cmd"). Not called by the run.
void Cleanup();

// RunVarmik: the whole run; returns the exit status of a complete run, 0.
int RunVarmik();

#endif  // NMS_TEMPERATURE_VARMIK_H_
