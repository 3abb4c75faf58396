// Internal to the test support: not installed.
//
// Test support: the one limit of the error ratios the tests check.
#ifndef NMS_TESTING_TOLERANCES_H_
#define NMS_TESTING_TOLERANCES_H_

namespace nms::test_support {

// kBackwardErrorLimit: the limit of every LAPACK-style error ratio of the
// tests: a residual, or a distance to a reference, divided by what a
// backward-stable algorithm promises up to a constant (n*eps*||A|| for a
// residual, n*eps*sigma_max for a singular value, cond*n*eps for a forward
// error, and the like). For a correct routine such a ratio is of order 1;
// a wrong multiplier, pivot, reflector or order gives one of order 1/eps.
// 30 is LAPACK's own line between the two (THRESH in the input files of its
// test programs): room for the constants of the error bounds, far below what
// a fault gives.
inline constexpr double kBackwardErrorLimit = 30.0;

}  // namespace nms::test_support

#endif  // NMS_TESTING_TOLERANCES_H_
