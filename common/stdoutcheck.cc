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
int g_flush_error = 0;  // errno of the last failed FlushStandardOutput, or 0

void CheckStandardOutput() {
  // The C++ streams write through C stdio: standard output's error flag also
  // covers what went through std::cout.
  const bool failed_before = std::ferror(stdout) != 0 || std::cout.bad();
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !failed_before) return;
  const int error = !flushed && errno != 0 ? errno : g_flush_error;
  const char* reason = error != 0 ? std::strerror(error) : "write error";
  std::fprintf(stderr, "%s: standard output: %s\n", g_program, reason);
  // exit() may not be called again from a handler of its own.
  _exit(1);
}

}  // namespace

void FlushStandardOutput() {
  const int caller_errno = errno;
  // std::cout writes into C stdio's buffer, so this flush writes what both
  // have written, and its failure is seen here rather than inside the stream.
  errno = 0;
  if (std::fflush(stdout) != 0 && errno != 0) g_flush_error = errno;
  std::cout.flush();
  errno = caller_errno;
}

void CheckStandardOutputAtExit(const char* program) {
  g_program = program;
  std::atexit(CheckStandardOutput);
}

}  // namespace nms::common
