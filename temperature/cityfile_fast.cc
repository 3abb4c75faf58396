// The fast form of the city-file core: tokens found 64 bytes at a time in
// white-space masks, short decimals read a word at a time, and the loop over
// the records with all of it inlined. It must give the plain form's results
// (cityfile.cc) for every text; cityfile_test and cityfile_fuzz compare them.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/swar.h"
#include "common/tokens.h"
#include "common/tokens_fast.h"
#include "temperature/cityfile.h"
#include "temperature/cityfile_internal.h"

namespace nms::varmik::cityfile::parse {
namespace {

using nms::common::swar::kHigh;
using nms::common::swar::kOnes;
using nms::common::swar::Load8;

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

#if defined(__SSE2__)
// A mask of the bytes below 0x20 or DEL among the 16 at p (bit i for byte
// i): those that equal their minimum with 0x1F, or 0x7F.
unsigned ControlMask16(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1f)), bytes);
  const __m128i del = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7f));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(below, del)));
}
#else
// The bytes of w at the first `count` places (0 .. 8) of it, the others 0.
std::uint64_t FirstBytes(std::uint64_t w, std::size_t count) {
  return count >= 8 ? w : w & ((std::uint64_t{1} << (8 * count)) - 1);
}

// Whether one of the first `count` bytes of w is below 0x20 or DEL. A byte
// borrows from the next higher one only when it is such a byte itself or a
// lower one borrowed into it, so a flag among those bytes means one of them
// is; the bytes above them cannot reach them.
bool HasControlByte(std::uint64_t w, std::size_t count) {
  using nms::common::swar::Repeat;
  using nms::common::swar::ZeroBytes;
  const std::uint64_t below = (w - Repeat(0x20)) & ~w & kHigh;
  return FirstBytes(below | ZeroBytes(w ^ Repeat(0x7f)), count) != 0;
}
#endif

// NameFault(name) for a name whose text has kMaxNameLength + 1 readable
// bytes from its start: two overlapping 16-byte masks (SSE2), else three
// words, the last two overlapping.
Fault NameFaultInRecord(std::string_view name) {
  static_assert(kMaxNameLength + 1 == 20,
                "loads at 0 and 4, or words at 0, 8 and 12, cover a record");
  if (name.size() > kMaxNameLength) return NameFault(name);
  const char* p = name.data();
  const std::size_t n = name.size();
#if defined(__SSE2__)
  const unsigned control = ControlMask16(p) | (ControlMask16(p + 4) << 4);
  return (control & ((1u << n) - 1)) != 0 ? Fault::kNameControl : Fault::kNone;
#else
  if (!nms::common::swar::kLittleEndian) return NameFault(name);
  const bool control = HasControlByte(Load8(p), n) ||
                       (n > 8 && HasControlByte(Load8(p + 8), n - 8)) ||
                       (n > 12 && HasControlByte(Load8(p + 12), n - 12));
  return control ? Fault::kNameControl : Fault::kNone;
#endif
}

// The word-at-a-time path needs the eight bytes from the first digit on
// readable, and a sign before them: nine bytes from the token's start.
constexpr std::size_t kShortDecimalReach = 9;

// The word-at-a-time path of the float readers for the commonest numbers:
// a token of an optional sign and then 1 to 8 bytes of ASCII digits with at
// most one '.' and at least one digit, whose digits form M < 2^24. The eight
// bytes from the first digit on must be readable (they may run past the
// token). False, with nothing decided, for anything else.
bool ParseShortDecimal(const char* token, std::size_t len, float& value) {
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
  const std::uint64_t x = (Load8(token + skip) ^ (kOnes * '0')) << (8 * (8 - n));
  const std::uint64_t flagged = ((x + kOnes * 0x76) | x) & kHigh;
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

int Popcount64(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// The word-at-a-time path where the text ending at `end` has the bytes it
// reads: true with `value` set, or false with nothing decided. What it reads
// is below 2^24 in magnitude, so finite. (Forced inline, as ReadNumber.)
__attribute__((always_inline)) inline bool ReadShortNumber(std::string_view token, const char* end,
                                                           float& value) {
  return nms::common::swar::kLittleEndian && token.data() + kShortDecimalReach <= end &&
         ParseShortDecimal(token.data(), token.size(), value);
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

// Whether at least four bits of `bits` are set.
bool HasFourBits(std::uint64_t bits) {
  bits &= bits - 1;
  bits &= bits - 1;
  bits &= bits - 1;
  return bits != 0;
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

int Tokenizer::NextRecord(std::string_view (&tokens)[kRecordTokens]) {
  static_assert(kWindow == nms::common::text::kMaskBytes, "a window is two 32-byte masks");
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

Tokenizer::Number Tokenizer::NextFloat(float& value) {
  const std::string_view token = Next();
  if (token.empty()) return Number::kEnd;
  return ReadNumber(token, text_.data() + text_.size(), value) ? Number::kRead
                                                               : Number::kNotANumber;
}

// (Flattened: the tokenizer's window steps and the number reader are
// inlined into the loop over the records, the hottest of the readers.)
__attribute__((flatten)) Problem ParseRecordsWithFast(std::string_view text, long long expected,
                                                      RecordSink sink, void* context) {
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
    sink(context, i, r);
  }
  return Problem{};
}

}  // namespace nms::varmik::cityfile::parse
