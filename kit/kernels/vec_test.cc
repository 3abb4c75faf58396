/*
 * Checks the vector helpers against plain scalar rules: the byte classifiers for every byte value
 * at each of 16 positions, the register row bit for bit against element-wise arithmetic.
 */
#include "kit/kernels/vec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

namespace kernels = nms::kit::kernels;

TEST(SpaceBytes, MaskIsTheSixBytesOfTheCLocaleInEveryPosition) {
  for (int b = 0; b < 256; ++b) {
    for (int at = 0; at < 16; ++at) {
      // The filler is in neither class, so at most bit `at` may be set: a tab at 3 gives 8.
      std::string block(16, 'x');
      block[at] = static_cast<char>(b);
      const bool space = b == ' ' || b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r';
      ASSERT_EQ(kernels::SpaceMask16(block.data()), space ? 1u << at : 0u) << b << " at " << at;
    }
  }
}

TEST(ControlBytes, MaskFollowsTheRuleForEveryByteInEveryPosition) {
  for (int b = 0; b < 256; ++b) {
    for (int at = 0; at < 16; ++at) {
      std::string block(16, 'x');
      // Values from 128 up turn negative where char is signed, yet must not count as below 0x20.
      block[at] = static_cast<char>(b);
      const unsigned want = b < 0x20 || b == 0x7f ? 1u << at : 0;
      ASSERT_EQ(kernels::ControlMask16(block.data()), want) << b << " at " << at;
    }
  }
}

// Unlike ==, this tells 0.0 from -0.0 and accepts NaNs with equal bits.
bool SameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Row<N>'s operations against the scalar ones they stand for, element by
// element, for an even and an odd N.
template <int N>
void CheckRow() {
  double a[N], b[N], out[N];
  for (int j = 0; j < N; ++j) {
    a[j] = 1.0 / (j + 3);
    b[j] = -0.7 * j + 0.1;
  }
  const double s = 1.0 / 7.0;
  using Row = kernels::Row<N>;
  Row r = Row::Load(a);
  r.AddScaled(s, Row::Load(b));
  r.Store(out);
  for (int j = 0; j < N; ++j) EXPECT_TRUE(SameBits(out[j], a[j] + s * b[j])) << N << " " << j;
  r = Row::Load(a);
  r.SubScaled(Row::Load(b), s);
  r.Add(Row::Load(b));
  for (int j = 0; j < N; ++j) EXPECT_TRUE(SameBits(r.Get(j), (a[j] - b[j] * s) + b[j])) << j;
  Row z = Row::Zero();
  for (int j = 0; j < N; ++j) EXPECT_EQ(z.Get(j), 0.0);
  z.Set(N - 1, 2.5);
  EXPECT_EQ(z.Get(N - 1), 2.5);
}

TEST(Row, OperationsKeepTheScalarBits) {
  // N = 1 has no pair, only the lone last element; 7 has three pairs and a last.
  CheckRow<1>();
  CheckRow<6>();
  CheckRow<7>();
}

}  // namespace
