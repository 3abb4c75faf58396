#include "common/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace {

std::string Printf(double v, int precision, int width) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%-*.*f", width, precision, v);
  return buf;
}

std::string Fast(double v, int precision, int width) {
  std::string s;
  nms::AppendFixedLeft(s, v, precision, width);
  return s;
}

TEST(AppendFixedLeft, MatchesPrintfOnEdgeValues) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {0.0, -0.0, 2.5, 7.25, -3.0, 0.005, 0.015, 0.125, -0.004, 1e-300,
                   123456.789, -10.0, 1e20, 1e300, -1e300, inf, -inf,
                   std::numeric_limits<double>::quiet_NaN(),
                   -std::numeric_limits<double>::quiet_NaN(), -2.8e-17}) {
    for (int width : {0, 6, 8, 20}) EXPECT_EQ(Fast(v, 2, width), Printf(v, 2, width)) << v;
  }
}

TEST(AppendFixedLeft, MatchesPrintfOnRandomFloatsWidened) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  for (int k = 0; k < 20000; ++k) {
    const double v = u(gen);
    ASSERT_EQ(Fast(v, 2, 8), Printf(v, 2, 8)) << v;
  }
}

}  // namespace
