// Fits a straight line y = a + b*t to five points by SVD least squares and
// writes the coefficients with the library's vector output.
#include <iostream>

#include "matrix/matutl02.h"
#include "solvers/solve.h"

int main() {
  const double t[] = {0, 1, 2, 3, 4};
  const double y[] = {1.0, 3.1, 4.9, 7.2, 8.8};
  NRMat<double> a(5, 2);
  NRVec<double> b(y, 5);
  for (int i = 0; i < 5; ++i) {
    a[i][0] = 1.0;
    a[i][1] = t[i];
  }
  NRVec<double> coef(2);
  SVDsolve(a, b, coef);
  std::cout << "a, b = " << coef;
  return 0;
}
