// Internal to common: not installed.
//
// The white-space rule and the tokenizer of the system's text files: a token is a run of bytes
// other than white space, and only the order of the tokens counts.
#ifndef NMS_COMMON_TOKENS_H_
#define NMS_COMMON_TOKENS_H_

#include <cstddef>
#include <string_view>

namespace nms::common::text {

// White space as the "%s", "%d" and "%f" conversions skip it: isspace in the
// C locale (blank, tab, line feed, vertical tab, form feed, carriage return).
constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The offset of the first byte at or after `pos` that is not white space
// (text.size() when there is none).
inline std::size_t SkipSpace(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  return pos;
}

// The offset of the first white-space byte at or after `pos` (text.size()
// when there is none): the end of a token that starts at pos.
inline std::size_t SkipToken(std::string_view text, std::size_t pos) {
  while (pos < text.size() && !IsSpace(text[pos])) ++pos;
  return pos;
}

// The next token of `text` at or after `pos`, or an empty view (at the end
// of the text) when only white space is left; `pos` moves to the byte after
// it.
inline std::string_view NextToken(std::string_view text, std::size_t& pos) {
  const std::size_t start = SkipSpace(text, pos);
  pos = SkipToken(text, start);
  return text.substr(start, pos - start);
}

// How many tokens of `text` start at or after `pos`, where pos is 0 or the
// byte after a token, but at most `limit`: min(count, limit).
inline long long CountTokens(std::string_view text, std::size_t pos, long long limit) {
  long long count = 0;
  while (count < limit && !NextToken(text, pos).empty()) ++count;
  return count;
}

}  // namespace nms::common::text

#endif  // NMS_COMMON_TOKENS_H_
