/*
 * Checks that the fixed-point writers give, character for character, the text the C library's
 * snprintf gives. The plain form is compared with snprintf first and then serves as the expected
 * text for the fast forms, their inline hot paths and the public routines, so a mismatch shows
 * which layer differs. Fixed lists cover signs, ties, carries and the limits where one path hands
 * over to another; seeded random values cover the ground between. The helpers hold no state: each
 * call formats into its own buffer and copies the result into a string.
 */
#include "common/format.h"

#include <gtest/gtest.h>

#include "common/format_internal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// The "%-*.*f" conversion takes the width before the precision, the reverse of this helper's
// parameter order. The buffer holds every text asked for here; the longest, 1e300 with two
// decimals, has 304 characters.
std::string Printf(double v, int precision, int width) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%-*.*f", width, precision, v);
  return buf;
}

// Starts from an empty string, so the result is exactly what AppendFixedLeft appended, its blanks
// included.
std::string Fast(double v, int precision, int width) {
  std::string s;
  nms::common::AppendFixedLeft(s, v, precision, width);
  return s;
}

TEST(AppendFixedLeft, MatchesPrintfOnEdgeValues) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {0.0,
                   -0.0,
                   2.5,
                   7.25,
                   -3.0,
                   0.005,
                   0.015,
                   0.125,
                   -0.004,
                   1e-300,
                   123456.789,
                   -10.0,
                   1e20,
                   1e300,
                   -1e300,
                   inf,
                   -inf,
                   std::numeric_limits<double>::quiet_NaN(),
                   -std::numeric_limits<double>::quiet_NaN(),
                   -2.8e-17}) {
    // Text is compared rather than numbers, so NaN can be checked and "-0.00" differs from "0.00".
    // Width 0 adds no blanks, while 1e20 gives 24 characters and must overrun even width 20 uncut.
    for (int width : {0, 6, 8, 20}) EXPECT_EQ(Fast(v, 2, width), Printf(v, 2, width)) << v;
  }
}

TEST(AppendFixedLeft, MatchesPrintfOnRandomFloatsWidened) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  // Values within 100 of zero give at most seven characters ("-100.00"), so at width 8 each field
  // needs at least one blank.
  for (int k = 0; k < 20000; ++k) {
    const double v = u(gen);
    ASSERT_EQ(Fast(v, 2, 8), Printf(v, 2, 8)) << v;
  }
}

// The plain form of WriteFixed, the oracle: printf's text.
std::string PlainPrintf(double v, int precision) {
  // No byte for a NUL is needed, since WriteFixedPlain returns the end of its text and the string
  // is built from that range. The constructor reads the buffer only after its arguments are
  // evaluated, so the text is already there.
  char buf[nms::common::kMaxFixedLength];
  const std::string plain(buf, nms::common::WriteFixedPlain(buf, v, precision));
  char printed[512];
  std::snprintf(printed, sizeof printed, "%.*f", precision, v);
  // A fatal ASSERT returns without a value, which a function returning a string cannot do; EXPECT
  // records the mismatch and goes on.
  EXPECT_EQ(plain, printed) << v << " " << precision;
  return plain;
}

// The fast form, which must agree with it, its inline hot path, and the
// public routine, which must be one of the two.
std::string PlainFast(double v, int precision) {
  char buf[nms::common::kMaxFixedLength];
  const std::string fast(buf, nms::common::WriteFixedFast(buf, v, precision));
  // Only precision 2 with small enough magnitudes stays on the inline word path; for the rest this
  // calls WriteFixedFast again.
  EXPECT_EQ(std::string(buf, nms::common::WriteFixedFastInline(buf, v, precision)), fast)
      << v << " " << precision;
  EXPECT_EQ(std::string(buf, nms::common::WriteFixed(buf, v, precision)), fast)
      << v << " " << precision;
  return fast;
}

// 0.015 shows why near-ties matter: the double lies just below 0.015, yet multiplied by 100 it
// becomes exactly 1.5, which would round to 2. The inline path sees the half and leaves it to the
// exact arithmetic, which gives "0.01". A true tie goes to the even neighbour: 2.5 with no
// decimals is "2". 15.99999999999996 with two decimals carries across the point to "16.00".
TEST(WriteFixed, MatchesPrintfOnTiesCarriesAndBoundaries) {
  const double inf = std::numeric_limits<double>::infinity();
  // The largest double that still takes the integer path; 2^32 itself goes to to_chars, and 1e300
  // and the non-finite values go to the plain form.
  const double below_limit = std::nextafter(4294967296.0, 0.0);
  for (double v : {0.0,
                   -0.0,
                   0.5,
                   1.5,
                   2.5,
                   -2.5,
                   0.125,
                   0.375,
                   -0.625,
                   0.005,
                   0.015,
                   0.045,
                   9.995,
                   99.995,
                   -9.995,
                   0.0049999999999999999,
                   1e-300,
                   4.9e-324,
                   -4.9e-324,
                   2.2250738585072014e-308,
                   1e-9,
                   5e-10,
                   1.5e-9,
                   2.5e-9,
                   below_limit,
                   -below_limit,
                   4294967296.0,
                   4294967296.5,
                   1e20,
                   1e300,
                   inf,
                   -inf,
                   std::numeric_limits<double>::quiet_NaN(),
                   -2.8e-17,
                   15.99999999999996,
                   8.999999999999984}) {
    // The integer path's precisions and beyond, up to kMaxFixedPrecision.
    for (int precision :
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 30, nms::common::kMaxFixedPrecision}) {
      // Both helpers make their own checks, so this line ties five texts together: snprintf,
      // plain, fast, inline and public.
      EXPECT_EQ(PlainFast(v, precision), PlainPrintf(v, precision)) << v << " " << precision;
    }
  }
}

TEST(WriteFixed, MatchesPrintfOnRandomDoubles) {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> exponent(-40.0, 36.0);
  std::uniform_real_distribution<double> map(-1.0, 17.0);
  // Precisions 0 to 9 can take the integer path; 10 goes to to_chars.
  std::uniform_int_distribution<int> precision(0, 10);
  for (int k = 0; k < 200000; ++k) {
    // Magnitudes spread over many binades, the sum a label position is
    // (a float widened, plus 0.3), and values on a grid of halves of 10^-P
    // that test the rounding of near-ties.
    const double spread = std::ldexp(1.0, static_cast<int>(exponent(gen))) * map(gen);
    const double label = static_cast<double>(static_cast<float>(map(gen))) + 0.3;
    const int p = precision(gen);
    // Multiples of 0.00005, half a unit at four decimals. Most are not exact in binary, so the
    // digits depend on which side of the tie the stored double lies.
    const double near_tie = std::round(map(gen) * 2e4) / 2e4;
    const double eighths = std::round(map(gen) * 8.0) / 8.0;  // exact ties at 2 digits
    for (double v : {spread, label, -label, near_tie, std::nextafter(near_tie, 0.0),
                     std::nextafter(near_tie, 1e9), eighths}) {
      ASSERT_EQ(PlainFast(v, p), PlainPrintf(v, p)) << v << " " << p;
      // Precision 2 is repeated for every value because it alone has the one-word path, and the
      // random precision picks it only about once in eleven.
      ASSERT_EQ(PlainFast(v, 2), PlainPrintf(v, 2)) << v;
    }
  }
}

TEST(HundredthsText, MatchesPrintfAtEveryDigitCount) {
  // Where the digit count changes, and a spread of values between.
  std::vector<std::uint32_t> values;
  // The length grows at 1000, 10000, 100000 and 1000000: 999 is "9.99", four characters, and 1000
  // is "10.00", five. The largest value made here, 9000009, stays below kWordHundredths, as
  // HundredthsText requires.
  for (std::uint32_t power = 1; power < nms::common::kWordHundredths; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1, 2 * power, 9 * power + 9});
  }
  values.push_back(nms::common::kWordHundredths - 1);
  // 997 shares no factor with 100, so the steps pass through every pair of cents.
  for (std::uint32_t h = 0; h < nms::common::kWordHundredths; h += 997) values.push_back(h);
  for (const std::uint32_t h : values) {
    int length = 0;
    const std::uint64_t text = nms::common::HundredthsText(h, length);
    char bytes[sizeof text];
    std::memcpy(bytes, &text, sizeof text);
    char printed[32];
    // The quotient is off by far less than half a hundredth, so printf gives back exactly the
    // digits of h.
    std::snprintf(printed, sizeof printed, "%.2f", static_cast<double>(h) / 100.0);
    ASSERT_EQ(std::string(bytes, static_cast<std::size_t>(length)), printed) << h;
    // The bytes past the text must be zero because WriteFixedLeftFastInline ORs blanks into them;
    // a leftover bit would spoil the padding.
    for (int k = length; k < 8; ++k) ASSERT_EQ(bytes[k], '\0') << h;
  }
}

TEST(WriteFixedLeft, PadsToTheWidthAsPrintf) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {0.0, -0.0, 2.5, -2.625, 99999.99, 99999.995, -9999.995, 123456.78, 1e-40,
                   3.4028234663852886e38, 4.5e13, inf, -inf}) {
    for (int width : {0, 1, 6, 8, 20}) {
      char buf[nms::common::kMaxFixedLength + 32];
      const std::string want(buf, nms::common::WriteFixedLeftPlain(buf, v, 2, width));
      EXPECT_EQ(want, Printf(v, 2, width)) << v << " " << width;
      EXPECT_EQ(std::string(buf, nms::common::WriteFixedLeftFast(buf, v, 2, width)), want);
      const auto f = static_cast<float>(v);
      // A value that changes when narrowed, such as 4.5e13, would rightly print other digits, so
      // it is left out of the float check.
      if (static_cast<double>(f) == v) {  // the float hot path, for the floats among them
        EXPECT_EQ(std::string(buf, nms::common::WriteFixedLeftFastInline(buf, f, 2, width)), want);
      }
      EXPECT_EQ(std::string(buf, nms::common::WriteFixedLeft(buf, v, 2, width)), want);
    }
  }
}

// The plain WriteFixedLeft (the oracle), the fast one, the public routine
// and, for a float widened, the float hot path must write the same field
// (and the hot path of WriteFixed the same text unpadded).
void ExpectSameFields(double v, int precision, int width) {
  char buf[nms::common::kMaxFixedLength + 32];
  const std::string want(buf, nms::common::WriteFixedLeftPlain(buf, v, precision, width));
  ASSERT_EQ(want, Printf(v, precision, width)) << v << " " << precision << " " << width;
  ASSERT_EQ(std::string(buf, nms::common::WriteFixedLeftFast(buf, v, precision, width)), want)
      << v << " " << precision << " " << width;
  ASSERT_EQ(std::string(buf, nms::common::WriteFixedLeft(buf, v, precision, width)), want)
      << v << " " << precision << " " << width;
  // The unpadded text by the inline hot path of WriteFixed.
  const std::string text(buf, nms::common::WriteFixedPlain(buf, v, precision));
  ASSERT_EQ(std::string(buf, nms::common::WriteFixedFastInline(buf, v, precision)), text)
      << v << " " << precision;
  const auto f = static_cast<float>(v);
  // NaN never compares equal to itself, so it needs its own clause to reach the float path.
  if (static_cast<double>(f) == v || (std::isnan(v) && std::isnan(f))) {
    ASSERT_EQ(std::string(buf, nms::common::WriteFixedLeftFastInline(buf, f, precision, width)),
              want)
        << v << " " << precision << " " << width;
  }
}

// The same for a float and its neighbours.
void ExpectSameFloatFields(float f, int precision, int width) {
  // The steps are float steps: 99999.99 is stored as 99999.9921875, and the next float up is
  // 100000, already too long for one word. Each g widens exactly, so ExpectSameFields always runs
  // the float path too.
  for (float g : {f, std::nextafter(f, 0.0f), std::nextafter(f, 1e30f), -f}) {
    ExpectSameFields(g, precision, width);
  }
}

TEST(WriteFixedLeft, EightCharacterFieldsAtTheirLimitsAsPrintf) {
  // Where the one-word fields end (10^5 and -10^4, and the values that round
  // up to them), ties at the hundredths, where the hundredths start to round
  // to zero (2^-11 .. 2^-12 and q = 63 / 64), and the smallest numbers.
  std::vector<double> values = {99999.99,
                                99999.994,
                                99999.995,
                                99999.996,
                                100000.0,
                                -9999.99,
                                -9999.994,
                                -9999.995,
                                -9999.996,
                                -10000.0,
                                9999.995,
                                999.995,
                                99.995,
                                9.995,
                                0.995,
                                0.005,
                                0.015,
                                0.025,
                                0.125,
                                0.375,
                                -0.125,
                                0.0049999999999999999,
                                std::ldexp(1.0, -11),
                                std::ldexp(1.0, -12),
                                std::ldexp(1.0, -53 + 63 - 52),
                                std::ldexp(1.0, -64 + 52),
                                std::ldexp(1.0, -63 + 52),
                                5e-324,
                                -5e-324,
                                0.0,
                                -0.0,
                                std::ldexp(1.0, 16),
                                std::ldexp(1.0, 17),
                                65535.995};
  // Loops over a copy, because push_back may move the vector's storage and would also lengthen the
  // loop.
  for (double v : std::vector<double>(values)) {
    values.push_back(std::nextafter(v, 0.0));
    values.push_back(std::nextafter(v, 1e9));
    values.push_back(-v);
  }
  const double inf = std::numeric_limits<double>::infinity();
  // Added after the loop, so no neighbours are made from them. 3.4e38 is still within float range,
  // which the cast below needs.
  values.insert(values.end(), {inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN(), 1e30, 3.4e38});
  for (double v : values) {
    // Width 4 just fits "0.00", 8 fills the word, and 9 is the first width padded by the loop
    // instead.
    for (int width : {0, 1, 4, 5, 7, 8, 9}) {
      for (int precision : {1, 2, 3}) {
        ExpectSameFields(v, precision, width);
        ExpectSameFloatFields(static_cast<float>(v), precision, width);
      }
    }
  }
}

TEST(WriteFixedLeft, MatchesPrintfOnRandomCoordinates) {
  std::mt19937_64 gen(13);
  // The range passes both ends of the one-word fields, -10000 and 100000.
  std::uniform_real_distribution<float> coordinate(-12000.0f, 120000.0f);
  std::uniform_real_distribution<double> exponent(-70.0, 20.0);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int k = 0; k < 50000; ++k) {
    // A float widened (as coordinates are), a double over many binades, and
    // a tie or near-tie at the hundredths; each also rounded to a float.
    const double widened = coordinate(gen);
    const double spread = std::ldexp(unit(gen), static_cast<int>(exponent(gen)));
    // Odd eighths are exact ties: 0.375 is 37.5 hundredths and gives "0.38". With at most 800000
    // eighths, each also fits a float exactly.
    const double tie = std::round(unit(gen) * 8e5) / 8.0;
    for (double v : {widened, spread, tie, std::nextafter(tie, 0.0)}) {
      ExpectSameFields(v, 2, 8);
      // Runs through widths 0 to 8, all that the one-word field serves.
      ExpectSameFields(v, 2, k % 9);
      ExpectSameFields(static_cast<float>(v), 2, 8);
    }
  }
}

TEST(AppendFixedLeft, HandsLargePrecisionsToPrintf) {
  // Both exceed kMaxFixedPrecision, so AppendFixedLeft calls snprintf itself; the texts, 103 and
  // 202 characters, stay below the length at which it drops them.
  for (int precision : {101, 200}) {
    EXPECT_EQ(Fast(1.0 / 3.0, precision, 0), Printf(1.0 / 3.0, precision, 0));
  }
}

}  // namespace
