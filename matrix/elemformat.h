// Internal to matutl02: not installed.
//
// The check of the caller's element format of showmat2, apart from the
// display so that tests and fuzz targets can drive it directly.
#ifndef NMS_MATRIX_ELEMFORMAT_H_
#define NMS_MATRIX_ELEMFORMAT_H_

#include <string>

namespace nms::matutl02 {

// Checks that `format` is a printf format that converts exactly one double:
// ordinary text and "%%" anywhere, and one conversion
//   % [flags -+ #0'] [width: digits] [. [precision: digits]] [l] f|F|e|E|g|G|a|A
// Refused: no conversion or more than one, any other conversion (%d, %s, %n,
// ...), '*' widths or precisions, a width or precision above 1100 (printf would
// take memory in proportion to it for every element), positional arguments
// ("%1$f"), the length modifiers L (long double) and all others but l, a '%' at
// the very end, and a null pointer. Returns "" when the format is accepted,
// otherwise a short description of the fault.
std::string CheckElementFormat(const char* format);

}  // namespace nms::matutl02

#endif  // NMS_MATRIX_ELEMFORMAT_H_
