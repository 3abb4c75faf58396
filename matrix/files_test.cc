/*
 * Exercises the text-file side of the matrix code: putmat and putmat2 write a matrix, getmat reads
 * one back, and getfname picks a file name that is not taken. Calls that print, abort or exit go
 * through RunChild with a scratch folder as the working directory, and the test then compares the
 * signal or status, the captured output and the files left behind. ParseMatrix, ParseMatrixText
 * and ChooseFileName are called directly, because they return a fault as text instead of ending
 * the process. putmat, getmat and getfname are expected to fail with a message on standard output
 * and SIGABRT, while putmat2 fails with a message on standard error and status 1.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

using nms::matutl02::ChooseFileName;
using nms::matutl02::ParseMatrix;
using nms::matutl02::ParseMatrixText;
using nms::test_support::FileNames;
using nms::test_support::FromRows;
using nms::test_support::RunChild;
using nms::test_support::SameBits;
using nms::test_support::ScratchDir;

// putmat keeps nine significant digits: a relative error of half a unit in
// the ninth digit.
constexpr double kNineDigits = 5e-9;

// Fixes the putmat layout byte for byte: a header with two spaces between the counts, a first
// element padded to 16 characters, every later element unpadded, and a space after each element.
// The report on standard output starts with one newline per row written, so two rows give two and
// three rows give three.
TEST(Putmat, LayoutAndReport) {
  ScratchDir dir;
  auto r = RunChild(
      [] {
        NRMat<double> a = FromRows({{1.5, 2}, {3, 4}});
        putmat(a, "m.txt");
      },
      "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("m.txt"), "2  2\n             1.5 2 \n3 4 \n");
  EXPECT_EQ(r.out, "\n\nMatrix written in file m.txt\n=======\n");

  auto tall = RunChild(
      [] {
        NRMat<double> a = FromRows({{1.0 / 3.0, -2e-7}, {123456789012.0, 0.0001}, {-0.0, 1e300}});
        putmat(a, "tall.txt");
      },
      "", dir.path());
  EXPECT_EQ(dir.Read("tall.txt"),
            "3  2\n     0.333333333 -2e-07 \n1.23456789e+11 0.0001 \n-0 1e+300 \n");
  EXPECT_EQ(tall.out, "\n\n\nMatrix written in file tall.txt\n=======\n");

  // With no columns putmat writes the header alone: no row lines in the file and no row newlines
  // in the report. putmat2 differs here, as its own test shows.
  auto empty = RunChild(
      [] {
        NRMat<double> a(2, 0);
        putmat(a, "e.txt");
      },
      "", dir.path());
  EXPECT_EQ(dir.Read("e.txt"), "2  0\n");
  EXPECT_EQ(empty.out, "Matrix written in file e.txt\n=======\n");

  // An existing file is emptied first.
  dir.Write("old.txt", std::string(500, 'x'));
  RunChild(
      [] {
        NRMat<double> a = FromRows({{7}});
        putmat(a, "old.txt");
      },
      "", dir.path());
  EXPECT_EQ(dir.Read("old.txt"), "1  1\n               7 \n");
}

TEST(Putmat, ElementsAreTheTextOfPercentNineG) {
  NRMat<double> a = nms::test_support::RandomMatrix(3, 40, 17, -1e12, 1e12);
  // Scales row 1 by powers of two from 2^-100 at j = 0 to 2^17 at j = 39, so that %.9g has to
  // switch between plain and exponent notation within one row.
  for (int j = 0; j < 40; ++j) a[1][j] = std::ldexp(a[1][j], 3 * j - 100);
  std::string expected = "3  40\n";
  char buffer[64];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 40; ++j) {
      // Only the very first element of the file has a field width; a width on the first element of
      // each row would not match putmat.
      std::snprintf(buffer, sizeof buffer, i == 0 && j == 0 ? "%16.9g " : "%.9g ", a[i][j]);
      expected += buffer;
    }
    expected += "\n";
  }
  ScratchDir dir;
  RunChild([&] { putmat(a, "g.txt"); }, "", dir.path());
  EXPECT_EQ(dir.Read("g.txt"), expected);
}

// putmat2 must not touch an existing file: m.dat is taken, so the matrix goes to m1.dat and that
// name is returned. Each element has a width of 25 and 16 decimals, which makes 17 significant
// digits, enough to restore any finite double exactly.
TEST(Putmat2, LayoutAndFreeName) {
  ScratchDir dir;
  dir.Write("m.dat", "keep");
  auto r = RunChild(
      [] {
        NRMat<double> a = FromRows({{1.5, 2}, {3, -4}});
        char* chosen = putmat2(a, "m.dat");
        std::printf("%s", chosen);
        // The returned name belongs to the caller and was allocated with new[], so it is released
        // with delete[].
        delete[] chosen;
      },
      "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "m1.dat");
  EXPECT_EQ(dir.Read("m.dat"), "keep");
  EXPECT_EQ(dir.Read("m1.dat"),
            "2 2\n   1.5000000000000000e+00    2.0000000000000000e+00 \n"
            "   3.0000000000000000e+00   -4.0000000000000000e+00 \n");

  // putmat2 ends a line for every row even when there are no columns, so a 2 x 0 matrix gives the
  // header and two empty lines.
  RunChild(
      [] {
        NRMat<double> a(2, 0);
        delete[] putmat2(a, "e.dat");
      },
      "", dir.path());
  EXPECT_EQ(dir.Read("e.dat"), "2 0\n\n\n");
}

TEST(MatrixWriters, AFailedWriteIsAFailureAndTheOlderFileStaysWhole) {
  // Far more text than the file-size limit lets a file hold.
  constexpr rlim_t kFileSizeLimit = 4096;
  // 2000 elements take several times the 4096 bytes allowed, in either format, so neither writer
  // can finish.
  const NRMat<double> big = nms::test_support::RandomMatrix(200, 10, 5, -1, 1);
  const std::string older = "1  1\n               7 \n";
  const auto limited = [&](const std::function<void()>& write) {
    // write is captured by copy, so the returned callable does not depend on the temporary
    // std::function made for the call to limited.
    return [&, write] {
      // By default SIGXFSZ kills a process that writes past its file-size limit. With the signal
      // ignored the write fails with EFBIG instead, which is the "File too large" in the expected
      // messages.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{kFileSizeLimit, kFileSizeLimit};
      // Status 99 marks a failed setup, so it cannot be mistaken for the status 1 with which
      // putmat2 reports its own failure.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
      write();
    };
  };

  ScratchDir dir;
  dir.Write("m.txt", older);
  auto put = RunChild(limited([&] {
                        NRMat<double> a = big;
                        putmat(a, "m.txt");
                      }),
                      "", dir.path());
  EXPECT_EQ(put.signal, SIGABRT);
  // All 200 row newlines come out before the failure message, so the text on standard output does
  // not by itself show that a row reached the file.
  EXPECT_EQ(put.out, std::string(200, '\n') + "File  m.txt could not be written.\n\n");
  EXPECT_EQ(put.err, "File m.txt could not be written: File too large\n");
  EXPECT_EQ(dir.Read("m.txt"), older);

  auto put2 = RunChild(limited([&] {
                         NRMat<double> a = big;
                         putmat2(a, "m.dat");
                       }),
                       "", dir.path());
  EXPECT_TRUE(put2.exited);
  EXPECT_EQ(put2.status, 1);
  EXPECT_EQ(put2.err, "Cannot write file m.dat: File too large\n");
  EXPECT_EQ(put2.out, "");
  // Neither a partial m.dat nor any helper file may stay behind after the two failures.
  EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"m.txt"});

  // A device is written in place, and its failure is seen at the close.
  auto full = RunChild([] {
    NRMat<double> a = FromRows({{1}});
    putmat(a, "/dev/full");
  });
  EXPECT_EQ(full.signal, SIGABRT);
  EXPECT_EQ(full.out, "\nFile  /dev/full could not be written.\n\n");
  EXPECT_EQ(full.err, "File /dev/full could not be written: No space left on device\n");
}

TEST(MatrixWriters, LinksAreWrittenThroughAndAReplacedFileKeepsItsMode) {
  ScratchDir dir;
  dir.Write("target.txt", "old\n");
  ASSERT_EQ(symlink("target.txt", dir.file("link.txt").c_str()), 0);
  dir.Write("one.txt", "old\n");
  // one.txt and two.txt are two names of one file. If putmat put a new file in the place of
  // one.txt, two.txt would still hold the old text, so the check of two.txt below shows that the
  // shared file itself was updated.
  ASSERT_EQ(link(dir.file("one.txt").c_str(), dir.file("two.txt").c_str()), 0);
  dir.Write("private.txt", "old\n");
  ASSERT_EQ(chmod(dir.file("private.txt").c_str(), 0600), 0);
  auto r = RunChild(
      [] {
        // Under this mask a file newly created with the usual mode 0666 would end up as 0644. The
        // 0600 found on private.txt afterwards therefore has to come from the file that was there
        // before.
        umask(022);
        NRMat<double> a = FromRows({{7}});
        putmat(a, "link.txt");
        putmat(a, "one.txt");
        putmat(a, "private.txt");
      },
      "", dir.path());
  EXPECT_EQ(r.status, 0);
  const std::string written = "1  1\n               7 \n";
  EXPECT_EQ(dir.Read("target.txt"), written);
  EXPECT_EQ(dir.Read("two.txt"), written);
  EXPECT_EQ(dir.Read("private.txt"), written);
  struct stat st;
  ASSERT_EQ(lstat(dir.file("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(dir.file("private.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The exact list of names also shows that no temporary file is left after a successful write.
  EXPECT_EQ(FileNames(dir.path()),
            (std::set<std::string>{"link.txt", "one.txt", "private.txt", "target.txt", "two.txt"}));
}

TEST(Putmat2, CannotOpenEndsWithStatusOne) {
  ScratchDir dir;
  auto r = RunChild(
      [] {
        NRMat<double> a = FromRows({{1}});
        putmat2(a, "nodir/x.dat");
      },
      "", dir.path());
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open file nodir/x.dat\n");
  EXPECT_EQ(r.out, "");
}

// The comparison has to be by bits: with == a lost sign on -0.0 would go unnoticed, and a NaN
// would differ from itself even when it was restored correctly.
TEST(RoundTrip, Putmat2ThenGetmatIsBitForBit) {
  const double extremes[] = {
      0.0,
      -0.0,
      std::numeric_limits<double>::denorm_min(),
      -DBL_TRUE_MIN * 3,
      DBL_MIN,
      -DBL_MIN,
      1e308,
      -1e308,
      DBL_MAX,
      -DBL_MAX,
      1.0 / 3.0,
      0.1,
      HUGE_VAL,
      -HUGE_VAL,
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
      std::nextafter(1.0, 2.0),
      4.9406564584124654e-324 * 12345,
  };
  const int n = static_cast<int>(sizeof extremes / sizeof extremes[0]);
  // Row 0 takes the 18 extreme values and row 1 is scaled by powers from 2^-1000 at j = 0 to 2^649
  // at j = 17, which stays finite for elements up to 1e6. Rows 2 to 4 keep their random values.
  NRMat<double> a = nms::test_support::RandomMatrix(5, n, 2024, -1e6, 1e6);
  for (int j = 0; j < n; ++j) a[0][j] = extremes[j];
  // Spread exponents over the whole range in row 1.
  for (int j = 0; j < n; ++j) a[1][j] = std::ldexp(a[1][j], (j * 97) % 2000 - 1000);

  ScratchDir dir;
  auto r = RunChild(
      [&] {
        // getmat is given the name that putmat2 returned, not "rt.dat", since the two differ
        // whenever the wanted name is taken. The string may only be deleted after that call.
        char* chosen = putmat2(a, "rt.dat");
        NRMat<double> b = getmat(chosen);
        delete[] chosen;
        std::printf("%s", SameBits(a, b) ? "same" : "different");
      },
      "", dir.path());
  EXPECT_EQ(r.out, "same");
}

TEST(RoundTrip, PutmatThenGetmatKeepsNineDigits) {
  NRMat<double> a = nms::test_support::RandomMatrix(7, 9, 99, -1e3, 1e3);
  a[0][0] = 1e-300;
  // Nine digits turn this into -123456789, an error of 0.123. The tolerance for it is 5e-9 *
  // 123456789.123, about 0.617, so the check passes with digits really lost.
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
  // Line ends carry no meaning to the parser: the two counts stand on different lines, and tab,
  // carriage return, form feed and vertical tab separate numbers just as a space does. A leading
  // plus sign is accepted, and reading stops after the sixth element, so the words at the end are
  // no fault.
  dir.Write("spread.txt", "  2\n3 1 +2\r\n\n3\t4 5\f\v6e0 extra text is ignored");
  auto r = RunChild(
      [] {
        NRMat<double> b = getmat("spread.txt");
        std::printf("%dx%d", b.nrows(), b.ncols());
        for (int i = 0; i < b.nrows(); ++i) {
          for (int j = 0; j < b.ncols(); ++j) std::printf(" %g", b[i][j]);
        }
      },
      "", dir.path());
  EXPECT_EQ(r.out, "2x3 1 2 3 4 5 6");

  // This is what putmat2 writes for a 2 x 0 matrix. The row count must survive although there are
  // no elements to show it.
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
  // The checks run in the order of the text: row count, column count, size, then the elements. A
  // 2147483647 x 1 header passes the size check and fails only on its short body, while 2147483647
  // x 2147483647 is refused at once. Signs are refused in counts, even in "-0". An element too
  // small for a double, such as -1e-400, is refused like one that is too large.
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
      {"2147483647 0",
       "the size 2147483647 x 0 has more rows than the 65536 a matrix "
       "without columns may have"},
      {"65537 0",
       "the size 65537 x 0 has more rows than the 65536 a matrix without "
       "columns may have"},
      {"2147483647 1 5", "the body holds 1 of the 2147483647 elements of a 2147483647 x 1 matrix"},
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
    // A fault always comes with a matrix of no rows, so partly read elements never reach the
    // caller.
    EXPECT_EQ(parsed.matrix.nrows(), 0);
  }
  // Messages quote at most 40 characters of a token and then "...", which keeps a message short
  // whatever the file holds.
  const std::string long_token(100, '7');
  EXPECT_EQ(ParseMatrixText("1 1 " + long_token + "z").fault,
            "element 0,0 \"" + std::string(40, '7') + "...\" is not a number");
}

TEST(Getmat, FailuresEndOnStandardOutputWithAbort) {
  ScratchDir dir;
  dir.Write("short.dat", "2 2\n1 2 3\n");
  // A directory gets past the opening and fails at the first read, which gives the third message,
  // "could not be read".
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

  auto put = RunChild(
      [] {
        NRMat<double> a = FromRows({{1}});
        putmat(a, "nodir/p.txt");
      },
      "", dir.path());
  EXPECT_EQ(put.signal, SIGABRT);
  // No row newline comes before the message: the file is opened before any row is written or
  // reported.
  EXPECT_EQ(put.out, "File  nodir/p.txt could not be opened.\n\n");
}

// --- bounded reading ---------------------------------------------------------

// A byte source over `text` that counts what it hands out, in chunks of at
// most `largest` bytes; it fails with a read error once `fail_at` bytes are
// out.
struct CountingSource {
  // The tests fill these members by position, as text, largest, fail_at, so their order must not
  // change. handed is left out and starts at 0.
  std::string text;
  std::size_t largest = 1 << 20;
  std::size_t fail_at = std::string::npos;
  std::size_t handed = 0;
  std::ptrdiff_t operator()(char* buffer, std::size_t size) {
    // The test is made before a chunk is handed out and does not shorten the chunk. The error
    // therefore falls exactly at fail_at only when chunks are one byte long; larger chunks may
    // pass it first.
    if (handed >= fail_at) return nms::matutl02::kReadError;
    // Once the text is used up this is 0, which tells the parser that the input has ended.
    const std::size_t got = std::min({size, largest, text.size() - handed});
    std::memcpy(buffer, text.data() + handed, got);
    handed += got;
    return static_cast<std::ptrdiff_t>(got);
  }
};

TEST(GetmatCore, ReadsNoFurtherThanTheLastNumberAndOneChunk) {
  // A valid matrix followed by 10 MB of anything: once cost that much.
  constexpr std::size_t kChunk = 4096;  // the parser's look-ahead
  const std::string matrix = "2 3\n1 2 3\n4 5 6.25";
  for (const std::string& trail : {std::string(10 << 20, 'x'), std::string(10 << 20, ' '),
                                   " 7 8 9 " + std::string(10 << 20, '1')}) {
    // Chunks of 1 and 7 bytes split numbers across reads, and with 1 MiB the size of the parser's
    // own buffer sets the limit. All three must give the same matrix.
    for (std::size_t largest : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      // The trail of x needs a space in front, or "6.25" would run on into one endless token that
      // is not a number. The other two trails begin with a space of their own.
      CountingSource source{matrix + (trail[0] == 'x' ? " " : "") + trail, largest};
      // std::ref keeps the parser working on this very object; with a copy, handed would still be
      // 0 here when the bound is checked.
      const auto parsed = ParseMatrix(std::ref(source));
      ASSERT_EQ(parsed.fault, "");
      EXPECT_EQ(parsed.matrix[1][2], 6.25);
      EXPECT_LE(source.handed, matrix.size() + 1 + kChunk) << "chunks of " << largest;
    }
  }
  // The text core reads the same.
  const auto whole = ParseMatrixText(matrix);
  EXPECT_EQ(whole.fault, "");
  EXPECT_EQ(whole.matrix[1][2], 6.25);
}

TEST(GetmatCore, OverlongTokensAndReadErrors) {
  // An endless token (a link to /dev/zero) would be held whole: a token is
  // refused beyond 65536 characters, after no more than that was read.
  const std::string long_digits(70000, '7');
  struct Case {
    std::string text;
    std::string fault;
  };
  // Zero bytes are not white space, so 100000 of them form one token. They are shown as question
  // marks, as other unprintable characters are.
  const std::string shown = "\"" + std::string(40, '7') + "...\"";
  const std::vector<Case> cases = {
      {long_digits, "the row count " + shown + " is longer than 65536 characters"},
      {"1 " + long_digits, "the column count " + shown + " is longer than 65536 characters"},
      {"1 2 3 " + long_digits, "element 0,1 " + shown + " is longer than 65536 characters"},
      {std::string(100000, '\0'),
       "the row count \"" + std::string(40, '?') + "...\" is longer than 65536 characters"},
  };
  for (const Case& c : cases) {
    CountingSource source{c.text};
    const auto parsed = ParseMatrix(std::ref(source));
    EXPECT_EQ(parsed.fault, c.fault);
    EXPECT_FALSE(parsed.unreadable);
    // The bound comes to 73732 bytes, and the text of 100000 zero bytes is the one long enough to
    // go past it.
    EXPECT_LE(source.handed, (std::size_t{1} << 16) + 4 + 2 * 4096);
    EXPECT_EQ(ParseMatrixText(c.text).fault, c.fault);
  }
  // A number of exactly 65536 characters is still taken.
  const std::string widest = "1 1 0.5" + std::string(65533, '0');
  // The four characters taken off are "1 1 ". The token left is "0.5" and 65533 zeros, which is
  // 65536 characters, the longest one accepted.
  ASSERT_EQ(widest.size() - 4, std::size_t{65536});
  EXPECT_EQ(ParseMatrixText(widest).fault, "");

  // A read error anywhere before the last number is the file's, not a fault
  // of its text.
  for (std::size_t fail_at : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
    // With one byte per read, the error strikes before the first count, after "2 2", and after "2
    // 2 1 2 3", so the header and the body are both covered.
    CountingSource source{"2 2 1 2 3 4 ", 1, fail_at};
    const auto parsed = ParseMatrix(std::ref(source));
    EXPECT_TRUE(parsed.unreadable) << fail_at;
    EXPECT_EQ(parsed.fault, "the file cannot be read");
    EXPECT_EQ(parsed.matrix.nrows(), 0);
  }
  // After the last number nothing more is asked for.
  CountingSource done{"2 2 1 2 3 4 ", 1, 12};
  // The 12 bytes handed out include the space that ends the last number. One more request would
  // return the read error and turn this result into a fault.
  EXPECT_EQ(ParseMatrix(std::ref(done)).fault, "");
}

// Starts a process that opens the FIFO `path` for writing, writes `head` and
// then `tail` over and over until the reader goes away.
pid_t StartEndlessWriter(const std::string& path, const std::string& head,
                         const std::string& tail) {
  // Only the parent returns from here; the child stays in the loop until it ends. The caller has
  // to pass the process id to StopWriter so that the child is ended and reaped.
  const pid_t pid = fork();
  if (pid == 0) {
    // Opening a FIFO for writing blocks until some process opens it for reading, so the writer
    // waits here for getmat.
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) _exit(2);
    std::fputs(head.c_str(), out);
    for (;;) {
      // Once the reader is gone a write raises SIGPIPE, which ends the process by default. The
      // exit is reached when that signal is ignored and the write returns an error instead.
      if (std::fputs(tail.c_str(), out) < 0) _exit(0);
    }
  }
  return pid;
}

void StopWriter(pid_t pid) {
  // SIGKILL also ends a writer that is still blocked in opening or writing the FIFO, and waitpid
  // then removes the finished process. Without the kill the wait might never return.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// How long a getmat of an endless input may take before the child is taken
// as hanging (it reads 64 KiB at most, or up to a memory limit).
constexpr unsigned kHangSeconds = 30;

TEST(Getmat, EndlessInputsEndWithTheMatrixOrTheNotAMatrixFileMessage) {
  ScratchDir dir;
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero.dat").c_str()), 0);
  ASSERT_EQ(symlink("/dev/urandom", dir.file("random.dat").c_str()), 0);

  auto zero = RunChild(
      [] {
        // If getmat hangs, SIGALRM ends the child, so the expected SIGABRT is missing and the test
        // fails instead of blocking the whole run.
        alarm(kHangSeconds);
        getmat("zero.dat");
      },
      "", dir.path());
  EXPECT_EQ(zero.signal, SIGABRT);
  EXPECT_EQ(zero.out, "File  zero.dat is not a matrix file: the row count \"" +
                          std::string(40, '?') + "...\" is longer than 65536 characters.\n\n");
  EXPECT_EQ(zero.err, "");

  auto random = RunChild(
      [] {
        alarm(kHangSeconds);
        getmat("random.dat");
      },
      "", dir.path());
  EXPECT_EQ(random.signal, SIGABRT);
  // The bytes differ on each run, and so does the fault they lead to. Only the start of the
  // message can be compared.
  EXPECT_EQ(random.out.rfind("File  random.dat is not a matrix file: ", 0), 0u) << random.out;
  EXPECT_EQ(random.err, "");

  // A pipe that never ends, holding a matrix and then more: the matrix is
  // returned without waiting for an end that never comes.
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // The writer has to be running before getmat is called, since opening the FIFO for reading waits
  // for a writer in turn.
  const pid_t writer = StartEndlessWriter(dir.file("pipe"), "2 2\n1 2\n3 4.5\n", "junk ");
  auto piped = RunChild(
      [] {
        alarm(kHangSeconds);
        NRMat<double> a = getmat("pipe");
        std::printf("%d %d %g", a.nrows(), a.ncols(), a[1][1]);
      },
      "", dir.path());
  StopWriter(writer);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, "2 2 4.5");
}

TEST(Getmat, InputBeyondTheMemoryAtHandEndsWithTheNotAMatrixFileMessage) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves far more address space than the limit below would allow. GCC
  // announces it with a macro and Clang through __has_feature, whose call stands in an #if of its
  // own because a preprocessor that lacks it could not parse the line.
  GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#endif
#endif
  // An endless supply of numbers for a header that asks for 1e10 of them:
  // the storage runs out (here at a limit of 256 MiB) and the runtime's
  // std::bad_alloc must not escape.
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const pid_t writer = StartEndlessWriter(dir.file("pipe"), "100000 100000\n", "1 2 3 4 5 6 7 ");
  auto r = RunChild(
      [] {
        alarm(kHangSeconds);
        // 2^28 bytes hold at most 33554432 doubles, while the header asks for 1e10, about 80 GB.
        // The storage must run out long before the matrix is complete, and the message is then the
        // one for a size that cannot be held.
        const rlim_t limit = rlim_t{1} << 28;
        const struct rlimit as = {limit, limit};
        if (setrlimit(RLIMIT_AS, &as) != 0) _exit(98);
        getmat("pipe");
      },
      "", dir.path());
  StopWriter(writer);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out,
            "File  pipe is not a matrix file: the size 100000 x 100000 has more elements than "
            "can be held.\n\n");
  EXPECT_EQ(r.err, "");
}

// Texts of random tokens drawn from the characters of numbers and a few
// others: each gives a complete matrix or a fault, never both or neither.
TEST(Getmat, RandomTextsGiveACompleteMatrixOrAFault) {
  // The letters can form exponents and words such as "inf" and "nan" as well as plain nonsense.
  // The generator has a fixed seed, so a failing text comes up again on the next run.
  const std::string alphabet = "0123456789+-.eEinfatx \n\t";
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> size(0, 4);
  int complete = 0;
  for (int trial = 0; trial < 5000; ++trial) {
    std::string text = std::to_string(size(gen)) + " " + std::to_string(size(gen)) + " ";
    // Every seventh text loses its well-formed header, so random characters are tried as row and
    // column counts too.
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
  // Guards against an empty success: a parser that refused every text would pass all the checks in
  // the loop.
  EXPECT_GT(complete, 100);
}

// Candidates tried for `name` when the files in `existing` are taken.
std::string Chosen(const char* name, const std::set<std::string>& existing) {
  // The callback takes the place of the file system, so no files are needed. A fault gets a
  // prefix, which keeps it distinct from a chosen name in the comparisons.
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
  // One probe is for the name itself and 999 are for the numbers 1 to 999. With 1000 the name
  // would be 12 + 4 + 4 = 20 characters, so it is refused without a probe.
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
  auto r = RunChild(
      [] {
        // m.dat and m1.dat exist, which leaves m2.dat, and x.dat is free as it stands. "./m.dat"
        // is the existing m.dat under another spelling; its numbered names lose the folder part,
        // and as 1.dat exists too the result is 2.dat.
        for (const char* name : {"m.dat", "x.dat", "./m.dat"}) {
          char* chosen = getfname(name);
          std::printf("%s|", chosen);
          delete[] chosen;
        }
      },
      "", dir.path());
  EXPECT_EQ(r.out, "m2.dat|x.dat|2.dat|");
}

// Runs `body` without the right to read files of others: as root, the child
// first becomes the unprivileged user 65534 (the folder is opened to it).
nms::test_support::ChildResult RunUnprivileged(const ScratchDir& dir,
                                               const std::function<void()>& body) {
  // Permission bits do not stop root from reading a file, so the tests of unreadable files would
  // prove nothing if the child kept that identity.
  if (geteuid() == 0) chmod(dir.path().c_str(), 0755);
  return RunChild(
      [&] {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(99);
        body();
      },
      "", dir.path());
}

TEST(Getfname, UnreadableFileCountsAsFree) {
  ScratchDir dir;
  dir.Write("locked.dat", "secret");
  // Mode 0200 lets nobody but root read the file, whether the child runs as its owner or as user
  // 65534.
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
  // The test process has to be able to read the file again before it can compare the contents.
  chmod(dir.file("locked.dat").c_str(), 0600);
  EXPECT_EQ(dir.Read("locked.dat"), "secret");
}

TEST(Putmat, TargetThatIsAFileReadByGetmatIsRefusedAndKept) {
  // Creating the target would empty the file the matrix came from.
  const std::string original = "1 2\n0.5 0.25\n";
  // The two kinds of link show that the target is recognised as the same file and not by its name,
  // which differs from in.dat in both rounds.
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    ScratchDir dir;
    dir.Write("in.dat", original);
    if (hard) {
      ASSERT_EQ(link(dir.file("in.dat").c_str(), dir.file("out.dat").c_str()), 0);
    } else {
      ASSERT_EQ(symlink("in.dat", dir.file("out.dat").c_str()), 0);
    }
    auto r = RunChild(
        [] {
          // Reading and writing happen in one child because the refusal rests on what getmat has
          // read earlier in the same process.
          NRMat<double> a = getmat("in.dat");
          putmat(a, "out.dat");
        },
        "", dir.path());
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.out, "File  out.dat could not be opened.\n\n");
    EXPECT_EQ(r.err, "File out.dat is the same file as in.dat, read by getmat\n");
    EXPECT_EQ(dir.Read("in.dat"), original);
  }

  // Writing any other file, or the same name before it was read, goes on.
  ScratchDir dir;
  dir.Write("in.dat", original);
  auto r = RunChild(
      [] {
        NRMat<double> a = getmat("in.dat");
        putmat(a, "other.dat");
      },
      "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("other.dat"), "1  2\n             0.5 0.25 \n");
}

TEST(Putmat2, TargetThatIsAFileReadByGetmatIsRefusedAndKept) {
  // getfname passes over every file it can read, so only an input that can
  // no longer be read can be chosen: here a hard link to the input, made
  // unreadable after getmat read it.
  ScratchDir dir;
  // Lets the child create files here after it has become user 65534.
  chmod(dir.path().c_str(), 0777);
  const std::string original = "1 1\n2.5\n";
  auto r = RunChild(
      [&] {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(99);
        // Written after the change of user, so that the child owns the file and is allowed to
        // change its mode later. The exit codes 99, 98 and 97 tell which step of the setup failed.
        nms::test_support::WriteFile("in.dat", original);
        if (link("in.dat", "out.dat") != 0) _exit(98);
        NRMat<double> a = getmat("in.dat");
        // The mode belongs to the file and not to the name, so out.dat becomes unreadable as well
        // and getfname hands it out as free. This has to come after getmat, which still needs to
        // read the file.
        if (chmod("in.dat", 0200) != 0) _exit(97);
        putmat2(a, "out.dat");
      },
      "", dir.path());
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Cannot open file out.dat\nFile out.dat is the same file as in.dat, read by getmat\n");
  chmod(dir.file("in.dat").c_str(), 0600);
  EXPECT_EQ(dir.Read("in.dat"), original);
}

}  // namespace
