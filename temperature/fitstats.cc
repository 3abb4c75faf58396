// How good the temperature fit is.
#include "temperature/fitstats.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/format.h"
#include "temperature/levels.h"

namespace nms::varmik::fitstats {
namespace {

constexpr const char* kDegrees = " \u00b0C";

// The surface may stray this far beyond the data's temperatures without a
// warning: 1 degree, or a quarter of their range when that is more.
constexpr double kLeastStray = 1.0;
constexpr double kStrayShareOfRange = 0.25;

// "%.2f" of v, with a value that rounds to zero written "0.00", not "-0.00"
// (the grid's sixth y is -2.8e-17).
std::string Fixed2(double v) {
  std::string text;
  nms::common::AppendFixedLeft(text, v, 2, 0);
  return text == "-0.00" ? "0.00" : text;
}

// ", RMS <what> R °C, largest L at NAME" of a non-empty set of errors.
std::string ErrorsText(const char* what, const Errors& e, NameTable names) {
  return std::string(", RMS ") + what + " " + Fixed2(e.rms) + kDegrees + ", largest " +
         Fixed2(e.largest) + " at " + names[e.at];
}

std::string LeaveOneOutLine(const FitStats& stats, NameTable datnames) {
  if (stats.leverage_one == 0) {
    return "leave-one-out:" + ErrorsText("error", stats.loo, datnames).substr(1);
  }
  const int more = stats.leverage_one - 1;
  std::string line = std::string(
                         "leave-one-out: not defined: the other data cities do not "
                         "determine the fit without ") +
                     datnames[stats.first_leverage_one];
  if (more > 0) line += " and " + std::to_string(more) + " more";
  line += more > 0 ? " (their leverage is 1" : " (its leverage is 1";
  return line + ": too few cities, or the others on one line or conic)";
}

}  // namespace

void ErrorSum::Add(double e) {
  if (errors.at < 0 || std::fabs(e) > errors.largest) {
    errors.largest = std::fabs(e);
    errors.at = errors.count;
  }
  ++errors.count;
  sum_of_squares += e * e;
}

Errors ErrorSum::Result() const {
  Errors result = errors;
  if (result.count > 0) result.rms = std::sqrt(sum_of_squares / result.count);
  return result;
}

void DataRange(int n, const NRVec<double>& t, double& lo, double& hi) {
  lo = hi = t[0];
  for (int i = 1; i < n; ++i) {
    lo = std::min(lo, t[i]);
    hi = std::max(hi, t[i]);
  }
}

FitStats ComputeFitStats(const Cities& dat, const Cities& res, const NRVec<double>& leverage,
                         const Surface& surface, const maparea::Range& area) {
  FitStats stats;
  ErrorSum data, loo, check;
  for (int i = 0; i < dat.n; ++i) {
    const double residual = dat.t[i] - surface.At(dat.x[i], dat.y[i]);
    data.Add(residual);
    const double rest = 1.0 - leverage[i];
    if (rest < kLeverageOne) {
      if (stats.leverage_one++ == 0) stats.first_leverage_one = i;
      continue;
    }
    loo.Add(residual / rest);
  }
  for (int i = 0; i < res.n; ++i) check.Add(surface.At(res.x[i], res.y[i]) - res.t[i]);
  stats.data = data.Result();
  stats.check = check.Result();
  if (stats.leverage_one == 0) stats.loo = loo.Result();
  stats.area = area;
  DataRange(dat.n, dat.t, stats.data_lo, stats.data_hi);
  stats.levels = maparea::AreaLevels(area.lo, area.hi, stats.data_lo, stats.data_hi);
  return stats;
}

std::vector<std::string> StatsLines(const FitStats& stats, const Cities& dat, const Cities& res) {
  const NameTable datnames = dat.names;
  const NameTable resnames = res.names;
  std::vector<std::string> lines;
  lines.push_back("data cities: " + std::to_string(stats.data.count) +
                  ErrorsText("residual", stats.data, datnames));
  lines.push_back("check cities: " + std::to_string(stats.check.count) +
                  (stats.check.count > 0 ? ErrorsText("error", stats.check, resnames) : ""));
  lines.push_back(LeaveOneOutLine(stats, datnames));
  lines.push_back("map area: the fitted surface runs from " + Fixed2(stats.area.lo) + " to " +
                  Fixed2(stats.area.hi) + kDegrees + "; the data from " + Fixed2(stats.data_lo) +
                  " to " + Fixed2(stats.data_hi) + kDegrees);
  if (stats.levels.empty()) {
    lines.push_back("isotherms: none, the surface is flat over the map area");
  } else {
    std::string line = "isotherms:";
    for (double level : stats.levels) line += " " + maparea::LevelText(level);
    lines.push_back(line + kDegrees);
  }
  return lines;
}

std::string ExtrapolationWarning(const maparea::Range& area, double data_lo, double data_hi) {
  const double above = area.hi - data_hi;
  const double below = data_lo - area.lo;
  const double margin = std::max(kLeastStray, kStrayShareOfRange * (data_hi - data_lo));
  if (!(std::max(above, below) > margin)) return "";
  const bool high = above >= below;
  return "varmik: warning: the fitted surface reaches " + Fixed2(high ? area.hi : area.lo) +
         kDegrees + " at " + Fixed2(high ? area.x_hi : area.x_lo) + "," +
         Fixed2(high ? area.y_hi : area.y_lo) + " in the map area, beyond the data's " +
         Fixed2(data_lo) + " to " + Fixed2(data_hi) + kDegrees +
         ": the quadratic extrapolates there; stations nearby would hold it";
}

}  // namespace nms::varmik::fitstats
