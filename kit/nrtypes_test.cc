#include "kit/nrtypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kit/nrmemory.h"
#include "testing/child.h"
#include "testing/test_matrices.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::KitFailureText;
using nms::test_support::RunChild;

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

// Large byte blocks: each is aligned to a huge page and usable over its
// whole size, also when blocks of other sizes were released just before.
TEST(LargeBlocks, AreAlignedAndWholeWhetherFreshOrReused) {
  using nms::kit::memory::kLargeBlock;
  const std::size_t sizes[] = {kLargeBlock,     3 * kLargeBlock + 17, kLargeBlock + 1,
                               kLargeBlock + 1, 2 * kLargeBlock,      kLargeBlock};
  for (const std::size_t bytes : sizes) {
    auto* block = static_cast<unsigned char*>(nms::kit::storage::AllocateBytes(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % nms::kit::memory::kHugePage, 0u) << bytes;
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    nms::kit::storage::ReleaseBytes(block, bytes);
  }
}

// Live large blocks never share bytes, also when threads allocate and release
// them at the same time: each thread fills its blocks with its own byte and
// finds it unchanged.
TEST(LargeBlocks, LiveBlocksNeverOverlapAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      const unsigned char mark = static_cast<unsigned char>(0x10 + t);
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t bytes = nms::kit::memory::kLargeBlock +
                                  (static_cast<std::size_t>((t * 7 + round * 3) % 5) << 20);
        auto* block = static_cast<unsigned char*>(nms::kit::storage::AllocateBytes(bytes));
        std::memset(block, mark, bytes);
        std::this_thread::yield();
        if (std::count(block, block + bytes, mark) != static_cast<std::ptrdiff_t>(bytes)) {
          ++failures[t];
        }
        nms::kit::storage::ReleaseBytes(block, bytes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// A large vector behaves like a small one: a copy is deep, and a vector made
// after a larger one was freed still holds exactly what it is given.
TEST(LargeBlocks, LargeVectorsAndMatricesKeepTheirValues) {
  const int n = static_cast<int>(nms::kit::memory::kLargeBlock / sizeof(double)) + 3;
  { NRVec<double> freed(-1.0, 2 * n); }
  NRVec<double> a(2.5, n);
  NRVec<double> b(a);
  b[n - 1] = 0.0;
  EXPECT_EQ(a[n - 1], 2.5);
  EXPECT_EQ(b[0], 2.5);
  NRMat<double> m(0.5, n / 4, 4);
  EXPECT_EQ(m[n / 4 - 1][3], 0.5);
  EXPECT_EQ(m[1] - m[0], 4);
}

// Storage that cannot be had ends the process as every other failure of the
// kit does: the three lines of NR::nrerror, naming the size or shape asked
// for, and exit status 1. The child's address space is capped, so that the
// allocations fail whatever the machine's memory; a shape whose byte count
// does not fit in a size_t fails before any allocation and needs no cap.
constexpr unsigned long long kAddressSpaceCap = 1ULL << 32;  // 4 GiB

ChildResult RunCapped(const std::function<void()>& body) {
  return nms::test_support::RunChildWithAddressSpaceCap(body, kAddressSpaceCap);
}

struct AllocationCase {
  const char* what;
  bool needs_cap;
  std::function<void()> body;
  std::string message;
};

TEST(Allocation, StorageThatCannotBeHadEndsThroughNrerrorNamingTheShape) {
  const AllocationCase cases[] = {
      {"vector of INT_MAX doubles", true, [] { NRVec<double> v(INT_MAX); },
       "allocation failure in NRVec: no storage for a vector of 2147483647 elements"},
      {"vector constructed filled", true, [] { NRVec<double> v(1.0, INT_MAX / 2); },
       "allocation failure in NRVec: no storage for a vector of 1073741823 elements"},
      {"matrix of 100000 x 100000", true, [] { NRMat<double> a(100000, 100000); },
       "allocation failure in NRMat: no storage for a 100000 x 100000 matrix"},
      {"matrix whose byte count overflows", false, [] { NRMat<double> a(INT_MAX, INT_MAX); },
       "allocation failure in NRMat: no storage for a 2147483647 x 2147483647 matrix"},
      {"row table of a matrix without columns", true, [] { NRMat<double> a(INT_MAX, 0); },
       "allocation failure in NRMat: no storage for a 2147483647 x 0 matrix"},
  };
  for (const AllocationCase& c : cases) {
    if (c.needs_cap && !nms::test_support::kAddressSpaceCapWorks) continue;
    const ChildResult r = c.needs_cap ? RunCapped(c.body) : RunChild(c.body);
    EXPECT_TRUE(r.exited) << c.what << " signal " << r.signal;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, KitFailureText(c.message)) << c.what;
  }
}

// A copy or an assignment that needs new storage fails the same way, after
// the source was made.
TEST(Allocation, CopiesAndAssignmentsThatNeedStorageFailTheSameWay) {
  if (!nms::test_support::kAddressSpaceCapWorks) {
    GTEST_SKIP() << "an address-space cap does not fail allocations under AddressSanitizer";
  }
  constexpr int kRows = 10000;
  constexpr int kCols = 30000;  // 2.4 GB: one fits under the cap, two do not
  const AllocationCase cases[] = {
      {"matrix copy", true,
       [] {
         const NRMat<double> a(kRows, kCols);  // never touched: the copy fails first
         NRMat<double> b(a);
       },
       "allocation failure in NRMat: no storage for a 10000 x 30000 matrix"},
      {"matrix assignment to another shape", true,
       [] {
         const NRMat<double> a(kRows, kCols);
         NRMat<double> b(1.0, 2, 2);
         b = a;
       },
       "allocation failure in NRMat: no storage for a 10000 x 30000 matrix"},
      {"vector assignment to another size", true,
       [] {
         const NRVec<double> a(kRows * kCols);
         NRVec<double> b(1.0, 3);
         b = a;
       },
       "allocation failure in NRVec: no storage for a vector of 300000000 elements"},
  };
  for (const AllocationCase& c : cases) {
    const ChildResult r = RunCapped(c.body);
    EXPECT_TRUE(r.exited) << c.what << " signal " << r.signal;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, KitFailureText(c.message)) << c.what;
  }
}

}  // namespace
