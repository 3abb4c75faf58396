#include "kit/nrtypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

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

// Large blocks: each is aligned to a huge page and usable over its whole
// size, whether it is a fresh mapping or one made from a released block that
// is smaller (grown), as large or larger (cut down).
TEST(LargeBlocks, AreAlignedAndWholeWhetherFreshOrReused) {
  using nr_memory::kLargeBlock;
  const std::size_t sizes[] = {kLargeBlock, 3 * kLargeBlock + 17, kLargeBlock + 1,
                               kLargeBlock + 1, 2 * kLargeBlock, kLargeBlock};
  for (const std::size_t bytes : sizes) {
    auto* block = static_cast<unsigned char*>(nr_memory::AllocateBytes(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % nr_memory::kHugePage, 0u) << bytes;
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    nr_memory::ReleaseBytes(block, bytes);
  }
}

// Live large blocks never share bytes, also when threads allocate and release
// them at the same time (a released block is handed on to one caller only):
// each thread fills its blocks with its own byte and finds it unchanged.
TEST(LargeBlocks, LiveBlocksNeverOverlapAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      const unsigned char mark = static_cast<unsigned char>(0x10 + t);
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t bytes = nr_memory::kLargeBlock + (static_cast<std::size_t>(
            (t * 7 + round * 3) % 5) << 20);
        auto* block = static_cast<unsigned char*>(nr_memory::AllocateBytes(bytes));
        std::memset(block, mark, bytes);
        std::this_thread::yield();
        if (std::count(block, block + bytes, mark) != static_cast<std::ptrdiff_t>(bytes)) {
          ++failures[t];
        }
        nr_memory::ReleaseBytes(block, bytes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// A large vector behaves like a small one: a copy is deep, and a vector made
// after a large one was freed still holds exactly what it is given.
TEST(LargeBlocks, LargeVectorsAndMatricesKeepTheirValues) {
  const int n = static_cast<int>(nr_memory::kLargeBlock / sizeof(double)) + 3;
  {
    NRVec<double> freed(-1.0, 2 * n);
  }
  NRVec<double> a(2.5, n);
  NRVec<double> b(a);
  b[n - 1] = 0.0;
  EXPECT_EQ(a[n - 1], 2.5);
  EXPECT_EQ(b[0], 2.5);
  NRMat<double> m(0.5, n / 4, 4);
  EXPECT_EQ(m[n / 4 - 1][3], 0.5);
  EXPECT_EQ(m[1] - m[0], 4);
}

}  // namespace
