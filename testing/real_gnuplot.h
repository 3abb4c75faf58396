// Internal to the test support: not installed.
//
// Test support: the real gnuplot, for the tests that run it on what the
// programs and the plot driver write: where it is, the PATH that finds it and
// no stand-in, and the lines of its standard error that report a fault.
#ifndef NMS_TESTING_REAL_GNUPLOT_H_
#define NMS_TESTING_REAL_GNUPLOT_H_

#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "testing/child.h"

namespace nms::test_support::real_gnuplot {

constexpr const char* kGnuplot = "/usr/bin/gnuplot";

// Only the system's own programs: the real gnuplot, never a stand-in.
constexpr const char* kSystemPath = "/usr/bin:/bin";

inline bool Installed() { return access(kGnuplot, X_OK) == 0; }

// varmik's word on how well its surface fits the stations, which the small
// made-up networks of the picture tests draw on every run: not a complaint
// about the drawing.
constexpr const char* kPoorFitWarning = "varmik: warning: the surface fits the stations poorly: ";

// The lines that mention "error" or "warning", in any case, but for
// kPoorFitWarning.
inline std::vector<std::string> Complaints(const std::string& err) {
  std::vector<std::string> bad;
  for (const std::string& line : nms::test_support::Lines(err)) {
    if (line.rfind(kPoorFitWarning, 0) == 0) continue;
    std::string lower;
    for (char c : line) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("error") != std::string::npos || lower.find("warning") != std::string::npos) {
      bad.push_back(line);
    }
  }
  return bad;
}

}  // namespace nms::test_support::real_gnuplot

#endif  // NMS_TESTING_REAL_GNUPLOT_H_
