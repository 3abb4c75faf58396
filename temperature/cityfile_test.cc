#include "temperature/cityfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/tokens.h"
#include "temperature/cityfile_internal.h"

namespace {

using nms::varmik::cityfile::Fault;

// The count at the head of `text` as a first read would have found it (0
// when there is none).
int HeadCount(const std::string& text) {
  std::size_t pos = text.size() - nms::varmik::cityfile::SkipByteOrderMark(text).size();
  int count = 0;
  if (!nms::varmik::cityfile::ParseInt(nms::common::text::NextToken(text, pos), count)) count = 0;
  return count;
}

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The records and the problem of one form of ParseRecordsWith.
struct Parsed {
  std::vector<nms::varmik::cityfile::Record> records;
  nms::varmik::cityfile::Problem problem;
};

template <class Parser>
Parsed ParseIn(Parser parse, const std::string& text, long long count) {
  Parsed out;
  auto visit = [&](int i, const nms::varmik::cityfile::Record& r) {
    EXPECT_EQ(i, static_cast<int>(out.records.size()));
    out.records.push_back(r);
  };
  out.problem = parse(
      text, count,
      [](void* context, int index, const nms::varmik::cityfile::Record& record) {
        (*static_cast<decltype(visit)*>(context))(index, record);
      },
      &visit);
  return out;
}

// Both forms of the record parser over `text`, which must give the same
// records (names up to their NUL, values bit for bit) and the same problem;
// the plain one's result is returned, and the public ParseRecordsWith and
// ParseRecords (whose visit is inlined) must give it as well.
Parsed ParseBoth(const std::string& text, long long count) {
  const Parsed plain = ParseIn(nms::varmik::cityfile::ParseRecordsWithPlain, text, count);
  const Parsed fast = ParseIn(nms::varmik::cityfile::ParseRecordsWithFast, text, count);
  const Parsed chosen = ParseIn(nms::varmik::cityfile::ParseRecordsWith, text, count);
  const Parsed visited = [&] {
    Parsed out;
    out.problem = nms::varmik::cityfile::ParseRecords(
        text, count, [&](int i, const nms::varmik::cityfile::Record& r) {
          EXPECT_EQ(i, static_cast<int>(out.records.size()));
          out.records.push_back(r);
        });
    return out;
  }();
  for (const Parsed* other : {&fast, &chosen, &visited}) {
    EXPECT_EQ(other->problem.fault, plain.problem.fault) << text;
    EXPECT_EQ(other->problem.record, plain.problem.record) << text;
    EXPECT_EQ(other->problem.field, plain.problem.field) << text;
    EXPECT_EQ(other->problem.found, plain.problem.found) << text;
    EXPECT_EQ(other->problem.expected, plain.problem.expected) << text;
    EXPECT_EQ(other->records.size(), plain.records.size()) << text;
    for (std::size_t i = 0; i < plain.records.size() && i < other->records.size(); ++i) {
      const nms::varmik::cityfile::Record& a = plain.records[i];
      const nms::varmik::cityfile::Record& b = other->records[i];
      EXPECT_STREQ(b.name, a.name) << text;
      EXPECT_EQ(Bits(b.x), Bits(a.x)) << text;
      EXPECT_EQ(Bits(b.y), Bits(a.y)) << text;
      EXPECT_EQ(Bits(b.t), Bits(a.t)) << text;
    }
  }
  return plain;
}

std::vector<nms::varmik::cityfile::Record> ParseAll(const std::string& text,
                                                    nms::varmik::cityfile::Problem* problem) {
  Parsed parsed = ParseBoth(text, HeadCount(text));
  *problem = parsed.problem;
  return parsed.records;
}

TEST(CityFile, ValuesAreSinglePrecisionWidened) {
  nms::varmik::cityfile::Problem p;
  auto recs = ParseAll("2\nAlpha 2.5 7.25 -3.0\nBeta 0.1 +1e1 0x1p-1\n", &p);
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_STREQ(recs[0].name, "Alpha");
  EXPECT_EQ(static_cast<double>(recs[0].x), 2.5);
  EXPECT_EQ(static_cast<double>(recs[0].y), 7.25);
  EXPECT_EQ(static_cast<double>(recs[0].t), -3.0);
  EXPECT_EQ(static_cast<double>(recs[1].x), static_cast<double>(0.1f));
  EXPECT_NE(static_cast<double>(recs[1].x), 0.1);
  EXPECT_EQ(recs[1].y, 10.0f);
  EXPECT_EQ(recs[1].t, 0.5f);
}

TEST(CityFile, OnlyTheOrderOfTokensCounts) {
  nms::varmik::cityfile::Problem p;
  auto recs = ParseAll(" 2 Alpha\t2.5\n\n7.25\r\n-3 Beta 1 2\n3 trailing words are not read", &p);
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_STREQ(recs[1].name, "Beta");
  EXPECT_EQ(recs[1].t, 3.0f);
}

TEST(CityFile, NineteenCharacterNamesAreKeptTwentyAreRefused) {
  nms::varmik::cityfile::Problem p;
  auto recs = ParseAll("1 Abcdefghijklmnopqrs 1 2 3", &p);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(std::strlen(recs[0].name), 19u);

  recs = ParseAll("2 A 1 2 3 Abcdefghijklmnopqrst 1 2 3", &p);
  EXPECT_EQ(p.fault, Fault::kNameTooLong);
  EXPECT_EQ(p.record, 2);
  EXPECT_EQ(recs.size(), 1u);
}

struct BadText {
  const char* text;
  Fault fault;
  long long record;
  int field;
};

void PrintTo(const BadText& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CityFileFaults : public ::testing::TestWithParam<BadText> {};

TEST_P(CityFileFaults, AreFoundAndLocated) {
  const BadText& c = GetParam();
  nms::varmik::cityfile::Problem p;
  ParseAll(c.text, &p);
  EXPECT_EQ(p.fault, c.fault) << c.text;
  EXPECT_EQ(p.record, c.record) << c.text;
  EXPECT_EQ(p.field, c.field) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CityFileFaults,
    ::testing::Values(BadText{"", Fault::kCountNotInteger, 0, 0},
                      BadText{"two A 1 2 3", Fault::kCountNotInteger, 0, 0},
                      BadText{"2.0 A 1 2 3", Fault::kCountNotInteger, 0, 0},
                      BadText{"99999999999 A 1 2 3", Fault::kCountNotInteger, 0, 0},
                      BadText{"-1", Fault::kCountNegative, 0, 0},
                      BadText{"2 A 1 2 3 B 1 2", Fault::kMissingRecord, 2, 4},
                      BadText{"1 A 1 x 3", Fault::kNotANumber, 1, 3},
                      BadText{"1 A 1 2.5abc 3", Fault::kNotANumber, 1, 3},
                      BadText{"1 A 1e39 2 3", Fault::kNotFinite, 1, 2},
                      BadText{"1 A 1 2 nan", Fault::kNotFinite, 1, 4},
                      BadText{"1 A inf 2 3", Fault::kNotFinite, 1, 2},
                      // Bytes that a terminal takes as commands: ESC, BEL, any
                      // other byte below 0x20 (NUL among them) and DEL.
                      BadText{"1 A\x1b]0;pwned\x07 1 2 3", Fault::kNameControl, 1, 1},
                      BadText{"2 A 1 2 3 B\x1b[2J 1 2 3", Fault::kNameControl, 2, 1},
                      BadText{"1 \x01 1 2 3", Fault::kNameControl, 1, 1},
                      BadText{"1 Ab\x1f 1 2 3", Fault::kNameControl, 1, 1},
                      BadText{"1 A\x7f 1 2 3", Fault::kNameControl, 1, 1},
                      // A byte-order mark is skipped only at the head.
                      BadText{"\xEF\xBB\xBF"
                              "x 1 2 3",
                              Fault::kCountNotInteger, 0, 0},
                      BadText{" \xEF\xBB\xBF"
                              "1 A 1 2 3",
                              Fault::kCountNotInteger, 0, 0}));

TEST(CityFile, NulInANameIsAControlCharacter) {
  const std::string text("1 A\0B 1 2 3", 11);
  nms::varmik::cityfile::Problem p;
  ParseAll(text, &p);
  EXPECT_EQ(p.fault, Fault::kNameControl);
  p.record = 1;
  p.field = 1;
  EXPECT_EQ(nms::varmik::cityfile::Describe("initdata.dat", p),
            "initdata.dat, record 1: the name holds a control character");
}

TEST(CityFile, AByteOrderMarkAtTheHeadIsSkipped) {
  const std::string text =
      "\xEF\xBB\xBF"
      "2\nAlpha 2.5 7.25 -3\n\xC3\x85"
      "bo 1 2 3\n";
  int count = 0;
  ASSERT_TRUE(nms::varmik::cityfile::ScanCount(text, true, count).ok());
  EXPECT_EQ(count, 2);
  nms::varmik::cityfile::Problem p;
  const auto recs = ParseAll(text, &p);
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_STREQ(recs[0].name, "Alpha");
  EXPECT_STREQ(recs[1].name,
               "\xC3\x85"
               "bo");  // bytes above 0x7f are kept
  // Only a whole mark is skipped.
  EXPECT_EQ(nms::varmik::cityfile::SkipByteOrderMark("\xEF\xBB"
                                                     "1"),
            "\xEF\xBB"
            "1");
  EXPECT_EQ(nms::varmik::cityfile::SkipByteOrderMark("\xEF\xBB\xBF"), "");
}

TEST(CityFile, CountIsCheckedAgainstTheRecordsBeforeAnythingIsSized) {
  int count = -7;
  EXPECT_TRUE(nms::varmik::cityfile::ScanCount("2 A 1 2 3 B 4 5 6", true, count).ok());
  EXPECT_EQ(count, 2);

  nms::varmik::cityfile::Problem p =
      nms::varmik::cityfile::ScanCount("1000000000 A 1 2 3 B 4 5", true, count);
  EXPECT_EQ(p.fault, Fault::kMissingRecord);
  EXPECT_EQ(p.record, 2);
  EXPECT_EQ(p.found, 1);

  EXPECT_EQ(nms::varmik::cityfile::ScanCount("0", true, count).fault, Fault::kNoDataCities);
  EXPECT_TRUE(nms::varmik::cityfile::ScanCount("0", false, count).ok());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(nms::varmik::cityfile::ScanCount("-3 A", false, count).fault, Fault::kCountNegative);
}

TEST(CityFile, ACountOtherThanTheOneCountedBeforeIsAChangedFile) {
  // Above the count the vectors were sized for, or below it (the entries
  // between the two counts would never be written): nothing is visited.
  for (const long long expected : {2, 4}) {
    int visited = 0;
    const nms::varmik::cityfile::Problem p = nms::varmik::cityfile::ParseRecords(
        "3 A 1 2 3 B 1 2 3 C 1 2 3", expected,
        [&](int, const nms::varmik::cityfile::Record&) { ++visited; });
    EXPECT_EQ(p.fault, Fault::kFileChanged) << expected;
    EXPECT_EQ(p.record, 0);
    EXPECT_EQ(p.found, 3);
    EXPECT_EQ(p.expected, expected);
    EXPECT_EQ(visited, 0);
  }
  nms::varmik::cityfile::Problem p;
  p.fault = Fault::kFileChanged;
  p.found = 2;
  p.expected = 5;
  EXPECT_EQ(nms::varmik::cityfile::Describe("resdata.dat", p),
            "resdata.dat, record count: the file changed while it was being read: the count "
            "was 5, now it is 2");
  p.record = 4;
  EXPECT_EQ(nms::varmik::cityfile::Describe("resdata.dat", p),
            "resdata.dat, record 4: the file changed while it was being read: the record is gone");
}

TEST(CityFile, DescriptionsNameFileRecordAndFault) {
  nms::varmik::cityfile::Problem p;
  p.fault = Fault::kNotANumber;
  p.record = 3;
  p.field = 3;
  EXPECT_EQ(nms::varmik::cityfile::Describe("initdata.dat", p),
            "initdata.dat, record 3: the y coordinate is not a number");
  p = nms::varmik::cityfile::Problem{};
  p.fault = Fault::kCountNegative;
  EXPECT_EQ(nms::varmik::cityfile::Describe("resdata.dat", p),
            "resdata.dat, record count: the record count is negative");
  p = nms::varmik::cityfile::Problem{};
  p.fault = Fault::kNameTooLong;
  p.record = 2;
  EXPECT_EQ(nms::varmik::cityfile::Describe("resdata.dat", p),
            "resdata.dat, record 2: the name is longer than 19 bytes");
  p = nms::varmik::cityfile::Problem{};
  p.fault = Fault::kTooLarge;
  p.found = 1049600;
  EXPECT_EQ(nms::varmik::cityfile::Describe("initdata.dat", p),
            "initdata.dat: the file is too large: more than 1049600 bytes before the end of its "
            "records");
  p.found = 0;
  EXPECT_EQ(nms::varmik::cityfile::Describe("initdata.dat", p),
            "initdata.dat: the file is too large to be held in memory");
}

// ---------------------------------------------------------------------------
// The fast form of the readers against the plain form (and the plain form
// against the library functions it states the behaviour by).

// strtof on the whole token, as "%f" reads a white-space delimited word.
bool StrtofWhole(const std::string& token, float* value) {
  char* end = nullptr;
  *value = std::strtof(token.c_str(), &end);
  return !token.empty() && end == token.c_str() + token.size();
}

// Tokens of every shape the float readers meet: plain decimals of all
// lengths, signs, exponents, the limits of exactness (2^24, 10^10), ties,
// overflow and underflow, and broken numbers.
std::vector<std::string> FloatTokens() {
  std::vector<std::string> tokens = {
      "0",
      "-0",
      "+0",
      "0.",
      ".0",
      "-.0",
      "+.5",
      ".",
      "-",
      "+",
      "+-1",
      "-+1",
      "--1",
      "++1",
      "1e",
      "1e+",
      "1e-",
      "1E5",
      "1.5e-3",
      "-2.5E+2",
      "1e10",
      "1e11",
      "1e-10",
      "1e-11",
      "16777215",
      "16777216",
      "16777217",
      "16777219",
      "1677721.5",
      "1677721.6",
      "167772.17",
      "0.1",
      "0.2",
      "0.3",
      "-0.35",
      "12.34",
      "99999999",
      "9999999.9",
      ".12345678",
      "1234.5678",
      "00000001",
      "0000000.1",
      "00000000",
      "0.00000001",
      "5.",
      "-5.",
      "3.4028235e38",
      "3.4028236e38",
      "3.40282357e38",
      "1e39",
      "-1e39",
      "1e-46",
      "1e-45",
      "1.4e-45",
      "7e-46",
      "0.000000059604644775390625",
      "1.00000005960464477539",
      "0x1p-1",
      "0X1P3",
      "0x",
      "inf",
      "-inf",
      "+inf",
      "INF",
      "nan",
      "-nan",
      "infinity",
      "nan(1)",
      "1.2.3",
      "1..2",
      "..",
      "1,5",
      "1_0",
      "١",
      "\x80",
      "\xff"
      "1",
      "12a",
      "a12",
      "1e5x",
      "1.5f",
      "2.5abc",
      "0e999",
      "-0e-999",
      "1e99999",
      "123456789012345678901234",
  };
  std::mt19937 gen(20240607);
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + gen() % 10);
    return s;
  };
  for (int k = 0; k < 60000; ++k) {
    std::string t;
    const unsigned sign = gen() % 4;
    if (sign == 1) t += '-';
    if (sign == 2) t += '+';
    t += digits(static_cast<int>(gen() % 9));
    if (gen() % 3 != 0) t += '.' + digits(static_cast<int>(gen() % 9));
    if (gen() % 8 == 0) {
      t += gen() % 2 ? 'e' : 'E';
      if (gen() % 2) t += gen() % 2 ? '-' : '+';
      t += digits(static_cast<int>(gen() % 3));
    }
    if (!t.empty()) tokens.push_back(t);
  }
  // Bytes from the number alphabet in any order.
  const char alphabet[] = "0123456789.-+eEx";
  for (int k = 0; k < 20000; ++k) {
    std::string t;
    const int len = 1 + static_cast<int>(gen() % 10);
    for (int i = 0; i < len; ++i) t += alphabet[gen() % (sizeof alphabet - 1)];
    tokens.push_back(t);
  }
  return tokens;
}

TEST(CityFileFastPaths, FloatReadersGiveStrtofsResultBitForBit) {
  for (const std::string& token : FloatTokens()) {
    float want = 0.0f;
    const bool want_ok = nms::varmik::cityfile::ParseFloatPlain(token, want);
    float by_strtof = 0.0f;
    ASSERT_EQ(StrtofWhole(token, &by_strtof), want_ok) << '"' << token << '"';
    if (want_ok && !std::isnan(want)) {
      ASSERT_EQ(Bits(want), Bits(by_strtof)) << '"' << token << '"';
    }
    for (auto parse : {nms::varmik::cityfile::ParseFloatFast, nms::varmik::cityfile::ParseFloat}) {
      float got = 0.0f;
      ASSERT_EQ(parse(token, got), want_ok) << '"' << token << '"';
      if (want_ok && !std::isnan(want)) {
        ASSERT_EQ(Bits(got), Bits(want)) << '"' << token << '"';
      }
    }
    // The token inside a text, where the word-at-a-time path can read past
    // its end, and at the very end of a text.
    for (const std::string& text : {"1 " + token + "   \n 77777777", token}) {
      nms::varmik::cityfile::Tokenizer tokens(text);
      if (text != token) tokens.Next();
      float in_text = 0.0f;
      const auto n = tokens.NextFloat(in_text);
      ASSERT_EQ(n == nms::varmik::cityfile::Tokenizer::Number::kRead, want_ok)
          << '"' << token << '"';
      if (want_ok && !std::isnan(want)) {
        ASSERT_EQ(Bits(in_text), Bits(want)) << '"' << token << '"';
      }
      // And as a field of a record.
      ParseBoth("1 A 1 2 " + text.substr(text == token ? 0 : 2), 1);
    }
  }
}

TEST(CityFileFastPaths, ShortDecimalsOfEverySignificandAreStrtofs) {
  // Significands spread over [1, 2^24) with up to seven decimals: the range
  // where the readers scale by a product in place of a division.
  std::vector<std::uint32_t> significands = {1, 2, 5, 9, 10, 99, 16777213, 16777214, 16777215};
  for (std::uint32_t m = 3; m < (1u << 24); m += 997) significands.push_back(m);
  for (const std::uint32_t m : significands) {
    const std::string digits = std::to_string(m);
    for (std::size_t k = 1; k <= 7; ++k) {
      std::string token = digits;
      if (token.size() <= k) token.insert(0, k + 1 - token.size(), '0');
      token.insert(token.size() - k, ".");
      float want = 0.0f;
      ASSERT_TRUE(nms::varmik::cityfile::ParseFloatPlain(token, want)) << token;
      float got = 0.0f;
      ASSERT_TRUE(nms::varmik::cityfile::ParseFloatFast(token, got)) << token;
      ASSERT_EQ(Bits(got), Bits(want)) << token;
      const std::string text = token + " ";  // room for the word-at-a-time path
      nms::varmik::cityfile::Tokenizer tokens(text);
      ASSERT_EQ(tokens.NextFloat(got), nms::varmik::cityfile::Tokenizer::Number::kRead) << token;
      ASSERT_EQ(Bits(got), Bits(want)) << token;
    }
  }
}

TEST(CityFileFastPaths, ShortDecimalScalingIsTheFloatDivisionForEverySignificand) {
  // The fast reader scales M / 10^k (k = 1 .. 7) by a double product rounded
  // to float; M and 10^k are exact floats, so the float division is the
  // correctly rounded quotient. Every significand below 2^24, both signs.
  for (int k = 1; k <= nms::varmik::cityfile::kMaxReciprocalPower; ++k) {
    const float power = nms::varmik::cityfile::kExactPowersOfTen[k];
    for (std::uint32_t m = 1; m < nms::varmik::cityfile::kExactSignificandLimit; ++m) {
      const float want = static_cast<float>(m) / power;
      const float got = nms::varmik::cityfile::ScaleExactly(m, -k, false);
      if (Bits(got) != Bits(want)) {
        FAIL() << m << " / 10^" << k;
      }
      if (Bits(nms::varmik::cityfile::ScaleExactly(m, -k, true)) != Bits(-want)) {
        FAIL() << "-" << m << " / 10^" << k;
      }
    }
  }
}

TEST(CityFileFastPaths, CoordinateLinesArePrintfsBitForBit) {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               0.001f,
                               -0.001f,
                               0.004f,
                               0.005f,
                               -0.005f,
                               0.015f,
                               0.125f,
                               0.375f,
                               2.625f,
                               -2.625f,
                               1.0f / 3,
                               99999.99f,
                               99999.995f,
                               100000.0f,
                               9999.99f,
                               -9999.99f,
                               -9999.995f,
                               -10000.0f,
                               999.995f,
                               123456.78f,
                               1e-40f,
                               -1e-40f,
                               16777216.0f,
                               3.4028235e38f,
                               -3.4028235e38f,
                               4.5e13f,
                               9.0e13f,
                               -8.0e15f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
  // Every multiple of 1/8 near the field-width limits: exact ties.
  for (int k = -80000; k <= 80000; k += 7) values.push_back(static_cast<float>(k) / 8);
  std::mt19937 gen(7);
  for (int k = 0; k < 100000; ++k) {
    std::uint32_t u = static_cast<std::uint32_t>(gen());
    float f;
    std::memcpy(&f, &u, sizeof f);
    if (std::isfinite(f)) values.push_back(f);
    values.push_back(static_cast<float>(static_cast<int>(gen() % 4000000) - 2000000) / 100);
    values.push_back(static_cast<float>(static_cast<int>(gen() % 2000000) - 1000000) / 1000);
  }
  for (std::size_t k = 0; k + 1 < values.size(); ++k) {
    const float x = values[k], y = values[values.size() - 1 - k];
    char want[256];
    std::snprintf(want, sizeof want, "%-8.2f%-8.2f\n", static_cast<double>(x),
                  static_cast<double>(y));
    std::string got;
    nms::varmik::cityfile::AppendCoordinateLine(got, x, y);
    ASSERT_EQ(got, want) << x << " " << y;
  }
}

// Texts of random bytes with every kind of white space, long tokens and
// lengths around the 64-byte windows of the tokenizer.
std::vector<std::string> RandomTexts() {
  std::vector<std::string> texts = {"",
                                    " ",
                                    "a",
                                    " a ",
                                    std::string(64, 'x'),
                                    std::string(63, ' ') + "y",
                                    std::string(64, ' ') + "z",
                                    std::string(200, 'w') + " v",
                                    std::string(1, '\0')};
  const char alphabet[] = {'a',  '1',  '.',  '-',    ' ',    ' ',    '\t',   '\n',  '\v',
                           '\f', '\r', '\0', '\x80', '\xff', '\x08', '\x0e', '\x1f'};
  std::mt19937 gen(11);
  for (int k = 0; k < 3000; ++k) {
    std::string t;
    const int len = static_cast<int>(gen() % 300);
    const bool long_tokens = gen() % 4 == 0;
    for (int i = 0; i < len; ++i) {
      const char c = alphabet[gen() % sizeof alphabet];
      t += c;
      if (long_tokens && c == 'a') t += std::string(gen() % 100, 'b');
    }
    texts.push_back(t);
  }
  return texts;
}

TEST(CityFileFastPaths, TokenizerFindsTheTokensOfTheSimpleScan) {
  for (const std::string& text : RandomTexts()) {
    nms::varmik::cityfile::Tokenizer tokens(text);
    std::size_t pos = 0;
    for (;;) {
      const std::string_view want = nms::common::text::NextToken(text, pos);
      const std::string_view got = tokens.Next();
      ASSERT_EQ(got, want);
      ASSERT_EQ(got.data() - text.data(), want.data() - text.data());
      if (want.empty()) break;
      ASSERT_EQ(tokens.Position(), pos);
    }
    ASSERT_TRUE(tokens.Next().empty());
  }
}

// A record's tokens at once, from every place a record may start (the start
// of the text or the byte after a token), as the simple scan finds them one
// by one.
TEST(CityFileFastPaths, RecordTokensAreTheTokensOfTheSimpleScan) {
  using nms::varmik::cityfile::Tokenizer;
  for (const std::string& text : RandomTexts()) {
    Tokenizer skipped(text);
    for (;;) {
      Tokenizer tokens = skipped;
      std::size_t pos = tokens.Position();
      std::string_view got[Tokenizer::kRecordTokens];
      const int found = tokens.NextRecord(got);
      int want_found = 0;
      for (int k = 0; k < Tokenizer::kRecordTokens; ++k) {
        const std::string_view want = nms::common::text::NextToken(text, pos);
        if (want.empty()) break;
        ++want_found;
        ASSERT_LT(k, found);
        ASSERT_EQ(got[k], want);
        ASSERT_EQ(got[k].data() - text.data(), want.data() - text.data());
      }
      ASSERT_EQ(found, want_found);
      if (found == Tokenizer::kRecordTokens) {
        ASSERT_EQ(tokens.Position(), pos);
      }
      if (skipped.Next().empty()) break;
    }
  }
}

TEST(CityFileFastPaths, TokenCountsStopAtTheLimit) {
  for (const std::string& text : RandomTexts()) {
    long long all = 0;
    std::size_t pos = 0;
    while (!nms::common::text::NextToken(text, pos).empty()) ++all;
    for (long long limit : {0LL, 1LL, all / 2, all, all + 1, 1LL << 40}) {
      ASSERT_EQ(nms::common::text::CountTokens(text, 0, limit), std::min(all, limit));
      ASSERT_EQ(nms::varmik::cityfile::CountTokensFast(text, 0, limit), std::min(all, limit));
    }
    // From the end of the first token on.
    nms::varmik::cityfile::Tokenizer tokens(text);
    if (!tokens.Next().empty()) {
      ASSERT_EQ(nms::common::text::CountTokens(text, tokens.Position(), 1LL << 40), all - 1);
      ASSERT_EQ(nms::varmik::cityfile::CountTokensFast(text, tokens.Position(), 1LL << 40),
                all - 1);
    }
  }
}

// The fast form's name check, a word at a time where the text holds a whole
// record past the name's start, against the plain one: every byte that is
// not white space at every place of names of every length up to one too
// long, alone and after a high byte (whose borrow must not reach a
// neighbour), with the text ending just after the record or well after it.
TEST(CityFileFastPaths, NameChecksAgreeForEveryByteAtEveryPlace) {
  for (std::size_t len = 1; len <= nms::varmik::cityfile::kMaxNameLength + 1; ++len) {
    for (std::size_t at = 0; at < len; ++at) {
      for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if (nms::common::text::IsSpace(c)) continue;
        for (const char before : {'n', '\x80', '\xff'}) {
          std::string name(len, 'n');
          name[at] = c;
          if (at > 0) name[at - 1] = before;
          for (const char* tail : {" 1 2 3", " 1 2 3                         "}) {
            ParseBoth("1 " + name + tail, 1);
          }
        }
      }
    }
  }
}

TEST(CityFileFastPaths, ScanCountAndParseRecordsAgreeOnLongFiles) {
  // Records spread over windows in every alignment, the last one at the very
  // end of the text.
  std::mt19937 gen(3);
  for (int n : {1, 2, 3, 5, 8, 13, 100, 1000}) {
    std::string text = std::to_string(n);
    std::vector<std::string> want;
    for (int i = 0; i < n; ++i) {
      const std::string name = "C" + std::string(gen() % 19, 'n');
      want.push_back(name);
      text += (gen() % 2 ? "\n" : " \t ") + name + " " + std::to_string(gen() % 900 / 100.0) + " " +
              std::to_string(-static_cast<int>(gen() % 500)) + "." + std::to_string(gen() % 10) +
              " " + std::to_string(gen() % 10);
    }
    int count = 0;
    ASSERT_TRUE(nms::varmik::cityfile::ScanCount(text, true, count).ok());
    ASSERT_EQ(count, n);
    std::vector<std::string> names;
    const Parsed parsed = ParseBoth(text, count);
    ASSERT_TRUE(parsed.problem.ok());
    for (const nms::varmik::cityfile::Record& r : parsed.records) names.push_back(r.name);
    ASSERT_EQ(names, want);
    // One token short: both find the same missing record.
    const std::string shorter = text.substr(0, text.find_last_of(" \t\n"));
    const nms::varmik::cityfile::Problem q = nms::varmik::cityfile::ScanCount(shorter, true, count);
    ASSERT_EQ(q.fault, Fault::kMissingRecord);
    ASSERT_EQ(q.record, n);
    const nms::varmik::cityfile::Problem r = ParseBoth(shorter, n).problem;
    ASSERT_EQ(r.fault, Fault::kMissingRecord);
    ASSERT_EQ(r.record, n);
  }
}

// ScanCount spared its count by ReadCityText's records_seen judges every
// text as the full count does: files of more than one read's chunk, whole,
// cut inside or just after the last record, with records past the count, a
// byte-order mark, a last record that reaches the end of the file.
TEST(CityFile, ScanCountAfterTheReadJudgesAsTheFullCount) {
  std::mt19937 gen(11);
  std::string records;
  constexpr int kRecords = 90000;  // about 2 MiB of text
  for (int i = 0; i < kRecords; ++i) {
    records += "City" + std::to_string(i) + " " + std::to_string(gen() % 1000 / 100.0) + " " +
               std::to_string(gen() % 1000 / 10.0) + (i % 7 ? " 1.5\n" : "\t-2\n");
  }
  struct Case {
    const char* what;
    std::string text;
    bool seen;  // what ReadCityText must tell
  };
  const std::string head = std::to_string(kRecords) + "\n";
  const std::string last_token_cut = records.substr(0, records.size() - 2);
  const std::vector<Case> cases = {
      {"whole", head + records, true},
      {"no line end after the last record", head + records.substr(0, records.size() - 1), true},
      {"the last token cut short", head + last_token_cut, true},
      {"one record short", head + records.substr(0, records.rfind("City")), false},
      {"the last record cut short", head + records.substr(0, records.rfind(' ')), false},
      {"records past the count", std::to_string(kRecords - 1000) + "\n" + records, true},
      {"a byte-order mark", "\xEF\xBB\xBF" + head + records, true},
      {"a larger count", std::to_string(kRecords + 1) + "\n" + records, false},
      {"a negative count", "-5\n" + records, false},
  };
  for (const Case& c : cases) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(c.text.data(), 1, c.text.size(), f), c.text.size());
    std::rewind(f);
    nms::varmik::cityfile::CityTextBuffer text;
    int read_error = 0;
    bool seen = true;
    ASSERT_TRUE(nms::varmik::cityfile::ReadCityText(f, text, read_error, &seen).ok()) << c.what;
    std::fclose(f);
    ASSERT_EQ(read_error, 0);
    EXPECT_EQ(seen, c.seen) << c.what;
    for (const bool need_cities : {false, true}) {
      int full_count = -1, spared_count = -1;
      const nms::varmik::cityfile::Problem full =
          nms::varmik::cityfile::ScanCount(text.view(), need_cities, full_count);
      const nms::varmik::cityfile::Problem spared =
          nms::varmik::cityfile::ScanCount(text.view(), need_cities, spared_count, seen);
      EXPECT_EQ(spared.fault, full.fault) << c.what;
      EXPECT_EQ(spared.record, full.record) << c.what;
      EXPECT_EQ(spared.found, full.found) << c.what;
      EXPECT_EQ(spared_count, full_count) << c.what;
    }
  }
}

}  // namespace
