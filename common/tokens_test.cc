/*
 * Checks the white-space rule for every byte value, then holds the 64-byte masks to that rule, and
 * last compares the token walk and the token count with lists written out by hand.
 */
#include "common/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/tokens_fast.h"

namespace {

TEST(WhiteSpace, IsTheSixBytesOfTheCLocale) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool want = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    EXPECT_EQ(nms::common::text::IsSpace(c), want) << b;
  }
}

TEST(WhiteSpace, MasksFollowTheRuleForEveryByteInEveryPosition) {
  for (int b = 0; b < 256; ++b) {
    for (std::size_t at = 0; at < nms::common::text::kMaskBytes; ++at) {
      std::string block(nms::common::text::kMaskBytes, 'x');
      block[at] = static_cast<char>(b);
      // The one must be 64 bits wide before the shift, as `at` runs to 63; a tab at byte 40 must
      // set bit 40 alone, since the 'x' filler is not white space.
      const std::uint64_t want = nms::common::text::IsSpace(block[at]) ? std::uint64_t{1} << at : 0;
      ASSERT_EQ(nms::common::text::SpaceMask64(block.data()), want) << b << " at " << at;
    }
  }
}

struct TokensCase {
  std::string text;
  std::vector<std::string> tokens;
};

TEST(Tokens, AreTheRunsBetweenWhiteSpace) {
  // The explicit lengths keep the NUL inside the strings; it is not white space, so it does not
  // end a token.
  const TokensCase cases[] = {
      {"", {}},
      {" \t\n\v\f\r", {}},
      {"a", {"a"}},
      {"  2 Alpha\t2.5\n\n7.25\r\n-3 ", {"2", "Alpha", "2.5", "7.25", "-3"}},
      {std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}},
      {"\x1f\x7f \xff", {"\x1f\x7f", "\xff"}},
  };
  for (const TokensCase& c : cases) {
    std::vector<std::string> got;
    std::size_t pos = 0;
    for (std::string_view t = nms::common::text::NextToken(c.text, pos); !t.empty();
         t = nms::common::text::NextToken(c.text, pos)) {
      got.emplace_back(t);
    }
    EXPECT_EQ(got, c.tokens) << c.text;
    // The last, empty call has also skipped trailing white space.
    EXPECT_EQ(pos, c.text.size()) << c.text;
    const long long all = static_cast<long long>(c.tokens.size());
    EXPECT_EQ(nms::common::text::CountTokens(c.text, 0, 1000), all) << c.text;
    if (all > 0) {
      // With five tokens, a limit of 4 must stop the count at 4.
      EXPECT_EQ(nms::common::text::CountTokens(c.text, 0, all - 1), all - 1) << c.text;
    }
  }
}

}  // namespace
