// Internal to common: not installed.
//
// The fast forms of nms::common::WriteFixed and nms::common::WriteFixedLeft
// (format_fast.cc), and the hot path of the latter inline: the fields of at most eight
// characters with two decimals, the fields of every coordinate line, built
// as one 64-bit word. It must give the plain form's text for every value;
// the tests compare the two.
#ifndef NMS_COMMON_FORMAT_FAST_H_
#define NMS_COMMON_FORMAT_FAST_H_

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/swar.h"

namespace nms::common::fixed {

// The fast forms of WriteFixed and WriteFixedLeft: by integer arithmetic
// where they can (see format_fast.cc).
char* WriteFixedFast(char* out, double value, int precision);
char* WriteFixedLeftFast(char* out, double value, int precision, int width);

// The two ASCII digits of every 0 <= v < 100, at 2 * v.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of 0 <= v < 100 as a little-endian 16-bit word (the first
// digit in the low byte).
inline std::uint64_t DigitPairWord(std::uint32_t v) {
  std::uint16_t pair;
  std::memcpy(&pair, kDigitPairs + 2 * v, sizeof pair);
  return pair;
}

// As WriteFixedLeftFast(out, value, precision, width) for a float widened to
// double. Fields of precision kWordPrecision and at most kWordWidth
// characters are built as one word and stored at once, without a call or a
// branch on the digit count; the rest goes to WriteFixedLeftFast. `out` has room
// for max(`width`, 8) bytes and for what WriteFixedFast needs, as for
// WriteFixedLeftFast. (Forced inline: it is called twice for every coordinate
// line.)
__attribute__((always_inline)) inline char* WriteFixedLeftFastInline(char* out, float value,
                                                                     int precision, int width) {
  // The precision and the widest field of the coordinate lines.
  constexpr int kWordPrecision = 2;
  constexpr int kWordWidth = 8;
  const double x = value;
  if (!nms::common::swar::kLittleEndian || precision != kWordPrecision || width > kWordWidth) {
    return WriteFixedLeftFast(out, x, precision, width);
  }
  // |x| * 100 is exact in double (24 significant bits and 7), so its rounding
  // to an integer, to nearest with ties to even as printf rounds, gives
  // printf's digits. Eight characters hold "uuuuu.cc", or "-uuuu.cc" with a
  // sign: below 100000 in magnitude, or 10000 when negative, after rounding.
  // (Infinities and NaNs fail the comparison.)
  const double scaled = std::fabs(x) * 100.0;
  const bool negative = std::signbit(x);
  constexpr double kPositiveLimit = 9999999.5;  // hundredths that round to 100000.00
  constexpr double kNegativeLimit = 999999.5;   // to 10000.00
  if (!(scaled < (negative ? kNegativeLimit : kPositiveLimit))) {
    return WriteFixedLeftFast(out, x, precision, width);
  }
  // Adding and removing 2^52 rounds to an integer in the current rounding
  // mode (to nearest, ties to even).
  constexpr double kRoundingShift = 4503599627370496.0;  // 2^52
  const auto hundredths = static_cast<std::uint32_t>((scaled + kRoundingShift) - kRoundingShift);
  const std::uint32_t units = hundredths / 100;
  const std::uint32_t cents = hundredths - units * 100;
  const std::uint32_t high = units / 100;  // 0 .. 999
  const std::uint32_t top = high / 100;    // 0 .. 9
  // "uuuuu.cc" with leading zeros, the first character in the lowest byte.
  const std::uint64_t text = (std::uint64_t{'0' + top}) | (DigitPairWord(high - top * 100) << 8) |
                             (DigitPairWord(units - high * 100) << 24) |
                             (std::uint64_t{'.'} << 40) | (DigitPairWord(cents) << 48);
  const int unit_digits = 1 + (units >= 10) + (units >= 100) + (units >= 1000) + (units >= 10000);
  std::uint64_t field = text >> (8 * (5 - unit_digits));  // the leading zeros dropped
  int len = unit_digits + 1 + kWordPrecision;
  if (negative) {
    field = (field << 8) | '-';
    ++len;
  }
  // Blanks after the text (two shifts: len may be 8).
  field |= (0x2020202020202020ull << (8 * len - 8)) << 8;
  std::memcpy(out, &field, sizeof field);
  return out + (len > width ? len : width);
}

}  // namespace nms::common::fixed

#endif  // NMS_COMMON_FORMAT_FAST_H_
