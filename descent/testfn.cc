// The test function of the steepest-descent program, in its two forms.
#include "descent/dravin.h"

namespace {

double Rosenbrock(double x0, double x1) {
  return 100 * (x0 * x0 - x1) * (x0 * x0 - x1) + (x0 - 1) * (x0 - 1);
}

}  // namespace

void myf(NRVec<double> x, NRVec<double>& f) { f[0] = Rosenbrock(x[0], x[1]); }

double func(const NRVec<double>& x) { return Rosenbrock(x[0], x[1]); }
