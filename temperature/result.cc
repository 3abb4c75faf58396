// The result table of the check cities.
#include <cstdio>

#include "temperature/varmik.h"

namespace {

void PrintHeader() {
  // The widths end xcrd at column 21 (9 + 12) and ycrd at 27, where PrintRow's five-character x
  // and y end.
  std::printf("\n%9s%12s%6s  %10s %10s\n", "City name", "xcrd", "ycrd", "Real. temp.",
              "Estim. temp.");
}

void PrintRow(const char* name, double x, double y, double t, double estimate) {
  // The blank flag reserves a sign place, so 16.00 takes six characters and shifts the rest of its
  // row by one.
  std::printf("%-15s % 5.2lf % 5.2lf % 8.2lf % 10.2lf\n", name, x, y, t, estimate);
}

}  // namespace

void PrintResult(int n, NRVec<double> x, NRVec<double> y, NRVec<double> t, NRVec<double> c,
                 NameTable names) {
  PrintHeader();
  NRVec<double> point(2);
  for (int i = 0; i < n; ++i) {
    point[0] = x[i];
    point[1] = y[i];
    PrintRow(names[i], x[i], y[i], t[i], Quadratic(point, c));
  }
}

void PrintResultEstimates(int n, const NRVec<double>& x, const NRVec<double>& y,
                          const NRVec<double>& t, const NRVec<double>& estimates, NameTable names) {
  PrintHeader();
  // Estimates arrive computed, so they can include the height term that Quadratic lacks.
  for (int i = 0; i < n; ++i) PrintRow(names[i], x[i], y[i], t[i], estimates[i]);
}
