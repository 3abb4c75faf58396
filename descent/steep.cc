// The steepest-descent step and its two-search variant.
#include "descent/dravin.h"
#include "differentiation/numdiff.h"
#include "kit/nr.h"

namespace {

// The program's functions are of two variables.
constexpr int kDims = 2;

// The numerical gradient of fn at x, into d[0..1].
void Gradient(const NRVec<double>& x, void (*fn)(NRVec<double>, NRVec<double>&), NRVec<double>& d) {
  NRMat<double> gradient(1, kDims);
  numjf(x, fn, gradient);
  for (int j = 0; j < kDims; ++j) d[j] = gradient[0][j];
}

}  // namespace

void SteepDesc(NRVec<double>& x, NRVec<double>& d, void (*fn)(NRVec<double>, NRVec<double>&),
               double& fnew) {
  NRVec<double> p = x;
  NRVec<double> value(1);
  Gradient(x, fn, d);
  double line_value;  // func at the point reached; fnew is fn's own value there
  NR::linmin(p, d, line_value, func);
  x = p;
  fn(x, value);
  fnew = value[0];
}

void TestSearch(NRVec<double>& p1, void (*fn)(NRVec<double>, NRVec<double>&), NRVec<double>& p0) {
  NRVec<double> q = p0;
  NRVec<double> e(kDims);
  Gradient(p0, fn, e);
  double f1;
  NR::linmin(q, e, f1, func);

  for (int i = 0; i < kDims; ++i) {
    const double mid = (p0[i] + q[i]) * 0.5;
    e[i] = mid - p1[i];
  }
  double f2;
  NR::linmin(p1, e, f2, func);

  if (f1 > f2) {
    p0 = p1;
  } else {
    p0 = q;
  }
}
