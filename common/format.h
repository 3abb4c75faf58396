// Fast fixed-point formatting with printf's exact results.
#ifndef NMS_COMMON_FORMAT_H_
#define NMS_COMMON_FORMAT_H_

#include <string>

namespace nms {

// Appends `value` as printf's "%-W.Pf" would write it (W = width,
// P = precision): correctly rounded, "-0.00" for negative values that round
// to zero, left-justified and padded with blanks to `width` characters.
// Non-finite values are written "inf", "-inf", "nan" or "-nan" as printf does.
void AppendFixedLeft(std::string& out, double value, int precision, int width);

}  // namespace nms

#endif  // NMS_COMMON_FORMAT_H_
