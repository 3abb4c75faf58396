// Faulty border files as a user meets them: varmik runs in scratch folders
// with the stand-in gnuplot. A border file over 64 MiB, a ring wholly
// outside the map box and a ring with coordinates near overflow are each left
// out of the map area with a warning, and the run is otherwise the run
// without them: the same standard output (statistics included), files and
// status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temperature/map_fixture.h"
#include "testing/child.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::ScratchDir;

constexpr const char* kRunFiles[] = {"datcrd", "rescrd", "griddat.dat", "map.cmd"};
constexpr const char* kLeftOut = ": the map area and the picture leave it out\n";

ChildResult Varmik(const ScratchDir& dir) {
  return nms::test_support::RunProgram(nms::varmik::map_fixture::kVarmik, {"--stats"}, dir.path(),
                                       {{"PATH", nms::test_support::PathWithFakeGnuplot()},
                                        {"FAKE_GNUPLOT_LOG", dir.file("gnuplot-log")}});
}

std::string Sample(const char* file) {
  return nms::test_support::ReadFile(std::string(NMS_SOURCE_DIR) + "/examples/finland/" + file);
}

// The number of lines of `text`.
int LineCount(const std::string& text) {
  return static_cast<int>(nms::test_support::Lines(text).size());
}

TEST(BorderFiles, FaultyRingsAreLeftOutWithAWarning) {
  const std::string ala = Sample("bordala.dat");
  const std::string box = "(x 0.00 to 9.00, y -0.50 to 16.00)";
  // Each ring is appended to bordala.dat after a blank line, so it is the
  // file's ring after its last and starts two lines below its end.
  const int ala_rings = 3;  // examples/finland/bordala.dat
  const std::string ring = "ring " + std::to_string(ala_rings + 1) + " (from line " +
                           std::to_string(LineCount(ala) + 2) + ")";
  struct Case {
    const char* what;
    std::string appended;
    std::string warning;
  };
  const Case cases[] = {
      {"outside the box", "\n20 20\n21 20\n21 21\n",
       "varmik: warning: bordala.dat: " + ring + " lies entirely outside the map box " + box},
      {"near 1e300", "\n1e300 1e300\n-1e300 1e300\n0 -1e300\n",
       "varmik: warning: bordala.dat: " + ring + " has a coordinate beyond \u00b11e6 map units"},
      {"near 1e308", "\n1.7e308 -1.7e308\n-1.7e308 1.7e308\n1 1\n",
       "varmik: warning: bordala.dat: " + ring + " has a coordinate beyond \u00b11e6 map units"},
  };
  ScratchDir plain;
  nms::varmik::map_fixture::CopyExample(plain, "finland");
  const ChildResult want = Varmik(plain);
  ASSERT_TRUE(want.exited && want.status == 0) << want.err;
  ASSERT_EQ(want.err, "");
  for (const Case& c : cases) {
    ScratchDir dir;
    nms::varmik::map_fixture::CopyExample(dir, "finland");
    dir.Write("bordala.dat", ala + c.appended);
    const ChildResult r = Varmik(dir);
    ASSERT_TRUE(r.exited && r.status == 0) << c.what << r.err;
    EXPECT_EQ(r.err, c.warning + kLeftOut) << c.what;
    EXPECT_EQ(r.out, want.out) << c.what;
    for (const char* f : kRunFiles) EXPECT_EQ(dir.Read(f), plain.Read(f)) << c.what << " " << f;
  }
}

// A bordfin.dat over 64 MiB is not read: the run says so, naming the file and
// its size, and goes on as the run without the file (the map area is the
// other file's alone).
TEST(BorderFiles, AFileOver64MiBIsLeftOutWithAWarning) {
  constexpr long long kBytes = 70LL << 20;
  ScratchDir big, without;
  for (const ScratchDir* d : {&big, &without}) nms::varmik::map_fixture::CopyExample(*d, "finland");
  ASSERT_EQ(truncate(big.file("bordfin.dat").c_str(), kBytes), 0);  // the rings, then zeros
  ASSERT_EQ(unlink(without.file("bordfin.dat").c_str()), 0);
  const ChildResult r = Varmik(big);
  const ChildResult want = Varmik(without);
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_EQ(r.err, "varmik: warning: bordfin.dat holds " + std::to_string(kBytes) +
                       " bytes, more than the 64 MiB a border file may hold" + kLeftOut);
  EXPECT_EQ(r.out, want.out);
  for (const char* f : kRunFiles) EXPECT_EQ(big.Read(f), without.Read(f)) << f;
}

}  // namespace
