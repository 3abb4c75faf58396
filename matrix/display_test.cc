/*
 * Pins the exact console text of the vector and matrix displays and the verdicts of the element
 * format check. Each display call runs in a child, so the precision and notation it leaves on
 * std::cout cannot reach the next case. Expected texts are compared whole, down to trailing blanks
 * and line ends. The format check is called directly on tables of refused and accepted formats,
 * and one refusal is followed through showmat2 to its abort.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "matrix/elemformat.h"
#include "matrix/matutl02.h"
#include "testing/child.h"
#include "testing/test_matrices.h"

namespace {

using nms::test_support::FromRows;
using nms::test_support::RunChild;
using nms::test_support::VecOf;

// Standard output of `body` run in a child that ended normally.
std::string Shown(const std::function<void()>& body) {
  auto r = RunChild(body);
  // These checks are not fatal, so after a crash the partial output is still returned and shows up
  // in the caller's comparison.
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  return r.out;
}

TEST(Showvec, HeaderElementsAndPrecisionLeftAtEight) {
  EXPECT_EQ(Shown([] {
              NRVec<double> v = VecOf({1.5, 1.0 / 3.0, -2});
              showvec(v);
              // Written after showvec returns: eight digits here show that the precision stays
              // set, where the stream's default of six would give 0.666667.
              std::cout << 2.0 / 3.0 << "\n";
            }),
            "\nA vector with 3 components:\n1.5 0.33333333 -2 \n0.66666667\n");
  EXPECT_EQ(Shown([] {
              NRVec<double> v = VecOf({7});
              showvec(v);
            }),
            "\nA vector with 1 components:\n7 \n");
  EXPECT_EQ(Shown([] {
              NRVec<double> v(0);
              showvec(v);
            }),
            "\nA vector with 0 components:\n\n");
}

TEST(Showmat, HeaderRowsAndEmptyShapes) {
  EXPECT_EQ(Shown([] {
              NRMat<double> a = FromRows({{1, 2}, {3, 4}, {0.125, -1e-9}});
              showmat(a);
            }),
            "\n3x2 matrix: \n1 2 \n3 4 \n0.125 -1e-09 \n");
  // The line end of a row is written inside the column loop, at j == n - 1, so two rows without
  // columns add no lines.
  EXPECT_EQ(Shown([] {
              NRMat<double> a(2, 0);
              showmat(a);
            }),
            "\n2x0 matrix: \n");
  // The notation left by the stream operators is kept.
  EXPECT_EQ(Shown([] {
              NRVec<double> v = VecOf({1});
              std::cout << v;
              NRMat<double> a = FromRows({{1.5}});
              showmat(a);
            }),
            "1.00000000e+00 \n\n1x1 matrix: \n1.50000000e+00 \n");
}

TEST(Showmat2, ElementsThroughTheFormatInOrderWithTheStream) {
  EXPECT_EQ(Shown([] {
              NRMat<double> a = FromRows({{1, 2}, {3, 4}});
              showmat2(a, "%8.3f");
            }),
            "\n2x2 matrix: \n   1.000   2.000\n   3.000   4.000\n");
  // Text around the conversion, "%%", and the precision of the stream kept.
  EXPECT_EQ(Shown([] {
              std::cout.precision(3);
              NRMat<double> a = FromRows({{0.5, -1}});
              showmat2(a, "[%+.1le%%] ");
              std::printf("|");
              std::cout << 1.0 / 3.0 << std::endl;
            }),
            "\n1x2 matrix: \n[+5.0e-01%] [-1.0e+00%] \n|0.333\n");
  EXPECT_EQ(Shown([] {
              NRMat<double> a(2, 0);
              showmat2(a, "%g");
            }),
            "\n2x0 matrix: \n");
}

TEST(Showmat2, RefusesFormatsThatDoNotConvertExactlyOneDouble) {
  // "%1$f" is read as width 1 and stops at '$'; "%llf" has one 'l' skipped and fails on the
  // second. The twenty-digit width cannot overflow: accumulation stops at 9999, the first value
  // past 1100.
  const std::vector<const char*> bad = {
      "",
      "no conversion",
      "%d",
      "%s",
      "%n",
      "%f %f",
      "%Lf",
      "%*f",
      "%.*f",
      "%1$f",
      "%hf",
      "%llf",
      "%f%",
      "%",
      "%5.2",
      "%%",
      "%c",
      "%p",
      "%10.3x",
      "%ls",
      nullptr,
      // Widths and precisions that would make printf take gigabytes.
      "%.999999999f",
      "%1101f",
      "%.1101e",
      "%99999999999999999999g",
  };
  for (const char* format : bad) {
    SCOPED_TRACE(format ? format : "(null)");
    EXPECT_NE(nms::matutl02::CheckElementFormat(format), "");
  }
  // In "%%%f%%" the outer pairs are skipped, leaving one conversion. "%01100.0e" takes its 0 as a
  // flag, then 1100 as the width, exactly at the limit.
  const std::vector<const char*> good = {
      "%f", "%10.4f", "%-12.5e ", "%+#0g", "% a",       "%E",     "%G",          "%A",
      "%F", "%lf",    "%'12.2f",  "%.f",   "x=%5.1f, ", "%%%f%%", "%1100.1100f", "%01100.0e",
  };
  for (const char* format : good) {
    SCOPED_TRACE(format);
    EXPECT_EQ(nms::matutl02::CheckElementFormat(format), "");
  }

  // The refusal comes before any output.
  auto r = RunChild([] {
    NRMat<double> a = FromRows({{1}});
    showmat2(a, "%s");
  });
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out,
            "Format error in showmat2: the element format must convert exactly one double "
            "(conversion not of one double at 's')\n");
}

}  // namespace
