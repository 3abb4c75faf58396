#include "temperature/cityfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using cityfile::Fault;

std::vector<cityfile::Record> ParseAll(const std::string& text, cityfile::Problem* problem) {
  std::vector<cityfile::Record> out;
  *problem = cityfile::ParseRecords(text, 1000, [&](int i, const cityfile::Record& r) {
    EXPECT_EQ(i, static_cast<int>(out.size()));
    out.push_back(r);
  });
  return out;
}

TEST(CityFile, ValuesAreSinglePrecisionWidened) {
  cityfile::Problem p;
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
  cityfile::Problem p;
  auto recs = ParseAll(" 2 Alpha\t2.5\n\n7.25\r\n-3 Beta 1 2\n3 trailing words are not read", &p);
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_STREQ(recs[1].name, "Beta");
  EXPECT_EQ(recs[1].t, 3.0f);
}

TEST(CityFile, NineteenCharacterNamesAreKeptTwentyAreRefused) {
  cityfile::Problem p;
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
  cityfile::Problem p;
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
                      BadText{"1 A inf 2 3", Fault::kNotFinite, 1, 2}));

TEST(CityFile, CountIsCheckedAgainstTheRecordsBeforeAnythingIsSized) {
  int count = -7;
  EXPECT_TRUE(cityfile::ScanCount("2 A 1 2 3 B 4 5 6", true, count).ok());
  EXPECT_EQ(count, 2);

  cityfile::Problem p = cityfile::ScanCount("1000000000 A 1 2 3 B 4 5", true, count);
  EXPECT_EQ(p.fault, Fault::kMissingRecord);
  EXPECT_EQ(p.record, 2);
  EXPECT_EQ(p.found, 1);

  EXPECT_EQ(cityfile::ScanCount("0", true, count).fault, Fault::kNoDataCities);
  EXPECT_TRUE(cityfile::ScanCount("0", false, count).ok());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cityfile::ScanCount("-3 A", false, count).fault, Fault::kCountNegative);
}

TEST(CityFile, ACountAboveTheCapacityIsRefused) {
  const cityfile::Problem p =
      cityfile::ParseRecords("3 A 1 2 3 B 1 2 3 C 1 2 3", 2, [](int, const cityfile::Record&) {});
  EXPECT_EQ(p.fault, Fault::kMissingRecord);
}

TEST(CityFile, DescriptionsNameFileRecordAndFault) {
  cityfile::Problem p;
  p.fault = Fault::kNotANumber;
  p.record = 3;
  p.field = 3;
  EXPECT_EQ(cityfile::Describe("initdata.dat", p),
            "initdata.dat, record 3: the y coordinate is not a number");
  p = cityfile::Problem{};
  p.fault = Fault::kCountNegative;
  EXPECT_EQ(cityfile::Describe("resdata.dat", p),
            "resdata.dat, record count: the record count is negative");
}

}  // namespace
