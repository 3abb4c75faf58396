// internal: not installed.
//
// The two forms of nms::WriteFixed. The plain form states the behaviour (it
// is printf itself) and is the oracle of the tests; the fast form computes
// the same digits without printf and must give the same text for every
// value. kForm in format.cc is the one place that picks a form.
#ifndef NMS_COMMON_FORMAT_INTERNAL_H_
#define NMS_COMMON_FORMAT_INTERNAL_H_

namespace nms::fixed {

namespace plain {
// As nms::WriteFixed and nms::WriteFixedLeft, through snprintf.
char* WriteFixed(char* out, double value, int precision);
char* WriteFixedLeft(char* out, double value, int precision, int width);
}  // namespace plain

namespace fast {
// The same, by integer arithmetic where they can (see format_fast.cc).
char* WriteFixed(char* out, double value, int precision);
char* WriteFixedLeft(char* out, double value, int precision, int width);
}  // namespace fast

}  // namespace nms::fixed

#endif  // NMS_COMMON_FORMAT_INTERNAL_H_
