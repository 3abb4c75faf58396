// Fuzz target for the plot driver's data-file reading, ReadPairs: arbitrary
// bytes as two data files of one plot call (the first byte says where the
// first ends), read through fmemopen into one set of bounds.
//
// An independent reader written here with the semantics of glibc's
// fscanf("%lf %lf") must find the same pairs and the same bounds, bit for
// bit: white space is skipped before each number; each number is the run of
// characters scanf takes (see TakeNumber), converted by strtod as far as it
// reads; a refused run or one strtod reads nothing of ends the reading, as
// does a missing number. The first pair of the call seeds the bounds, every
// other one widens them ("if xmin > x then xmin = x", and so on).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "plotting/plot_internal.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "plot_data_fuzz: %s\n", what);
    std::abort();
  }
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Matches `word` (lower case) case-insensitively at s[at...]; returns how many
// characters of it match.
std::size_t MatchWord(std::string_view s, std::size_t at, const char* word) {
  std::size_t k = 0;
  while (word[k] != '\0' && at + k < s.size() && Lower(s[at + k]) == word[k]) ++k;
  return k;
}

// The characters one "%lf" takes from s (white space already skipped), as
// glibc's scanf takes them: a sign; then "nan", or "inf" or "infinity" (in
// any case; "infi" to "infinit" and a cut-off "nan" are refused); or a
// number run: "0x" switches to hexadecimal digits and the exponent letter p,
// digits and one point may follow, then, after at least one digit, the
// exponent letter with an optional sign and digits. The run is taken whole,
// even when it ends in an exponent without digits; false when it is refused.
bool TakeNumber(std::string_view s, std::size_t& length) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && Lower(s[i]) == 'n') {
    length = i + 3;
    return MatchWord(s, i, "nan") == 3;
  }
  if (i < s.size() && Lower(s[i]) == 'i') {
    if (MatchWord(s, i, "inf") != 3) return false;
    if (i + 3 < s.size() && Lower(s[i + 3]) == 'i') {
      length = i + 8;
      return MatchWord(s, i, "infinity") == 8;
    }
    length = i + 3;
    return true;
  }
  const std::size_t digits_start = i;
  bool hex = false;
  bool digit = false;
  if (i < s.size() && s[i] == '0') {
    ++i;
    if (i < s.size() && Lower(s[i]) == 'x') {
      ++i;
      hex = true;
    } else {
      digit = true;
    }
  }
  const char exponent = hex ? 'p' : 'e';
  bool point = false;
  bool in_exponent = false;
  while (i < s.size()) {
    const char c = s[i];
    if (hex && !in_exponent ? IsHexDigit(c) : IsDigit(c)) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (in_exponent && Lower(s[i - 1]) == exponent && (c == '+' || c == '-')) {
    } else if (digit && !in_exponent && Lower(c) == exponent) {
      in_exponent = point = true;
    } else {
      break;
    }
    ++i;
  }
  length = i;
  const std::string_view run = s.substr(digits_start, i - digits_start);
  return !(run.size() == 2 && hex);  // "0x" alone
}

// One "%lf" at text[pos...]: skips white space, takes a number run and
// converts it with strtod; false when the run is refused or strtod converts
// none of it.
bool ReadNumber(std::string_view text, std::size_t& pos, double& value) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  std::size_t length = 0;
  if (!TakeNumber(text.substr(pos), length)) return false;
  const std::string number(text.substr(pos, length));
  char* end = nullptr;
  value = std::strtod(number.c_str(), &end);
  if (end == number.c_str()) return false;
  pos += length;
  return true;
}

int ReadPairsSimply(std::string_view text, nms::plot::Bounds& b) {
  int count = 0;
  std::size_t pos = 0;
  double x, y;
  while (ReadNumber(text, pos, x) && ReadNumber(text, pos, y)) {
    ++count;
    if (!b.seeded) {
      b.seeded = true;
      b.xmin = b.xmax = x;
      b.ymin = b.ymax = y;
    } else {
      if (b.xmin > x) b.xmin = x;
      if (x > b.xmax) b.xmax = x;
      if (b.ymin > y) b.ymin = y;
      if (y > b.ymax) b.ymax = y;
    }
  }
  return count;
}

int ReadPairsFromMemory(std::string_view text, nms::plot::Bounds& b) {
  if (text.empty()) {
    std::FILE* in = std::tmpfile();
    Check(in != nullptr, "no temporary file");
    const int count = nms::plot::ReadPairs(in, b);
    std::fclose(in);
    return count;
  }
  std::string copy(text);
  std::FILE* in = fmemopen(copy.data(), copy.size(), "r");
  Check(in != nullptr, "fmemopen failed");
  const int count = nms::plot::ReadPairs(in, b);
  std::fclose(in);
  return count;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.size() * data[0] / 255;
  const std::string_view first = rest.substr(0, split);
  const std::string_view second = rest.substr(split);

  nms::plot::Bounds got, want;
  Check(ReadPairsFromMemory(first, got) == ReadPairsSimply(first, want),
        "first file: the pair counts differ");
  Check(ReadPairsFromMemory(second, got) == ReadPairsSimply(second, want),
        "second file: the pair counts differ");
  Check(got.seeded == want.seeded, "seeded differently");
  Check(SameBits(got.xmin, want.xmin) && SameBits(got.xmax, want.xmax) &&
            SameBits(got.ymin, want.ymin) && SameBits(got.ymax, want.ymax),
        "the bounds differ");
  (void)nms::plot::BoundsText(got);
  return 0;
}
