// Route files and the online plot of a step.
#include <fstream>
#include <ostream>

#include "descent/dravin.h"
#include "plotting/plot.h"

namespace {

// Samples of the line profile of an online plot.
constexpr int kProfileSamples = 50;

void PlotRouteFiles() { plot("zsteep.dat", "-r3", "zsteep2.dat", ".g4", nullptr); }

}  // namespace

void wrdat(NRVec<double> x, NRVec<double> y, int n, const char* name) {
  // The count is clamped to x's size only, so y must hold at least as many elements; n = 0 leaves
  // an empty file.
  const int count = n < x.size() ? n : x.size();
  std::ofstream out(name, std::ios::out | std::ios::trunc);
  if (!out) return;
  for (int i = 0; i < count; ++i) out << x[i] << " " << y[i] << std::endl;
}

void PlotfOnline(NRVec<double> a, NRVec<double> b, double (*f)(const NRVec<double>&)) {
  NRVec<double> t(kProfileSamples);
  NRVec<double> v(kProfileSamples);
  NRVec<double> p(2);
  for (int i = 0; i < kProfileSamples; ++i) {
    // t runs from 0 to 1.96 in steps of 0.04: a lies at t = 0, b at t = 1 (i = 25), and the rest
    // continues past b.
    t[i] = (2.0 * i) / kProfileSamples;
    for (int j = 0; j < 2; ++j) {
      p[j] = a[j] + (2.0 * i * (b[j] - a[j])) / kProfileSamples;
    }
    v[i] = f(p);
  }
  wrdat(t, v, kProfileSamples, "zsteep.dat");
  // The profile is already written, so element 0 can be reused for the single mark at b.
  t[0] = 1;
  v[0] = f(b);
  wrdat(t, v, 1, "zsteep2.dat");
  PlotRouteFiles();
}
