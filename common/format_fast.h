// internal: not installed.
//
// The fast form of nms::WriteFixed and nms::WriteFixedLeft (format_fast.cc),
// and the hot path of the latter inline: the fields of at most eight
// characters with two decimals, the fields of every coordinate line, built
// as one 64-bit word. It must give the plain form's text for every value;
// the tests compare the two.
#ifndef NMS_COMMON_FORMAT_FAST_H_
#define NMS_COMMON_FORMAT_FAST_H_

#include <cstdint>
#include <cstring>

#include "common/swar.h"

namespace nms::fixed::fast {

// By integer arithmetic where they can (see format_fast.cc).
char* WriteFixed(char* out, double value, int precision);
char* WriteFixedLeft(char* out, double value, int precision, int width);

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

// As WriteFixedLeft(out, value, precision, width). Fields of precision
// kWordPrecision and at most kWordWidth characters are built as one word
// and stored at once, without a call or a branch on the digit count; the
// rest goes to WriteFixedLeft. `out` has room for max(`width`, 8) bytes and
// for what WriteFixed needs, as for WriteFixedLeft. (Forced inline: it is
// called twice for every coordinate line.)
__attribute__((always_inline)) inline char* WriteFixedLeftInline(char* out, double value,
                                                                 int precision, int width) {
  // The precision and the widest field of the coordinate lines.
  constexpr int kWordPrecision = 2;
  constexpr int kWordWidth = 8;
  if (!nms::swar::kLittleEndian || precision != kWordPrecision || width > kWordWidth) {
    return WriteFixedLeft(out, value, precision, width);
  }
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  // |value| = significand * 2^-q exactly.
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int q = 1074;  // zero and subnormals
  if (biased != 0) {
    significand |= std::uint64_t{1} << 52;
    q = 1075 - biased;
  }
  // A field of at most eight characters holds |value| < 10^5 < 2^17, where
  // q >= 53 - 17 = 36; smaller q (larger numbers, infinities and NaNs) go
  // to WriteFixedLeft.
  constexpr int kMinWordShift = 36;
  if (q < kMinWordShift) return WriteFixedLeft(out, value, precision, width);
  // For q >= 64, |value| * 100 < 2^53 * 2^-64 * 100 < 1/2: the hundredths
  // round to 0. (The significand is dropped and the shift kept defined.)
  constexpr int kMaxShift = 63;
  if (q > kMaxShift) {
    significand = 0;
    q = kMaxShift;
  }
  // N = significand * 100 < 2^60 is exact; its integer part after the shift
  // and the remainder give the hundredths rounded to nearest, ties to even,
  // as printf rounds. (Without branches: which way a number rounds is not
  // predictable.)
  constexpr std::uint64_t kHundred = 100;
  const std::uint64_t n = significand * kHundred;
  std::uint64_t rounded = n >> q;
  const std::uint64_t rest = n - (rounded << q);
  const std::uint64_t half = std::uint64_t{1} << (q - 1);
  rounded += static_cast<std::uint64_t>(rest > half) |
             (static_cast<std::uint64_t>(rest == half) & rounded & 1);
  // Eight characters: "uuuuu.cc", or "-uuuu.cc" with a sign.
  constexpr std::uint64_t kPositiveLimit = 10000000;  // 100000.00 in hundredths
  constexpr std::uint64_t kNegativeLimit = 1000000;   // 10000.00
  if (rounded >= (negative ? kNegativeLimit : kPositiveLimit)) {
    return WriteFixedLeft(out, value, precision, width);
  }
  const auto hundredths = static_cast<std::uint32_t>(rounded);
  const std::uint32_t units = hundredths / 100;
  const std::uint32_t cents = hundredths - units * 100;
  const std::uint32_t high = units / 100;  // 0 .. 999
  const std::uint32_t top = high / 100;    // 0 .. 9
  // "uuuuu.cc" with leading zeros, the first character in the lowest byte.
  const std::uint64_t text = (std::uint64_t{'0' + top}) |
                             (DigitPairWord(high - top * 100) << 8) |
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

}  // namespace nms::fixed::fast

#endif  // NMS_COMMON_FORMAT_FAST_H_
