#include "common/stdoutcheck.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace nms::common {
namespace {

const char* g_program = "";

void CheckStandardOutput() {
  // The C++ streams write through C stdio: standard output's error flag also
  // covers what went through std::cout.
  const bool failed_before = std::ferror(stdout) != 0 || std::cout.bad();
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !failed_before) return;
  const char* reason = !flushed && errno != 0 ? std::strerror(errno) : "write error";
  std::fprintf(stderr, "%s: standard output: %s\n", g_program, reason);
  // exit() may not be called again from a handler of its own.
  _exit(1);
}

}  // namespace

void CheckStandardOutputAtExit(const char* program) {
  g_program = program;
  std::atexit(CheckStandardOutput);
}

}  // namespace nms::common
