#include "kit/nrtypes.h"

#include <gtest/gtest.h>

namespace {

TEST(NRVec, CopyIsDeepAndAssignmentTakesTheSourceSize) {
  NRVec<double> a(1.5, 3);
  NRVec<double> b(a);
  b[0] = 7.0;
  EXPECT_EQ(a[0], 1.5);

  NRVec<double> c(5);
  c = a;
  ASSERT_EQ(c.size(), 3);
  EXPECT_EQ(c[2], 1.5);
  c[2] = -1.0;
  EXPECT_EQ(a[2], 1.5);
}

TEST(NRVec, EqualSizesKeepTheTargetStorage) {
  NRVec<double> a(2.0, 4);
  NRVec<double> b(0.0, 4);
  const double* before = &b[0];
  b = a;
  EXPECT_EQ(&b[0], before);
  EXPECT_EQ(b[3], 2.0);
}

TEST(NRVec, SelfAssignmentDoesNothing) {
  NRVec<int> a(9, 2);
  const int* before = &a[0];
  NRVec<int>& alias = a;
  a = alias;
  EXPECT_EQ(&a[0], before);
  EXPECT_EQ(a[1], 9);
}

TEST(NRVec, EmptyVectorsAreValid) {
  NRVec<double> empty(0);
  EXPECT_EQ(empty.size(), 0);
  NRVec<double> copy(empty);
  EXPECT_EQ(copy.size(), 0);
  NRVec<double> target(3);
  target = empty;
  EXPECT_EQ(target.size(), 0);
}

TEST(NRMat, RowMajorBlockWithRowTable) {
  const double data[] = {1, 2, 3, 4, 5, 6};
  NRMat<double> a(data, 2, 3);
  EXPECT_EQ(a.nrows(), 2);
  EXPECT_EQ(a.ncols(), 3);
  EXPECT_EQ(a[1][0], 4);
  EXPECT_EQ(a[0] + 3, a[1]);  // one block, rows back to back
}

TEST(NRMat, CopyAndAssignmentAreDeepAndTakeTheShape) {
  NRMat<double> a(2.0, 2, 3);
  NRMat<double> b(a);
  b[1][2] = 9.0;
  EXPECT_EQ(a[1][2], 2.0);

  NRMat<double> c(3, 2);  // same element count, other shape
  c = a;
  EXPECT_EQ(c.nrows(), 2);
  EXPECT_EQ(c.ncols(), 3);
  EXPECT_EQ(c[1][2], 2.0);

  NRMat<double>& alias = c;
  c = alias;
  EXPECT_EQ(c[0][0], 2.0);
}

TEST(NRMat, MatricesWithoutRowsOrColumnsAreValid) {
  NRMat<double> no_cols(2, 0);
  EXPECT_EQ(no_cols.nrows(), 2);
  EXPECT_EQ(no_cols.ncols(), 0);
  NRMat<double> no_rows(0, 4);
  EXPECT_EQ(no_rows.nrows(), 0);
  NRMat<double> copy(no_cols);
  EXPECT_EQ(copy.nrows(), 2);
  NRMat<double> target(1.0, 3, 3);
  target = no_rows;
  EXPECT_EQ(target.nrows(), 0);
  EXPECT_EQ(target.ncols(), 4);
}

}  // namespace
