#include "common/samefile.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "testing/child.h"

namespace {

TEST(SameFile, NamesOfOneFile) {
  const nms::test_support::ScratchDir dir;
  dir.Write("input", "1\n");
  dir.Write("other", "1\n");
  const std::string input = dir.file("input"), other = dir.file("other");
  const std::string soft = dir.file("soft"), hard = dir.file("hard");
  const std::string missing = dir.file("missing");
  ASSERT_EQ(symlink("input", soft.c_str()), 0);
  ASSERT_EQ(link(input.c_str(), hard.c_str()), 0);

  EXPECT_TRUE(nms::common::SameFile(input.c_str(), input.c_str()));
  EXPECT_TRUE(nms::common::SameFile(soft.c_str(), input.c_str()));
  EXPECT_TRUE(nms::common::SameFile(hard.c_str(), input.c_str()));
  EXPECT_FALSE(nms::common::SameFile(other.c_str(), input.c_str()));
  EXPECT_FALSE(nms::common::SameFile(missing.c_str(), input.c_str()));
  EXPECT_FALSE(nms::common::SameFile(missing.c_str(), missing.c_str()));

  EXPECT_EQ(nms::common::FindSameFile(soft.c_str(), {other.c_str(), input.c_str()}), input.c_str());
  EXPECT_EQ(nms::common::FindSameFile(other.c_str(), {input.c_str(), missing.c_str()}), nullptr);
}

}  // namespace
