#include "common/samefile.h"

#include <sys/stat.h>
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

TEST(SameFileOrName, MissingNamesThatWouldCreateOneFile) {
  const nms::test_support::ScratchDir dir;
  dir.Write("input", "1\n");
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0777), 0);
  ASSERT_EQ(symlink("../out", dir.file("sub/dangling").c_str()), 0);
  ASSERT_EQ(symlink("sub/dangling", dir.file("chain").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("out").c_str(), dir.file("absolute").c_str()), 0);
  ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
  ASSERT_EQ(symlink("input", dir.file("soft").c_str()), 0);
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {dir.file("out"), dir.file("out"), true},
      {dir.file("out"), dir.file("sub/../out"), true},
      {dir.file("sub/dangling"), dir.file("out"), true},
      {dir.file("chain"), dir.file("out"), true},
      {dir.file("absolute"), dir.file("./out"), true},
      {dir.file("soft"), dir.file("input"), true},
      {dir.file("out"), dir.file("other"), false},
      {dir.file("out"), dir.file("sub/out"), false},
      {dir.file("out"), dir.file("input"), false},
      {dir.file("loop"), dir.file("loop"), false},
      {dir.file("none/out"), dir.file("none/out"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nms::common::SameFileOrName(c.a.c_str(), c.b.c_str()), c.same) << c.a << " " << c.b;
    EXPECT_EQ(nms::common::SameFileOrName(c.b.c_str(), c.a.c_str()), c.same) << c.b << " " << c.a;
  }
}

}  // namespace
