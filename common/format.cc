#include "common/format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace nms {
namespace {

constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int kMaxIntegerPathPrecision = 9;
// Magnitudes below 2^32 times 10^9 stay below 2^62 as integers.
constexpr double kIntegerPathLimit = 4294967296.0;  // 2^32

// The decimal digits of v, at least `min_digits` of them (leading zeros).
char* WriteDigits(char* out, std::uint64_t v, int min_digits) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n < min_digits) digits[n++] = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

// The integer path: |value| = M * 2^-q exactly (M the 53-bit significand),
// so |value| * 10^P = N * 2^-q with N = M * 10^P an exact 128-bit integer.
// Its integer part and remainder give the correctly rounded digits, a
// remainder of exactly one half rounding to the even neighbour.
char* WriteFixedExactly(char* out, double value, int precision) {
  if (std::signbit(value)) *out++ = '-';
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int q = 1074;  // subnormal: |value| = significand * 2^-1074
  if (biased != 0) {
    significand |= std::uint64_t{1} << 52;
    q = 1075 - biased;
  }
  // |value| < 2^32 gives q >= 21. N < 2^53 * 10^9 < 2^83: for q > 84 the
  // remainder is below one half and the rounded value is 0.
  std::uint64_t scaled = 0;
  if (q <= 84) {
    const unsigned __int128 n =
        static_cast<unsigned __int128>(significand) * kPowersOfTen[precision];
    scaled = static_cast<std::uint64_t>(n >> q);
    const unsigned __int128 rest = n - (static_cast<unsigned __int128>(scaled) << q);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (q - 1);
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  }
  const std::uint64_t unit = kPowersOfTen[precision];
  out = WriteDigits(out, scaled / unit, 1);
  if (precision > 0) {
    *out++ = '.';
    out = WriteDigits(out, scaled % unit, precision);
  }
  return out;
}

}  // namespace

char* WriteFixed(char* out, double value, int precision) {
  if (precision >= 0 && precision <= kMaxIntegerPathPrecision &&
      std::fabs(value) < kIntegerPathLimit) {
    return WriteFixedExactly(out, value, precision);
  }
  if (std::isfinite(value) && std::fabs(value) < 1e300 && precision <= kMaxFixedPrecision) {
    // to_chars with a precision is specified to give printf's text.
    return std::to_chars(out, out + kMaxFixedLength, value, std::chars_format::fixed, precision)
        .ptr;
  }
  // snprintf writes a NUL as well: one byte more than the text.
  char buf[kMaxFixedLength + 1];
  int len = std::snprintf(buf, sizeof buf, "%.*f", precision, value);
  if (len < 0 || len >= static_cast<int>(sizeof buf)) len = 0;
  std::memcpy(out, buf, static_cast<std::size_t>(len));
  return out + len;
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

}  // namespace nms
