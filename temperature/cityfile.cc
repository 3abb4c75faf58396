#include "temperature/cityfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The word-at-a-time paths read eight bytes as one little-endian integer.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CITYFILE_LITTLE_ENDIAN 1
#else
#define CITYFILE_LITTLE_ENDIAN 0
#endif

namespace cityfile {
namespace {

// White space as the "%s" and "%f" conversions skip it.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A byte that moves the cursor or starts an escape sequence when printed on
// a terminal: below 0x20 (white space among them never reaches a token) or
// DEL.
bool HasControlByte(std::string_view name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return true;
  }
  return false;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

const char* FieldName(int field) {
  switch (field) {
    case 1: return "name";
    case 2: return "x coordinate";
    case 3: return "y coordinate";
    case 4: return "temperature";
    default: return "record count";
  }
}

// Powers of ten that are exact in single precision (5^10 < 2^24).
constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int kMaxExactPower = 10;
// Decimal significands below this are exact in single precision.
constexpr std::uint32_t kExactSignificandLimit = 1u << 24;

// Doubles nearest to 10^-k for k = 0 .. kMaxReciprocalPower.
constexpr double kReciprocalPowersOfTen[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
constexpr int kMaxReciprocalPower = 7;

// M * 10^e for an exact float M and |e| <= kMaxExactPower: one correctly
// rounded float operation on two exact operands, so the result is the float
// nearest to the decimal number, which is what strtof returns.
//
// For -7 <= e < 0 the division is replaced by a double product rounded to
// float, which gives the same float: x = M / 10^k (k = -e) is never a float
// midpoint (it has at most 24 significant bits when 5^k divides M and is not
// a dyadic fraction otherwise), and its distance to any midpoint is more
// than x / (10^k 2^25) >= 2.9e-15 x, while the double product is within
// 2^-52 x of x; so both round to the same float. (Checked exhaustively as
// well, for every M < 2^24 and k = 1 .. 7.)
// (Inlined: it is the last step of the hottest loop of the readers.)
__attribute__((always_inline)) inline float ScaleExactly(std::uint32_t significand, int exponent,
                                                       bool negative) {
  float v;
  if (exponent < 0 && exponent >= -kMaxReciprocalPower) {
    v = static_cast<float>(static_cast<double>(significand) * kReciprocalPowersOfTen[-exponent]);
  } else {
    const float m = static_cast<float>(significand);
    v = exponent < 0 ? m / kExactPowersOfTen[-exponent] : m * kExactPowersOfTen[exponent];
  }
  return negative ? -v : v;
}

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

#if CITYFILE_LITTLE_ENDIAN
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;

std::uint64_t Load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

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
  const std::uint64_t keep = ~0ull >> (8 * (8 - n));  // the token's n bytes
  const std::uint64_t w = Load8(token + skip) & keep;
  // x = w - '0' bytewise (w ^ 0x30 is that for digits); a byte of x above 9
  // gets its high bit set by x + 0x76 or has it already. A carry out of a
  // byte of 0x8A or more may flag its neighbour as well, but such a byte is
  // flagged itself and is no '.', so the token is refused either way.
  const std::uint64_t x = w ^ (kOnes * '0');
  const std::uint64_t flagged = ((x + kOnes * 0x76) | x) & kHigh & keep;
  // At most one flagged byte, and that one a '.'.
  if ((flagged & (flagged - 1)) != 0) return false;
  std::uint64_t digits = x;
  std::size_t count = n;
  int exponent = 0;
  if (flagged != 0) {
    const int at = __builtin_ctzll(flagged) >> 3;  // 0 .. n-1
    if (((w >> (8 * at)) & 0xFF) != '.') return false;
    const std::uint64_t before = x & ((std::uint64_t{1} << (8 * at)) - 1);
    const std::uint64_t after = (x >> (8 * at)) >> 8;
    digits = before | (after << (8 * at));
    count = n - 1;
    exponent = static_cast<int>(at) + 1 - static_cast<int>(n);
    if (count == 0) return false;
  }
  // The digit values, the first (most significant) in the lowest byte, moved
  // up so that the last is in the highest byte (zeros before them), then
  // combined by pairs, quads and halves.
  std::uint64_t v = digits << (8 * (8 - count));
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
  v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
  if (v >= kExactSignificandLimit) return false;
  value = ScaleExactly(static_cast<std::uint32_t>(v), exponent, negative);
  return true;
}
#endif

#if defined(__SSE2__)
// A mask of the white-space bytes among the 16 at p (bit i for byte i).
unsigned SpaceMask16(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i space = _mm_or_si128(
      _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
      _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('\t' - 1)),
                    _mm_cmplt_epi8(bytes, _mm_set1_epi8('\r' + 1))));
  return static_cast<unsigned>(_mm_movemask_epi8(space));
}
#endif

int Popcount64(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// The two ASCII digits of 0 <= v < 100, the first in the low byte.
std::uint16_t DigitPair(std::uint32_t v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::uint16_t pair;
  std::memcpy(&pair, kPairs + 2 * v, sizeof pair);
  return pair;
}

// One field of a coordinate line, x (a float widened to double) as "%-8.2f"
// prints it. |x|*100 is exact in double (24 + 7 significant bits), so its
// rounding to an integer, to nearest with ties to even as printf rounds,
// gives printf's digits. Returns the end of the field.
char* WriteCoordinate(char* out, float value) {
  constexpr int kWidth = 8;
  const double x = value;
  const double scaled = std::fabs(x) * 100.0;
  const bool negative = std::signbit(x);
#if CITYFILE_LITTLE_ENDIAN
  // Fields of at most kWidth characters: |x| < 100000, or < 10000 with a sign.
  if (scaled < (negative ? 999999.5 : 9999999.5)) {
    // Adding and removing 2^52 rounds to an integer in the current rounding
    // mode (to nearest, ties to even).
    constexpr double kRoundingShift = 4503599627370496.0;  // 2^52
    const auto hundredths =
        static_cast<std::uint32_t>((scaled + kRoundingShift) - kRoundingShift);
    const std::uint32_t units = hundredths / 100;
    const std::uint32_t cents = hundredths - units * 100;
    const std::uint32_t high = units / 100;  // 0 .. 999
    const std::uint32_t top = high / 100;    // 0 .. 9
    // "uuuuu.cc" with leading zeros, first character in the lowest byte.
    const std::uint64_t text = (std::uint64_t{'0' + top}) |
                               (std::uint64_t{DigitPair(high - top * 100)} << 8) |
                               (std::uint64_t{DigitPair(units - high * 100)} << 24) |
                               (std::uint64_t{'.'} << 40) |
                               (std::uint64_t{DigitPair(cents)} << 48);
    const int unit_digits =
        1 + (units >= 10) + (units >= 100) + (units >= 1000) + (units >= 10000);
    std::uint64_t field = text >> (8 * (5 - unit_digits));  // the leading zeros dropped
    int len = unit_digits + 3;
    if (negative) {
      field = (field << 8) | '-';
      ++len;
    }
    field |= (0x2020202020202020ull << (8 * len - 8)) << 8;  // blanks after the text
    std::memcpy(out, &field, sizeof field);
    return out + kWidth;
  }
#endif
  const int len = std::snprintf(out, kMaxCoordinateLine / 2, "%-8.2f", x);
  return out + (len > 0 ? len : 0);
}

// ParseFloat(token, value) for a token that lies in a text ending at `end`,
// the word-at-a-time path first.
inline bool ParseNumber(std::string_view token, const char* end, float& value) {
#if CITYFILE_LITTLE_ENDIAN
  if (token.data() + 9 <= end && ParseShortDecimal(token.data(), token.size(), value)) {
    return true;
  }
#endif
  return ParseFloat(token, value);
}

}  // namespace

void Tokenizer::LoadWindow() {
  const std::size_t size = text_.size();
  std::uint64_t spaces = 0;  // bit i: byte base_ + i is white space
#if defined(__SSE2__)
  if (base_ + kWindow <= size) {
    const char* p = text_.data() + base_;
    spaces = std::uint64_t{SpaceMask16(p)} | (std::uint64_t{SpaceMask16(p + 16)} << 16) |
             (std::uint64_t{SpaceMask16(p + 32)} << 32) |
             (std::uint64_t{SpaceMask16(p + 48)} << 48);
  } else
#endif
  {
    for (std::size_t i = 0; i < kWindow; ++i) {
      const std::size_t at = base_ + i;
      if (at >= size || IsSpace(text_[at])) spaces |= std::uint64_t{1} << i;
    }
  }
  const std::uint64_t space_before = (spaces << 1) | (space_before_ ? 1u : 0u);
  starts_ = ~spaces & space_before;
  ends_ = spaces & ~space_before;
  space_before_ = (spaces >> 63) != 0;
}

bool Tokenizer::NextWindow() {
  // The last window is the one that holds the end of the text.
  if (base_ + kWindow > text_.size()) return false;
  base_ += kWindow;
  LoadWindow();
  return true;
}

bool Tokenizer::ReadNumber(std::string_view token, float& value) const {
  return ParseNumber(token, text_.data() + text_.size(), value);
}

// (Flattened: the tokenizer's window steps and the number readers are
// inlined into the loop over the records, the hottest of the readers.)
__attribute__((flatten)) Problem ParseRecordsWith(std::string_view text, long long expected,
                                                  RecordSink sink, void* context) {
  text = SkipByteOrderMark(text);
  Tokenizer tokens(text);
  const char* const end = text.data() + text.size();
  Problem p;
  int count = 0;
  if (!ParseInt(tokens.Next(), count)) {
    p.fault = Fault::kCountNotInteger;
    return p;
  }
  if (count < 0) {
    p.fault = Fault::kCountNegative;
    return p;
  }
  if (count != expected) {
    // The file changed after its records were counted: every index below the
    // first count must be written, and no more.
    p.fault = Fault::kFileChanged;
    p.found = count;
    p.expected = expected;
    return p;
  }
  Record r;
  for (int i = 0; i < count; ++i) {
    p.record = i + 1;
    const std::string_view name = tokens.Next();
    if (name.empty()) {
      p.fault = Fault::kMissingRecord;
      p.found = i;
      return p;
    }
    if (name.size() > kMaxNameLength) {
      p.fault = Fault::kNameTooLong;
      p.field = 1;
      return p;
    }
    if (HasControlByte(name)) {
      p.fault = Fault::kNameControl;
      p.field = 1;
      return p;
    }
    // A whole record's worth of bytes where the text has them (one fixed-size
    // copy; what follows the terminator carries no meaning).
    if (name.data() + sizeof r.name <= end) {
      std::memcpy(r.name, name.data(), sizeof r.name);
    } else {
      std::memcpy(r.name, name.data(), name.size());
    }
    r.name[name.size()] = '\0';
    float* fields[3] = {&r.x, &r.y, &r.t};
    for (int f = 0; f < 3; ++f) {
      const std::string_view token = tokens.Next();
      p.field = f + 2;
      if (token.empty()) {
        p.fault = Fault::kMissingRecord;
        p.found = i;
        return p;
      }
#if CITYFILE_LITTLE_ENDIAN
      // The word-at-a-time path reads only numbers below 2^24: finite.
      if (token.data() + 9 <= end && ParseShortDecimal(token.data(), token.size(), *fields[f])) {
        continue;
      }
#endif
      if (!ParseFloat(token, *fields[f])) {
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

std::string_view NextTokenSimply(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  const std::size_t start = pos;
  while (pos < text.size() && !IsSpace(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

bool ParseInt(std::string_view token, int& value) {
  if (token.empty()) return false;
  const char* first = token.data();
  const char* last = first + token.size();
  if (*first == '+' && token.size() > 1 && first[1] != '-') ++first;
  long long v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParseFloat(std::string_view token, float& value) {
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

long long CountTokens(std::string_view text, std::size_t pos, long long limit) {
  long long count = 0;
  const char* p = text.data() + pos;
  const char* end = text.data() + text.size();
  // Whether the byte before p is white space (or p is the start): a token
  // starts at every non-space byte that follows one.
  bool after_space = true;
#if defined(__SSE2__)
  // 64 bytes at a time: the mask of their white-space bytes, then the token
  // starts (a non-space byte after a space one) counted from it.
  while (end - p >= 64 && count < limit) {
    const std::uint64_t spaces = std::uint64_t{SpaceMask16(p)} |
                                 (std::uint64_t{SpaceMask16(p + 16)} << 16) |
                                 (std::uint64_t{SpaceMask16(p + 32)} << 32) |
                                 (std::uint64_t{SpaceMask16(p + 48)} << 48);
    const std::uint64_t starts = ~spaces & ((spaces << 1) | (after_space ? 1u : 0u));
    count += Popcount64(starts);
    after_space = (spaces >> 63) != 0;
    p += 64;
  }
#endif
  for (; p != end && count < limit; ++p) {
    const bool space = IsSpace(*p);
    if (!space && after_space) ++count;
    after_space = space;
  }
  return count < limit ? count : limit;
}

char* WriteCoordinateLine(char* out, float x, float y) {
  out = WriteCoordinate(out, x);
  out = WriteCoordinate(out, y);
  *out++ = '\n';
  return out;
}

void AppendCoordinateLine(std::string& out, float x, float y) {
  char line[kMaxCoordinateLine];
  const char* end = WriteCoordinateLine(line, x, y);
  out.append(line, static_cast<std::size_t>(end - line));
}

Problem ScanCount(std::string_view text, bool need_cities, int& count) {
  text = SkipByteOrderMark(text);
  Tokenizer tokens(text);
  Problem p;
  int n = 0;
  if (!ParseInt(tokens.Next(), n)) {
    p.fault = Fault::kCountNotInteger;
    return p;
  }
  if (n < 0) {
    p.fault = Fault::kCountNegative;
    p.found = n;
    return p;
  }
  if (n == 0 && need_cities) {
    p.fault = Fault::kNoDataCities;
    return p;
  }
  const long long needed = 4LL * n;
  const long long seen = CountTokens(text, tokens.Position(), needed);
  if (seen < needed) {
    p.fault = Fault::kMissingRecord;
    p.found = seen / 4;
    p.record = p.found + 1;
    return p;
  }
  count = n;
  return p;
}

std::string Describe(const char* file, const Problem& p) {
  if (p.fault == Fault::kTooLarge) {
    if (p.found == 0) return std::string(file) + ": the file is too large to be held in memory";
    return std::string(file) + ": the file is too large: more than " + std::to_string(p.found) +
           " bytes before the end of its records";
  }
  std::string where = std::string(file) + ", ";
  where += p.record == 0 ? std::string("record count") : "record " + std::to_string(p.record);
  where += ": ";
  switch (p.fault) {
    case Fault::kNone:
      return where + "no fault";
    case Fault::kCountNotInteger:
      return where + "the record count is missing or not a whole number";
    case Fault::kCountNegative:
      return where + "the record count is negative";
    case Fault::kNoDataCities:
      return where + "the record count is 0, there are no cities to fit";
    case Fault::kMissingRecord:
      return where + "missing; the file holds " + std::to_string(p.found) +
             " complete records";
    case Fault::kNameTooLong:
      return where + "the name is longer than " + std::to_string(kMaxNameLength) + " bytes";
    case Fault::kNameControl:
      return where + "the name holds a control character";
    case Fault::kFileChanged:
      if (p.record == 0) {
        return where + "the file changed while it was being read: the count was " +
               std::to_string(p.expected) + ", now it is " + std::to_string(p.found);
      }
      return where + "the file changed while it was being read: the record is gone";
    case Fault::kTooLarge:
      break;
    case Fault::kNotANumber:
      return where + "the " + FieldName(p.field) + " is not a number";
    case Fault::kNotFinite:
      return where + "the " + FieldName(p.field) + " is not a finite number";
  }
  return where;
}

std::string_view SkipByteOrderMark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  return text;
}

std::size_t TextAllowance(long long count) {
  return kBaseAllowance + kRecordAllowance * static_cast<std::size_t>(count);
}

RecordsExtent::State RecordsExtent::Update(std::string_view text, bool at_end) {
  if (at_end) return State::kEnough;
  const std::size_t size = text.size();
  if (needed_ < 0) {
    // The count: the first token after the byte-order mark, once a white
    // space byte has ended it.
    std::size_t pos = size - SkipByteOrderMark(text).size();
    while (pos < size && IsSpace(text[pos])) ++pos;
    std::size_t end = pos;
    while (end < size && !IsSpace(text[end])) ++end;
    if (end == size) return size > allowance_ ? State::kTooLarge : State::kMore;
    int count = 0;
    if (!ParseInt(text.substr(pos, end - pos), count) || count < 0) return State::kEnough;
    needed_ = 4LL * count;
    allowance_ = TextAllowance(count);
    scanned_ = end;
    seen_ = end;
  }
  // Tokens are counted up to the last white-space byte: every token before
  // it has ended. Only the bytes not looked at before can hold a later one.
  std::size_t cut = scanned_;
  for (std::size_t i = size; i > std::max(seen_, scanned_); --i) {
    if (IsSpace(text[i - 1])) {
      cut = i;
      break;
    }
  }
  seen_ = size;
  if (cut > scanned_) {
    needed_ -= CountTokens(text.substr(0, cut), scanned_, needed_);
    scanned_ = cut;
  }
  if (needed_ == 0) return State::kEnough;
  return size > allowance_ ? State::kTooLarge : State::kMore;
}

Problem ReadCityText(std::FILE* f, std::string& text, int& read_error) {
  // Large enough that a file of a million records takes a few dozen reads,
  // small enough to be the bounded look-ahead past its last record.
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  read_error = 0;
  text.clear();
  Problem p;
  struct stat st;
  const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
  RecordsExtent extent;
  bool reserved = false;
  try {
    for (;;) {
      const std::size_t old = text.size();
      text.resize(old + kChunk);
      const std::size_t got = std::fread(&text[old], 1, kChunk, f);
      text.resize(old + got);
      const bool at_end = got < kChunk;
      if (at_end && std::ferror(f)) {
        read_error = errno != 0 ? errno : EIO;
        return p;
      }
      const RecordsExtent::State state = extent.Update(text, at_end);
      if (state == RecordsExtent::State::kEnough) return p;
      if (state == RecordsExtent::State::kTooLarge) {
        p.fault = Fault::kTooLarge;
        p.found = static_cast<long long>(extent.allowance());
        text.clear();
        text.shrink_to_fit();
        return p;
      }
      if (!reserved && regular && extent.count_known()) {
        // Once the count is known: room for the whole file, or for as much
        // of it as may be held, so that the text is not copied as it grows.
        const auto file_size = static_cast<std::size_t>(st.st_size);
        text.reserve(std::min(file_size, extent.allowance()) + kChunk);
        reserved = true;
      }
    }
  } catch (const std::bad_alloc&) {
    text.clear();
    text.shrink_to_fit();
    p.fault = Fault::kTooLarge;
    p.found = 0;
    return p;
  }
}

}  // namespace cityfile
