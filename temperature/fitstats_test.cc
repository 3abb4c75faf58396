/*
 * Checks the leave-one-out figures and the warning drawn from them. The first test hands made-up
 * Errors to PoorFitWarning and compares the whole returned text, so wording, rounding and the
 * station named are all fixed by it. The second draws random stations and leverages, sends the
 * same data through LeaveOneOut and DataErrors, and compares the two results field by field. The
 * tests share no state and read no file.
 */
#include "temperature/fitstats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using nms::varmik::fitstats::Errors;
using nms::varmik::fitstats::kPoorFitLargest;
using nms::varmik::fitstats::kPoorFitRms;
using nms::varmik::fitstats::PoorFitWarning;

// The poor-fit warning just below and just above each of its limits, with
// and without heights; none when the errors are not defined.
TEST(PoorFitWarning, SaysSoJustAboveEitherLimit) {
  // The vector owns the bytes that names points into, so it must outlive the table.
  std::vector<char> records(3 * kNameRecordSize, '\0');
  const NameTable names = reinterpret_cast<NameTable>(records.data());
  std::strcpy(names[0], "Sion");
  std::strcpy(names[2], "Lugano");
  // nextafter moves by one representable double, so these values lie as close to the limits as a
  // double can.
  const double below_rms = std::nextafter(kPoorFitRms, 0.0);
  const double above_rms = std::nextafter(kPoorFitRms, 10.0);
  const double below_largest = std::nextafter(kPoorFitLargest, 0.0);
  const double above_largest = std::nextafter(kPoorFitLargest, 10.0);
  struct Case {
    Errors loo;
    bool with_heights;
    std::string want;
  };
  const std::string poor = "varmik: warning: the surface fits the stations poorly: ";
  const std::string hint = "; station heights (--heights) may hold it";
  // Each Errors gives count, RMS, largest and the index into names, so 2 expects Lugano and 0
  // expects Sion. The first row lies exactly on both limits and expects no text: a limit must be
  // exceeded.
  const Case cases[] = {
      {{3, kPoorFitRms, kPoorFitLargest, 2}, false, ""},
      {{3, below_rms, below_largest, 2}, false, ""},
      {{3, above_rms, 3.0, 2},
       false,
       poor + "leave-one-out RMS error 2.00 \u00b0C, largest 3.00 at Lugano" + hint},
      {{3, 1.5, above_largest, 0},
       false,
       poor + "leave-one-out RMS error 1.50 \u00b0C, largest 4.00 at Sion" + hint},
      {{3, 5.56, 11.63, 2},
       true,
       poor + "leave-one-out RMS error 5.56 \u00b0C, largest 11.63 at Lugano"},
      {{3, 1.0, 2.0, 2}, true, ""},
      {{0, 0, 0, -1}, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PoorFitWarning(c.loo, names, c.with_heights), c.want)
        << c.loo.rms << " " << c.loo.largest;
  }
}

// The lean leave-one-out pass every run makes gives DataErrors' figures bit
// for bit, with and without heights, and none where a leverage is 1.
TEST(LeaveOneOut, TheSameBitsAsDataErrors) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = 51;  // odd: the pass takes two cities at a time
  nms::varmik::Cities dat(n);
  dat.h = NRVec<double>(n);
  NRVec<double> leverage(n);
  for (int i = 0; i < n; ++i) {
    dat.x[i] = 9 * unit(random);
    dat.y[i] = 16 * unit(random);
    dat.t[i] = 10 * unit(random) - 2;
    dat.h[i] = 2 * unit(random);
    // Leverages below 0.9 keep 1 - leverage, the divisor of a leave-one-out error, above 0.1.
    leverage[i] = 0.9 * unit(random);
  }
  for (const bool with_height : {false, true}) {
    nms::varmik::Surface surface;
    const double c[6] = {-0.05, 0.01, 0.02, 0.3, -0.5, 6.2};
    for (int j = 0; j < 6; ++j) surface.coef[j] = c[j];
    surface.with_height = with_height;
    surface.rate = -6.1;
    const Errors lean = nms::varmik::fitstats::LeaveOneOut(dat, leverage, surface);
    const Errors full = nms::varmik::fitstats::DataErrors(dat, leverage, surface).loo;
    EXPECT_EQ(lean.count, n);
    EXPECT_EQ(lean.count, full.count);
    EXPECT_EQ(lean.at, full.at);
    // Comparing bytes is stricter than ==, which would let 0.0 pass for -0.0.
    EXPECT_EQ(std::memcmp(&lean.rms, &full.rms, sizeof lean.rms), 0) << with_height;
    EXPECT_EQ(std::memcmp(&lean.largest, &full.largest, sizeof lean.largest), 0) << with_height;
    NRVec<double> one(leverage);
    // One leverage of 1 among the 51 is enough for both functions to report a count of 0.
    one[17] = 1.0;
    EXPECT_EQ(nms::varmik::fitstats::LeaveOneOut(dat, one, surface).count, 0);
    EXPECT_EQ(nms::varmik::fitstats::DataErrors(dat, one, surface).loo.count, 0);
  }
}

}  // namespace
