/*
 * Tests the termination-signal handler on processes that really die: each scenario runs in a child
 * through RunChild and raises the signal there, and the parent then judges how the child ended and
 * what it left. ReplacingFile supplies the registered temporary files. Inside the child a nonzero
 * exit status marks the step that went wrong, except 7, with which the program's own handler shows
 * that it ran.
 */
#include "common/signalcleanup.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/replacefile.h"
#include "testing/child.h"

namespace {

using nms::common::ReplacingFile;
using nms::test_support::ChildResult;
using nms::test_support::FileNames;
using nms::test_support::RunChild;
using nms::test_support::ScratchDir;

// SIGQUIT would leave a core file.
void NoCoreFiles() {
  // Children inherit resource limits, so setting this one here covers the processes that die
  // later.
  const rlimit none{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &none), 0);
}

TEST(SignalCleanup, ATerminationSignalRemovesTheTemporaryAndEndsTheProcessByItself) {
  NoCoreFiles();
  for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    const ScratchDir dir;
    dir.Write("out", "old\n");
    const ChildResult r = RunChild([&] {
      ReplacingFile f(dir.file("out"));
      ReplacingFile g(dir.file("other"));
      f.Write("new\n", 4);
      // Three names: out, and a temporary file each for f and g; other does not exist before a
      // commit.
      if (FileNames(dir.path()).size() != 3) std::_Exit(3);
      raise(sig);
      std::_Exit(4);
    });
    EXPECT_FALSE(r.exited) << sig;
    EXPECT_EQ(r.signal, sig);
    EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"out"}) << sig;
    EXPECT_EQ(dir.Read("out"), "old\n");
  }
}

TEST(SignalCleanup, WhatTheProgramChoseForASignalStays) {
  const ScratchDir dir;
  // Ignored: the signal does nothing, and the file is written.
  ChildResult r = RunChild([&] {
    // Chosen before the first registration in this scenario, because installing the handler passes
    // over a signal whose action is not the default.
    signal(SIGHUP, SIG_IGN);
    ReplacingFile f(dir.file("out"));
    f.Write("new\n", 4);
    raise(SIGHUP);
    std::_Exit(f.Commit() ? 0 : 3);
  });
  EXPECT_TRUE(r.exited && r.status == 0);
  EXPECT_EQ(dir.Read("out"), "new\n");
  // A handler of the program's own runs instead.
  r = RunChild([&] {
    signal(SIGTERM, [](int) { _exit(7); });
    ReplacingFile f(dir.file("mine"));
    raise(SIGTERM);
    std::_Exit(3);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 7);
  // With nothing registered any more, the signal still ends the process.
  r = RunChild([&] {
    {
      ReplacingFile f(dir.file("out"));
      f.Write("newer\n", 6);
      if (!f.Commit()) std::_Exit(3);
    }
    raise(SIGTERM);
    std::_Exit(4);
  });
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(dir.Read("out"), "newer\n");
}

TEST(SignalCleanup, AForkedChildLeavesItsParentsTemporaries) {
  const ScratchDir dir;
  const ChildResult r = RunChild([&] {
    ReplacingFile f(dir.file("out"));
    const pid_t child = fork();
    if (child == 0) {
      // The handler and its tables are inherited, but this process id differs from g_owner, so the
      // handler skips the unlink and goes on to the default action.
      raise(SIGTERM);
      _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) std::_Exit(4);
    if (FileNames(dir.path()).size() != 1) std::_Exit(5);  // the temporary is still there
    f.Write("new\n", 4);
    std::_Exit(f.Commit() ? 0 : 6);
  });
  EXPECT_TRUE(r.exited && r.status == 0) << r.status;
  EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"out"});
}

TEST(SignalCleanup, RegisteredChildrenAreEndedAndForgottenOnesNot) {
  // Holds the sleepers' process ids in files, as the process that started them is dead when they
  // are checked.
  const ScratchDir aside;
  const ChildResult r = RunChild([&] {
    const auto sleeper = [] {
      const pid_t pid = fork();
      if (pid == 0) {
        execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
      }
      return pid;
    };
    const pid_t ended = sleeper(), spared = sleeper();
    nms::test_support::WriteFile(aside.file("ended"), std::to_string(ended) + "\n");
    nms::test_support::WriteFile(aside.file("spared"), std::to_string(spared) + "\n");
    nms::common::RegisterChild(ended);
    // Forgotten at once, so the handler finds only the id of the other sleeper in its table.
    nms::common::ForgetChild(nms::common::RegisterChild(spared));
    raise(SIGINT);
    std::_Exit(3);
  });
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_TRUE(nms::test_support::EndsWithin(aside.file("ended"), 5));
  EXPECT_FALSE(nms::test_support::EndsWithin(aside.file("spared"), 0.2));
  // The spared sleeper has outlived its parent and would otherwise run out its 60 seconds; stoi
  // stops at the newline after the number.
  kill(std::stoi(nms::test_support::ReadFile(aside.file("spared"))), SIGKILL);
}

}  // namespace
