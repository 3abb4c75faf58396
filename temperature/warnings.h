// Internal to varmik: not installed.
//
// Warnings about a temperature fit that cannot be trusted as it stands.
//
// They go to standard error only: the run's standard output, its files and
// its exit status are the same with or without them.
#ifndef NMS_TEMPERATURE_WARNINGS_H_
#define NMS_TEMPERATURE_WARNINGS_H_

#include <string>
#include <vector>

#include "kit/nrtypes.h"
#include "temperature/varmik.h"

// The map box: the area the grid samples and the map shows.
constexpr double kMapXMin = 0.0;
constexpr double kMapXMax = 9.0;
constexpr double kMapYMin = -0.5;
constexpr double kMapYMax = 16.0;

// FitWarnings: the warning lines for a fit, in this order:
//  - fewer than 6 data cities ("only N data cities ...");
//  - the fit used fewer singular values (`rank`) than it could (6, or ndat
//    when that is smaller): how many of the 6 remain, and the likely causes;
//  - data cities outside the map box: how many, and the first in file order
//    with its coordinates;
//  - the same for check cities.
//   ndat, nres          in  the city counts.
//   xdat, ydat, datnames in  size >= ndat.
//   xres, yres, resnames in  size >= nres.
//   rank                in  the number of singular values the fit used
//                           (SVDsolveRank).
// Each line is complete, without its line end; none when all is well. Never
// fails.
std::vector<std::string> FitWarnings(int ndat, int nres, const NRVec<double>& xdat,
                                     const NRVec<double>& ydat, NameTable datnames,
                                     const NRVec<double>& xres, const NRVec<double>& yres,
                                     NameTable resnames, int rank);

// WarnAboutFit: writes FitWarnings' lines to standard error, each with a line
// end.
void WarnAboutFit(int ndat, int nres, const NRVec<double>& xdat, const NRVec<double>& ydat,
                  NameTable datnames, const NRVec<double>& xres, const NRVec<double>& yres,
                  NameTable resnames, int rank);

#endif  // NMS_TEMPERATURE_WARNINGS_H_
