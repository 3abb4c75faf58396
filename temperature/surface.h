// Internal to varmik: not installed.
//
// The fitted temperature surface
//   T(x, y) = c0*x^2 + c1*y^2 + c2*x*y + c3*x + c4*y + c5
// or, with station heights h in km,
//   T(x, y, h) = c0*x^2 + c1*y^2 + c2*x*y + c3*x + c4*y + c5 + c6*h
// as the run passes it from the fit to the statistics, the grid and the
// pictures. The map shows it at one height, the drawn height.
#ifndef NMS_TEMPERATURE_SURFACE_H_
#define NMS_TEMPERATURE_SURFACE_H_

#include "kit/nrtypes.h"

// QuadraticAt: Quadratic((x, y), c), the same bits, without the copies of its
// by-value arguments. No size check: c must hold >= 6 elements.
double QuadraticAt(double x, double y, const NRVec<double>& c);

namespace nms::varmik {

// Surface: the fitted surface, its coefficients c0 .. c5 in coef; with
// heights, c6 in `rate` and the height the map shows in `drawn_km`.
struct Surface {
  NRVec<double> coef = NRVec<double>(6);
  bool with_height = false;  // the surface has the height term
  double rate = 0;           // c6: the change of temperature with height, °C per km
  double drawn_km = 0;       // the height of the map, in km (0: sea level)

  // AtHeight: the surface at (x, y) and height h km: QuadraticAt(x, y, coef)
  // plus rate * h (QuadraticAt alone without the height term).
  double AtHeight(double x, double y, double h) const {
    const double q = QuadraticAt(x, y, coef);
    return with_height ? q + rate * h : q;
  }

  // At: the surface as the map shows it, at (x, y) and the drawn height; the
  // same bits as Quadratic without the height term.
  double At(double x, double y) const { return AtHeight(x, y, drawn_km); }
};

}  // namespace nms::varmik

#endif  // NMS_TEMPERATURE_SURFACE_H_
