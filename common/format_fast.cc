// WriteFixedFast, the fast form of nms::common::WriteFixed: exact integer
// arithmetic for the common case, to_chars for the rest of the finite values, and the plain form
// for what neither serves. Must give the plain form's text for every value and precision; the tests
// compare the two.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/format.h"
#include "common/format_fast.h"
#include "common/format_internal.h"

namespace nms::common {
namespace {

constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int kMaxIntegerPathPrecision = 9;
// Magnitudes below 2^32 times 10^9 stay below 2^62 as integers.
constexpr double kIntegerPathLimit = 4294967296.0;  // 2^32

// The two ASCII digits of 0 <= v < 100.
const char* DigitPair(std::uint64_t v) { return kDigitPairs + 2 * v; }

// Writes the `digits` last decimal digits of v (leading zeros included)
// so that they end just before `end`, two at a time from the right.
void WriteDigitsBefore(char* end, std::uint64_t v, int digits) {
  for (; digits >= 2; digits -= 2) {
    end -= 2;
    std::memcpy(end, DigitPair(v % 100), 2);
    v /= 100;
  }
  if (digits == 1) end[-1] = static_cast<char>('0' + v % 10);
}

int DecimalDigits(std::uint64_t v) {
  int n = 1;
  for (; v >= 100; v /= 100) n += 2;
  return n + (v >= 10);
}

// The integer path: |value| = M * 2^-q exactly (M the 53-bit significand),
// so |value| * 10^P = N * 2^-q with N = M * 10^P an exact 128-bit integer.
// Its integer part and remainder give the correctly rounded digits, a
// remainder of exactly one half rounding to the even neighbour.
template <int P>
char* WriteFixedExactly(char* out, double value) {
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
  constexpr std::uint64_t kUnit = kPowersOfTen[P];
  std::uint64_t scaled = 0;
  if (P <= 3 && q < 64) {
    // N < 2^53 * 2^10 fits in 64 bits (and for q >= 64, |value| * 10^P is
    // below 2^-11 * 1000, so the rounded value is 0).
    const std::uint64_t n = significand * kUnit;
    scaled = n >> q;
    const std::uint64_t rest = n - (scaled << q);
    const std::uint64_t half = std::uint64_t{1} << (q - 1);
    // (Without branches: which way a number rounds is not predictable.)
    scaled += static_cast<std::uint64_t>(rest > half) |
              (static_cast<std::uint64_t>(rest == half) & scaled & 1);
  } else if (P > 3 && q <= 84) {
    const unsigned __int128 n = static_cast<unsigned __int128>(significand) * kUnit;
    scaled = static_cast<std::uint64_t>(n >> q);
    const unsigned __int128 rest = n - (static_cast<unsigned __int128>(scaled) << q);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (q - 1);
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  }
  const std::uint64_t whole = scaled / kUnit;
  if (whole < 100) {
    // One or two digits, without a branch on which: the pair "0d" or "dd"
    // is written from its second or first character (a second byte written
    // past a single digit is overwritten or lies past the text; `out` has
    // room).
    const int whole_digits = 1 + (whole >= 10);
    std::memcpy(out, DigitPair(whole) + (2 - whole_digits), 2);
    out += whole_digits;
  } else {
    const int whole_digits = DecimalDigits(whole);
    out += whole_digits;
    WriteDigitsBefore(out, whole, whole_digits);
  }
  if (P > 0) {
    *out = '.';
    out += 1 + P;
    WriteDigitsBefore(out, scaled % kUnit, P);
  }
  return out;
}

template <int... P>
char* DispatchExactly(char* out, double value, int precision, std::integer_sequence<int, P...>) {
  using Writer = char* (*)(char*, double);
  static constexpr Writer kWriters[] = {&WriteFixedExactly<P>...};
  return kWriters[precision](out, value);
}

}  // namespace

char* WriteFixedFast(char* out, double value, int precision) {
  if (precision >= 0 && precision <= kMaxIntegerPathPrecision &&
      std::fabs(value) < kIntegerPathLimit) {
    // The precision of every number varmik writes, called directly.
    constexpr int kCommonPrecision = 2;
    if (precision == kCommonPrecision) return WriteFixedExactly<kCommonPrecision>(out, value);
    return DispatchExactly(out, value, precision,
                           std::make_integer_sequence<int, kMaxIntegerPathPrecision + 1>{});
  }
  if (std::isfinite(value) && std::fabs(value) < 1e300 && precision >= 0 &&
      precision <= kMaxFixedPrecision) {
    // to_chars with a precision is specified to give printf's text.
    return std::to_chars(out, out + kMaxFixedLength, value, std::chars_format::fixed, precision)
        .ptr;
  }
  return WriteFixedPlain(out, value, precision);
}

char* WriteFixedLeftFast(char* out, double value, int precision, int width) {
  // Narrow fields are blanked as one word first and the text written over
  // it, without a loop whose length varies from number to number. (With a
  // precision of 0 the integer path may write a byte past its text.)
  constexpr int kBlankWord = 8;
  if (width <= kBlankWord && precision > 0) {
    std::memcpy(out, "        ", kBlankWord);
    char* const end = WriteFixedFast(out, value, precision);
    char* const field_end = out + width;
    return end > field_end ? end : field_end;
  }
  char* const start = out;
  out = WriteFixedFast(out, value, precision);
  while (out - start < width) *out++ = ' ';
  return out;
}

}  // namespace nms::common
