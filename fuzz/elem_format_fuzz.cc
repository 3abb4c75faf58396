// Fuzz target for showmat2's format check, CheckElementFormat: arbitrary
// bytes (up to the first NUL) as the caller's element format.
//
// Whenever the check accepts a format, a second checker written here from the
// printf grammar (% [n$] flags [width|*] [.precision|*] [length] conversion)
// must find it safe to pass one double: exactly one conversion, of a double
// (f F e E g G a A, no length modifier but l), no %n, %s or other conversion,
// no '*' and no positional argument; ordinary text and "%%" anywhere else.
// The format is then used with snprintf on a few doubles, so that
// AddressSanitizer sees the call itself.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "matrix/elemformat.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "elem_format_fuzz: %s\n", what);
    std::abort();
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when `format` takes exactly one double argument and nothing else.
bool TakesOneDoubleOnly(const std::string& format) {
  int doubles = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i++] != '%') continue;
    if (i < format.size() && format[i] == '%') {
      ++i;
      continue;
    }
    // An argument number "n$" comes first when present.
    std::size_t j = i;
    while (j < format.size() && IsDigit(format[j])) ++j;
    if (j < format.size() && format[j] == '$') return false;
    while (i < format.size() && std::strchr("-+ #0'I", format[i]) != nullptr) ++i;
    if (i < format.size() && format[i] == '*') return false;
    while (i < format.size() && IsDigit(format[i])) ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') return false;
      while (i < format.size() && IsDigit(format[i])) ++i;
    }
    std::string length;
    while (i < format.size() && std::strchr("hlLqjzZt", format[i]) != nullptr) {
      length += format[i++];
    }
    if (i == format.size()) return false;  // a conversion cut off by the end
    const char conversion = format[i++];
    if (std::strchr("fFeEgGaA", conversion) == nullptr) return false;
    if (!length.empty() && length != "l") return false;
    ++doubles;
  }
  return doubles == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string format(bytes, strnlen(bytes, size));
  const std::string fault = nms::matutl02::CheckElementFormat(format.c_str());
  if (!fault.empty()) return 0;
  Check(TakesOneDoubleOnly(format), "accepted a format that does not take exactly one double");

  const double values[] = {0.0,
                           -1.5,
                           1.0 / 3.0,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  char buffer[64];
  for (const double v : values) {
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), v);
    Check(n >= -1, "snprintf failed oddly");
    if (n >= 0) {
      Check(std::strlen(buffer) == std::min<std::size_t>(n, sizeof buffer - 1),
            "snprintf wrote a text of another length");
    }
  }
  return 0;
}
