/*
 * Reports a fatal error on stderr and ends the process.
 */
#include <cstdio>
#include <cstdlib>

#include "kit/nr.h"

namespace NR {

void nrerror(const char* message) {
  std::fprintf(stderr, "Numerical Recipes run-time error...\n");
  std::fprintf(stderr, "%s\n", message);
  std::fprintf(stderr, "...now exiting to system...\n");
  // Static destructors and atexit handlers still run here.
  std::exit(1);
}

}  // namespace NR
