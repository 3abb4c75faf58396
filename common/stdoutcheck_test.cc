// The exit check of standard output, in child processes whose standard output
// is /dev/full, a closed pipe, a closed descriptor or a file that a file-size
// limit cuts.
#include "common/stdoutcheck.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "testing/child.h"

namespace {

using nms::test_support::BrokenOutput;
using nms::test_support::RunChild;
using nms::test_support::ScratchDir;

// Runs `write` in a child with standard output set up by `output`, the check
// armed for "prog"; the child then exits through exit(`status`).
nms::test_support::ChildResult RunChecked(const std::function<bool()>& output,
                                          const std::function<void()>& write, int status = 0) {
  return RunChild([&] {
    if (!output()) _exit(124);
    nms::common::CheckStandardOutputAtExit("prog");
    write();
    std::exit(status);
  });
}

std::function<bool()> Broken(BrokenOutput broken) {
  return [broken] { return nms::test_support::BreakStandardOutput(broken); };
}

TEST(CheckStandardOutputAtExit, AFailedWriteIsOneLineAndStatusOne) {
  const auto printed = [] { std::printf("coef= %d\n", 1); };
  const auto streamed = [] { std::cout << "Step 1\n"; };
  const auto flushed_early = [] {
    std::printf("lost when flushed\n");
    std::fflush(stdout);
  };
  const auto flushed_through_the_helper = [] {
    std::printf("lost when flushed\n");
    nms::common::FlushStandardOutput();
  };
  struct Case {
    const char* what;
    std::function<bool()> output;
    std::function<void()> write;
    int status;  // passed to exit()
    const char* err;
  };
  const Case cases[] = {
      {"full device", Broken(BrokenOutput::kFullDevice), printed, 0,
       "prog: standard output: No space left on device\n"},
      {"through std::cout", Broken(BrokenOutput::kFullDevice), streamed, 0,
       "prog: standard output: No space left on device\n"},
      {"closed pipe", Broken(BrokenOutput::kClosedPipe), printed, 0,
       "prog: standard output: Broken pipe\n"},
      {"exit(1) after a failure line", Broken(BrokenOutput::kFullDevice), printed, 1,
       "prog: standard output: No space left on device\n"},
      // The C library drops what a failed flush could not write, and its
      // reason with it.
      {"failed before the exit", Broken(BrokenOutput::kFullDevice), flushed_early, 0,
       "prog: standard output: write error\n"},
      {"failed in FlushStandardOutput", Broken(BrokenOutput::kClosedPipe),
       flushed_through_the_helper, 0, "prog: standard output: Broken pipe\n"},
      {"closed descriptor", [] { return close(1) == 0; }, printed, 0,
       "prog: standard output: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    const auto r = RunChecked(c.output, c.write, c.status);
    EXPECT_TRUE(r.exited) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

TEST(CheckStandardOutputAtExit, NothingToReportKeepsTheStatus) {
  const auto nothing = [] {};
  const auto printed = [] { std::printf("table\n"); };
  for (const int status : {0, 1, 2}) {
    for (const auto& output : {Broken(BrokenOutput::kFullDevice), Broken(BrokenOutput::kClosedPipe),
                               std::function<bool()>([] { return close(1) == 0; })}) {
      const auto r = RunChecked(output, nothing, status);
      EXPECT_EQ(r.status, status);
      EXPECT_EQ(r.err, "");
    }
    const auto r = RunChecked([] { return true; }, printed, status);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out, "table\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(CheckStandardOutputAtExit, WhatWasWrittenStays) {
  // A file that may grow to 64 bytes (the limit holds for standard error's
  // file too, which the one line fits): 100 bytes are printed, 64 stay.
  constexpr rlim_t kLimit = 64;
  std::string text;
  for (int i = 0; i < 10; ++i) text += "line " + std::to_string(i) + " ..\n";
  ScratchDir dir;
  const std::string out = dir.file("out");
  const auto r = RunChecked(
      [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const rlimit limit{kLimit, kLimit};
        return fd >= 0 && dup2(fd, 1) == 1 && setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      [&] { std::fputs(text.c_str(), stdout); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "prog: standard output: File too large\n");
  EXPECT_EQ(dir.Read("out"), text.substr(0, kLimit));
}

}  // namespace
