// The cities of one city file as the run holds them.
#include "temperature/cities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

using nms::varmik::Cities;

TEST(Cities, HoldsCountVectorsAndANulFilledNameTable) {
  for (const int n : {0, 1, 3}) {
    const Cities c(n);
    EXPECT_EQ(c.n, n);
    EXPECT_EQ(c.x.size(), n);
    EXPECT_EQ(c.y.size(), n);
    EXPECT_EQ(c.t.size(), n);
    ASSERT_NE(c.names, nullptr) << n;
    // With n = 0 the loop still reads record 0, since the table has storage for one record even
    // without cities.
    for (int i = 0; i < (n > 0 ? n : 1); ++i) {
      for (int b = 0; b < kNameRecordSize; ++b) EXPECT_EQ(c.names[i][b], '\0') << i << " " << b;
    }
  }
}

TEST(Cities, NameIsTheRecordUpToItsNulAndAMoveKeepsTheTable) {
  Cities c(3);
  std::strcpy(c.names[0], "Oulu");
  // 9 letters, a NUL and 7 further bytes make 17, so Name must stop at the NUL inside the record.
  std::memcpy(c.names[1], "Rovaniemi\0garbage", 17);
  std::memset(c.names[2], 'x', kNameRecordSize);  // no NUL: the whole record
  const NameTable before = c.names;
  const Cities moved(std::move(c));
  // Moving the vector hands over its buffer, so the pointer copied along with it still points at
  // the records.
  EXPECT_EQ(moved.names, before);
  EXPECT_EQ(moved.Name(0), "Oulu");
  EXPECT_EQ(moved.Name(1), "Rovaniemi");
  EXPECT_EQ(moved.Name(2), std::string(kNameRecordSize, 'x'));
}

}  // namespace
