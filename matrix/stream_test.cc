/*
 * Writes small vectors and matrices to string streams and compares the exact text, blanks and line
 * ends included. Infinities make the field width visible, since a finite element such as
 * 1.50000000e+00 already fills all 14 characters. Some tests insert a plain number afterwards to
 * show which stream settings outlast the operator.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "matrix/matutl02.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(VectorOutput, ScientificWithEightDigitsAndTrailingBlanks) {
  const double data[] = {1.5, -0.25, 3, 1e100};
  std::ostringstream s;
  s << NRVec<double>(data, 4);
  EXPECT_EQ(s.str(), "1.50000000e+00 -2.50000000e-01 3.00000000e+00 1.00000000e+100 \n");
}

TEST(VectorOutput, OnlyTheFirstElementGetsTheWidth) {
  const double data[] = {kInf, kInf, -kInf};
  std::ostringstream s;
  s << NRVec<double>(data, 3);
  // A width serves one formatted insertion and the vector operator sets it once, before its loop:
  // 11 blanks and inf make 14, the rest go unpadded.
  EXPECT_EQ(s.str(), "           inf inf -inf \n");
}

TEST(VectorOutput, LeavesScientificPrecisionEightAndNoWidth) {
  std::ostringstream s;
  s << NRVec<double>(2.0, 1) << 0.5 << ' ' << 7.0;
  EXPECT_EQ(s.str(), "2.00000000e+00 \n5.00000000e-01 7.00000000e+00");
}

TEST(VectorOutput, EmptyVectorPrintsALineEndAndLeavesTheWidthPending) {
  std::ostringstream s;
  s.precision(3);
  s << NRVec<double>(0);
  EXPECT_EQ(s.str(), "\n");
  // std::endl does not use up the width, so it lands here: 5.000e-01 has 9 characters and gets 5
  // blanks.
  s << 0.5;
  EXPECT_EQ(s.str(), "\n     5.000e-01");  // width 14, precision untouched
}

TEST(VectorOutput, FillAndAdjustmentAreTheCallers) {
  std::ostringstream s;
  s << std::left;
  s.fill('*');
  s << NRVec<double>(kInf, 1);
  EXPECT_EQ(s.str(), "inf*********** \n");
}

TEST(MatrixOutput, EveryElementGetsTheWidth) {
  const double data[] = {1, 2, 3, 4};
  std::ostringstream s;
  s << NRMat<double>(data, 2, 2);
  EXPECT_EQ(s.str(), "1.00000000e+00 2.00000000e+00 \n3.00000000e+00 4.00000000e+00 \n");

  std::ostringstream t;
  const double special[] = {kInf, -kInf};
  t << NRMat<double>(special, 1, 2);
  EXPECT_EQ(t.str(), "           inf           -inf \n");
}

TEST(MatrixOutput, RowAndColumnShapes) {
  std::ostringstream row, col;
  row << NRMat<double>(1.0, 1, 3);
  col << NRMat<double>(1.0, 3, 1);
  EXPECT_EQ(row.str(), "1.00000000e+00 1.00000000e+00 1.00000000e+00 \n");
  EXPECT_EQ(col.str(), "1.00000000e+00 \n1.00000000e+00 \n1.00000000e+00 \n");
}

TEST(MatrixOutput, EmptyMatrixWritesNothingAndLeavesTheStreamAlone) {
  for (const NRMat<double>& a : {NRMat<double>(2, 0), NRMat<double>(0, 3)}) {
    std::ostringstream s;
    s << a << 0.5;
    // The matrix operator sets format and ends lines inside its column loop, so even two rows of
    // no columns leave nothing behind.
    EXPECT_EQ(s.str(), "0.5");
  }
}

TEST(StreamOutput, FailedStreamWritesNothing) {
  std::ostringstream s;
  s.setstate(std::ios::failbit);
  s << NRVec<double>(1.0, 2) << NRMat<double>(1.0, 1, 1);
  EXPECT_EQ(s.str(), "");
  EXPECT_TRUE(s.fail());
}

}  // namespace
