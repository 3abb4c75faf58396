// Internal to varmik: not installed.
//
// The two forms of the city-file core of cityfile.h. The plain forms state
// the behaviour (the common tokenizer of common/tokens.h, strtof on each
// token) and are the oracle of the tests; the fast forms find tokens 64 bytes
// at a time and read short decimals a word at a time, and must give the same
// results for every text. For a public routine X of cityfile.h, XPlain is
// the plain form and XFast the fast one; X, the chooser (cityfile.cc), calls
// the fast form, and ParseRecords of
// cityfile.h the fast record loop defined here, with its visit inlined. What
// both forms check is stated once, here.
#ifndef NMS_TEMPERATURE_CITYFILE_INTERNAL_H_
#define NMS_TEMPERATURE_CITYFILE_INTERNAL_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/swar.h"
#include "common/tokens_fast.h"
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

// The plain forms (cityfile.cc): ParseFloatPlain as ParseFloat, strtof on
// the token, and ParseRecordsWithPlain as ParseRecordsWith, token by token
// with nms::common::text::NextToken. The plain form of CountTokensFast
// is nms::common::text::CountTokens.
bool ParseFloatPlain(std::string_view token, float& value);
Problem ParseRecordsWithPlain(std::string_view text, long long count, RecordSink sink,
                              void* context);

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
  static constexpr std::size_t kWindow = nms::common::text::kMaskBytes;

  std::string_view text_;
  std::size_t pos_ = 0;  // 0, or the byte after the last token returned
};

// The pieces of the fast record loop, which is defined here (and not in
// cityfile_fast.cc) so that ParseRecords has its visit inlined into it.

// NameFault(name) for a name whose text has kMaxNameLength + 1 readable
// bytes from its start: two overlapping 16-byte control masks.
inline Fault NameFaultInRecord(std::string_view name) {
  static_assert(kMaxNameLength + 1 == 20, "masks at 0 and 4 cover a record");
  if (name.size() > kMaxNameLength) return NameFault(name);
  const char* p = name.data();
  using nms::common::text::ControlMask16;
  const unsigned control = ControlMask16(p) | (ControlMask16(p + 4) << 4);
  return (control & ((1u << name.size()) - 1)) != 0 ? Fault::kNameControl : Fault::kNone;
}

// The word-at-a-time path needs the eight bytes from the first digit on
// readable, and a sign before them: nine bytes from the token's start.
constexpr std::size_t kShortDecimalReach = 9;

// The word-at-a-time path of the float readers for the commonest numbers:
// a token of an optional sign and then 1 to 8 bytes of ASCII digits with at
// most one '.' and at least one digit, whose digits form M < 2^24. The eight
// bytes from the first digit on must be readable (they may run past the
// token). False, with nothing decided, for anything else.
inline bool ParseShortDecimal(const char* token, std::size_t len, float& value) {
  const bool negative = token[0] == '-';
  const std::size_t skip = (negative || token[0] == '+') ? 1 : 0;
  const std::size_t n = len - skip;
  if (n - 1 > 7) return false;  // n == 0 or n > 8
  // x = w - '0' bytewise for the token's n bytes w (w ^ 0x30 is that for
  // digits), moved up so that the last is the highest byte of the word; the
  // bytes below the first are 0, as leading zeros would be. A byte of x
  // above 9 gets its high bit set by x + 0x76 or has it already. A carry out
  // of a byte of 0x8A or more may flag its neighbour as well, but such a
  // byte is flagged itself and is no '.', so the token is refused either way.
  const std::uint64_t x =
      (nms::common::swar::Load8(token + skip) ^ (nms::common::swar::kOnes * '0')) << (8 * (8 - n));
  const std::uint64_t flagged =
      ((x + nms::common::swar::kOnes * 0x76) | x) & nms::common::swar::kHigh;
  // At most one flagged byte, and that one a '.'.
  if ((flagged & (flagged - 1)) != 0) return false;
  std::uint64_t digits = x;
  int after_point = 0;
  if (flagged != 0) {
    const int point = __builtin_ctzll(flagged) - 7;  // the lowest bit of the '.' byte
    if (((x >> point) & 0xFF) != ('.' ^ '0') || n == 1) return false;
    // The digits before the '.' move up onto it (those after it stay).
    const std::uint64_t below = (std::uint64_t{1} << point) - 1;
    digits = (x & ~((std::uint64_t{0x100} << point) - 1)) | ((x & below) << 8);
    after_point = (56 - point) >> 3;
  }
  // The digit values, the first (most significant) in the lowest byte used
  // and the last in the highest byte, combined by pairs, quads and halves.
  std::uint64_t v = ((digits * ((10u << 8) + 1)) >> 8) & 0x00FF00FF00FF00FFull;
  v = ((v * ((100u << 16) + 1)) >> 16) & 0x0000FFFF0000FFFFull;
  v = (v * ((10000ull << 32) + 1)) >> 32;
  if (v >= kExactSignificandLimit) return false;
  value = ScaleByReciprocal(static_cast<std::uint32_t>(v), after_point, negative);
  return true;
}

// The word-at-a-time path where the text ending at `end` has the bytes it
// reads: true with `value` set, or false with nothing decided. What it reads
// is below 2^24 in magnitude, so finite. (Forced inline, as ReadNumber.)
__attribute__((always_inline)) inline bool ReadShortNumber(std::string_view token, const char* end,
                                                           float& value) {
  return nms::common::swar::kLittleEndian && token.data() + kShortDecimalReach <= end &&
         ParseShortDecimal(token.data(), token.size(), value);
}

// Whether at least four bits of `bits` are set.
inline bool HasFourBits(std::uint64_t bits) {
  bits &= bits - 1;
  bits &= bits - 1;
  bits &= bits - 1;
  return bits != 0;
}

inline int Tokenizer::NextRecord(std::string_view (&tokens)[kRecordTokens]) {
  if (text_.size() - pos_ >= kWindow) {
    const char* const window = text_.data() + pos_;
    // The first half of the window first (it holds most records), the
    // second half only when the fourth token does not end in the first.
    // Bytes not looked at count as part of a token: an end found is an end.
    std::uint64_t spaces = nms::common::text::SpaceMask32(window);
    // The byte before the window counts as white space: pos_ is 0, where a
    // token may start, or the white-space byte after a token (which has
    // ended there already).
    std::uint64_t space_before = (spaces << 1) | 1u;
    std::uint64_t ends = spaces & ~space_before;
    if (!HasFourBits(ends)) {
      spaces |= std::uint64_t{nms::common::text::SpaceMask32(window + kWindow / 2)} << 32;
      space_before = (spaces << 1) | 1u;
      ends = spaces & ~space_before;
    }
    std::uint64_t starts = ~spaces & space_before;
    // Starts and ends alternate, a start first: four ends in the window
    // mean four whole tokens.
    if (HasFourBits(ends)) {
      std::size_t end = 0;
#pragma GCC unroll 4
      for (int k = 0; k < kRecordTokens; ++k) {
        const auto start = static_cast<std::size_t>(__builtin_ctzll(starts));
        end = static_cast<std::size_t>(__builtin_ctzll(ends));
        starts &= starts - 1;
        ends &= ends - 1;
        tokens[k] = std::string_view(window + start, end - start);
      }
      pos_ += end;
      return kRecordTokens;
    }
  }
  int found = 0;
  for (; found < kRecordTokens; ++found) {
    tokens[found] = Next();
    if (tokens[found].empty()) break;
  }
  return found;
}

// The fast form of nms::varmik::cityfile::ParseRecords: visit(i, record)
// for each record in order, stopping at the first fault; the plain form is
// nms::varmik::cityfile::ParseRecordsWithPlain. (Flattened: the
// tokenizer's window steps, the number reader and the visit are inlined
// into the loop, the hottest of the readers.)
template <class Visit>
__attribute__((flatten)) Problem ParseRecordsFast(std::string_view text, long long expected,
                                                  Visit& visit) {
  text = SkipByteOrderMark(text);
  Tokenizer tokens(text);
  const char* const end = text.data() + text.size();
  Problem p;
  if (!CheckHeadCount(tokens.Next(), expected, p)) return p;
  const int count = static_cast<int>(expected);
  Record r;
  std::string_view record[Tokenizer::kRecordTokens];
  for (int i = 0; i < count; ++i) {
    p.record = i + 1;
    const int found = tokens.NextRecord(record);
    if (found == 0) {
      p.fault = Fault::kMissingRecord;
      p.found = i;
      // As the plain form leaves it: the field of the last token read.
      p.field = i == 0 ? 0 : Tokenizer::kRecordTokens;
      return p;
    }
    const std::string_view name = record[0];
    // A whole record's worth of bytes where the text has them (one fixed-size
    // copy; what follows the terminator carries no meaning).
    const bool whole_record = name.data() + sizeof r.name <= end;
    const Fault name_fault = whole_record ? NameFaultInRecord(name) : NameFault(name);
    if (name_fault != Fault::kNone) {
      p.fault = name_fault;
      p.field = 1;
      return p;
    }
    if (whole_record) {
      std::memcpy(r.name, name.data(), sizeof r.name);
    } else {
      std::memcpy(r.name, name.data(), name.size());
    }
    r.name[name.size()] = '\0';
    float* fields[3] = {&r.x, &r.y, &r.t};
#pragma GCC unroll 3
    for (int f = 0; f < 3; ++f) {
      if (f + 1 >= found) {
        p.fault = Fault::kMissingRecord;
        p.field = f + 2;
        p.found = i;
        return p;
      }
      const std::string_view token = record[f + 1];
      // A short decimal is finite: the finiteness check is for the rest.
      if (ReadShortNumber(token, end, *fields[f])) continue;
      p.field = f + 2;
      if (!ParseFloatFast(token, *fields[f])) {
        p.fault = Fault::kNotANumber;
        return p;
      }
      if (!std::isfinite(*fields[f])) {
        p.fault = Fault::kNotFinite;
        return p;
      }
    }
    visit(i, r);
  }
  return Problem{};
}

}  // namespace nms::varmik::cityfile

#endif  // NMS_TEMPERATURE_CITYFILE_INTERNAL_H_
