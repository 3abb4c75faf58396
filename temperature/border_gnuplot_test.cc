// Faulty border rings and the picture, drawn by the real gnuplot in scratch
// folders: a ring near 1e300 or 1e308 map units is left out, so the picture
// is the one without it, every name placed, rather than a view so wide that
// no name fits (or a canvas size that overflows).
#include <gtest/gtest.h>

#include <string>

#include "temperature/map_fixture.h"
#include "testing/child.h"
#include "testing/real_gnuplot.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::ScratchDir;

ChildResult DrawPicture(const ScratchDir& dir) {
  return nms::varmik::map_fixture::RunVarmikWith(dir, {"--picture", "map.svg"},
                                                 nms::test_support::real_gnuplot::kSystemPath);
}

TEST(BorderFilesPicture, AFarRingLeavesThePictureAsItIsWithoutIt) {
  ScratchDir plain;
  nms::varmik::map_fixture::CopyExample(plain, "finland");
  const ChildResult want = DrawPicture(plain);
  ASSERT_TRUE(want.exited && want.status == 0) << want.err;
  ASSERT_EQ(want.err, "");
  const std::string ala = plain.Read("bordala.dat");
  for (const char* far :
       {"\n1e300 1e300\n-1e300 1e300\n0 -1e300\n", "\n1.7e308 -1.7e308\n-1.7e308 1.7e308\n1 1\n"}) {
    ScratchDir dir;
    nms::varmik::map_fixture::CopyExample(dir, "finland");
    dir.Write("bordala.dat", ala + far);
    const ChildResult r = DrawPicture(dir);
    ASSERT_TRUE(r.exited && r.status == 0) << far << r.err;
    EXPECT_EQ(r.err.find("could not be placed"), std::string::npos) << far << r.err;
    EXPECT_NE(r.err.find("has a coordinate beyond"), std::string::npos) << far << r.err;
    EXPECT_EQ(r.out, want.out) << far;
    EXPECT_EQ(dir.Read("map.svg"), plain.Read("map.svg")) << far;
  }
}

}  // namespace
