/*
 * Ends the process in one of two ways: abort() once std::cout has been flushed, because abort()
 * need not write out buffered streams, or exit(1), which runs exit handlers and static destructors
 * before the process goes.
 */
#include "common/fail.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iostream>

#include "common/stdoutcheck.h"

namespace nms::common {

void AbortWithLine(const std::string& line) {
  std::cout << line << std::endl;
  std::abort();
}

void AbortWithText(const std::string& text) {
  std::cout << text << std::flush;
  std::abort();
}

void ExitWithStdoutLines(std::initializer_list<const char*> lines, const std::string& detail) {
  for (const char* line : lines) std::cout << line << '\n';
  FlushStandardOutput();
  if (!detail.empty()) std::cerr << detail << std::endl;
  std::exit(1);
}

void ExitWithStderrText(const std::string& text) {
  std::cerr << text << std::flush;
  std::exit(1);
}

}  // namespace nms::common
