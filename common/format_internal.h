// Internal to common: not installed.
//
// The two forms of nms::common::WriteFixed and nms::common::WriteFixedLeft,
// and the one choice between them. The plain forms, WriteFixed and
// WriteFixedLeft, state the behaviour (they are printf itself) and are the
// oracle of the tests; the fast forms, WriteFixedFast and WriteFixedLeftFast
// (common/format_fast.h and format_fast.cc), compute the same digits without
// printf and must give the same text for every value. Write, WriteInRoom
// and WriteLeft are the one place that picks a form: the fast one (printf's
// own conversion takes a quarter of a varmik run).
#ifndef NMS_COMMON_FORMAT_INTERNAL_H_
#define NMS_COMMON_FORMAT_INTERNAL_H_

#include "common/format_fast.h"

namespace nms::common::fixed {

// The plain forms: as nms::common::WriteFixed and nms::common::WriteFixedLeft,
// through snprintf.
char* WriteFixed(char* out, double value, int precision);
char* WriteFixedLeft(char* out, double value, int precision, int width);

// nms::common::WriteFixed and nms::common::WriteFixedLeft through the chosen
// form. The public routines call these; the writers of coordinate lines and
// of label lines call WriteLeft for a float and WriteInRoom themselves, so
// that the fast form's hot path is inlined into them.
inline char* Write(char* out, double value, int precision) {
  return WriteFixedFast(out, value, precision);
}

// The same for an `out` with room for kMaxFixedLength bytes whatever the
// text, with the fast form's hot path (it stores whole words).
inline char* WriteInRoom(char* out, double value, int precision) {
  return WriteFixedFastInline(out, value, precision);
}

inline char* WriteLeft(char* out, double value, int precision, int width) {
  return WriteFixedLeftFast(out, value, precision, width);
}

// The same for a float widened to double, with the fast form's hot path,
// forced inline as that is.
__attribute__((always_inline)) inline char* WriteLeft(char* out, float value, int precision,
                                                      int width) {
  return WriteFixedLeftFastInline(out, value, precision, width);
}

}  // namespace nms::common::fixed

#endif  // NMS_COMMON_FORMAT_INTERNAL_H_
