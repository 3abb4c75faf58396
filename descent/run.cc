// The run sequence of the steepest-descent program and its route table.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "descent/dravin.h"
#include "descent/picture.h"
#include "matrix/matutl02.h"
#include "plotting/plot.h"
#include "plotting/plot_common.h"

namespace {

// Steps taken, and entries of the route.
constexpr int kRouteLength = 20;

// Seeds the generator with `seed`, so that every run with that seed draws
// the same numbers and no two seeds the same. The C library's generator
// takes a seed of 0 as 1; 0 takes seed 1's numbers from the third on.
void SeedGenerator(unsigned seed) {
  std::srand(seed == 0 ? 1 : seed);
  if (seed == 0) {
    std::rand();
    std::rand();
  }
}

}  // namespace

void PrintRoute(const NRVec<double>& x, const NRVec<double>& y, const NRVec<double>& f) {
  std::cout << "   i     xroute       yroute        function value\n";
  for (int k = 0; k < x.size(); ++k) {
    // Rows go through printf and the header through std::cout; they stay in order because the two
    // streams are synchronised by default.
    std::printf("%4d   %12.6e   %12.6e  %12.6e\n", k, x[k], y[k], f[k]);
  }
}

int RunDravin(const DravinOptions& options) {
  NRVec<double> x(2);
  NRVec<double> next(2);
  NRVec<double> d(2);
  NRVec<double> value(1);
  NRVec<double> xroute(kRouteLength);
  NRVec<double> yroute(kRouteLength);
  NRVec<double> froute(kRouteLength);

  if (options.seeded) {
    SeedGenerator(options.seed);
  } else {
    init_srand();
  }
  if (options.picture) setplotwindow(0);
  x[0] = rdm(0, 2);
  x[1] = rdm(0, 2);

  for (int k = 0; k < xroute.size(); ++k) {
    std::cout << "Step " << k << std::endl;
    myf(x, value);
    xroute[k] = x[0];
    yroute[k] = x[1];
    froute[k] = value[0];
    next = x;
    double fnew;
    SteepDesc(next, d, myf, fnew);
    if (k % 2 == 0 && k > 0) PlotfOnline(x, next, func);
    x = next;
  }

  wrdat(xroute, yroute, xroute.size(), "zsteep.dat");
  wrdat(xroute, yroute, xroute.size(), "zsteep2.dat");
  plot("zsteep.dat", "-r3", "zsteep2.dat", ".g4", nullptr);

  PrintRoute(xroute, yroute, froute);

  if (options.picture) {
    // The route of the picture goes on to the point reached by the last step.
    nms::dravin::picture::Route route;
    for (int k = 0; k < xroute.size(); ++k) {
      route.x.push_back(xroute[k]);
      route.y.push_back(yroute[k]);
      route.f.push_back(froute[k]);
    }
    route.x.push_back(x[0]);
    route.y.push_back(x[1]);
    route.f.push_back(func(x));
    DrawRoutePicture(options.picture, route, options.seeded ? &options.seed : nullptr);
  }
  return 0;
}
