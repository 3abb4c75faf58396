// The map area: the border rings and the inside test.
#include "temperature/area.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "temperature/runfiles.h"

namespace nms::varmik::maparea {
namespace {

// A border file larger than this is not read: a country's outline takes a few
// hundred kilobytes at the most.
constexpr long long kMostBorderBytes = 64LL << 20;

// A ring must have this many points to enclose anything.
constexpr std::size_t kRingPoints = 3;

// Reads the first two fields of `line` (up to a '#') as x and y; false when
// they are not both finite numbers. `blank` tells whether the line holds
// nothing but blanks before any comment.
bool ParsePoint(const std::string& line, double& x, double& y, bool& blank) {
  const std::string data = line.substr(0, line.find('#'));
  blank = data.find_first_not_of(" \t\r\f\v") == std::string::npos;
  if (blank) return false;
  const char* at = data.c_str();
  double field[2];
  for (double& value : field) {
    char* end = nullptr;
    value = std::strtod(at, &end);
    if (end == at || !std::isfinite(value)) return false;
    if (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\f' &&
        *end != '\v') {
      return false;
    }
    at = end;
  }
  x = field[0];
  y = field[1];
  return true;
}

// Reads the whole of `file` into `text` when it is a regular file of at most
// kMostBorderBytes; false otherwise (missing, unreadable, a folder, a pipe or
// a device, which would block or never end). Opened without blocking, so
// that a pipe in its place is not waited for, and tested after opening, so
// that what is read is what was tested.
bool ReadBorderFile(const char* file, std::string& text) {
  const int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMostBorderBytes;
  char buffer[1 << 16];
  while (ok) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    ok = text.size() <= static_cast<std::size_t>(kMostBorderBytes);
  }
  close(fd);
  return ok;
}

void EndRing(Rings& rings, Ring& ring) {
  if (ring.x.size() >= kRingPoints) rings.push_back(ring);
  ring = Ring();
}

}  // namespace

Rings ReadRings(const char* file) {
  Rings rings;
  std::string text;
  if (!ReadBorderFile(file, text)) return rings;
  Ring ring;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    double x = 0, y = 0;
    bool blank = false;
    if (ParsePoint(line, x, y, blank)) {
      ring.x.push_back(x);
      ring.y.push_back(y);
    } else if (blank && line.find('#') == std::string::npos) {
      EndRing(rings, ring);
    }
  }
  EndRing(rings, ring);
  return rings;
}

Rings BorderRings() {
  Rings rings = ReadRings(runfiles::kBorderFin.name);
  for (Ring& ring : ReadRings(runfiles::kBorderAla.name)) rings.push_back(std::move(ring));
  return rings;
}

bool Inside(const Rings& rings, double x, double y) {
  if (rings.empty()) return true;
  bool inside = false;
  for (double crossing : Crossings(rings, y)) {
    if (x < crossing) inside = !inside;
  }
  return inside;
}

std::vector<double> Crossings(const Rings& rings, double y) {
  std::vector<double> crossings;
  for (const Ring& ring : rings) {
    const std::size_t n = ring.x.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const double xi = ring.x[i], yi = ring.y[i];
      const double xj = ring.x[j], yj = ring.y[j];
      if ((yi > y) == (yj > y)) continue;
      crossings.push_back(xi + (y - yi) * (xj - xi) / (yj - yi));
    }
  }
  std::sort(crossings.begin(), crossings.end());
  return crossings;
}

}  // namespace nms::varmik::maparea
