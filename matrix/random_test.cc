// Tests of init_srand, rdm and ranmat2 against the runtime library's generator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "matrix/matutl02.h"

namespace {

constexpr unsigned kSeed = 20240611u;
constexpr double kScale = 2147483647.0;

// How many draws the range checks look at: enough to hit values near both
// ends of rand()'s range many times.
constexpr int kRangeDraws = 200000;

TEST(Rdm, EqualEndsGiveThatEndForEveryDraw) {
  std::srand(kSeed);
  for (double a : {0.0, 1.5, -3.25, 1e300}) {
    for (int k = 0; k < 100; ++k) EXPECT_EQ(rdm(a, a), a);
  }
}

TEST(Rdm, StaysInsideTheInterval) {
  std::srand(kSeed);
  for (int k = 0; k < kRangeDraws; ++k) {
    const double r = rdm(0, 2);
    ASSERT_GE(r, 0.0);
    ASSERT_LE(r, 2.0);
  }
  // Reversed ends: the numbers lie between b and a.
  for (int k = 0; k < kRangeDraws; ++k) {
    const double r = rdm(5, -1);
    ASSERT_GE(r, -1.0);
    ASSERT_LE(r, 5.0);
  }
}

TEST(Rdm, BothEndsOfTheGeneratorMapToTheEnds) {
  // The formula with the extreme draws: r = 0 gives a, r = 2^31 - 1 gives b.
  EXPECT_EQ(0 + ((2.0 - 0) / kScale) * 0, 0.0);
  EXPECT_EQ(0 + ((2.0 - 0) / kScale) * 2147483647, 2.0);
  EXPECT_EQ(RAND_MAX, 2147483647) << "the scale constant assumes this range";
}

TEST(Rdm, UsesExactlyOneDrawScaledInTheStatedOrder) {
  std::srand(kSeed);
  double got[4];
  got[0] = rdm(-1, 3);
  got[1] = rdm(-1, 3);
  got[2] = rdm(10, 0.1);
  got[3] = rdm(10, 0.1);
  std::srand(kSeed);
  EXPECT_EQ(got[0], -1 + ((3.0 - -1.0) / kScale) * std::rand());
  EXPECT_EQ(got[1], -1 + ((3.0 - -1.0) / kScale) * std::rand());
  EXPECT_EQ(got[2], 10 + ((0.1 - 10.0) / kScale) * std::rand());
  EXPECT_EQ(got[3], 10 + ((0.1 - 10.0) / kScale) * std::rand());
}

TEST(Ranmat2, FillsRowMajorWithConsecutiveDraws) {
  NRMat<double> A(2, 3);
  std::srand(kSeed);
  ranmat2(A, 0, 1);
  EXPECT_EQ(A.nrows(), 2);
  EXPECT_EQ(A.ncols(), 3);
  std::srand(kSeed);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(A[i][j], 0 + ((1.0 - 0) / kScale) * std::rand()) << i << "," << j;
    }
  }
}

TEST(Ranmat2, EmptyMatrixTakesNoDraw) {
  std::srand(kSeed);
  const int first = std::rand();
  std::srand(kSeed);
  NRMat<double> no_rows(0, 3);
  NRMat<double> no_cols(3, 0);
  ranmat2(no_rows, 0, 1);
  ranmat2(no_cols, 0, 1);
  EXPECT_EQ(std::rand(), first);
}

TEST(InitSrand, SeedsWithTheCurrentSecond) {
  // Retry across a second boundary: the two time() readings must agree.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    init_srand();
    const int drawn = std::rand();
    if (std::time(nullptr) != before) continue;
    std::srand(static_cast<unsigned>(before));
    EXPECT_EQ(drawn, std::rand());
    return;
  }
  FAIL() << "the clock kept changing second";
}

}  // namespace
