#include "common/samefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace nms::common {
namespace {

// As many links as the system follows in one name.
constexpr int kMostLinks = 40;

struct End {
  std::string path;
  bool exists;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the links of `name` lead: the first name that is not a link, and
// whether it exists. A loop counts as existing (nothing can be created there).
End Follow(std::string path) {
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return {path, false};
    if (!S_ISLNK(st.st_mode)) return {path, true};
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return {path, true};
    const std::string to(target.data(), static_cast<std::size_t>(n));
    path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
  }
  return {path, true};
}

}  // namespace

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

namespace nms::common {

bool WouldBeSameFile(const char* a, const char* b) {
  if (SameFile(a, b)) return true;
  const End ea = Follow(a), eb = Follow(b);
  if (ea.exists || eb.exists || LastOf(ea.path) != LastOf(eb.path)) return false;
  return SameFile(FolderOf(ea.path).c_str(), FolderOf(eb.path).c_str());
}

}  // namespace nms::common
