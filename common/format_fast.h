// Internal to common: not installed.
//
// The fast forms of nms::common::WriteFixed and nms::common::WriteFixedLeft,
// WriteFixedFast and WriteFixedLeftFast (format_fast.cc), and the hot paths
// of both inline: numbers with two decimals of at most eight characters,
// built as one 64-bit word.
// They must give the plain form's text for every value; the tests compare
// the two.
#ifndef NMS_COMMON_FORMAT_FAST_H_
#define NMS_COMMON_FORMAT_FAST_H_

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/swar.h"

namespace nms::common {

// The fast forms of WriteFixed and WriteFixedLeft: by integer arithmetic
// where they can (see format_fast.cc).
char* WriteFixedFast(char* out, double value, int precision);
char* WriteFixedLeftFast(char* out, double value, int precision, int width);

// The hundredths below which HundredthsText serves: "uuuuu.cc", eight
// characters, one word.
constexpr std::uint32_t kWordHundredths = 10000000;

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

// HundredthsText: the text printf's "%.2f" gives for the non-negative value
// of `value` hundredths, as one little-endian word (the first character
// in the lowest byte; the bytes past the text are zero).
//   value   in   a count of hundredths below kWordHundredths.
//   length  out  the length of the text, 4 to 8.
// The length comes from comparisons of the value, beside the divisions: the
// place of whatever follows the text waits for it.
inline std::uint64_t HundredthsText(std::uint32_t value, int& length) {
  const std::uint32_t units = value / 100;
  const std::uint32_t cents = value - units * 100;
  const std::uint32_t high = units / 100;  // 0 .. 999
  const std::uint32_t top = high / 100;    // 0 .. 9
  // "uuuuu.cc" with leading zeros, the first character in the lowest byte.
  const std::uint64_t text = (std::uint64_t{'0' + top}) | (DigitPairWord(high - top * 100) << 8) |
                             (DigitPairWord(units - high * 100) << 24) |
                             (std::uint64_t{'.'} << 40) | (DigitPairWord(cents) << 48);
  const int unit_digits =
      1 + (value >= 1000) + (value >= 10000) + (value >= 100000) + (value >= 1000000);
  length = unit_digits + 3;
  return text >> (8 * (5 - unit_digits));  // the leading zeros dropped
}

// The rounding of the fast forms' hot paths: adding and removing 2^52 rounds
// a non-negative double below 2^52 to an integer in the current rounding
// mode (to nearest, ties to even, as printf rounds).
constexpr double kRoundingShift = 4503599627370496.0;  // 2^52

// As WriteFixedFast(out, value, precision). Numbers of precision
// kWordPrecision below 10^5 in magnitude after rounding are written as a
// sign and one word, without a call or a branch on the digit count; the rest
// goes to WriteFixedFast. `out` has room for 9 bytes and for what
// WriteFixedFast needs (kMaxFixedLength bytes always suffice). (Forced
// inline: a caller writes many such numbers in a row.)
__attribute__((always_inline)) inline char* WriteFixedFastInline(char* out, double value,
                                                                 int precision) {
  // The precision the one-word path serves.
  constexpr int kWordPrecision = 2;
  // (The other paths are marked unlikely, so that this one is compiled for
  // speed: its divisions by constants become multiplications.)
  if (__builtin_expect(!nms::common::swar::kLittleEndian || precision != kWordPrecision, 0)) {
    return WriteFixedFast(out, value, precision);
  }
  // `scaled` is |value| * 100 rounded to the nearest double. Below 2^24
  // every half-integer is a double, so no half-integer lies strictly between
  // the exact product and `scaled`: both round to the same integer unless
  // `scaled` is a half-integer itself. Such ties (exact ones, and products
  // rounded onto one) are left to the exact integer arithmetic of
  // WriteFixedFast, as are the values of 10^5 and more (and infinities and
  // NaNs, which fail the comparison).
  const double scaled = std::fabs(value) * 100.0;
  constexpr double kLimit = 9999999.5;  // hundredths that round to 100000.00
  const double rounded = (scaled + kRoundingShift) - kRoundingShift;
  if (__builtin_expect(!(scaled < kLimit) || std::fabs(scaled - rounded) == 0.5, 0)) {
    return WriteFixedFast(out, value, precision);
  }
  *out = '-';
  out += std::signbit(value);
  int length;
  const std::uint64_t text = HundredthsText(static_cast<std::uint32_t>(rounded), length);
  std::memcpy(out, &text, sizeof text);
  return out + length;
}

// As WriteFixedLeftFast(out, value, precision, width) for a float widened to
// double. Fields of precision kWordPrecision and at most kWordWidth
// characters are built as one word and stored at once, without a call or a
// branch on the digit count; the rest goes to WriteFixedLeftFast. `out` has room
// for max(`width`, 8) bytes and for what WriteFixedFast needs, as for
// WriteFixedLeftFast. (Forced inline: a caller writes many such fields in a row.)
__attribute__((always_inline)) inline char* WriteFixedLeftFastInline(char* out, float value,
                                                                     int precision, int width) {
  // The precision and the widest field the one-word path serves.
  constexpr int kWordPrecision = 2;
  constexpr int kWordWidth = 8;
  const double x = value;
  if (__builtin_expect(
          !nms::common::swar::kLittleEndian || precision != kWordPrecision || width > kWordWidth,
          0)) {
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
  if (__builtin_expect(!(scaled < (negative ? kNegativeLimit : kPositiveLimit)), 0)) {
    return WriteFixedLeftFast(out, x, precision, width);
  }
  const auto hundredths = static_cast<std::uint32_t>((scaled + kRoundingShift) - kRoundingShift);
  int len;
  std::uint64_t field = HundredthsText(hundredths, len);
  if (negative) {
    field = (field << 8) | '-';
    ++len;
  }
  // Blanks after the text (two shifts: len may be 8).
  field |= (0x2020202020202020ull << (8 * len - 8)) << 8;
  std::memcpy(out, &field, sizeof field);
  return out + (len > width ? len : width);
}

}  // namespace nms::common

#endif  // NMS_COMMON_FORMAT_FAST_H_
