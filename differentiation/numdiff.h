// numdiff: numerical derivatives by five-point formulas.
//
// numder turns function values at equally spaced abscissae into derivative
// estimates at those abscissae; numjf estimates the Jacobian of a vector
// function by five-point central differences along each coordinate. The unit
// keeps no state.
#ifndef NMS_DIFFERENTIATION_NUMDIFF_H_
#define NMS_DIFFERENTIATION_NUMDIFF_H_

#include "kit/nrtypes.h"

// numder: derivative estimates at n equally spaced abscissae x_1 < ... < x_n.
//   f   in   size >= n+1. f[1..n] are the function values at x_1..x_n
//            (one-based: f[0] is never read). Taken by value.
//   df  out  size >= n+1. df[1..n] receive the estimates at x_1..x_n; df[0]
//            is never written.
//   h   in   the spacing of the abscissae; every estimate is divided by it.
//   n   in   the number of points, at least 5.
// Each point i takes the five-point stencil centred at k with offset s:
// k = 3, s = i-3 for i = 1, 2, 3; k = i, s = 0 for 4 <= i <= n-2; k = n-2,
// s = i-(n-2) for i = n-1, n (tested in that order). The weights are the
// derivative at offset s of the quartic through the five samples (Lagrange
// interpolation), as cubics in s:
//   w(-2) =  (2s^3 - 3s^2 -  s + 1) / 12   w(+1) = -(4s^3 + 3s^2 - 8s - 4) / 6
//   w(-1) = -(4s^3 - 3s^2 - 8s + 4) / 6    w(+2) =  (2s^3 + 3s^2 -  s - 1) / 12
//   w( 0) =  (2s^3 - 5s) / 2
// and df[i] = (w(-2)f[k-2] + w(-1)f[k-1] + w(0)f[k] + w(+1)f[k+1]
// + w(+2)f[k+2]) / h, summed left to right. The estimates are exact up to
// rounding for polynomials of degree <= 4.
// With n < 5, writes "\nToo few points for numerical differentiation.\n" on
// standard error and returns with df untouched; the process goes on. Sizes are
// not checked.
void numder(NRVec<double> f, NRVec<double>& df, double h, int n);

// numjf: the Jacobian of fn at x by five-point central differences with the
// fixed step h = 1.0001 - 1 as computed in double precision,
// 9.999999999998899e-05 (bits 3F1A36E2EB1C4000), not the double nearest to
// 1e-4.
//   x   in   size >= n; only x[0..n-1] are used. Taken by value; the caller's
//            x is never changed.
//   fn  in   the function: it gets a point of n elements by value and writes
//            its m outputs into elements 0..m-1 of its second argument.
//   J   out  m x n, shape kept: J[r][j] = d f_r / d x_j.
// For each column j (outer loop) and row r (inner loop), fn is called at
// x + (t-2)*h*e_j for t = 0..4 in this order (the unperturbed point
// included), and J[r][j] is numder's estimate at the centre,
//   (f_r(x-2h e_j) - 8 f_r(x-h e_j) + 8 f_r(x+h e_j) - f_r(x+2h e_j)) / (12h):
// 5*m*n calls in all. With m == 0 or n == 0, J is left unchanged and fn is
// never called. The output vector handed to fn has m elements and is not
// cleared between calls.
void numjf(NRVec<double> x, void (*fn)(NRVec<double>, NRVec<double>&), NRMat<double>& J);

#endif  // NMS_DIFFERENTIATION_NUMDIFF_H_
