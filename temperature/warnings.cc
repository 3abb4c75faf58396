// Warnings about a temperature fit that cannot be trusted as it stands.
#include "temperature/warnings.h"

#include <cstdio>
#include <string>
#include <vector>

#include "temperature/mapbox.h"

namespace {

constexpr const char* kPrefix = "varmik: warning: ";

// The edges belong to the box. A coordinate that is not a number fails the comparisons and so
// counts as outside.
bool InsideMapBox(double x, double y) {
  return x >= kMapXMin && x <= kMapXMax && y >= kMapYMin && y <= kMapYMax;
}

// A huge value can need over 300 characters with %.2f; snprintf cuts it to the 63 that fit beside
// the terminator.
std::string Fixed2(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Built on the first call and then shared by reference, so both kinds of warning quote the same
// limits.
const std::string& BoxText() {
  static const std::string text = "(x " + Fixed2(kMapXMin) + " to " + Fixed2(kMapXMax) + ", y " +
                                  Fixed2(kMapYMin) + " to " + Fixed2(kMapYMax) + ")";
  return text;
}

// The line for the cities of one kind that lie outside the map box, if any.
void AddOutsideBox(std::vector<std::string>& lines, const char* kind,
                   const nms::varmik::Cities& cities) {
  const int n = cities.n;
  const NRVec<double>& x = cities.x;
  const NRVec<double>& y = cities.y;
  const NameTable names = cities.names;
  int outside = 0;
  int first = -1;
  for (int i = 0; i < n; ++i) {
    if (InsideMapBox(x[i], y[i])) continue;
    if (first < 0) first = i;
    ++outside;
  }
  // This return must come before the message: with no city outside, first is still -1 and would
  // index in front of the arrays.
  if (outside == 0) return;
  lines.push_back(kPrefix + std::to_string(outside) + " of the " + std::to_string(n) + " " + kind +
                  " cities lie outside the map box " + BoxText() + ", the first " + names[first] +
                  " at " + Fixed2(x[first]) + "," + Fixed2(y[first]));
}

}  // namespace

std::vector<std::string> FitWarnings(const nms::varmik::Cities& dat, const nms::varmik::Cities& res,
                                     int rank, int coefficients) {
  const int ndat = dat.n;
  const std::string terms = std::to_string(coefficients);
  std::vector<std::string> lines;
  if (ndat < coefficients) {
    lines.push_back(kPrefix + std::string("only ") + std::to_string(ndat) + " data cities: the " +
                    terms + " coefficients need at least " + terms +
                    ", so the surface is not determined by the data");
  }
  // The highest rank the data allow. Four cities with six coefficients can reach rank 4, so rank 4
  // brings just the warning above about too few cities, while rank 3 adds the two lines below.
  const int possible = ndat < coefficients ? ndat : coefficients;
  if (rank < possible) {
    lines.push_back(kPrefix +
                    std::string("the fit dropped a singular value below a millionth "
                                "of the largest: ") +
                    std::to_string(rank) + " of the " + terms +
                    " remain, and the coefficients are not all "
                    "determined by the data");
    lines.push_back(kPrefix +
                    std::string("likely causes: data cities on one line or repeated, "
                                "or coordinates far outside the map box ") +
                    BoxText());
  }
  AddOutsideBox(lines, "data", dat);
  AddOutsideBox(lines, "check", res);
  return lines;
}

void WarnAboutFit(const nms::varmik::Cities& dat, const nms::varmik::Cities& res, int rank,
                  int coefficients) {
  // The returned vector is a temporary that the range-for keeps alive until the loop ends.
  for (const std::string& line : FitWarnings(dat, res, rank, coefficients)) {
    // The line goes through "%s" because it may contain a city name from a file, and a percent
    // sign there must not act as a format.
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}
