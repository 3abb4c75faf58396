// varmik as a user runs it: a process in a scratch directory, its standard
// output, standard error, exit status and the files it leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <sstream>
#include <string>

#include "matrix/matutl02.h"
#include "solvers/solve.h"
#include "temperature/varmik.h"
#include "testing/child.h"

namespace {

using nms_testing::ChildResult;
using nms_testing::ScratchDir;

const std::string kVarmik = NMS_BINARY_DIR "/temperature/varmik";

// Runs varmik in `dir` with the stand-in gnuplot first on PATH.
ChildResult RunVarmik(const ScratchDir& dir) {
  return nms_testing::RunProgram(kVarmik, {}, dir.path(),
                                 {{"PATH", nms_testing::PathWithFakeGnuplot()},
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

std::string CoefficientLine(const std::string& out) {
  const auto lines = nms_testing::Lines(out);
  return lines.size() > 1 ? lines[1] : "";
}

TEST(VarmikRun, WithoutInitdataPrintsBothReadDimLines) {
  ScratchDir dir;
  const ChildResult r = RunVarmik(dir);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Dataerror in ReadDim\nThe datafiles can be found at the end of varmik\n");
  EXPECT_FALSE(dir.Exists("datcrd"));
  EXPECT_FALSE(dir.Exists("rescrd"));
}

TEST(VarmikRun, WithoutResdataPrintsTheSecondReadDimLine) {
  ScratchDir dir;
  dir.Write("initdata.dat", kExactInit);
  const ChildResult r = RunVarmik(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Dataerror in  ReadDim\n");
  EXPECT_FALSE(dir.Exists("datcrd"));
}

TEST(VarmikRun, UncreatableRescrdEndsInSorvelAfterDatcrdIsWritten) {
  ScratchDir dir;
  dir.Write("initdata.dat", kExactInit);
  dir.Write("resdata.dat", "1 Alpha 2.5 7.25 -3.0\n");
  ASSERT_EQ(mkdir(dir.file("rescrd").c_str(), 0700), 0);
  const ChildResult r = RunVarmik(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Dataerror in sorvel\n");
  EXPECT_EQ(nms_testing::Lines(dir.Read("datcrd")).size(), 7u);
}

TEST(VarmikRun, UnopenableInitdataAfterReadDimIsReadInitsError) {
  // A directory opens for reading but reads as an empty file: ReadDim finds no
  // count and refuses it as its own data error.
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.file("initdata.dat").c_str(), 0700), 0);
  dir.Write("resdata.dat", "0\n");
  const ChildResult r = RunVarmik(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Dataerror in ReadDim\n");
}

TEST(VarmikRun, CoordinateFilesAndTheExactSurface) {
  ScratchDir dir;
  dir.Write("initdata.dat", kExactInit);
  dir.Write("resdata.dat", "2\nAlpha 2.5 7.25 -3.0\nNeg -1.5 10 0\n");
  const ChildResult r = RunVarmik(dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.Read("rescrd"), "2.50    7.25    \n-1.50   10.00   \n");
  EXPECT_EQ(dir.Read("datcrd").substr(0, 34), "0.00    0.00    \n1.00    0.00    \n");

  EXPECT_EQ(r.out.substr(0, 7), "coef= \n");
  std::istringstream coef(CoefficientLine(r.out));
  const double want[6] = {0.5, -0.25, 0.125, 1, -2, 3};
  // The data lie exactly on the surface: the fit reproduces it to rounding.
  constexpr double kExactFitTolerance = 1e-12;
  for (double w : want) {
    double got;
    ASSERT_TRUE(coef >> got);
    EXPECT_NEAR(got, w, kExactFitTolerance);
  }
  EXPECT_EQ(r.err, "");
}

TEST(VarmikRun, PrintedCoefficientsAreTheFitOfTheSinglePrecisionValues) {
  ScratchDir dir;
  const char init[] = "6 P 0.1 0.2 1.3 Q 2.7 0.1 -0.3 R 1.1 3.3 0.7 S 4.4 4.1 2.2 "
                      "T 0.9 5.5 -1.1 U 6.1 2.3 0.1";
  dir.Write("initdata.dat", init);
  dir.Write("resdata.dat", "0");
  const ChildResult r = RunVarmik(dir);
  ASSERT_EQ(r.status, 0);

  const float v[6][3] = {{0.1f, 0.2f, 1.3f},  {2.7f, 0.1f, -0.3f}, {1.1f, 3.3f, 0.7f},
                         {4.4f, 4.1f, 2.2f},  {0.9f, 5.5f, -1.1f}, {6.1f, 2.3f, 0.1f}};
  NRVec<double> x(6), y(6), t(6), c(6);
  for (int i = 0; i < 6; ++i) {
    x[i] = v[i][0];
    y[i] = v[i][1];
    t[i] = v[i][2];
  }
  NRMat<double> a(6, 6);
  SetupMatCoef(a, x, y);
  SVDsolve(a, t, c);
  std::ostringstream expected;
  expected << c;
  EXPECT_EQ(CoefficientLine(r.out) + "\n", expected.str());
}

struct BadFile {
  const char* init;
  const char* res;
  const char* out;
  const char* err;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.err; }

class VarmikBadFiles : public ::testing::TestWithParam<BadFile> {};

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

TEST(Quadratic, SumsTheTermsOfTheModel) {
  const double cdata[] = {2, 3, 5, 7, 11, 13};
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
  const double want[2][6] = {{4, 9, 6, 2, 3, 1}, {1, 0.25, -0.5, -1, 0.5, 1}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_EQ(a[i][j], want[i][j]);
}

TEST(SetupMatCoef, ShapeErrorsAbortAfterTheirMessage) {
  const int shapes[][4] = {{3, 6, 2, 2}, {2, 5, 2, 2}, {2, 6, 2, 3}};  // rows, cols, |x|, |y|
  for (const auto& s : shapes) {
    const ChildResult r = nms_testing::RunChild([&s] {
      NRMat<double> a(s[0], s[1]);
      NRVec<double> x(0.0, s[2]), y(0.0, s[3]);
      SetupMatCoef(a, x, y);
    });
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.out, "Argeument error in SetupMatCoef\n");
  }
}

}  // namespace
