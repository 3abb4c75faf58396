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

// ComputeFitStats: the statistics of the fitted surface.
//   dat       in  the data cities, dat.n >= 1.
//   res       in  the check cities.
//   leverage  in  size >= dat.n, the leverages of the fit's decomposition
//                 (SVDsolveLeverage).
//   surface   in  the fitted surface.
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

// DataRange: the smallest and largest of t[0 .. n-1], n >= 1.
void DataRange(int n, const NRVec<double>& t, double& lo, double& hi);

}  // namespace nms::varmik::fitstats

#endif  // NMS_TEMPERATURE_FITSTATS_H_
