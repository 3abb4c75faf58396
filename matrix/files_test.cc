#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/matfile.h"
#include "matrix/matutl02.h"
#include "testing/child.h"
#include "testing/test_matrices.h"

namespace {

using matutl02_detail::ChooseFileName;
using matutl02_detail::ParseMatrixText;
using nms_testing::FromRows;
using nms_testing::RunChild;
using nms_testing::SameBits;
using nms_testing::ScratchDir;

// putmat keeps nine significant digits: a relative error of half a unit in
// the ninth digit.
constexpr double kNineDigits = 5e-9;

TEST(Putmat, LayoutAndReport) {
  ScratchDir dir;
  auto r = RunChild([] {
    NRMat<double> a = FromRows({{1.5, 2}, {3, 4}});
    putmat(a, "m.txt");
  }, "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("m.txt"), "2  2\n             1.5 2 \n3 4 \n");
  EXPECT_EQ(r.out, "\n\nMatrix written in file m.txt\n=======\n");

  auto tall = RunChild([] {
    NRMat<double> a = FromRows({{1.0 / 3.0, -2e-7}, {123456789012.0, 0.0001}, {-0.0, 1e300}});
    putmat(a, "tall.txt");
  }, "", dir.path());
  EXPECT_EQ(dir.Read("tall.txt"),
            "3  2\n     0.333333333 -2e-07 \n1.23456789e+11 0.0001 \n-0 1e+300 \n");
  EXPECT_EQ(tall.out, "\n\n\nMatrix written in file tall.txt\n=======\n");

  auto empty = RunChild([] {
    NRMat<double> a(2, 0);
    putmat(a, "e.txt");
  }, "", dir.path());
  EXPECT_EQ(dir.Read("e.txt"), "2  0\n");
  EXPECT_EQ(empty.out, "Matrix written in file e.txt\n=======\n");

  // An existing file is emptied first.
  dir.Write("old.txt", std::string(500, 'x'));
  RunChild([] {
    NRMat<double> a = FromRows({{7}});
    putmat(a, "old.txt");
  }, "", dir.path());
  EXPECT_EQ(dir.Read("old.txt"), "1  1\n               7 \n");
}

TEST(Putmat, ElementsAreTheTextOfPercentNineG) {
  NRMat<double> a = nms_testing::RandomMatrix(3, 40, 17, -1e12, 1e12);
  for (int j = 0; j < 40; ++j) a[1][j] = std::ldexp(a[1][j], 3 * j - 100);
  std::string expected = "3  40\n";
  char buffer[64];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 40; ++j) {
      std::snprintf(buffer, sizeof buffer, i == 0 && j == 0 ? "%16.9g " : "%.9g ", a[i][j]);
      expected += buffer;
    }
    expected += "\n";
  }
  ScratchDir dir;
  RunChild([&] { putmat(a, "g.txt"); }, "", dir.path());
  EXPECT_EQ(dir.Read("g.txt"), expected);
}

TEST(Putmat2, LayoutAndFreeName) {
  ScratchDir dir;
  dir.Write("m.dat", "keep");
  auto r = RunChild([] {
    NRMat<double> a = FromRows({{1.5, 2}, {3, -4}});
    char* chosen = putmat2(a, "m.dat");
    std::printf("%s", chosen);
    delete[] chosen;
  }, "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "m1.dat");
  EXPECT_EQ(dir.Read("m.dat"), "keep");
  EXPECT_EQ(dir.Read("m1.dat"),
            "2 2\n   1.5000000000000000e+00    2.0000000000000000e+00 \n"
            "   3.0000000000000000e+00   -4.0000000000000000e+00 \n");

  RunChild([] {
    NRMat<double> a(2, 0);
    delete[] putmat2(a, "e.dat");
  }, "", dir.path());
  EXPECT_EQ(dir.Read("e.dat"), "2 0\n\n\n");
}

TEST(Putmat2, CannotOpenEndsWithStatusOne) {
  ScratchDir dir;
  auto r = RunChild([] {
    NRMat<double> a = FromRows({{1}});
    putmat2(a, "nodir/x.dat");
  }, "", dir.path());
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open file nodir/x.dat\n");
  EXPECT_EQ(r.out, "");
}

TEST(RoundTrip, Putmat2ThenGetmatIsBitForBit) {
  const double extremes[] = {
      0.0,          -0.0,           std::numeric_limits<double>::denorm_min(),
      -DBL_TRUE_MIN * 3, DBL_MIN,   -DBL_MIN,
      1e308,        -1e308,         DBL_MAX,
      -DBL_MAX,     1.0 / 3.0,      0.1,
      HUGE_VAL,     -HUGE_VAL,      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
      std::nextafter(1.0, 2.0),     4.9406564584124654e-324 * 12345,
  };
  const int n = static_cast<int>(sizeof extremes / sizeof extremes[0]);
  NRMat<double> a = nms_testing::RandomMatrix(5, n, 2024, -1e6, 1e6);
  for (int j = 0; j < n; ++j) a[0][j] = extremes[j];
  // Spread exponents over the whole range in row 1.
  for (int j = 0; j < n; ++j) a[1][j] = std::ldexp(a[1][j], (j * 97) % 2000 - 1000);

  ScratchDir dir;
  auto r = RunChild([&] {
    char* chosen = putmat2(a, "rt.dat");
    NRMat<double> b = getmat(chosen);
    delete[] chosen;
    std::printf("%s", SameBits(a, b) ? "same" : "different");
  }, "", dir.path());
  EXPECT_EQ(r.out, "same");
}

TEST(RoundTrip, PutmatThenGetmatKeepsNineDigits) {
  NRMat<double> a = nms_testing::RandomMatrix(7, 9, 99, -1e3, 1e3);
  a[0][0] = 1e-300;
  a[0][1] = -123456789.123;
  ScratchDir dir;
  RunChild([&] { putmat(a, "nine.txt"); }, "", dir.path());
  const auto parsed = ParseMatrixText(dir.Read("nine.txt"));
  ASSERT_EQ(parsed.fault, "");
  ASSERT_EQ(parsed.matrix.nrows(), 7);
  ASSERT_EQ(parsed.matrix.ncols(), 9);
  for (int i = 0; i < 7; ++i) {
    for (int j = 0; j < 9; ++j) {
      EXPECT_LE(std::fabs(parsed.matrix[i][j] - a[i][j]), kNineDigits * std::fabs(a[i][j]))
          << i << "," << j;
    }
  }
}

TEST(Getmat, NumbersMaySpreadOverLinesInAnyWay) {
  ScratchDir dir;
  dir.Write("spread.txt", "  2\n3 1 +2\r\n\n3\t4 5\f\v6e0 extra text is ignored");
  auto r = RunChild([] {
    NRMat<double> b = getmat("spread.txt");
    std::printf("%dx%d", b.nrows(), b.ncols());
    for (int i = 0; i < b.nrows(); ++i) {
      for (int j = 0; j < b.ncols(); ++j) std::printf(" %g", b[i][j]);
    }
  }, "", dir.path());
  EXPECT_EQ(r.out, "2x3 1 2 3 4 5 6");

  const auto empty = ParseMatrixText("2 0\n\n\n");
  EXPECT_EQ(empty.fault, "");
  EXPECT_EQ(empty.matrix.nrows(), 2);
  EXPECT_EQ(empty.matrix.ncols(), 0);
  // The largest matrix without columns, in the putmat layout (no row lines).
  const auto widest = ParseMatrixText("65536  0\n");
  EXPECT_EQ(widest.fault, "");
  EXPECT_EQ(widest.matrix.nrows(), 65536);
}

TEST(Getmat, RefusesTextsThatAreNotMatrixFiles) {
  struct Case {
    const char* text;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"", "the header has no row count"},
      {"  \n", "the header has no row count"},
      {"2", "the header has no column count"},
      {"x 2", "the row count \"x\" is not a non-negative integer"},
      {"-1 2 1 2", "the row count \"-1\" is not a non-negative integer"},
      {"-0 2", "the row count \"-0\" is not a non-negative integer"},
      {"2 -3", "the column count \"-3\" is not a non-negative integer"},
      {"2.5 2", "the row count \"2.5\" is not a non-negative integer"},
      {"2 2e1", "the column count \"2e1\" is not a non-negative integer"},
      {"99999999999 1", "the row count \"99999999999\" is too large"},
      {"2147483647 2147483647",
       "the size 2147483647 x 2147483647 has more elements than can be held"},
      {"2147483647 0", "the size 2147483647 x 0 has more rows than the 65536 a matrix "
                       "without columns may have"},
      {"65537 0", "the size 65537 x 0 has more rows than the 65536 a matrix without "
                  "columns may have"},
      {"2147483647 1 5",
       "the body holds 1 of the 2147483647 elements of a 2147483647 x 1 matrix"},
      {"2 2 1 2 3", "the body holds 3 of the 4 elements of a 2 x 2 matrix"},
      {"1 2 1 abc", "element 0,1 \"abc\" is not a number"},
      {"2 2 1 2 3 4x", "element 1,1 \"4x\" is not a number"},
      {"1 1 1e999", "element 0,0 \"1e999\" is out of the range of double"},
      {"1 1 -1e-400", "element 0,0 \"-1e-400\" is out of the range of double"},
      {"1 1 0x1p3", "element 0,0 \"0x1p3\" is not a number"},
      {"1 1 1.5e", "element 0,0 \"1.5e\" is not a number"},
      {"1 1 +-1", "element 0,0 \"+-1\" is not a number"},
      {"1 1 1,5", "element 0,0 \"1,5\" is not a number"},
      {"1 1 \x01\x02zz", "element 0,0 \"??zz\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseMatrixText(c.text);
    EXPECT_EQ(parsed.fault, c.fault);
    EXPECT_EQ(parsed.matrix.nrows(), 0);
  }
  const std::string long_token(100, '7');
  EXPECT_EQ(ParseMatrixText("1 1 " + long_token + "z").fault,
            "element 0,0 \"" + std::string(40, '7') + "...\" is not a number");
}

TEST(Getmat, FailuresEndOnStandardOutputWithAbort) {
  ScratchDir dir;
  dir.Write("short.dat", "2 2\n1 2 3\n");
  mkdir(dir.file("adir").c_str(), 0700);
  struct Case {
    const char* name;
    const char* out;
  };
  const std::vector<Case> cases = {
      {"missing.dat", "File  missing.dat could not be opened.\n\n"},
      {"short.dat",
       "File  short.dat is not a matrix file: the body holds 3 of the 4 elements of a 2 x 2 "
       "matrix.\n\n"},
      {"adir", "File  adir could not be read.\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = RunChild([&] { getmat(c.name); }, "", dir.path());
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.out, c.out);
  }

  auto put = RunChild([] {
    NRMat<double> a = FromRows({{1}});
    putmat(a, "nodir/p.txt");
  }, "", dir.path());
  EXPECT_EQ(put.signal, SIGABRT);
  EXPECT_EQ(put.out, "File  nodir/p.txt could not be opened.\n\n");
}

// Texts of random tokens drawn from the characters of numbers and a few
// others: each gives a complete matrix or a fault, never both or neither.
TEST(Getmat, RandomTextsGiveACompleteMatrixOrAFault) {
  const std::string alphabet = "0123456789+-.eEinfatx \n\t";
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> size(0, 4);
  int complete = 0;
  for (int trial = 0; trial < 5000; ++trial) {
    std::string text = std::to_string(size(gen)) + " " + std::to_string(size(gen)) + " ";
    if (trial % 7 == 0) text.clear();
    const int chars = length(gen);
    for (int c = 0; c < chars; ++c) text += alphabet[pick(gen)];
    const auto parsed = ParseMatrixText(text);
    if (parsed.fault.empty()) {
      ++complete;
      // The header it reports is the one in the text.
      std::istringstream header(text);
      int m = -1, n = -1;
      header >> m >> n;
      EXPECT_EQ(parsed.matrix.nrows(), m) << text;
      EXPECT_EQ(parsed.matrix.ncols(), n) << text;
    } else {
      EXPECT_EQ(parsed.matrix.nrows(), 0) << text;
    }
  }
  EXPECT_GT(complete, 100);
}

// Candidates tried for `name` when the files in `existing` are taken.
std::string Chosen(const char* name, const std::set<std::string>& existing) {
  const auto chosen =
      ChooseFileName(name, [&](const std::string& f) { return existing.count(f) > 0; });
  return chosen.fault.empty() ? chosen.name : "fault: " + chosen.fault;
}

TEST(Getfname, NumbersFromTheStem) {
  EXPECT_EQ(Chosen("mat.txt", {}), "mat.txt");
  EXPECT_EQ(Chosen("mat.txt", {"mat.txt"}), "mat1.dat");
  EXPECT_EQ(Chosen("mat.txt", {"mat.txt", "mat1.dat"}), "mat2.dat");
  EXPECT_EQ(Chosen("mat.txt", {"mat1.dat"}), "mat.txt");
  EXPECT_EQ(Chosen("results", {"results"}), "results1.dat");
  EXPECT_EQ(Chosen("run.old.dat", {"run.old.dat", "run1.dat"}), "run2.dat");
  EXPECT_EQ(Chosen("./m.dat", {"./m.dat", "1.dat"}), "2.dat");
  EXPECT_EQ(Chosen("", {}), "");
}

TEST(Getfname, RefusesNamesLongerThanNineteen) {
  const std::string nineteen(19, 'a');
  EXPECT_EQ(Chosen(nineteen.c_str(), {}), nineteen);
  EXPECT_EQ(Chosen((nineteen + "b").c_str(), {}),
            "fault: the name \"aaaaaaaaaaaaaaaaaaab\" is longer than 19 characters");
  // abcdefghijklmn9.dat is 19 characters, abcdefghijklmn10.dat 20.
  std::set<std::string> taken = {"abcdefghijklmn.x"};
  for (int k = 1; k <= 9; ++k) taken.insert("abcdefghijklmn" + std::to_string(k) + ".dat");
  EXPECT_EQ(Chosen("abcdefghijklmn.x", taken),
            "fault: the numbered name \"abcdefghijklmn10.dat\" would be longer than 19 characters");
  EXPECT_EQ(Chosen(nullptr, {}), "fault: no name given");

  // Every file taken: the search ends where the numbers get too long.
  int probes = 0;
  const auto all = ChooseFileName("abcdefghijkl.dat", [&](const std::string&) {
    ++probes;
    return true;
  });
  EXPECT_EQ(all.fault,
            "the numbered name \"abcdefghijkl1000.dat\" would be longer than 19 characters");
  EXPECT_EQ(probes, 1000);

  auto r = RunChild([&] { getfname((nineteen + "b").c_str()); });
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out,
            "File name error in getfname: the name \"aaaaaaaaaaaaaaaaaaab\" is longer than 19 "
            "characters\n");
}

TEST(Getfname, ProbesTheFileSystemAndReturnsAnOwnedString) {
  ScratchDir dir;
  dir.Write("m.dat", "");
  dir.Write("m1.dat", "");
  dir.Write("1.dat", "");
  auto r = RunChild([] {
    for (const char* name : {"m.dat", "x.dat", "./m.dat"}) {
      char* chosen = getfname(name);
      std::printf("%s|", chosen);
      delete[] chosen;
    }
  }, "", dir.path());
  EXPECT_EQ(r.out, "m2.dat|x.dat|2.dat|");
}

// Runs `body` without the right to read files of others: as root, the child
// first becomes the unprivileged user 65534 (the folder is opened to it).
nms_testing::ChildResult RunUnprivileged(const ScratchDir& dir,
                                         const std::function<void()>& body) {
  if (geteuid() == 0) chmod(dir.path().c_str(), 0755);
  return RunChild([&] {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(99);
    body();
  }, "", dir.path());
}

TEST(Getfname, UnreadableFileCountsAsFree) {
  ScratchDir dir;
  dir.Write("locked.dat", "secret");
  chmod(dir.file("locked.dat").c_str(), 0200);
  auto chosen = RunUnprivileged(dir, [] {
    char* name = getfname("locked.dat");
    std::printf("%s", name);
    delete[] name;
  });
  EXPECT_EQ(chosen.status, 0);
  EXPECT_EQ(chosen.out, "locked.dat");

  // putmat2 then tries to overwrite it and fails.
  auto written = RunUnprivileged(dir, [] {
    NRMat<double> a(1.0, 1, 1);
    putmat2(a, "locked.dat");
  });
  EXPECT_TRUE(written.exited);
  EXPECT_EQ(written.status, 1);
  EXPECT_EQ(written.err, "Cannot open file locked.dat\n");
  chmod(dir.file("locked.dat").c_str(), 0600);
  EXPECT_EQ(dir.Read("locked.dat"), "secret");
}

}  // namespace
