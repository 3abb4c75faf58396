// Internal to varmik: not installed.
//
// The fitted temperature surface
//   T(x, y) = c0*x^2 + c1*y^2 + c2*x*y + c3*x + c4*y + c5
// as the run passes it from the fit to the statistics, the grid and the
// pictures.
#ifndef NMS_TEMPERATURE_SURFACE_H_
#define NMS_TEMPERATURE_SURFACE_H_

#include "kit/nrtypes.h"

// QuadraticAt: Quadratic((x, y), c), the same bits, without the copies of its
// by-value arguments. No size check: c must hold >= 6 elements.
double QuadraticAt(double x, double y, const NRVec<double>& c);

namespace nms::varmik {

// Surface: the fitted surface, its coefficients c0 .. c5 in coef.
struct Surface {
  NRVec<double> coef = NRVec<double>(6);

  // At: the surface at (x, y), QuadraticAt(x, y, coef) (the same bits as
  // Quadratic).
  double At(double x, double y) const { return QuadraticAt(x, y, coef); }
};

}  // namespace nms::varmik

#endif  // NMS_TEMPERATURE_SURFACE_H_
