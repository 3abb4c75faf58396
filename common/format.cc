// Fixed-point formatting as printf writes it: the plain forms, and the
// choosers, which take the fast forms (common/format.h).
#include "common/format.h"

#include <cstdio>
#include <cstring>

#include "common/format_internal.h"

namespace nms::common {

char* WriteFixedPlain(char* out, double value, int precision) {
  // snprintf writes a NUL as well: one byte more than the text.
  char buf[kMaxFixedLength + 1];
  int len = std::snprintf(buf, sizeof buf, "%.*f", precision, value);
  if (len < 0 || len >= static_cast<int>(sizeof buf)) len = 0;
  std::memcpy(out, buf, static_cast<std::size_t>(len));
  return out + len;
}

char* WriteFixedLeftPlain(char* out, double value, int precision, int width) {
  char* const start = out;
  out = WriteFixedPlain(out, value, precision);
  while (out - start < width) *out++ = ' ';
  return out;
}

char* WriteFixed(char* out, double value, int precision) {
  return WriteFixedFast(out, value, precision);
}

char* WriteFixedLeft(char* out, double value, int precision, int width) {
  return WriteFixedLeftFast(out, value, precision, width);
}

void AppendFixedLeft(std::string& out, double value, int precision, int width) {
  char buf[512];
  int len;
  if (precision <= kMaxFixedPrecision) {
    len = static_cast<int>(WriteFixed(buf, value, precision) - buf);
  } else {
    // Beyond the precisions WriteFixed serves: printf itself, within the
    // buffer.
    len = std::snprintf(buf, sizeof buf, "%.*f", precision, value);
    if (len < 0 || len >= static_cast<int>(sizeof buf)) len = 0;
  }
  out.append(buf, static_cast<std::size_t>(len));
  if (len < width) out.append(static_cast<std::size_t>(width - len), ' ');
}

}  // namespace nms::common
