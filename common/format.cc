#include "common/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace nms {

void AppendFixedLeft(std::string& out, double value, int precision, int width) {
  char buf[512];
  int len;
  if (std::isfinite(value) && std::fabs(value) < 1e300 && precision <= 100) {
    // to_chars with a precision is specified to give printf's text.
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                precision);
    len = static_cast<int>(result.ptr - buf);
  } else {
    len = std::snprintf(buf, sizeof buf, "%.*f", precision, value);
    if (len < 0 || len >= static_cast<int>(sizeof buf)) len = 0;
  }
  out.append(buf, static_cast<std::size_t>(len));
  if (len < width) out.append(static_cast<std::size_t>(width - len), ' ');
}

}  // namespace nms
