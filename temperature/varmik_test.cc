// varmik as a user runs it: a process in a scratch directory, its standard
// output, standard error, exit status and the files it leaves.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/matutl02.h"
#include "solvers/solve.h"
#include "temperature/varmik.h"
#include "testing/child.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::ScratchDir;

// NMS_BINARY_DIR must be a string literal, since the path is formed by literal concatenation. It
// has to be absolute as well: the child changes into the scratch directory before execve looks the
// path up.
const std::string kVarmik = NMS_BINARY_DIR "/temperature/varmik";

// Runs varmik in `dir` with the stand-in gnuplot first on PATH.
ChildResult RunVarmik(const ScratchDir& dir) {
  // The two variables are laid over the test's own environment, so the rest of it reaches varmik
  // unchanged. The log lies inside the scratch directory and goes away with it.
  return nms::test_support::RunProgram(kVarmik, {}, dir.path(),
                                       {{"PATH", nms::test_support::PathWithFakeGnuplot()},
                                        {"FAKE_GNUPLOT_LOG", dir.file("gnuplot-log")}});
}

// Six data cities in general position on the surface with the coefficients
// (0.5, -0.25, 0.125, 1, -2, 3): every coordinate and temperature is exact in
// single precision.
const char kExactInit[] =
    "7\n"
    "A 0 0 3\n"
    "B 1 0 4.5\n"
    "C 0 1 0.75\n"
    "D 2 1 5\n"
    "E 1 2 -0.25\n"
    "F 3 3 3.375\n"
    "G 4 0.5 14.1875\n";

// Those cities crowd in one corner of the map box, where no border file
// narrows the map area: far from them the surface strays, and varmik says so.
const char kExactInitStrays[] =
    "varmik: warning: the fitted surface reaches -93.00 \u00b0C at 0.00,16.00 in the map area, "
    "beyond the data's -0.25 to 14.19 \u00b0C: the quadratic extrapolates there; stations "
    "nearby would hold it\n";

// The coefficients stand on the second output line, below "coef= ". Shorter output gives an empty
// string, so a failed run shows up as a mismatch in the caller instead of an index past the end.
std::string CoefficientLine(const std::string& out) {
  const auto lines = nms::test_support::Lines(out);
  return lines.size() > 1 ? lines[1] : "";
}

TEST(VarmikRun, WithoutInitdataPrintsBothReadDimLines) {
  ScratchDir dir;
  const ChildResult r = RunVarmik(dir);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Dataerror in ReadDim\nThe datafiles can be found at the end of varmik\n");
  // Neither coordinate file may appear: the run has to stop at the counts, before it creates any
  // output.
  EXPECT_FALSE(dir.Exists("datcrd"));
  EXPECT_FALSE(dir.Exists("rescrd"));
}

TEST(VarmikRun, WithoutResdataPrintsTheSecondReadDimLine) {
  ScratchDir dir;
  dir.Write("initdata.dat", kExactInit);
  const ChildResult r = RunVarmik(dir);
  EXPECT_EQ(r.status, 1);
  // Two spaces before ReadDim mark the check-city file; the message for initdata.dat has one. The
  // strings must be compared exactly, because that space is what tells the two failures apart on
  // standard output.
  EXPECT_EQ(r.out, "Dataerror in  ReadDim\n");
  EXPECT_FALSE(dir.Exists("datcrd"));
}

TEST(VarmikRun, UncreatableRescrdEndsInSorvelAfterDatcrdIsWritten) {
  ScratchDir dir;
  dir.Write("initdata.dat", kExactInit);
  dir.Write("resdata.dat", "1 Alpha 2.5 7.25 -3.0\n");
  // A directory under the output's name makes opening it for writing fail even for root, which
  // taking away permission bits would not do.
  ASSERT_EQ(mkdir(dir.file("rescrd").c_str(), 0700), 0);
  const ChildResult r = RunVarmik(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Dataerror in sorvel\n");
  // One line for each of the seven data cities: datcrd is complete by the time the check-city
  // stage fails, and that failure leaves it in place.
  EXPECT_EQ(nms::test_support::Lines(dir.Read("datcrd")).size(), 7u);
}

TEST(VarmikRun, UnopenableInitdataAfterReadDimIsReadInitsError) {
  // A directory opens for reading but reads as an empty file: ReadDim finds no
  // count and refuses it as its own data error.
  ScratchDir dir;
  // Opening a directory for reading succeeds and the read then fails with EISDIR. That is why the
  // message says "cannot be read", and why the second output line, about where the datafiles are,
  // does not appear as it does for a file that cannot be opened.
  ASSERT_EQ(mkdir(dir.file("initdata.dat").c_str(), 0700), 0);
  dir.Write("resdata.dat", "0\n");
  const ChildResult r = RunVarmik(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Dataerror in ReadDim\n");
  EXPECT_EQ(r.err, "initdata.dat: cannot be read: Is a directory\n");
}

TEST(VarmikRun, CoordinateFilesAndTheExactSurface) {
  ScratchDir dir;
  dir.Write("initdata.dat", kExactInit);
  dir.Write("resdata.dat", "2\nAlpha 2.5 7.25 -3.0\nNeg -1.5 10 0\n");
  const ChildResult r = RunVarmik(dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Each coordinate is printed with two decimals, left-aligned in eight columns: "2.50" takes four
  // spaces and "-1.50" three. The third value of the record, the temperature, is not written.
  EXPECT_EQ(dir.Read("rescrd"), "2.50    7.25    \n-1.50   10.00   \n");
  // A line is 8 + 8 + 1 = 17 bytes, so 34 bytes are the first two cities, A and B.
  EXPECT_EQ(dir.Read("datcrd").substr(0, 34), "0.00    0.00    \n1.00    0.00    \n");

  EXPECT_EQ(r.out.substr(0, 7), "coef= \n");
  std::istringstream coef(CoefficientLine(r.out));
  // The order is x squared, y squared, xy, x, y, constant. City D at (2, 1) shows it: 0.5*4 -
  // 0.25*1 + 0.125*2 + 1*2 - 2*1 + 3 = 5, its temperature in kExactInit.
  const double want[6] = {0.5, -0.25, 0.125, 1, -2, 3};
  // The data lie exactly on the surface: the fit reproduces it to rounding.
  constexpr double kExactFitTolerance = 1e-12;
  for (double w : want) {
    double got;
    ASSERT_TRUE(coef >> got);
    EXPECT_NEAR(got, w, kExactFitTolerance);
  }
  // Nothing on standard error but the warnings about the check city left of
  // the map box and the surface far from the cities.
  EXPECT_EQ(r.err,
            "varmik: warning: 1 of the 2 check cities lie outside the map box (x 0.00 to 9.00, "
            "y -0.50 to 16.00), the first Neg at -1.50,10.00\n" +
                std::string(kExactInitStrays));
}

TEST(VarmikRun, PrintedCoefficientsAreTheFitOfTheSinglePrecisionValues) {
  ScratchDir dir;
  // Records are separated by white space of any kind, so six of them may share one line with the
  // count.
  const char init[] =
      "6 P 0.1 0.2 1.3 Q 2.7 0.1 -0.3 R 1.1 3.3 0.7 S 4.4 4.1 2.2 "
      "T 0.9 5.5 -1.1 U 6.1 2.3 0.1";
  dir.Write("initdata.dat", init);
  dir.Write("resdata.dat", "0");
  const ChildResult r = RunVarmik(dir);
  ASSERT_EQ(r.status, 0);

  // Written as floats on purpose: 0.1f widened to double is about 0.1000000015, not the double
  // 0.1. The expected fit therefore starts from the rounded values, and a fit of the unrounded
  // ones would give other digits.
  const float v[6][3] = {{0.1f, 0.2f, 1.3f}, {2.7f, 0.1f, -0.3f}, {1.1f, 3.3f, 0.7f},
                         {4.4f, 4.1f, 2.2f}, {0.9f, 5.5f, -1.1f}, {6.1f, 2.3f, 0.1f}};
  NRVec<double> x(6), y(6), t(6), c(6);
  for (int i = 0; i < 6; ++i) {
    x[i] = v[i][0];
    y[i] = v[i][1];
    t[i] = v[i][2];
  }
  NRMat<double> a(6, 6);
  // Six cities and six coefficients give a square system. The expected text comes from the same
  // SetupMatCoef, SVDsolve and output operator that the test links, so digits and spacing can be
  // compared as text, with no tolerance.
  SetupMatCoef(a, x, y);
  SVDsolve(a, t, c);
  std::ostringstream expected;
  expected << c;
  // Lines() strips the line end, so it is put back before the comparison with the streamed vector.
  EXPECT_EQ(CoefficientLine(r.out) + "\n", expected.str());
}

// One faulty pair of input files and the exact text expected on both streams. init and res are
// file contents, not file names.
struct BadFile {
  const char* init;
  const char* res;
  const char* out;
  const char* err;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in BadFile's
// namespace. Without it a failing case would be shown as the raw bytes of four pointers instead of
// its message.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.err; }

class VarmikBadFiles : public ::testing::TestWithParam<BadFile> {};

// Both streams are compared whole, so a faulty file must yield its one message and nothing else,
// not even a warning about the fit.
TEST_P(VarmikBadFiles, AreDataErrorsWithTheirFaultOnStderr) {
  const BadFile& c = GetParam();
  ScratchDir dir;
  dir.Write("initdata.dat", c.init);
  dir.Write("resdata.dat", c.res);
  const ChildResult r = RunVarmik(dir);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

// The stage named on standard output follows from the kind of fault. A bad count or too few
// records is found in ReadDim, while a bad number or name waits for ReadInit or sorvel. A lone
// trailing name is no complete record, so "2 B 1 2 3 C" holds one. The count of a thousand million
// is refused by what the file holds. The name has 20 letters, one more than a 20-byte slot can
// take with its terminator.
INSTANTIATE_TEST_SUITE_P(
    Faults, VarmikBadFiles,
    ::testing::Values(
        BadFile{"", "0", "Dataerror in ReadDim\n",
                "initdata.dat, record count: the record count is missing or not a whole number\n"},
        BadFile{"0", "0", "Dataerror in ReadDim\n",
                "initdata.dat, record count: the record count is 0, there are no cities to fit\n"},
        BadFile{"1 A 1 2 3", "-2", "Dataerror in  ReadDim\n",
                "resdata.dat, record count: the record count is negative\n"},
        BadFile{"1000000000 A 1 2 3", "0", "Dataerror in ReadDim\n",
                "initdata.dat, record 2: missing; the file holds 1 complete records\n"},
        BadFile{"1 A 1 2 3", "2 B 1 2 3 C", "Dataerror in  ReadDim\n",
                "resdata.dat, record 2: missing; the file holds 1 complete records\n"},
        BadFile{"2 A 1 2 3 B 1 two 3", "0", "Dataerror in ReadInit\n",
                "initdata.dat, record 2: the y coordinate is not a number\n"},
        BadFile{"1 A 1 2 3", "1 Abcdefghijklmnopqrst 1 2 3", "Dataerror in sorvel\n",
                "resdata.dat, record 1: the name is longer than 19 bytes\n"},
        BadFile{"1 A 1 2 inf", "0", "Dataerror in ReadInit\n",
                "initdata.dat, record 1: the temperature is not a finite number\n"}));

// ---------------------------------------------------------------------------
// Hostile and changing input

TEST(VarmikRun, ACityFileThatCannotBeOpenedOrReadTellsTheSystemsReason) {
  struct Case {
    // Selects the setup in the loop below and labels failures. "missing" needs no setup, as the
    // file is simply not written.
    const char* what;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"missing", "Dataerror in ReadDim\nThe datafiles can be found at the end of varmik\n",
       "initdata.dat: cannot be opened: No such file or directory\n"},
      {"directory", "Dataerror in ReadDim\n", "initdata.dat: cannot be read: Is a directory\n"},
      {"loop", "Dataerror in ReadDim\nThe datafiles can be found at the end of varmik\n",
       "initdata.dat: cannot be opened: Too many levels of symbolic links\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("resdata.dat", "0\n");
    const std::string init = dir.file("initdata.dat");
    if (std::string(c.what) == "directory") {
      ASSERT_EQ(mkdir(init.c_str(), 0700), 0);
    }
    if (std::string(c.what) == "loop") {
      // The link points to its own name, resolved in the scratch directory, so opening it fails
      // with ELOOP.
      ASSERT_EQ(symlink("initdata.dat", init.c_str()), 0);
    }
    const ChildResult r = RunVarmik(dir);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
  // And the check-city file, its own line.
  ScratchDir dir;
  dir.Write("initdata.dat", kExactInit);
  const ChildResult r = RunVarmik(dir);
  EXPECT_EQ(r.out, "Dataerror in  ReadDim\n");
  EXPECT_EQ(r.err, "resdata.dat: cannot be opened: No such file or directory\n");
  if (geteuid() != 0) {  // root reads anything
    dir.Write("resdata.dat", "0\n");
    // Mode 0 denies reading to the owner too. The scratch directory can still be removed, since
    // deleting a file depends on the rights of its directory.
    ASSERT_EQ(chmod(dir.file("resdata.dat").c_str(), 0), 0);
    const ChildResult denied = RunVarmik(dir);
    EXPECT_EQ(denied.err, "resdata.dat: cannot be opened: Permission denied\n");
  }
}

TEST(VarmikRun, AByteOrderMarkAtTheHeadOfACityFileIsSkipped) {
  ScratchDir dir;
  dir.Write("initdata.dat", std::string("\xEF\xBB\xBF") + kExactInit);
  // The literal is split after the mark because a hex escape takes every hex digit that follows:
  // "\xBF1" would be read as one oversized escape, not as the byte BF and the digit 1.
  dir.Write("resdata.dat",
            "\xEF\xBB\xBF"
            "1 Alpha 2.5 7.25 -3.0\n");
  const ChildResult r = RunVarmik(dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // The mark must not shift or spoil the first record, so the usual warning appears unchanged. Its
  // value can be checked by hand: at (0, 16) the surface is -0.25*256 - 2*16 + 3 = -93.
  EXPECT_EQ(r.err, kExactInitStrays);
  EXPECT_EQ(dir.Read("rescrd"), "2.50    7.25    \n");
}

TEST(VarmikRun, NamesWithControlCharactersNeverReachTheTerminal) {
  // An escape sequence that would set the window title, a bell, a DEL.
  for (const char* name : {"Evil\x1b]0;owned\x07", "Bell\x07", "Del\x7f", "\x01"}) {
    ScratchDir dir;
    dir.Write("initdata.dat", kExactInit);
    // The first check city is valid and the second carries the bad name, which shows that the
    // reader counts records from 1 and refuses the file for one bad name.
    dir.Write("resdata.dat", std::string("2 Alpha 2.5 7.25 -3.0 ") + name + " 1 2 3\n");
    const ChildResult r = RunVarmik(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Dataerror in sorvel\n");
    // The message identifies the record by its number. Quoting the name would send the control
    // bytes to the terminal.
    EXPECT_EQ(r.err, "resdata.dat, record 2: the name holds a control character\n");
  }
}

TEST(VarmikRun, ACoordinateFileThatIsAnInputIsRefusedAndTheInputKept) {
  struct Case {
    const char* output;
    const char* input;
    const char* out;
  };
  // The inputs include the border files as well as the two city files: whatever the run reads must
  // not be overwritten. The stage follows the output, ReadInit for datcrd and sorvel for rescrd.
  const Case cases[] = {
      {"datcrd", "initdata.dat", "Dataerror in ReadInit\n"},
      {"datcrd", "resdata.dat", "Dataerror in ReadInit\n"},
      {"rescrd", "resdata.dat", "Dataerror in sorvel\n"},
      {"rescrd", "initdata.dat", "Dataerror in sorvel\n"},
      {"datcrd", "bordfin.dat", "Dataerror in ReadInit\n"},
      {"rescrd", "bordala.dat", "Dataerror in sorvel\n"},
  };
  for (const Case& c : cases) {
    // A symbolic link can be recognised by following it, but a hard link is simply a second name
    // for the file. Passing both takes a comparison of the files themselves, not of their paths.
    for (const bool hard : {false, true}) {
      ScratchDir dir;
      dir.Write("initdata.dat", kExactInit);
      dir.Write("resdata.dat", "1 Alpha 2.5 7.25 -3.0\n");
      dir.Write("bordfin.dat", "1 1\n2 2\n");
      dir.Write("bordala.dat", "3 3\n4 4\n");
      const std::string before = dir.Read(c.input);
      const std::string in = dir.file(c.input), out = dir.file(c.output);
      // The symbolic link has a relative target, resolved from the directory the link is in, while
      // link() needs full paths because the test itself does not work in the scratch directory.
      ASSERT_EQ(hard ? link(in.c_str(), out.c_str()) : symlink(c.input, out.c_str()), 0);
      const ChildResult r = RunVarmik(dir);
      EXPECT_EQ(r.status, 1) << c.output << " " << c.input;
      EXPECT_EQ(r.out, c.out) << c.output << " " << c.input;
      EXPECT_EQ(r.err, std::string(c.output) + ": is the same file as " + c.input +
                           ", which the run reads; it is not written\n");
      // Opening the output with truncation before the check would already have emptied the input,
      // even if the run then failed with the right message.
      EXPECT_EQ(dir.Read(c.input), before) << c.output << " " << c.input;
    }
  }
}

TEST(VarmikRun, AFailedWriteOfACoordinateFileIsADataError) {
  // A file size limit stands in for a full disk; SIGXFSZ is ignored so the
  // write fails instead of ending the process.
  for (const char* coord : {"datcrd", "rescrd"}) {
    ScratchDir dir;
    // Both files start with 2000 cities, which makes 2000 * 17 = 34,000 bytes of either coordinate
    // file. The limit of 20 blocks is 10,240 or 20,480 bytes, depending on whether the shell
    // counts 512 or 1024 bytes to a block, so the write fails in both cases.
    std::string init = "2000\n", res = "2000\n";
    for (int i = 0; i < 2000; ++i) {
      init += "C " + std::to_string(i % 9) + " " + std::to_string(i % 16) + " 1\n";
      res += "R 1 2 3\n";
    }
    // datcrd (34,000 bytes) over a limit of 20 blocks, or rescrd alone.
    if (std::string(coord) == "rescrd") init = kExactInit;
    // For the rescrd case init is now the seven-city text, so datcrd needs 7 * 17 = 119 bytes,
    // fits under the limit, and the run gets as far as rescrd.
    dir.Write("initdata.dat", init);
    dir.Write("resdata.dat", res);
    // An ignored signal stays ignored across exec, and so does the limit. The path of varmik is
    // handed over as $0, which spares it from shell quoting, and exec makes its exit status the
    // child's.
    const ChildResult r = nms::test_support::RunProgram(
        "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 20; exec \"$0\"", kVarmik}, dir.path(),
        {{"PATH", nms::test_support::PathWithFakeGnuplot()},
         {"FAKE_GNUPLOT_LOG", dir.file("gnuplot-log")}});
    EXPECT_EQ(r.status, 1) << coord;
    EXPECT_EQ(r.out,
              std::string(coord) == "datcrd" ? "Dataerror in ReadInit\n" : "Dataerror in sorvel\n");
    EXPECT_EQ(r.err, std::string(coord) + ": cannot be written\n");
    // The part written before the failure must be gone, or a later reader could take a cut-off
    // file for a complete one.
    EXPECT_FALSE(dir.Exists(coord));
  }
}

// Runs ReadDim in a child working in `dir`, then `change` (which rewrites a
// city file), then ReadInit and ReadRes with vectors and tables sized from
// the counts; the child exits 0 when both readers return.
ChildResult ReadWithAChangeBetween(const ScratchDir& dir, const std::function<void()>& change) {
  // The readers end the process on a data error, so they run in a forked child and the test looks
  // at its status and output.
  return nms::test_support::RunChild(
      [&] {
        int ndat = 0, nres = 0;
        ReadDim(ndat, nres);
        change();
        // The vectors keep the sizes from the first reading. If ReadInit trusted a count that had
        // grown from 7 to 8, it would store an eighth city past their end.
        NRVec<double> x(ndat), y(ndat), t(ndat), rx(nres), ry(nres), rt(nres);
        // Each name has a 20-byte slot, and there is one slot more than the count, so the tables
        // are not empty even for zero cities.
        std::vector<char> names(20 * (ndat + 1)), rnames(20 * (nres + 1));
        ReadInit(x, y, t, reinterpret_cast<NameTable>(names.data()));
        ReadRes(rx, ry, rt, reinterpret_cast<NameTable>(rnames.data()));
      },
      "", dir.path());
}

TEST(VarmikRun, ACityFileThatChangesBetweenItsReadsIsRefused) {
  struct Case {
    const char* what;
    const char* file;
    const char* text;  // the file's text after ReadDim
    bool replace;      // written beside and moved over the name, else rewritten
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"fewer check cities", "resdata.dat", "1 Alpha 2.5 7.25 -3\n", false, "Dataerror in sorvel\n",
       "resdata.dat, record count: the file changed while it was being read: the count was 3, "
       "now it is 1\n"},
      {"fewer check cities, moved in", "resdata.dat", "0\n", true, "Dataerror in sorvel\n",
       "resdata.dat, record count: the file changed while it was being read: the count was 3, "
       "now it is 0\n"},
      {"more data cities", "initdata.dat",
       "8 A 0 0 3 B 1 0 4.5 C 0 1 0.75 D 2 1 5 E 1 2 -0.25 F 3 3 3.375 G 4 0.5 14.1875 H 1 1 1",
       false, "Dataerror in ReadInit\n",
       "initdata.dat, record count: the file changed while it was being read: the count was 7, "
       "now it is 8\n"},
      {"same count, records lost", "resdata.dat", "3 Alpha 2.5 7.25 -3 Beta 1 2 3\n", true,
       "Dataerror in sorvel\n",
       "resdata.dat, record 3: the file changed while it was being read: the record is gone\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("initdata.dat", kExactInit);
    dir.Write("resdata.dat", "3 Alpha 2.5 7.25 -3 Beta 1 2 3 Gamma 3 4 5\n");
    // The change runs in the child, between the two readings. A rename puts a different file under
    // the name, while a plain write alters the same file in place, so the reader has to notice
    // both. In the last case the count is still 3 and only the missing third record gives the
    // change away.
    const ChildResult r = ReadWithAChangeBetween(dir, [&] {
      if (c.replace) {
        dir.Write("new", c.text);
        std::rename(dir.file("new").c_str(), dir.file(c.file).c_str());
      } else {
        dir.Write(c.file, c.text);
      }
    });
    EXPECT_TRUE(r.exited) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

TEST(VarmikRun, EndlessInputEndsWithTheReadersOwnFailure) {
  struct Case {
    const char* device;
    const char* err;
  };
  // /dev/zero is one endless token; /dev/urandom's first token is no count.
  const Case cases[] = {
      {"/dev/zero",
       "initdata.dat: the file is too large: more than 1048576 bytes before the end of its "
       "records\n"},
      {"/dev/urandom", ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("resdata.dat", "0\n");
    // Zero bytes are not white space, so /dev/zero offers a first token without end. Unless the
    // reader limits how much it takes, this run would not finish.
    ASSERT_EQ(symlink(c.device, dir.file("initdata.dat").c_str()), 0);
    const ChildResult r = RunVarmik(dir);
    EXPECT_TRUE(r.exited) << c.device;
    EXPECT_EQ(r.status, 1) << c.device;
    EXPECT_EQ(r.out, "Dataerror in ReadDim\n") << c.device;
    // What is wrong with random bytes differs from run to run, so for that device just the exit
    // status and standard output are checked.
    if (*c.err != '\0') {
      EXPECT_EQ(r.err, c.err) << c.device;
    }
  }
}

TEST(VarmikRun, NothingAfterTheLastRecordIsRead) {
  // Valid check cities followed by 64 MiB of anything: the run ends normally
  // and its memory stays far below the size of the file (it read the file
  // whole before).
  ScratchDir dir;
  dir.Write("initdata.dat", kExactInit);
  {
    std::FILE* f = std::fopen(dir.file("resdata.dat").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1 Alpha 2.5 7.25 -3.0\n", f);
    // Written as 64 pieces of 1 MiB, so the test does not have to hold the whole junk in its own
    // memory.
    const std::string junk(1 << 20, 'x');
    for (int i = 0; i < 64; ++i) std::fwrite(junk.data(), 1, junk.size(), f);
    // Buffered data may fail to reach the disk as late as the close, so its result tells whether
    // the file was written out.
    ASSERT_EQ(std::fclose(f), 0);
  }
  const ChildResult r = RunVarmik(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, kExactInitStrays);
  EXPECT_EQ(dir.Read("rescrd"), "2.50    7.25    \n");
  // The largest of this test's children (varmik, the stand-in gnuplot): half
  // the junk's size, beside what a sanitizer takes for itself.
  constexpr long kMaxResidentKiB = 32 * 1024 + nms::test_support::kSanitizerResidentKiB;
  // For RUSAGE_CHILDREN, ru_maxrss is the peak of the largest child waited for so far, in KiB on
  // Linux. It is not reset between tests, so children of earlier tests in the same process count
  // too.
  rusage usage;
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, kMaxResidentKiB);
}

TEST(Quadratic, SumsTheTermsOfTheModel) {
  const double cdata[] = {2, 3, 5, 7, 11, 13};
  // The six coefficients are different primes, in the model's order of x squared, y squared, xy,
  // x, y, constant. At (0, 0) the constant 13 remains, at (1, 0) the sum is 22 and at (1, 2) it is
  // 66. Small integers are exact in double, so equality is the right test.
  NRVec<double> c(cdata, 6);
  NRVec<double> p(0.0, 2);
  EXPECT_EQ(Quadratic(p, c), 13.0);
  p[0] = 1;
  EXPECT_EQ(Quadratic(p, c), 2.0 + 7.0 + 13.0);
  p[1] = 2;
  EXPECT_EQ(Quadratic(p, c), 2.0 + 3.0 * 4 + 5.0 * 2 + 7.0 + 11.0 * 2 + 13.0);
}

TEST(SetupMatCoef, FillsTheDesignMatrixRows) {
  const double xd[] = {2, -1}, yd[] = {3, 0.5};
  NRVec<double> x(xd, 2), y(yd, 2);
  NRMat<double> a(2, 6);
  SetupMatCoef(a, x, y);
  // A row holds x squared, y squared, xy, x, y and 1. The point (2, 3) gives 4, 9, 6, 2, 3, 1; the
  // negative x of the second point shows that the sign survives in xy and x but not in the square.
  const double want[2][6] = {{4, 9, 6, 2, 3, 1}, {1, 0.25, -0.5, -1, 0.5, 1}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_EQ(a[i][j], want[i][j]);
}

TEST(SetupMatCoef, ShapeErrorsAbortAfterTheirMessage) {
  // Each case breaks one rule: as many rows as points, six columns, and x and y of equal length.
  const int shapes[][4] = {{3, 6, 2, 2}, {2, 5, 2, 2}, {2, 6, 2, 3}};  // rows, cols, |x|, |y|
  for (const auto& s : shapes) {
    const ChildResult r = nms::test_support::RunChild([&s] {
      NRMat<double> a(s[0], s[1]);
      NRVec<double> x(0.0, s[2]), y(0.0, s[3]);
      SetupMatCoef(a, x, y);
    });
    EXPECT_EQ(r.signal, SIGABRT);
    // The child's standard output is a file and therefore buffered, and abort need not flush it.
    // The text arrives here if SetupMatCoef flushes it first. Its spelling is part of what is
    // compared.
    EXPECT_EQ(r.out, "Argeument error in SetupMatCoef\n");
  }
}

}  // namespace
