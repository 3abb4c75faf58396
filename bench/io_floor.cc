// The input and output floor of a varmik run: reads a city file whole and
// writes files of given sizes, each under a temporary name renamed over its
// own once complete (nms::common::ReplacingFile, as varmik writes its
// outputs). The bytes written are those of the city file, repeated where a
// file is larger. Timed beside varmik by BM_VarmikBesideFloor.
//   io_floor INPUT [NAME SIZE]...
// Exit status 0, or 1 with a message on standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/replacefile.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: io_floor INPUT [NAME SIZE]...\n");
    return 1;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0) {
    std::fprintf(stderr, "io_floor: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<char[]> text(new char[size]);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, text.get() + got, size - got);
    if (n <= 0) {
      std::fprintf(stderr, "io_floor: cannot read %s\n", argv[1]);
      return 1;
    }
    got += static_cast<std::size_t>(n);
  }
  close(fd);

  for (int i = 2; i < argc; i += 2) {
    std::size_t left = std::strtoull(argv[i + 1], nullptr, 10);
    nms::common::ReplacingFile out(argv[i]);
    while (left > 0) {
      const std::size_t n = left < size ? left : size;
      out.Write(text.get(), n);
      left -= n;
    }
    if (!out.Commit()) {
      std::fprintf(stderr, "io_floor: cannot write %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
