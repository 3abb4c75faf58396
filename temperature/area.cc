// The map area: the border rings and the inside test.
#include "temperature/area.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "temperature/mapbox.h"
#include "temperature/runfiles.h"

namespace nms::varmik::maparea {
namespace {

// A border file larger than this is not read: a country's outline takes a few
// hundred kilobytes at the most.
constexpr long long kMostBorderBytes = 64LL << 20;

// A ring must have this many points to enclose anything.
constexpr std::size_t kRingPoints = 3;

// A coordinate beyond this many map units is no border of the map box's
// country (the box is 9 by 16.5 units): such a ring is a fault of the file,
// and drawing or crossing it would work with numbers near overflow. The
// warning writes it "1e6".
constexpr double kFarthestCoordinate = 1e6;

constexpr const char* kPrefix = "varmik: warning: ";
constexpr const char* kLeftOut = ": the map area and the picture leave it out";

std::string Fixed2(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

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

// What ReadBorderFile found.
enum class Read { kWhole, kNone, kTooLarge };

// Reads the whole of `file` into `text` when it is a regular file of at most
// kMostBorderBytes: kWhole. kTooLarge, with its size in `bytes` (as far as
// it was read, when it grew while being read), for a larger one; kNone
// otherwise (missing, unreadable, a folder, a pipe or a device, which would
// block or never end). Opened without blocking, so that a pipe in its place
// is not waited for, and tested after opening, so that what is read is what
// was tested.
Read ReadBorderFile(const char* file, std::string& text, long long& bytes) {
  const int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Read::kNone;
  struct stat st;
  Read result = Read::kWhole;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = Read::kNone;
  } else if (st.st_size > kMostBorderBytes) {
    result = Read::kTooLarge;
    bytes = st.st_size;
  }
  char buffer[1 << 16];
  while (result == Read::kWhole) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) result = Read::kNone;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > static_cast<std::size_t>(kMostBorderBytes)) {
      result = Read::kTooLarge;
      bytes = static_cast<long long>(text.size());
    }
  }
  close(fd);
  return result;
}

// Why the map area leaves `ring` out: empty when it keeps it.
std::string FaultOf(const Ring& ring) {
  double x0 = ring.x[0], x1 = x0, y0 = ring.y[0], y1 = y0;
  for (std::size_t k = 0; k < ring.x.size(); ++k) {
    if (std::fabs(ring.x[k]) > kFarthestCoordinate || std::fabs(ring.y[k]) > kFarthestCoordinate) {
      return "has a coordinate beyond \u00b11e6 map units";
    }
    x0 = std::min(x0, ring.x[k]);
    x1 = std::max(x1, ring.x[k]);
    y0 = std::min(y0, ring.y[k]);
    y1 = std::max(y1, ring.y[k]);
  }
  if (x1 < kMapXMin || x0 > kMapXMax || y1 < kMapYMin || y0 > kMapYMax) {
    return "lies entirely outside the map box (x " + Fixed2(kMapXMin) + " to " + Fixed2(kMapXMax) +
           ", y " + Fixed2(kMapYMin) + " to " + Fixed2(kMapYMax) + ")";
  }
  return "";
}

// Ends the ring being read, which began at line `first_line`: a ring of at
// least kRingPoints points is kept unless FaultOf names a fault, which goes
// to `warnings` (when given) with the file and the ring's number in it.
void EndRing(const char* file, Rings& rings, Ring& ring, int& number, long long first_line,
             std::vector<std::string>* warnings) {
  if (ring.x.size() >= kRingPoints) {
    ++number;
    const std::string fault = FaultOf(ring);
    if (fault.empty()) {
      rings.push_back(std::move(ring));
    } else if (warnings) {
      warnings->push_back(kPrefix + std::string(file) + ": ring " + std::to_string(number) +
                          " (from line " + std::to_string(first_line) + ") " + fault + kLeftOut);
    }
  }
  ring = Ring();
}

}  // namespace

Rings ReadRings(const char* file, std::vector<std::string>* warnings) {
  Rings rings;
  std::string text;
  long long bytes = 0;
  const Read read = ReadBorderFile(file, text, bytes);
  if (read == Read::kTooLarge && warnings) {
    warnings->push_back(kPrefix + std::string(file) + " holds " + std::to_string(bytes) +
                        " bytes, more than the " + std::to_string(kMostBorderBytes >> 20) +
                        " MiB a border file may hold" + kLeftOut);
  }
  if (read != Read::kWhole) return rings;
  Ring ring;
  int number = 0;
  long long line_number = 0, first_line = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    double x = 0, y = 0;
    bool blank = false;
    if (ParsePoint(line, x, y, blank)) {
      if (ring.x.empty()) first_line = line_number;
      ring.x.push_back(x);
      ring.y.push_back(y);
    } else if (blank && line.find('#') == std::string::npos) {
      EndRing(file, rings, ring, number, first_line, warnings);
    }
  }
  EndRing(file, rings, ring, number, first_line, warnings);
  return rings;
}

Rings BorderRings(std::vector<std::string>* warnings) {
  Rings rings = ReadRings(runfiles::kBorderFin.name, warnings);
  for (Ring& ring : ReadRings(runfiles::kBorderAla.name, warnings)) {
    rings.push_back(std::move(ring));
  }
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
