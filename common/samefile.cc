#include "common/samefile.h"

#include <sys/stat.h>

namespace nms::common {

bool SameFile(const char* a, const char* b) {
  struct stat sa;
  struct stat sb;
  if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

const char* FindSameFile(const char* output, std::initializer_list<const char*> inputs) {
  for (const char* input : inputs) {
    if (SameFile(output, input)) return input;
  }
  return nullptr;
}

}  // namespace nms::common
