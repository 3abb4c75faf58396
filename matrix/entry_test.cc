#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "matrix/matutl02.h"
#include "testing/child.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::RunChild;

const std::string kPrompt15 = "Please enter integer in [1,5]: \n";

// Runs get_int(n, lo, hi) on `input` and prints "n=<n>" when it returns.
ChildResult GetInt(int lo, int hi, const std::string& input) {
  return RunChild(
      [=] {
        int n = 12345;
        get_int(n, lo, hi);
        std::cout << "n=" << n;
      },
      input);
}

TEST(GetInt, AcceptsAnInRangeValueWithinThreeAttempts) {
  struct Case {
    int lo, hi;
    const char* input;
    std::string out;
  };
  const std::vector<Case> cases = {
      {1, 5, "3\n", kPrompt15 + "n=3"},
      {1, 5, "7\n0\n3\n", kPrompt15 + kPrompt15 + kPrompt15 + "n=3"},
      {1, 5, " 5 ", kPrompt15 + "n=5"},
      {4, 4, "3 5 4",
       "Please enter integer in [4,4]: \nPlease enter integer in [4,4]: \n"
       "Please enter integer in [4,4]: \nn=4"},
      {INT_MIN, 0, "-7", "Please enter integer in [-2147483648,0]: \nn=-7"},
      {-5, 5, "-0003", "Please enter integer in [-5,5]: \nn=-3"},
      // The integer read stops at the '.', as a stream read does.
      {1, 5, "2.5\n", kPrompt15 + "n=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = GetInt(c.lo, c.hi, c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(GetInt, EndsWithInputFailedAfterThreeAttempts) {
  const std::string three = kPrompt15 + kPrompt15 + kPrompt15 + "Input failed.\n";
  // Out of range three times, not integers (the stream stays failed, so the
  // 3 after "abc" is never read), out of the range of int, end of input.
  for (const char* input : {"7\n0\n9\n", "abc\n3\n", "99999999999\n3\n", ""}) {
    SCOPED_TRACE(input);
    auto r = GetInt(1, 5, input);
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.out, three);
  }
}

TEST(GetInt, FailedReadIsNotTakenAsZero) {
  // 0 lies in the range; a failed read must not produce it.
  auto r = GetInt(-5, 5, "abc\n");
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out,
            "Please enter integer in [-5,5]: \nPlease enter integer in [-5,5]: \n"
            "Please enter integer in [-5,5]: \nInput failed.\n");
}

TEST(Entermat, PromptsInRowOrderAndEchoes) {
  auto r = RunChild(
      [] {
        NRMat<double> a(2, 2);
        entermat(a);
        std::cout << "|" << a[0][0] << " " << a[0][1] << " " << a[1][0] << " " << a[1][1];
      },
      "1 2.5\n-3\n0.333333333333\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Enter A[0,0]: The input you gave: 1\n"
            "Enter A[0,1]: The input you gave: 2.5\n"
            "Enter A[1,0]: The input you gave: -3\n"
            "Enter A[1,1]: The input you gave: 0.333333\n"
            "|1 2.5 -3 0.333333");
}

TEST(Entermat, EchoFollowsTheStreamsPrecisionAndNotation) {
  auto r = RunChild(
      [] {
        NRVec<double> v(1);
        v[0] = 1;
        showvec(v);
        NRMat<double> a(1, 1);
        entermat(a);
        std::cout << v;
        entermat(a);
      },
      "0.333333333333 2.5");
  EXPECT_EQ(r.out,
            "\nA vector with 1 components:\n1 \n"
            "Enter A[0,0]: The input you gave: 0.33333333\n"
            "1.00000000e+00 \n"
            "Enter A[0,0]: The input you gave: 2.50000000e+00\n");
}

TEST(Entermat, WithoutColumnsAsksAndReadsNothing) {
  auto r = RunChild(
      [] {
        NRMat<double> a(2, 0);
        entermat(a);
        int next = 0;
        std::cin >> next;
        std::cout << "next=" << next;
      },
      "42\n");
  EXPECT_EQ(r.out, "next=42");
}

TEST(Entermat, UnreadableElementEndsWithInputFailed) {
  for (const char* input : {"1 x 3 4", "1", "1 1e999"}) {
    SCOPED_TRACE(input);
    auto r = RunChild(
        [] {
          NRMat<double> a(2, 2);
          entermat(a);
        },
        input);
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.out, "Enter A[0,0]: The input you gave: 1\nEnter A[0,1]: Input failed.\n");
  }
}

TEST(Entermat2, SizeThenElements) {
  auto r = RunChild(
      [] {
        NRMat<double> a = entermat2(1, 3);
        std::cout << "|" << a.nrows() << "x" << a.ncols() << " " << a[0][0] << " " << a[1][0];
      },
      "2 1 4.5 -1");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Enter matrix size (m,n):Please enter integer in [1,3]: \n"
            "Please enter integer in [1,3]: \n"
            "Enter A[0,0]: The input you gave: 4.5\n"
            "Enter A[1,0]: The input you gave: -1\n"
            "|2x1 4.5 -1");
}

TEST(Entermat2, EmptySizesWhenTheLowerBoundIsZero) {
  auto r = RunChild(
      [] {
        NRMat<double> a = entermat2(0, 3);
        std::cout << "|" << a.nrows() << "x" << a.ncols();
      },
      "0 2");
  EXPECT_EQ(r.out,
            "Enter matrix size (m,n):Please enter integer in [0,3]: \n"
            "Please enter integer in [0,3]: \n|0x2");
}

// Any bounds are taken, a negative lower bound included: sizes of zero and
// above make a matrix, a size below zero typed in is refused once both sizes
// are read, before any element is asked for.
TEST(Entermat2, TakesAnyBoundsAndRefusesANegativeSizeTypedIn) {
  const std::string prompt = "Please enter integer in [-2,3]: \n";
  struct Case {
    const char* input;
    const char* elements;  // the element prompts and echoes
    const char* shape;     // printed after a matrix is returned; nullptr: refused
  } cases[] = {
      {"1 1 7", "Enter A[0,0]: The input you gave: 7\n", "|1x1 7"},
      {"0 0", "", "|0x0"},
      {"0 3", "", "|0x3"},
      {"-1 2", "", nullptr},
      {"2 -2", "", nullptr},
      {"-2 -2", "", nullptr},
  };
  for (const Case& c : cases) {
    auto r = RunChild(
        [] {
          NRMat<double> a = entermat2(-2, 3);
          std::cout << "|" << a.nrows() << "x" << a.ncols();
          if (a.nrows() > 0 && a.ncols() > 0) std::cout << " " << a[0][0];
        },
        c.input);
    std::string expected = "Enter matrix size (m,n):" + prompt + prompt;
    if (c.shape) {
      expected += std::string(c.elements) + c.shape;
      EXPECT_EQ(r.status, 0) << c.input;
    } else {
      expected += "Argument error in entermat2: a matrix size cannot be negative\n";
      EXPECT_EQ(r.signal, SIGABRT) << c.input;
    }
    EXPECT_EQ(r.out, expected) << c.input;
  }
}

TEST(Entermat2, SizesOutsideTheBoundsEndAsGetInt) {
  auto size_failed = RunChild([] { entermat2(1, 2); }, "5 5 5");
  EXPECT_EQ(size_failed.signal, SIGABRT);
  EXPECT_EQ(size_failed.out,
            "Enter matrix size (m,n):Please enter integer in [1,2]: \n"
            "Please enter integer in [1,2]: \nPlease enter integer in [1,2]: \nInput failed.\n");
}

// A size whose storage cannot be had (10^10 doubles, 80 GB) ends through the
// kit's error routine naming the shape, with exit status 1, after the two
// prompts and before any element is asked for. The child's address space is
// capped so that the allocation fails whatever the machine's memory.
TEST(Entermat2, StorageThatCannotBeHadEndsThroughTheKitsErrorRoutine) {
  if (!nms::test_support::kAddressSpaceCapWorks) {
    GTEST_SKIP() << "an address-space cap does not fail allocations under AddressSanitizer";
  }
  constexpr unsigned long long kAddressSpaceCap = 1ULL << 32;  // 4 GiB
  auto r = nms::test_support::RunChildWithAddressSpaceCap([] { entermat2(0, 100000); },
                                                          kAddressSpaceCap, "100000 100000\n1\n");
  EXPECT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Enter matrix size (m,n):Please enter integer in [0,100000]: \n"
            "Please enter integer in [0,100000]: \n");
  EXPECT_EQ(r.err,
            "Numerical Recipes run-time error...\n"
            "allocation failure in NRMat: no storage for a 100000 x 100000 matrix\n"
            "...now exiting to system...\n");
}

}  // namespace
