// The table of a run's files: one entry per name, the inputs first.
#include "temperature/runfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace runfiles = nms::varmik::runfiles;

// Starting b at a + 1 takes each unordered pair once: nine entries give 36 comparisons. The
// characters are compared, not the pointers.
TEST(RunFiles, EveryNameStandsOnce) {
  for (auto a = std::begin(runfiles::kAll); a != std::end(runfiles::kAll); ++a) {
    for (auto b = a + 1; b != std::end(runfiles::kAll); ++b) {
      EXPECT_STRNE(a->name, b->name);
    }
  }
}

TEST(RunFiles, TheInputsComeFirstInTheOrderTheyAreChecked) {
  const char* const inputs[] = {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"};
  for (std::size_t i = 0; i < std::size(runfiles::kAll); ++i) {
    // Positions 0 to 3 must be read by the run and carry these names in this order; from 4 on, an
    // entry marked kRead fails. A new input therefore has to be added here too.
    const bool input = i < std::size(inputs);
    EXPECT_EQ(runfiles::kAll[i].use == runfiles::Use::kRead, input) << runfiles::kAll[i].name;
    if (input) {
      EXPECT_STREQ(runfiles::kAll[i].name, inputs[i]);
    }
  }
}

TEST(RunFiles, OnlyTheContourTableIsWrittenByGnuplot) {
  for (const runfiles::RunFile& file : runfiles::kAll) {
    // Comparing the two truth values checks both directions.
    EXPECT_EQ(file.use == runfiles::Use::kWrittenByGnuplot, std::strcmp(file.name, "tempfile") == 0)
        << file.name;
  }
}

TEST(RunFiles, QuotedIsTheNameBetweenDoubleQuotes) {
  EXPECT_EQ(runfiles::Quoted(runfiles::kGrid), "\"griddat.dat\"");
}
