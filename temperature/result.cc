// The result table of the check cities.
#include <cstdio>

#include "temperature/varmik.h"

// Vectors and names must hold at least n entries, and each name must be null-terminated.
void PrintResult(int n, NRVec<double> x, NRVec<double> y, NRVec<double> t, NRVec<double> c,
                 NameTable names) {
  std::printf("\n%9s%12s%6s  %10s %10s\n", "City name", "xcrd", "ycrd", "Real. temp.",
              "Estim. temp.");
  NRVec<double> point(2);
  for (int i = 0; i < n; ++i) {
    point[0] = x[i];
    point[1] = y[i];
    const double estimate = Quadratic(point, c);
    // Widths are minimums, so a longer name or number shifts the later columns right.
    std::printf("%-15s % 5.2lf % 5.2lf % 8.2lf % 10.2lf\n", names[i], x[i], y[i], t[i], estimate);
  }
}
