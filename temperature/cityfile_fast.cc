// The fast form of the city-file core: tokens found 64 bytes at a time in
// white-space masks and short decimals read a word at a time. The record
// loop and the pieces inlined into it are in cityfile_internal.h; here are
// the general number reader, the token counter and the tokenizer's steps
// one token at a time. It must give the plain form's results (cityfile.cc)
// for every text; cityfile_test and cityfile_fuzz compare them.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "common/tokens.h"
#include "common/tokens_fast.h"
#include "temperature/cityfile.h"
#include "temperature/cityfile_internal.h"

namespace nms::varmik::cityfile {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The fast path of the float readers, for plain decimal numbers
//   [+-] digits [. digits] [(e|E) [+-] digits]   (at least one digit before
// the exponent) whose value is M * 10^e with M < 2^24 and |e| <= 10.
// Returns the end of the number with `value` set, or nullptr when the text at
// p is not such a number (the caller then takes the general path).
const char* ParseExactDecimal(const char* p, const char* end, float& value) {
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  std::uint32_t significand = 0;
  int exponent = 0;
  bool any_digit = false;
  for (; p != end && IsDigit(*p); ++p) {
    significand = significand * 10 + static_cast<std::uint32_t>(*p - '0');
    if (significand >= kExactSignificandLimit) return nullptr;
    any_digit = true;
  }
  if (p != end && *p == '.') {
    for (++p; p != end && IsDigit(*p); ++p) {
      significand = significand * 10 + static_cast<std::uint32_t>(*p - '0');
      if (significand >= kExactSignificandLimit) return nullptr;
      --exponent;
      any_digit = true;
    }
  }
  if (!any_digit) return nullptr;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative_exponent = false;
    if (p != end && (*p == '+' || *p == '-')) {
      negative_exponent = *p == '-';
      ++p;
    }
    if (p == end || !IsDigit(*p)) return nullptr;
    int e = 0;
    for (; p != end && IsDigit(*p); ++p) {
      if (e < 1000) e = e * 10 + (*p - '0');
    }
    exponent += negative_exponent ? -e : e;
  }
  if (significand == 0) {
    value = negative ? -0.0f : 0.0f;
    return p;
  }
  if (exponent < -kMaxExactPower || exponent > kMaxExactPower) return nullptr;
  value = ScaleExactly(significand, exponent, negative);
  return p;
}

int Popcount64(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// The number reader of the fast form: ParseFloatFast(token, value) for a token
// that lies in a text ending at `end`, the word-at-a-time path first. (Forced
// inline: it is called for every number the tokenizer reads.)
__attribute__((always_inline)) inline bool ReadNumber(std::string_view token, const char* end,
                                                      float& value) {
  return ReadShortNumber(token, end, value) || ParseFloatFast(token, value);
}

// The offset of the first byte at or after `pos` that is (when `space`) or
// is not white space, text.size() when there is none: as
// nms::common::text::SkipToken or SkipSpace, 64 bytes at a time while
// there are as many.
std::size_t SkipFast(std::string_view text, std::size_t pos, bool space) {
  constexpr std::size_t kBlock = nms::common::text::kMaskBytes;
  const std::uint64_t flip = space ? 0 : ~std::uint64_t{0};
  for (; text.size() - pos >= kBlock; pos += kBlock) {
    const std::uint64_t wanted = nms::common::text::SpaceMask64(text.data() + pos) ^ flip;
    if (wanted != 0) return pos + static_cast<std::size_t>(__builtin_ctzll(wanted));
  }
  return space ? nms::common::text::SkipToken(text, pos) : nms::common::text::SkipSpace(text, pos);
}

}  // namespace

bool ParseFloatFast(std::string_view token, float& value) {
  if (token.empty()) return false;
  const char* first = token.data();
  const char* last = first + token.size();
  if (ParseExactDecimal(first, last, value) == last) return true;
  // from_chars rounds correctly, exactly as strtof does, but knows no
  // leading '+'.
  const char* start = first;
  if (*start == '+' && token.size() > 1 && start[1] != '-' && start[1] != '+') ++start;
  auto [end, ec] = std::from_chars(start, last, value);
  if (ec == std::errc() && end == last) return true;
  // Everything else (hexadecimal floats, overflow, underflow) goes through
  // strtof itself, on a NUL-terminated copy.
  std::string copy(token);
  char* stop = nullptr;
  errno = 0;
  value = std::strtof(copy.c_str(), &stop);
  return stop == copy.c_str() + copy.size();
}

long long CountTokensFast(std::string_view text, std::size_t pos, long long limit) {
  long long count = 0;
  const char* p = text.data() + pos;
  const char* end = text.data() + text.size();
  // Whether the byte before p is white space (or p is the start): a token
  // starts at every non-space byte that follows one.
  bool after_space = true;
  // 64 bytes at a time: the mask of their white-space bytes, then the token
  // starts (a non-space byte after a space one) counted from it.
  constexpr std::ptrdiff_t kBlock = nms::common::text::kMaskBytes;
  while (end - p >= kBlock && count < limit) {
    const std::uint64_t spaces = nms::common::text::SpaceMask64(p);
    const std::uint64_t starts = ~spaces & ((spaces << 1) | (after_space ? 1u : 0u));
    count += Popcount64(starts);
    after_space = (spaces >> 63) != 0;
    p += kBlock;
  }
  for (; p != end && count < limit; ++p) {
    const bool space = nms::common::text::IsSpace(*p);
    if (!space && after_space) ++count;
    after_space = space;
  }
  return count < limit ? count : limit;
}

std::string_view Tokenizer::Next() {
  const std::size_t start = SkipFast(text_, pos_, false);
  if (start == text_.size()) return std::string_view(text_.data() + start, 0);
  pos_ = SkipFast(text_, start, true);
  return std::string_view(text_.data() + start, pos_ - start);
}

Tokenizer::Number Tokenizer::NextFloat(float& value) {
  const std::string_view token = Next();
  if (token.empty()) return Number::kEnd;
  return ReadNumber(token, text_.data() + text_.size(), value) ? Number::kRead
                                                               : Number::kNotANumber;
}

Problem ParseRecordsWithFast(std::string_view text, long long expected, RecordSink sink,
                             void* context) {
  auto visit = [sink, context](int i, const Record& r) { sink(context, i, r); };
  return ParseRecordsFast(text, expected, visit);
}

}  // namespace nms::varmik::cityfile
