/*
 * Checks file identity on real files and links made in a fresh scratch folder for each test. The
 * first test covers names of existing files, where a missing name matches nothing. The other two
 * cover names that may not exist yet: links are planted first, then pairs of names are compared by
 * where a write through them would land. The file called out or tempfile is not created, since its
 * absence is what takes SameFileOrName past the plain SameFile answer.
 */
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
  // A relative link target is resolved from the link's own folder, so this works whatever the
  // current directory is.
  ASSERT_EQ(symlink("input", soft.c_str()), 0);
  ASSERT_EQ(link(input.c_str(), hard.c_str()), 0);

  EXPECT_TRUE(nms::common::SameFile(input.c_str(), input.c_str()));
  EXPECT_TRUE(nms::common::SameFile(soft.c_str(), input.c_str()));
  EXPECT_TRUE(nms::common::SameFile(hard.c_str(), input.c_str()));
  // Both files hold the same bytes, so a comparison by content would wrongly pass here; only
  // device and inode count.
  EXPECT_FALSE(nms::common::SameFile(other.c_str(), input.c_str()));
  EXPECT_FALSE(nms::common::SameFile(missing.c_str(), input.c_str()));
  EXPECT_FALSE(nms::common::SameFile(missing.c_str(), missing.c_str()));

  // Comparing two const char* with EXPECT_EQ compares addresses, so the result must be the very
  // pointer passed in the list, not just an equal name.
  EXPECT_EQ(nms::common::FindSameFile(soft.c_str(), {other.c_str(), input.c_str()}), input.c_str());
  EXPECT_EQ(nms::common::FindSameFile(other.c_str(), {input.c_str(), missing.c_str()}), nullptr);
}

TEST(SameFileOrName, MissingNamesThatWouldCreateOneFile) {
  const nms::test_support::ScratchDir dir;
  dir.Write("input", "1\n");
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0777), 0);
  ASSERT_EQ(symlink("../out", dir.file("sub/dangling").c_str()), 0);
  // Two hops with different base folders: chain leads to sub/dangling, whose "../out" counts from
  // sub, giving out in the scratch folder. Resolving it from chain's folder would end one level
  // too high.
  ASSERT_EQ(symlink("sub/dangling", dir.file("chain").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("out").c_str(), dir.file("absolute").c_str()), 0);
  // A link to itself never reaches a last name, so even the same name on both sides is expected to
  // give false.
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
  // Each pair is tried in both orders, as the answer must not depend on which name comes first.
  for (const Case& c : cases) {
    EXPECT_EQ(nms::common::SameFileOrName(c.a.c_str(), c.b.c_str()), c.same) << c.a << " " << c.b;
    EXPECT_EQ(nms::common::SameFileOrName(c.b.c_str(), c.a.c_str()), c.same) << c.b << " " << c.a;
  }
}

TEST(SameFileOrName, ADanglingLinkToAFileNotYetMade) {
  const nms::test_support::ScratchDir dir;
  dir.Write("input", "1\n");
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  const struct {
    const char* link;  // made in dir, pointing at `target`
    const char* target;
    bool same;  // as dir/tempfile, which does not exist
  } cases[] = {
      {"a.png", "tempfile", true},        {"b.png", "./tempfile", true},
      {"c.png", "sub/../tempfile", true}, {"d.png", "a.png", true},  // a link to the link
      {"e.png", "other", false},          {"f.png", "sub/tempfile", false},
      {"g.png", "input", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(symlink(c.target, dir.file(c.link).c_str()), 0) << c.link;
  }
  const std::string tempfile = dir.file("tempfile");
  for (const auto& c : cases) {
    EXPECT_EQ(nms::common::SameFileOrName(dir.file(c.link).c_str(), tempfile.c_str()), c.same)
        << c.link << " -> " << c.target;
  }
  // Here the link's target exists, so the match comes from device and inode.
  EXPECT_TRUE(nms::common::SameFileOrName(dir.file("g.png").c_str(), dir.file("input").c_str()));
  EXPECT_FALSE(nms::common::SameFileOrName(dir.file("x").c_str(), dir.file("y").c_str()));
  // A loop leads nowhere that could be made.
  ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
  EXPECT_FALSE(nms::common::SameFileOrName(dir.file("loop").c_str(), tempfile.c_str()));
}

}  // namespace
