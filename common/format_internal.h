// Internal to common: not installed.
//
// The two forms of nms::common::WriteFixed and nms::common::WriteFixedLeft, and the one
// choice between them. The plain form states the behaviour (it is printf
// itself) and is the oracle of the tests; the fast form (common/format_fast.h
// and format_fast.cc) computes the same digits without printf and must give
// the same text for every value. kForm is the one place that picks a form.
#ifndef NMS_COMMON_FORMAT_INTERNAL_H_
#define NMS_COMMON_FORMAT_INTERNAL_H_

#include "common/format_fast.h"

namespace nms::common::fixed {

namespace plain {
// As nms::common::WriteFixed and nms::common::WriteFixedLeft, through snprintf.
char* WriteFixed(char* out, double value, int precision);
char* WriteFixedLeft(char* out, double value, int precision, int width);
}  // namespace plain

enum class Form { kPlain, kFast };
// The form nms::common::WriteFixed and nms::common::WriteFixedLeft use: the one without
// printf (printf's own conversion took a quarter of a varmik run).
inline constexpr Form kForm = Form::kFast;

// nms::common::WriteFixed and nms::common::WriteFixedLeft through kForm. The public routines
// call these; the writer of coordinate lines calls the float WriteLeft
// itself, so that the fast form's hot path is inlined into it.
inline char* Write(char* out, double value, int precision) {
  return kForm == Form::kFast ? fast::WriteFixed(out, value, precision)
                              : plain::WriteFixed(out, value, precision);
}

inline char* WriteLeft(char* out, double value, int precision, int width) {
  return kForm == Form::kFast ? fast::WriteFixedLeft(out, value, precision, width)
                              : plain::WriteFixedLeft(out, value, precision, width);
}

// The same for a float widened to double, with the fast form's hot path.
inline char* WriteLeft(char* out, float value, int precision, int width) {
  return kForm == Form::kFast ? fast::WriteFixedLeftInline(out, value, precision, width)
                              : plain::WriteFixedLeft(out, value, precision, width);
}

}  // namespace nms::common::fixed

#endif  // NMS_COMMON_FORMAT_INTERNAL_H_
