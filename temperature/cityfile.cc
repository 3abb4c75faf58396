#include "temperature/cityfile.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>

namespace cityfile {
namespace {

// White space as the "%s" and "%f" conversions skip it.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* FieldName(int field) {
  switch (field) {
    case 1: return "name";
    case 2: return "x coordinate";
    case 3: return "y coordinate";
    case 4: return "temperature";
    default: return "record count";
  }
}

}  // namespace

std::string_view Tokenizer::Next() {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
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
  // The fast path takes plain decimal numbers; from_chars rounds correctly,
  // exactly as strtof does, but knows no leading '+'.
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

Problem ScanCount(std::string_view text, bool need_cities, int& count) {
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
  long long seen = 0;
  while (seen < needed && !tokens.Next().empty()) ++seen;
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
      return where + "the name is longer than " + std::to_string(kMaxNameLength) +
             " characters";
    case Fault::kNotANumber:
      return where + "the " + FieldName(p.field) + " is not a number";
    case Fault::kNotFinite:
      return where + "the " + FieldName(p.field) + " is not a finite number";
  }
  return where;
}

}  // namespace cityfile
