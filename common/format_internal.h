// Internal to common: not installed.
//
// The plain forms of nms::common::WriteFixed and nms::common::WriteFixedLeft:
// WriteFixedPlain and WriteFixedLeftPlain state the behaviour (they are
// printf itself) and are the oracle of the tests; the fast forms,
// WriteFixedFast and WriteFixedLeftFast (common/format_fast.h), must give the
// same text for every value. The choice between them is made in
// common/format.h.
#ifndef NMS_COMMON_FORMAT_INTERNAL_H_
#define NMS_COMMON_FORMAT_INTERNAL_H_

namespace nms::common {

// WriteFixedPlain, WriteFixedLeftPlain: as WriteFixed and WriteFixedLeft,
// through snprintf.
char* WriteFixedPlain(char* out, double value, int precision);
char* WriteFixedLeftPlain(char* out, double value, int precision, int width);

}  // namespace nms::common

#endif  // NMS_COMMON_FORMAT_INTERNAL_H_
