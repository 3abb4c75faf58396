// Internal to varmik: not installed.
//
// How good the temperature fit is: the residuals of the data cities, the
// errors at the check cities, the leave-one-out errors from the fit's own
// decomposition, the surface's range over the map area, and the warning when
// that range goes well beyond the observed temperatures.
#ifndef NMS_TEMPERATURE_FITSTATS_H_
#define NMS_TEMPERATURE_FITSTATS_H_

#include <string>
#include <vector>

#include "kit/nrtypes.h"
#include "temperature/cities.h"
#include "temperature/grid.h"
#include "temperature/surface.h"

namespace nms::varmik::fitstats {

// A set of errors: how many, their root mean square, and the largest in
// absolute value with its index (the first on a tie; -1 when there are none).
struct Errors {
  int count = 0;
  double rms = 0;
  double largest = 0;
  int at = -1;
};

// ErrorSum: Errors gathered one error at a time, in index order: Add(e) for
// the errors of index 0, 1, ..., then Result(). The squares are summed in
// that order.
struct ErrorSum {
  void Add(double e);
  Errors Result() const;

  Errors errors;
  double sum_of_squares = 0;
};

// The statistics of a fit.
struct FitStats {
  Errors data;                      // t_i - T(x_i, y_i) at the data cities
  Errors check;                     // T(x_i, y_i) - t_i at the check cities
  Errors loo;                       // e_i / (1 - h_i) at the data cities; count 0 when not defined
  int leverage_one = 0;             // data cities whose leverage is 1 (leave-one-out not defined)
  int first_leverage_one = -1;      // the first of them
  maparea::Range area;              // the surface over the map area
  double data_lo = 0, data_hi = 0;  // the data cities' temperatures
  std::vector<double> levels;       // AreaLevels(area.lo, area.hi, data_lo, data_hi)
};

// A leverage this close to 1 counts as 1: the fit without that city is not
// determined by the others, and e_i / (1 - h_i) divides rounding by rounding.
// h is a sum of squares of the orthonormal factor's entries, good to a few
// units of 1e-16, so 1 - h below 1e-9 holds no information worth printing.
constexpr double kLeverageOne = 1e-9;

// Fitted: the surface at city i of `cities`: at its own height when the
// surface has the height term, else at (x, y) alone.
//   i  in  0 <= i < cities.n; with the height term, cities.h holds n heights.
inline double Fitted(const Surface& surface, const Cities& cities, int i) {
  return surface.with_height ? surface.AtHeight(cities.x[i], cities.y[i], cities.h[i])
                             : surface.At(cities.x[i], cities.y[i]);
}

// DrawnTemperatures: the data cities' temperatures brought to the drawn
// height, t_i - rate * (h_i - drawn_km), so that they compare with the map;
// t itself without the height term.
//   dat  in  the data cities.
NRVec<double> DrawnTemperatures(const Cities& dat, const Surface& surface);

// DataErrors: the statistics of the data cities alone: `data`, `loo`,
// `leverage_one` and `first_leverage_one` of FitStats (the rest left as
// constructed), the residuals t_i - Fitted(surface, dat, i).
//   dat       in  the data cities, dat.n >= 1.
//   leverage  in  size >= dat.n, the leverages of the fit's decomposition.
// Never fails.
FitStats DataErrors(const Cities& dat, const NRVec<double>& leverage, const Surface& surface);

// LeaveOneOut: DataErrors' `loo` alone, the same bits (count 0 when a
// leverage is 1), for a run that needs no more.
Errors LeaveOneOut(const Cities& dat, const NRVec<double>& leverage, const Surface& surface);

// ComputeFitStats: the statistics of the fitted surface.
//   dat       in  the data cities, dat.n >= 1.
//   res       in  the check cities.
//   leverage  in  size >= dat.n, the leverages of the fit's decomposition
//                 (SVDsolveLeverage).
//   surface   in  the fitted surface; the errors are those of Fitted, the
//                 data's range that of DrawnTemperatures.
//   area      in  the surface's range over the map area (AreaRange).
// Never fails.
FitStats ComputeFitStats(const Cities& dat, const Cities& res, const NRVec<double>& leverage,
                         const Surface& surface, const maparea::Range& area);

// StatsLines: the lines that --stats prints, each without its line end:
//   "data cities: N, RMS residual R °C, largest L at NAME"
//   "check cities: N, RMS error R °C, largest L at NAME" ("check cities: 0")
//   "leave-one-out: RMS error R °C, largest L at NAME" (or why it is not
//   defined)
//   "map area: the fitted surface runs from A to B °C; the data from C to D °C"
//   "isotherms: L1 L2 ... °C" (LevelText; "isotherms: none, ..." for a flat
//   surface)
// with every number "%.2f" and UTF-8 "°C".
//   dat, res  in  the cities of ComputeFitStats (their names).
std::vector<std::string> StatsLines(const FitStats& stats, const Cities& dat, const Cities& res);

// ExtrapolationWarning: the warning line when the surface over the map area
// goes beyond the data's temperatures [data_lo, data_hi] by more than
// max(1 °C, a quarter of their range), naming the point that goes furthest:
// "varmik: warning: the fitted surface reaches V °C at X,Y in the map area,
// beyond the data's C to D °C: the quadratic extrapolates there; stations
// nearby would hold it". Empty when the surface stays within that margin.
std::string ExtrapolationWarning(const maparea::Range& area, double data_lo, double data_hi);

// WithoutHeightsLine: the line that --stats adds with heights, the figures
// of the fit made without them: "without heights: RMS residual R °C,
// leave-one-out RMS error L °C" ("..., leave-one-out not defined" when it is
// not).
//   without  in  DataErrors of that fit.
std::string WithoutHeightsLine(const FitStats& without);

// The height term of a fit: the rate c6, in °C per km, whether it was given
// (--lapse-rate) rather than fitted, its standard error when it is defined,
// and the data cities' heights, in metres.
struct HeightTerm {
  double rate = 0;
  bool fixed = false;
  bool has_error = false;  // fitted with all 7 singular values, more cities than that
  double error = 0;
  double lowest_m = 0, highest_m = 0;
};

// RateTerm: the height term of `surface` fitted to the data cities:
// the standard error sqrt(s^2 * g66), s^2 = the sum of the squared residuals
// t_i - Fitted(surface, dat, i) over dat.n - rank, and g66 the height
// column's diagonal element of (A^T A)^+ (SolveByRows' inverse_gram).
//   dat    in  the data cities with heights, dat.n >= 1.
//   rank   in  the singular values the fit used, of 7.
//   g66    in  the element of (A^T A)^+; unused when `fixed`.
//   fixed  in  the rate was given: no standard error.
HeightTerm RateTerm(const Cities& dat, const Surface& surface, int rank, double g66, bool fixed);

// HeightLine: the line after the result table with heights:
// "height: R °C per km (standard error E)", or "(fixed by --lapse-rate)", or
// "(standard error not defined: ...)" with the reason.
//   ndat  in  the number of data cities.
std::string HeightLine(const HeightTerm& term, int ndat);

// The fitted rate can be trusted only when the data cities' heights span at
// least kLeastHeightSpan metres: over less, the height moves the
// temperatures at -6.5 °C per km by under 2 °C, about what the quadratic
// misses at a lowland station, so the fit cannot tell the rate from the
// noise.
constexpr double kLeastHeightSpan = 300.0;
// ... when the rate lies from kSteepestRate to kShallowestRate °C per km: the
// annual means of mountain stations fall by some 4 to 7 °C per km, never
// faster than dry air cools as it rises (9.8); a rate outside says that the
// term has taken up something else (a coast, cold valleys) ...
constexpr double kSteepestRate = -10.0;
constexpr double kShallowestRate = -3.0;
// ... and when its standard error is at most kMostRelativeError of its size,
// the rate three standard errors or more away from zero.
constexpr double kMostRelativeError = 1.0 / 3.0;

// HeightWarning: the warning line when a fitted height term cannot be
// trusted (empty when it can, or the rate is fixed): "varmik: warning: the
// height term cannot be trusted: " and each failing test with its figure
// (the heights' span, the rate, its standard error), then "; fix the rate
// with --lapse-rate -6.5".
std::string HeightWarning(const HeightTerm& term);

// A fit is poor when its leave-one-out RMS error exceeds kPoorFitRms, or one
// data city's leave-one-out error exceeds kPoorFitLargest: about three times
// what the fit makes of the bundled samples (Finland: RMS 0.80 °C, largest
// 2.38; Sweden: 1.09 and 2.46), so a sound network of lowland stations stays
// well inside them, and a map that misses stations by several degrees does
// not.
constexpr double kPoorFitRms = 2.0;
constexpr double kPoorFitLargest = 4.0;

// PoorFitWarning: the warning line for a poor fit:
// "varmik: warning: the surface fits the stations poorly: leave-one-out RMS
// error R °C, largest L at NAME", followed by "; station heights (--heights)
// may hold it" when the fit had no heights. Empty when the fit is not poor or
// its leave-one-out errors are not defined (loo.count 0).
//   loo        in  the leave-one-out errors of the data cities.
//   datnames   in  their names.
std::string PoorFitWarning(const Errors& loo, NameTable datnames, bool with_heights);

// DataRange: the smallest and largest of t[0 .. n-1], n >= 1.
void DataRange(int n, const NRVec<double>& t, double& lo, double& hi);

}  // namespace nms::varmik::fitstats

#endif  // NMS_TEMPERATURE_FITSTATS_H_
