// Internal to common: not installed.
//
// Fixed-point formatting with printf's exact results: the suite's one writer
// of "%.Pf" and "%-W.Pf" numbers.
//
// WriteFixed and WriteFixedLeft, and their inline forms WriteFixedInline and
// WriteFixedLeftInline, are the choosers: each takes the fast form
// (WriteFixedFast, WriteFixedLeftFast and their hot paths, common/format_fast.h),
// which gives the text of the plain form (WriteFixedPlain and
// WriteFixedLeftPlain, common/format_internal.h, printf itself) without
// printf.
#ifndef NMS_COMMON_FORMAT_H_
#define NMS_COMMON_FORMAT_H_

#include <cstddef>
#include <string>

#include "common/format_fast.h"

namespace nms::common {

// The most characters WriteFixed writes: printf's "%.Pf" of the largest
// double has 309 digits before the point, and P is at most kMaxFixedPrecision.
constexpr int kMaxFixedPrecision = 100;
constexpr std::size_t kMaxFixedLength = 1 + 309 + 1 + kMaxFixedPrecision;

// Writes `value` at `out` as printf's "%.Pf" would (P = precision, 0 to
// kMaxFixedPrecision): correctly rounded, ties to even as in the default
// rounding mode, "-0.00" for negative values that round to zero, and "inf",
// "-inf", "nan" or "-nan" for non-finite values. Writes no terminating NUL.
//   out        out  room for the text and one byte more (kMaxFixedLength
//                   characters always suffice).
//   value      in   any double.
//   precision  in   digits after the point.
// Returns the end of what was written.
char* WriteFixed(char* out, double value, int precision);

// Writes `value` at `out` as printf's "%-W.Pf" would (W = width): WriteFixed's
// text, left-justified and padded with blanks to `width` characters. `out`
// has room for max(`width`, 8) characters and for what WriteFixed needs.
// Returns the end.
char* WriteFixedLeft(char* out, double value, int precision, int width);

// WriteFixedInline: WriteFixed inline, for a caller that writes many numbers
// (the fast form's hot path is then inlined into it). `out` has room for
// kMaxFixedLength bytes whatever the text.
inline char* WriteFixedInline(char* out, double value, int precision) {
  return WriteFixedFastInline(out, value, precision);
}

// WriteFixedLeftInline: WriteFixedLeft of a float widened to double, inline
// (forced, as the fast form's hot path is). `out` has room as for
// WriteFixedLeft.
__attribute__((always_inline)) inline char* WriteFixedLeftInline(char* out, float value,
                                                                 int precision, int width) {
  return WriteFixedLeftFastInline(out, value, precision, width);
}

// Appends `value` as printf's "%-W.Pf" would write it (W = width,
// P = precision): WriteFixed's text, left-justified and padded with blanks to
// `width` characters. Precisions above kMaxFixedPrecision go through printf
// itself (a text of 511 characters or more is dropped).
void AppendFixedLeft(std::string& out, double value, int precision, int width);

}  // namespace nms::common

#endif  // NMS_COMMON_FORMAT_H_
