/*
 * Checks the heights parser on short texts held in memory, so no heights file is opened. Find
 * hands each text to FindHeights with the same two name tables, then has Describe turn the result
 * into a line, so that one call yields the fault, the heights and the message to compare. One test
 * feeds a sound text full of tolerated oddities; the other runs a table of failing texts and then
 * the two limits.
 */
#include "temperature/heights.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using nms::varmik::heights::CityNames;
using nms::varmik::heights::Fault;
using nms::varmik::heights::FindHeights;
using nms::varmik::heights::Problem;

// A name table of `names`.
struct Table {
  // The buffer starts all zero and a copy takes at most kNameRecordSize - 1 bytes, so each record
  // keeps a NUL at its end even when a name is too long and is cut. The spare record keeps the
  // buffer non-empty for an empty list.
  explicit Table(const std::vector<std::string>& names)
      : records((names.size() + 1) * kNameRecordSize, '\0') {
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::strncpy(table()[i], names[i].c_str(), kNameRecordSize - 1);
    }
  }
  // The result points into records, so it is valid only while this Table lives and records is not
  // resized.
  NameTable table() { return reinterpret_cast<NameTable>(records.data()); }
  std::vector<char> records;
};

struct Found {
  Problem problem;
  std::vector<std::vector<double>> metres;
  std::string description;
};

// The heights of the data cities Lugano, Sion and the check city Bern.
Found Find(const std::string& text) {
  static Table data({"Lugano", "Sion"});
  static Table check({"Bern"});
  const std::vector<CityNames> sets = {{"initdata.dat", 2, data.table()},
                                       {"resdata.dat", 1, check.table()}};
  Found f;
  f.problem = FindHeights(text, sets, f.metres);
  // Described while sets still exists: a kMissing problem holds an index into sets, which leads to
  // the file name in the message.
  f.description = nms::varmik::heights::Describe("heights.dat", sets, f.problem);
  return f;
}

TEST(Heights, ReadsEveryCityAndSkipsTheRest) {
  const Found f = Find(
      "\xEF\xBB\xBF# station heights\n"
      "\n"
      "Sion 482\r\n"
      "  Lugano\t273.5\n"
      "Zermatt 99999 ignored, no city of the run\n"
      "   # an indented comment\n"
      "Bern +5.4e2\n"
      "Sion 482.0\n");
  ASSERT_TRUE(f.problem.ok()) << f.description;
  ASSERT_EQ(f.metres.size(), 2u);
  // Heights follow the records, not the lines: Sion's line comes first, yet Lugano's 273.5 is at
  // index 0. Sion's second line repeats the same value, 482.0, and so is no fault.
  EXPECT_EQ(f.metres[0], (std::vector<double>{273.5, 482}));
  EXPECT_EQ(f.metres[1], (std::vector<double>{540}));
}

TEST(Heights, EveryFaultNamesTheCityAndTheLine) {
  const std::string all = "Lugano 273\nSion 482\nBern 540\n";
  struct Case {
    std::string text;
    Fault fault;
    const char* description;
  };
  const Case cases[] = {
      {"Lugano\nSion 482\nBern 540\n", Fault::kNoHeight,
       "heights.dat, line 1: Lugano has no height"},
      {"Lugano 273 m\n", Fault::kExtraField,
       "heights.dat, line 1: Lugano: more than a name and a height"},
      {"# head\nSion 48a2\n", Fault::kBadHeight,
       "heights.dat, line 2: the height of Sion is not a number of metres from -500 to 9000"},
      {"Sion 9000.5\n", Fault::kBadHeight,
       "heights.dat, line 1: the height of Sion is not a number of metres from -500 to 9000"},
      {"Sion -500.5\n", Fault::kBadHeight,
       "heights.dat, line 1: the height of Sion is not a number of metres from -500 to 9000"},
      {"Sion inf\n", Fault::kBadHeight,
       "heights.dat, line 1: the height of Sion is not a number of metres from -500 to 9000"},
      {"Sion nan\n", Fault::kBadHeight,
       "heights.dat, line 1: the height of Sion is not a number of metres from -500 to 9000"},
      {"Sion 0x10\n", Fault::kBadHeight,
       "heights.dat, line 1: the height of Sion is not a number of metres from -500 to 9000"},
      {"Sion +-5\n", Fault::kBadHeight,
       "heights.dat, line 1: the height of Sion is not a number of metres from -500 to 9000"},
      {all + "\nSion 1482\n", Fault::kTwoHeights,
       "heights.dat, line 5: Sion is given a second height, 1482 m (line 2: 482 m)"},
      {"Lugano 273\nBern 540\n", Fault::kMissing,
       "heights.dat: no height for Sion (initdata.dat, record 2)"},
      {"Sion 482\n", Fault::kMissing,
       "heights.dat: no height for Lugano (initdata.dat, record 1) and 1 more city"},
      {"Lugano 273\nSion 482\n", Fault::kMissing,
       "heights.dat: no height for Bern (resdata.dat, record 1)"},
      {"", Fault::kMissing,
       "heights.dat: no height for Lugano (initdata.dat, record 1) and 2 more cities"},
  };
  for (const Case& c : cases) {
    const Found f = Find(c.text);
    EXPECT_EQ(f.problem.fault, c.fault) << c.text;
    EXPECT_EQ(f.description, c.description) << c.text;
  }
  // The limits themselves are heights.
  EXPECT_TRUE(Find("Lugano -500\nSion 9000\nBern 0\n").problem.ok());
}

}  // namespace
