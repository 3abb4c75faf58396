// Internal to varmik: not installed.
//
// The two forms of the city-file core of cityfile.h. The plain forms state
// the behaviour (the common tokenizer of common/tokens.h, strtof on each
// token) and are the oracle of the tests; the fast forms find tokens 64 bytes
// at a time and read short decimals a word at a time, and must give the same
// results for every text. X is the plain form and XFast the fast one; the
// public routines of cityfile.cc call the fast forms. What both forms check
// is stated once, here.
#ifndef NMS_TEMPERATURE_CITYFILE_INTERNAL_H_
#define NMS_TEMPERATURE_CITYFILE_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "temperature/cityfile.h"

namespace nms::varmik::cityfile {

// The fault of a record's name, kNone for a good one: longer than
// kMaxNameLength bytes, or holding a byte that moves the cursor or starts an
// escape sequence when printed on a terminal (below 0x20 or DEL; white space
// among them never reaches a token).
inline Fault NameFault(std::string_view name) {
  if (name.size() > kMaxNameLength) return Fault::kNameTooLong;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return Fault::kNameControl;
  }
  return Fault::kNone;
}

// Checks the count token at the head of the records against `expected`, the
// count the records were sized for; on a fault sets `p` and returns false.
inline bool CheckHeadCount(std::string_view token, long long expected, Problem& p) {
  int count = 0;
  if (!ParseInt(token, count)) {
    p.fault = Fault::kCountNotInteger;
  } else if (count < 0) {
    p.fault = Fault::kCountNegative;
  } else if (count != expected) {
    // The file changed after its records were counted: every index below the
    // first count must be written, and no more.
    p.fault = Fault::kFileChanged;
    p.found = count;
    p.expected = expected;
  }
  return p.ok();
}

namespace parse {

// The plain forms (cityfile.cc): as nms::varmik::cityfile::ParseFloat, strtof
// on the token, and as nms::varmik::cityfile::ParseRecordsWith, token by
// token with nms::common::text::NextToken. The plain form of CountTokensFast
// is nms::common::text::CountTokens.
bool ParseFloat(std::string_view token, float& value);
Problem ParseRecordsWith(std::string_view text, long long count, RecordSink sink, void* context);

// The fast forms (cityfile_fast.cc) and the pieces they are built of.
bool ParseFloatFast(std::string_view token, float& value);
Problem ParseRecordsWithFast(std::string_view text, long long count, RecordSink sink,
                             void* context);
// As nms::common::text::CountTokens, 64 bytes at a time.
long long CountTokensFast(std::string_view text, std::size_t pos, long long limit);

// Powers of ten that are exact in single precision (5^10 < 2^24).
constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int kMaxExactPower = 10;
// Decimal significands below this are exact in single precision.
constexpr std::uint32_t kExactSignificandLimit = 1u << 24;

// Doubles nearest to 10^-k for k = 0 .. kMaxReciprocalPower.
constexpr double kReciprocalPowersOfTen[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
constexpr int kMaxReciprocalPower = 7;

// M * 10^-k (negated when `negative`) for an exact float M < 2^24 and
// 0 <= k <= kMaxReciprocalPower, as a double product rounded to float: the
// float nearest to the decimal number (see ScaleExactly; for k = 0 the
// product is M itself).
__attribute__((always_inline)) inline float ScaleByReciprocal(std::uint32_t significand, int k,
                                                              bool negative) {
  const float v = static_cast<float>(static_cast<double>(significand) * kReciprocalPowersOfTen[k]);
  return negative ? -v : v;
}

// M * 10^e (negated when `negative`) for an exact float M < 2^24 and
// |e| <= kMaxExactPower: one correctly rounded float operation on two exact
// operands, so the result is the float nearest to the decimal number, which
// is what strtof returns. The last step of the fast number reader.
//
// For -7 <= e < 0 the division is replaced by a double product rounded to
// float, which gives the same float: x = M / 10^k (k = -e) is never a float
// midpoint (it has at most 24 significant bits when 5^k divides M and is not
// a dyadic fraction otherwise), and its distance to any midpoint is more
// than x / (10^k 2^25) >= 2.9e-15 x, while the double product is within
// 2^-52 x of x; so both round to the same float. (cityfile_test checks this
// against the float division for every M < 2^24 and k = 1 .. 7.)
// (Forced inline: it is the last step of the hottest loop of the readers.)
__attribute__((always_inline)) inline float ScaleExactly(std::uint32_t significand, int exponent,
                                                         bool negative) {
  if (exponent < 0 && exponent >= -kMaxReciprocalPower) {
    return ScaleByReciprocal(significand, -exponent, negative);
  }
  const float m = static_cast<float>(significand);
  const float v = exponent < 0 ? m / kExactPowersOfTen[-exponent] : m * kExactPowersOfTen[exponent];
  return negative ? -v : v;
}

// Finds the tokens in masks of white-space bytes: a record's four tokens
// mostly lie within the 64 bytes from the current position, most often
// within the first 32 of them, and their starts and ends come from the masks
// of those bytes; other tokens are looked for 64 bytes at a time. Where fewer
// than 64 bytes are left, the tokens are found a byte at a time as
// nms::common::text::NextToken finds them.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  // The next token, as nms::common::text::NextToken finds it; an empty view at the
  // end.
  std::string_view Next();

  // Tokens in a record: name, x, y, temperature.
  static constexpr int kRecordTokens = 4;
  // The next kRecordTokens tokens, as that many calls of Next() find them.
  //   tokens  out  tokens[0 .. returned - 1] set.
  // Returns how many there are: kRecordTokens, fewer only at the end of the
  // text.
  int NextRecord(std::string_view (&tokens)[kRecordTokens]);

  enum class Number { kRead, kEnd, kNotANumber };
  // Reads the next token as ParseFloatFast does: kRead with `value` set, kEnd
  // when no token is left, kNotANumber otherwise; where the text has room
  // after the token, short decimals are read a word at a time.
  Number NextFloat(float& value);

  // The offset of the byte after the last token returned.
  std::size_t Position() const { return pos_; }

 private:
  static constexpr std::size_t kWindow = 64;

  std::string_view text_;
  std::size_t pos_ = 0;  // 0, or the byte after the last token returned
};

}  // namespace parse

}  // namespace nms::varmik::cityfile

#endif  // NMS_TEMPERATURE_CITYFILE_INTERNAL_H_
