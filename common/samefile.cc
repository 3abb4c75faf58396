#include "common/samefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace nms::common {

namespace {

// Links followed before a name counts as a loop, as the system's own limit.
constexpr int kMaxLinks = 40;

// Where a name that leads to no file would be created.
struct Place {
  bool found = false;  // false for a link loop or a folder that does not exist
  dev_t dev = 0;
  ino_t ino = 0;     // of the folder
  std::string last;  // the last name in it
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Place PlaceOf(const char* name) {
  Place place;
  std::string path = name;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
      const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return place;
      target.resize(static_cast<std::size_t>(n));
      path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
      continue;
    }
    struct stat folder;
    if (::stat(FolderOf(path).c_str(), &folder) != 0) return place;
    const std::size_t slash = path.find_last_of('/');
    place.found = true;
    place.dev = folder.st_dev;
    place.ino = folder.st_ino;
    place.last = slash == std::string::npos ? path : path.substr(slash + 1);
    return place;
  }
  return place;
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

bool SameFileOrName(const char* a, const char* b) {
  if (SameFile(a, b)) return true;
  struct stat st;
  if (::stat(a, &st) == 0 || ::stat(b, &st) == 0) return false;
  const Place pa = PlaceOf(a);
  const Place pb = PlaceOf(b);
  return pa.found && pb.found && pa.dev == pb.dev && pa.ino == pb.ino && pa.last == pb.last;
}

}  // namespace nms::common
