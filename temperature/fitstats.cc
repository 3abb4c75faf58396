// How good the temperature fit is.
#include "temperature/fitstats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/format.h"
#include "temperature/levels.h"

namespace nms::varmik::fitstats {
namespace {

// Turns a fitted surface and its cities into error figures, then turns those figures into report
// lines and warnings. ErrorSum gathers errors one at a time; DataErrors and ComputeFitStats use it
// to fill a FitStats, which StatsLines prints. LeaveOneOut repeats the leave-one-out arithmetic of
// DataErrors in its own loops, so the two must change together. RateTerm fills the HeightTerm that
// HeightLine and HeightWarning read. The warning functions return an empty string when there is
// nothing to say.
constexpr const char* kDegrees = " \u00b0C";

// The surface may stray this far beyond the data's temperatures without a
// warning: 1 degree, or a quarter of their range when that is more.
constexpr double kLeastStray = 1.0;
// With data from -2 to 14 the range is 16 and the margin 4; with a range of 3 the quarter is only
// 0.75, so kLeastStray applies.
constexpr double kStrayShareOfRange = 0.25;

// "%.2f" of v, with a value that rounds to zero written "0.00", not "-0.00"
// (the grid's sixth y is -2.8e-17).
std::string Fixed2(double v) {
  std::string text;
  nms::common::AppendFixedLeft(text, v, 2, 0);
  // The test is made on the rounded text, so -0.004 also becomes "0.00" while -0.006 stays
  // "-0.01".
  return text == "-0.00" ? "0.00" : text;
}

// A figure without its trailing zeros, such as "300" or "-6.5" ("%g").
std::string Short(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A height in whole metres.
std::string WholeMetres(double m) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f m", m);
  return text;
}

// ", RMS <what> R °C, largest L at NAME" of a non-empty set of errors.
std::string ErrorsText(const char* what, const Errors& e, NameTable names) {
  // e.at is -1 for an empty set and would index outside the names, so callers rule that out first:
  // by the count, by leverage_one, or because there is at least one data city.
  return std::string(", RMS ") + what + " " + Fixed2(e.rms) + kDegrees + ", largest " +
         Fixed2(e.largest) + " at " + names[e.at];
}

std::string LeaveOneOutLine(const FitStats& stats, NameTable datnames) {
  if (stats.leverage_one == 0) {
    // substr(1) drops the leading comma of ErrorsText and keeps its space.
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
  // The test for at < 0 lets the first error in even when it is 0, and the strict > keeps the
  // earlier of two equal ones: 1.5, -2, 2 gives largest 2 at index 1.
  if (errors.at < 0 || std::fabs(e) > errors.largest) {
    errors.largest = std::fabs(e);
    // The count before this error serves as its index, so it matches the city's index only if no
    // city has been skipped.
    errors.at = errors.count;
  }
  ++errors.count;
  sum_of_squares += e * e;
}

Errors ErrorSum::Result() const {
  Errors result = errors;
  // An empty set keeps its rms of 0 instead of dividing by zero.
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

NRVec<double> DrawnTemperatures(const Cities& dat, const Surface& surface) {
  NRVec<double> t(dat.t);
  if (!surface.with_height) return t;
  // At a rate of -6.5, a city at 0.8 km with 2 degrees, drawn at 0.1 km, becomes 2 + 6.5 * 0.7 =
  // 6.55.
  for (int i = 0; i < dat.n; ++i) t[i] = dat.t[i] - surface.rate * (dat.h[i] - surface.drawn_km);
  return t;
}

FitStats DataErrors(const Cities& dat, const NRVec<double>& leverage, const Surface& surface) {
  FitStats stats;
  ErrorSum data, loo;
  for (int i = 0; i < dat.n; ++i) {
    const double residual = dat.t[i] - Fitted(surface, dat, i);
    data.Add(residual);
    const double rest = 1.0 - leverage[i];
    // This also catches a leverage that rounding has pushed slightly above 1, where rest is
    // negative.
    if (rest < kLeverageOne) {
      if (stats.leverage_one++ == 0) stats.first_leverage_one = i;
      continue;
    }
    // A residual of 0.6 at leverage 0.25 gives 0.6 / 0.75 = 0.8, the error had the city been left
    // out of the fit.
    loo.Add(residual / rest);
  }
  stats.data = data.Result();
  // After a skipped city the sum is partial and its indices are shifted, so it is dropped and loo
  // keeps its count of 0.
  if (stats.leverage_one == 0) stats.loo = loo.Result();
  return stats;
}

Errors LeaveOneOut(const Cities& dat, const NRVec<double>& leverage, const Surface& surface) {
  if (surface.with_height) {
    ErrorSum loo;
    for (int i = 0; i < dat.n; ++i) {
      const double rest = 1.0 - leverage[i];
      // One such city leaves the whole set undefined, so the sum so far is abandoned.
      if (rest < kLeverageOne) return Errors();
      loo.Add((dat.t[i] - Fitted(surface, dat, i)) / rest);
    }
    return loo.Result();
  }
  // Every run takes this loop: the quadratic is summed here term by term as
  // QuadraticAt sums it (the same bits), with the coefficients held, and the
  // sums of ErrorSum kept in locals.
  const double* x = &dat.x[0];
  const double* y = &dat.y[0];
  const double* t = &dat.t[0];
  const double* h = &leverage[0];
  const double c0 = surface.coef[0], c1 = surface.coef[1], c2 = surface.coef[2];
  const double c3 = surface.coef[3], c4 = surface.coef[4], c5 = surface.coef[5];
  double sum_of_squares = 0, largest = 0;
  int at = -1;
  // The error of city i, as DataErrors forms it.
  auto error = [&](int i) {
    // The products run left to right, (c0 * x) * x; regrouping them or the sums could change the
    // last bits and break the match with DataErrors.
    double q = c0 * x[i] * x[i];
    q = q + c1 * y[i] * y[i];
    q = q + c2 * x[i] * y[i];
    q = q + c3 * x[i];
    q = q + c4 * y[i];
    q = q + c5;
    return (t[i] - q) / (1.0 - h[i]);
  };
  auto add = [&](int i, double e) {
    if (at < 0 || std::fabs(e) > largest) {
      largest = std::fabs(e);
      at = i;
    }
    sum_of_squares += e * e;
  };
  int i = 0;
  // Two cities at a time, their errors then added in index order.
  for (; i + 1 < dat.n; i += 2) {
    // Both leverages are tested before either division.
    if (1.0 - h[i] < kLeverageOne || 1.0 - h[i + 1] < kLeverageOne) return Errors();
    const double e0 = error(i);
    const double e1 = error(i + 1);
    add(i, e0);
    add(i + 1, e1);
  }
  // At most one city is left here: with 5 cities the pairs are 0-1 and 2-3, and this takes 4.
  for (; i < dat.n; ++i) {
    if (1.0 - h[i] < kLeverageOne) return Errors();
    add(i, error(i));
  }
  ErrorSum loo;
  // The values follow the field order of Errors; the 0 is the rms, which Result() fills in.
  loo.errors = {dat.n, 0, largest, at};
  loo.sum_of_squares = sum_of_squares;
  return loo.Result();
}

FitStats ComputeFitStats(const Cities& dat, const Cities& res, const NRVec<double>& leverage,
                         const Surface& surface, const maparea::Range& area) {
  FitStats stats = DataErrors(dat, leverage, surface);
  ErrorSum check;
  // The sign is opposite to that of the data residuals, which affects neither the RMS nor the
  // largest absolute value.
  for (int i = 0; i < res.n; ++i) check.Add(Fitted(surface, res, i) - res.t[i]);
  stats.check = check.Result();
  stats.area = area;
  // This must precede AreaLevels, which takes the range set here.
  DataRange(dat.n, DrawnTemperatures(dat, surface), stats.data_lo, stats.data_hi);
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
  // With data from -2 to 14 and a surface from -7.5 to 17, below is 5.5 and above 3; 5.5 exceeds
  // the margin of 4, so the low end is named.
  if (!(std::max(above, below) > margin)) return "";
  const bool high = above >= below;
  return "varmik: warning: the fitted surface reaches " + Fixed2(high ? area.hi : area.lo) +
         kDegrees + " at " + Fixed2(high ? area.x_hi : area.x_lo) + "," +
         Fixed2(high ? area.y_hi : area.y_lo) + " in the map area, beyond the data's " +
         Fixed2(data_lo) + " to " + Fixed2(data_hi) + kDegrees +
         ": the quadratic extrapolates there; stations nearby would hold it";
}

std::string WithoutHeightsLine(const FitStats& without) {
  // An undefined loo has an rms of 0, which would read as a perfect fit, hence the test of
  // leverage_one.
  return "without heights: RMS residual " + Fixed2(without.data.rms) + kDegrees +
         (without.leverage_one == 0
              ? ", leave-one-out RMS error " + Fixed2(without.loo.rms) + kDegrees
              : std::string(", leave-one-out not defined"));
}

HeightTerm RateTerm(const Cities& dat, const Surface& surface, int rank, double g66, bool fixed) {
  HeightTerm term;
  term.rate = surface.rate;
  term.fixed = fixed;
  term.lowest_m = term.highest_m = dat.h[0] * 1000.0;
  double sum_of_squares = 0;
  for (int i = 0; i < dat.n; ++i) {
    const double residual = dat.t[i] - Fitted(surface, dat, i);
    sum_of_squares += residual * residual;
    term.lowest_m = std::min(term.lowest_m, dat.h[i] * 1000.0);
    term.highest_m = std::max(term.highest_m, dat.h[i] * 1000.0);
  }
  constexpr int kTerms = 7;
  // More than 7 cities keeps the divisor at 1 or more. For 12 cities, a sum of squares of 5 and
  // g66 of 0.8, the error is sqrt(5 / 5 * 0.8) = 0.89. Otherwise error stays 0 and has_error tells
  // readers to ignore it.
  if (!fixed && rank == kTerms && dat.n > kTerms) {
    term.has_error = true;
    term.error = std::sqrt(sum_of_squares / (dat.n - rank) * g66);
  }
  return term;
}

std::string HeightLine(const HeightTerm& term, int ndat) {
  std::string line = "height: " + Fixed2(term.rate) + kDegrees + " per km (";
  // Tested first, because a fixed rate has no standard error either and would get the wrong reason
  // below.
  if (term.fixed) return line + "fixed by --lapse-rate)";
  if (term.has_error) return line + "standard error " + Fixed2(term.error) + ")";
  // This limit must agree with kTerms in RateTerm; past it, the remaining reason is a rank below
  // 7.
  if (ndat <= 7) {
    return line + "standard error not defined: " + std::to_string(ndat) +
           " data cities for 7 coefficients)";
  }
  return line + "standard error not defined: the heights do not determine the rate)";
}

std::string HeightWarning(const HeightTerm& term) {
  if (term.fixed) return "";
  std::vector<std::string> faults;
  const double span = term.highest_m - term.lowest_m;
  if (span < kLeastHeightSpan) {
    faults.push_back("the data cities' heights span only " + WholeMetres(span) + " (" +
                     WholeMetres(term.lowest_m) + " to " + WholeMetres(term.highest_m) +
                     "), less than " + WholeMetres(kLeastHeightSpan));
  }
  // Written as a negation so that a NaN rate counts as a fault; both limits themselves pass.
  if (!(term.rate >= kSteepestRate && term.rate <= kShallowestRate)) {
    faults.push_back("the fitted rate " + Fixed2(term.rate) + kDegrees + " per km lies outside " +
                     Short(kSteepestRate) + " to " + Short(kShallowestRate));
  }
  // The error is compared only when it is defined: at a rate of -6, one up to 2 passes.
  if (!term.has_error) {
    faults.push_back("its standard error is not defined");
  } else if (!(term.error <= kMostRelativeError * std::fabs(term.rate))) {
    faults.push_back("its standard error " + Fixed2(term.error) +
                     " is more than a third of its size");
  }
  if (faults.empty()) return "";
  std::string line = "varmik: warning: the height term cannot be trusted: ";
  for (std::size_t k = 0; k < faults.size(); ++k) line += (k ? "; " : "") + faults[k];
  return line + "; fix the rate with --lapse-rate -6.5";
}

std::string PoorFitWarning(const Errors& loo, NameTable datnames, bool with_heights) {
  // Either limit alone is enough: an RMS of 1.5 with a largest error of 4.3 still warns.
  if (loo.count == 0 || !(loo.rms > kPoorFitRms || loo.largest > kPoorFitLargest)) return "";
  return "varmik: warning: the surface fits the stations poorly: leave-one-out" +
         ErrorsText("error", loo, datnames).substr(1) +
         (with_heights ? "" : "; station heights (--heights) may hold it");
}

}  // namespace nms::varmik::fitstats
