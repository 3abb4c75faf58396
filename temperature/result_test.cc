// The result table: exact bytes of header and rows, as printed by PrintResult
// and by a whole varmik run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "temperature/map_fixture.h"
#include "temperature/varmik.h"
#include "testing/child.h"

namespace {

using nms::test_support::RunChild;

// The last two titles overflow their %10s fields, so the line is 9 + 12 + 6 + 2 + 11 + 1 + 12 = 53
// characters between its two newlines.
const std::string kHeader = "\nCity name        xcrd  ycrd  Real. temp. Estim. temp.\n";

// Runs PrintResult in a child process on the given rows and returns what it
// printed.
std::string PrintTable(const std::vector<std::string>& names, std::vector<double> x,
                       std::vector<double> y, std::vector<double> t, std::vector<double> c) {
  // The extra byte keeps the table non-empty when there are no names. Each name must fit in
  // kNameRecordSize with its terminator; the X filling would show in the output if printing ran
  // past it.
  std::vector<char> table(names.size() * kNameRecordSize + 1, 'X');
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The bytes after the terminator are left as garbage: they carry no meaning.
    std::memcpy(&table[i * kNameRecordSize], names[i].c_str(), names[i].size() + 1);
  }
  const nms::test_support::ChildResult r = RunChild([&] {
    using nms::varmik::map_fixture::Vec;
    PrintResult(static_cast<int>(names.size()), Vec(x), Vec(y), Vec(t), Vec(c),
                reinterpret_cast<NameTable>(table.data()));
  });
  // A non-fatal check, because a fatal gtest assertion cannot be used in a function that returns a
  // value; the callers still compare whatever was printed.
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  return r.out;
}

TEST(PrintResult, NoCheckCitiesPrintsTheHeaderAlone) {
  EXPECT_EQ(PrintTable({}, {}, {}, {}, {0, 0, 0, 0, 0, 0}), kHeader);
  EXPECT_EQ(kHeader.size(), 1 + 53 + 1u);
}

// Only the constant coefficient is set, so the estimate is -2.9 wherever the city lies.
TEST(PrintResult, RowColumnsFollowTheFieldWidths) {
  // Alpha at (2.5, 7.25), observed -3.0, estimate -2.9: the fields at
  // positions 18-21, 24-27, 32-36 and 43-47 (counted from 1).
  const std::string out = PrintTable({"Alpha"}, {2.5}, {7.25}, {-3.0}, {0, 0, 0, 0, 0, -2.9});
  // Fields of 15, 5, 5, 8 and 10 characters with four separating spaces make 47, plus the newline.
  const std::string row = "Alpha            2.50  7.25    -3.00      -2.90\n";
  EXPECT_EQ(out, kHeader + row);
  ASSERT_EQ(row.size(), 47 + 1u);
  EXPECT_EQ(row.substr(0, 15), "Alpha          ");
  // substr counts from 0, so offset 17 is position 18; position 17 holds the blank that stands for
  // a plus sign.
  EXPECT_EQ(row.substr(17, 4), "2.50");
  EXPECT_EQ(row.substr(23, 4), "7.25");
  EXPECT_EQ(row.substr(31, 5), "-3.00");
  EXPECT_EQ(row.substr(42, 5), "-2.90");
}

TEST(PrintResult, RowCases) {
  struct Case {
    const char* what;
    std::string name;
    double x, y, t;
    std::vector<double> c;
    std::string row;
  };
  // As a surface this is 0.5x² - 0.25y² + 0.25xy + x - 0.5y + 2. At (-1.5, 3) it gives 1.125 -
  // 2.25 - 1.125 - 1.5 - 1.5 + 2 = -3.25, the estimate of the first case.
  const std::vector<double> kSurface = {0.5, -0.25, 0.25, 1.0, -0.5, 2.0};
  const Case cases[] = {
      {"a negative x takes the sign position, the row keeps its width", "Neg", -1.5, 3, -3.5,
       kSurface, "Neg             -1.50  3.00    -3.50      -3.25\n"},
      {"a name of 19 characters is printed whole and shifts the row", "Abcdefghijklmnopqrs", 4, 4,
       11.5, kSurface, "Abcdefghijklmnopqrs  4.00  4.00    11.50      12.00\n"},
      {"a value wider than its field widens the row",
       "Wide",
       123.5,
       0.25,
       1,
       {0, 0, 0, 0, 0, 1},
       "Wide             123.50  0.25     1.00       1.00\n"},
      {"the estimate at (1, 0) is c0 + c3 + c5",
       "Unit",
       1,
       0,
       0,
       {1, 2, 3, 4, 5, 6},
       "Unit             1.00  0.00     0.00      11.00\n"},
      {"large positive values get a blank sign position",
       "Big",
       9,
       16,
       99.99,
       {0, 0, 0, 0, 0, 1234.5},
       "Big              9.00  16.00    99.99    1234.50\n"},
  };
  // Each case prints a table of its own, so a row that is shifted or widened cannot affect another
  // case.
  for (const Case& k : cases) {
    EXPECT_EQ(PrintTable({k.name}, {k.x}, {k.y}, {k.t}, k.c), kHeader + k.row) << k.what;
  }
}

// Every value differs between the rows, so a swapped record or column changes the text; zero
// coefficients keep the estimates at 0.00.
TEST(PrintResult, RowsComeInRecordOrder) {
  const std::string out =
      PrintTable({"First", "Second", "Third"}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(out, kHeader +
                     "First            1.00  4.00     7.00       0.00\n"
                     "Second           2.00  5.00     8.00       0.00\n"
                     "Third            3.00  6.00     9.00       0.00\n");
}

TEST(VarmikTable, ShowsObservedBesideFittedTemperatures) {
  // The data cities lie exactly on a quadratic surface, so the estimates are
  // that surface's values at the check cities.
  nms::test_support::ScratchDir dir;
  // The city files must be in the directory before the program is run there.
  nms::varmik::map_fixture::WriteCities(dir, nms::varmik::map_fixture::ExactDataCities(),
                                        nms::varmik::map_fixture::ExactCheckCities());
  const nms::test_support::ChildResult r =
      nms::varmik::map_fixture::RunVarmikIn(dir, nms::varmik::map_fixture::RunEnv(dir, dir.path()));
  // Fatal, since the exit status and output checked below mean little unless the program ended
  // normally.
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 can match only there, so this tests that the output starts
  // with the coefficient heading.
  EXPECT_EQ(r.out.rfind("coef= \n", 0), 0u) << r.out;
  // Alpha shows that the estimate is not a copy of the observed value: at (2.5, 7.25) the surface
  // gives 3.125 - 13.140625 + 4.53125 + 2.5 - 3.625 + 2 = -4.609375, printed as -4.61 beside
  // -3.00.
  EXPECT_EQ(nms::varmik::map_fixture::TablePart(r.out),
            kHeader +
                "Alpha            2.50  7.25    -3.00      -4.61\n"
                "Minus           -1.50  3.00    -3.50      -3.25\n"
                "Abcdefghijklmnopqrs  4.00  4.00    11.50      12.00\n");
}

}  // namespace
