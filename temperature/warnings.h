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

#include "temperature/cities.h"

// FitWarnings: the warning lines for a fit, in this order:
//  - fewer data cities than coefficients ("only N data cities ...");
//  - the fit used fewer singular values (`rank`) than it could (the
//    coefficients, or ndat when that is smaller): how many remain, and the
//    likely causes;
//  - data cities outside the map box: how many, and the first in file order
//    with its coordinates;
//  - the same for check cities.
//   dat   in  the data cities.
//   res   in  the check cities.
//   rank  in  the number of singular values the fit used (SVDsolveRank).
//   coefficients  in  the fit's: 6, or 7 with a fitted height term.
// Each line is complete, without its line end; none when all is well. Never
// fails.
std::vector<std::string> FitWarnings(const nms::varmik::Cities& dat, const nms::varmik::Cities& res,
                                     int rank, int coefficients = 6);

// WarnAboutFit: writes FitWarnings' lines to standard error, each with a line
// end.
void WarnAboutFit(const nms::varmik::Cities& dat, const nms::varmik::Cities& res, int rank,
                  int coefficients = 6);

#endif  // NMS_TEMPERATURE_WARNINGS_H_
