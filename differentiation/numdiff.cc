// Five-point numerical derivatives and the Jacobian built on them.
#include "differentiation/numdiff.h"

#include <iostream>

namespace {

// numjf's difference step: the double result of 1.0001 - 1, kept as that
// difference rather than the double nearest to 1e-4.
constexpr double kNumjfStep = 1.0001 - 1.0;

// numder's points per stencil.
constexpr int kStencil = 5;

// numder's only report: it does not end the process.
void ReportTooFewPoints() {
  std::cerr << "\nToo few points for numerical differentiation.\n" << std::flush;
}

// The stencil of point i (1-based) among n: its centre k and the offset s of
// i from k.
void ChooseStencil(int i, int n, int& k, int& s) {
  if (i <= 3) {
    k = 3;
  } else if (i <= n - 2) {
    k = i;
  } else {
    k = n - 2;
  }
  s = i - k;
}

// The five weights w(-2) .. w(+2) of the derivative at offset s.
void Weights(double s, double w[kStencil]) {
  const double s2 = s * s;
  const double s3 = s2 * s;
  w[0] = (2 * s3 - 3 * s2 - s + 1) / 12;
  w[1] = -(4 * s3 - 3 * s2 - 8 * s + 4) / 6;
  w[2] = (2 * s3 - 5 * s) / 2;
  w[3] = -(4 * s3 + 3 * s2 - 8 * s - 4) / 6;
  w[4] = (2 * s3 + 3 * s2 - s - 1) / 12;
}

}  // namespace

void numder(NRVec<double> f, NRVec<double>& df, double h, int n) {
  if (n < kStencil) {
    ReportTooFewPoints();
    return;
  }
  for (int i = 1; i <= n; ++i) {
    int k = 0;
    int s = 0;
    ChooseStencil(i, n, k, s);
    double w[kStencil];
    Weights(s, w);
    df[i] =
        (w[0] * f[k - 2] + w[1] * f[k - 1] + w[2] * f[k] + w[3] * f[k + 1] + w[4] * f[k + 2]) / h;
  }
}

void numjf(NRVec<double> x, void (*fn)(NRVec<double>, NRVec<double>&), NRMat<double>& J) {
  const int m = J.nrows();
  const int n = J.ncols();
  if (m <= 0 || n <= 0) return;
  const double h = kNumjfStep;
  NRVec<double> samples(kStencil + 1);
  NRVec<double> derivs(kStencil + 1);
  NRVec<double> out(m);
  NRVec<double> z(n);
  for (int j = 0; j < n; ++j) {
    for (int r = 0; r < m; ++r) {
      for (int t = 0; t < kStencil; ++t) {
        for (int c = 0; c < n; ++c) z[c] = x[c];
        z[j] = x[j] + (t - 2) * h;
        fn(z, out);
        samples[t + 1] = out[r];
      }
      numder(samples, derivs, h, kStencil);
      J[r][j] = derivs[3];
    }
  }
}
