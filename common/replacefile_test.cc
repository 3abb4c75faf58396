/*
 * Runs ReplacingFile on real files, with a ScratchDir for each test: what the name holds before
 * and after Commit, how links at the name are treated, which permission bits the result gets and
 * what a failure leaves. Where a leftover temporary file matters, the whole list of names in the
 * directory is compared. The umask belongs to the process, so the tests that change it put it
 * back; the file size limit is lowered only in a child process.
 */
#include "common/replacefile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/child.h"

namespace {

using nms::common::ReplacingFile;
using nms::test_support::FileNames;

TEST(ReplacingFile, TheNameHoldsTheOldFileUntilTheNewOneIsComplete) {
  const nms::test_support::ScratchDir dir;
  dir.Write("out", "old\n");
  ReplacingFile f(dir.file("out"));
  ASSERT_TRUE(f.Write("new ", 4));
  EXPECT_EQ(dir.Read("out"), "old\n");
  ASSERT_TRUE(f.Write("text\n", 5));
  EXPECT_EQ(dir.Read("out"), "old\n");
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(dir.Read("out"), "new text\n");
  EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"out"});  // no temporary file left
}

TEST(ReplacingFile, ALinkAtTheNameIsReplacedNotWrittenThrough) {
  const nms::test_support::ScratchDir dir;
  dir.Write("target", "keep\n");
  ASSERT_EQ(symlink("target", dir.file("out").c_str()), 0);
  // A hard link shares its inode with target, so writing in place would change target as well. The
  // rename gives the name another inode, and target keeps its text.
  ASSERT_EQ(link(dir.file("target").c_str(), dir.file("hard").c_str()), 0);
  for (const char* name : {"out", "hard"}) {
    ReplacingFile f(dir.file(name));
    ASSERT_TRUE(f.Write("x\n", 2));
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(dir.Read(name), "x\n");
  }
  struct stat st;
  // lstat examines the name itself; stat would follow a link left there and report a regular file
  // either way.
  ASSERT_EQ(lstat(dir.file("out").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir.Read("target"), "keep\n");
}

TEST(ReplacingFile, ANewFileGetsTheModeOfACreatedOne) {
  const nms::test_support::ScratchDir dir;
  // 0666 less 027 is 0640: the group loses write, others lose everything.
  const mode_t mask = umask(027);
  {
    ReplacingFile f(dir.file("out"));
    ASSERT_TRUE(f.Commit());
  }
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(dir.file("out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // SetMode gives it other bits, whatever the umask.
  {
    ReplacingFile f(dir.file("private"));
    f.SetMode(0600);
    ASSERT_TRUE(f.Commit());
  }
  ASSERT_EQ(stat(dir.file("private").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ReplacingFile, AReplacedFileKeepsTheOlderFilesPermissionBits) {
  const nms::test_support::ScratchDir dir;
  // A new file now gets 0666 less 022, that is 0644. The link's target has 0600, so a mode taken
  // through the link would differ from the expected 0644.
  const mode_t mask = umask(022);
  dir.Write("target", "keep\n");
  ASSERT_EQ(chmod(dir.file("target").c_str(), 0600), 0);
  ASSERT_EQ(symlink("target", dir.file("link").c_str()), 0);
  const struct {
    const char* name;
    mode_t older;  // 0: none, or a link
    mode_t after;
  } cases[] = {
      {"private", 0600, 0600},  {"group", 0640, 0640},   {"runnable", 0755, 0755},
      {"readonly", 0444, 0444}, {"setuid", 04755, 0755},  // no set-id bits lent
      {"new", 0, 0644},         {"link", 0, 0644},        // a link's target lends none
  };
  for (const auto& c : cases) {
    if (c.older) {
      dir.Write(c.name, "old\n");
      ASSERT_EQ(chmod(dir.file(c.name).c_str(), c.older), 0);
    }
    ReplacingFile f(dir.file(c.name));
    ASSERT_TRUE(f.Write("new\n", 4));
    ASSERT_TRUE(f.Commit()) << c.name;
    struct stat st;
    ASSERT_EQ(lstat(dir.file(c.name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    // Compared under 07777, not 0777, so that a set-user-id bit carried over from 04755 would
    // show.
    EXPECT_EQ(st.st_mode & 07777, c.after) << c.name;
    EXPECT_EQ(dir.Read(c.name), "new\n");
  }
  umask(mask);
  EXPECT_EQ(dir.Read("target"), "keep\n");
}

TEST(ReplacingFile, FailuresLeaveTheNameAsItWasAndNoTemporaryFile) {
  const nms::test_support::ScratchDir dir;
  // A directory at the name: the rename fails.
  ASSERT_EQ(mkdir(dir.file("taken").c_str(), 0700), 0);
  {
    ReplacingFile f(dir.file("taken"));
    // The bytes go to the temporary file beside the directory, so the write succeeds and only the
    // rename fails.
    ASSERT_TRUE(f.Write("x", 1));
    EXPECT_FALSE(f.Commit());
    EXPECT_EQ(f.failure(), ReplacingFile::Failure::kReplace);
    EXPECT_EQ(f.error(), EISDIR);
  }
  // A folder that does not exist: nothing can be created.
  {
    // The temporary file belongs in the folder of the name, so a missing folder already shows in
    // the constructor.
    ReplacingFile f(dir.file("none/out"));
    EXPECT_EQ(f.failure(), ReplacingFile::Failure::kCreate);
    EXPECT_EQ(f.error(), ENOENT);
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_FALSE(f.Commit());
  }
  // Discarded, and dropped without a commit.
  dir.Write("kept", "old\n");
  {
    ReplacingFile f(dir.file("kept"));
    ASSERT_TRUE(f.Write("new\n", 4));
    f.Discard();
    EXPECT_FALSE(f.Commit());
  }
  {
    ReplacingFile f(dir.file("kept"));
    ASSERT_TRUE(f.Write("new\n", 4));
  }
  EXPECT_EQ(dir.Read("kept"), "old\n");
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"kept", "taken"}));
}

TEST(ReplacingFile, AFailedWriteIsReportedAtCommit) {
  // A file size limit stands in for a full disk: a write beyond it fails.
  const nms::test_support::ScratchDir dir;
  dir.Write("out", "old\n");
  const nms::test_support::ChildResult r = nms::test_support::RunChild([&] {
    // The default action of SIGXFSZ ends the process; with the signal ignored, the write fails
    // with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
    ReplacingFile f(dir.file("out"));
    const std::string text(1000, 'x');
    const bool wrote = f.Write(text.data(), text.size());
    const bool committed = f.Commit();
    // _Exit runs no destructors, so the list of names checked below shows that the temporary file
    // was gone without the help of ~ReplacingFile.
    std::_Exit(!wrote && !committed && f.failure() == ReplacingFile::Failure::kWrite &&
                       f.error() == EFBIG
                   ? 0
                   : 4);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("out"), "old\n");
  EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"out"});
}

}  // namespace
