// Internal to dravin: not installed.
//
// Shared by the tests of the steepest-descent program: reading route files
// back and the command file every plot of the program writes.
#ifndef NMS_DESCENT_ROUTE_TEST_UTIL_H_
#define NMS_DESCENT_ROUTE_TEST_UTIL_H_

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace nms::dravin::route_test {

// The number pairs of a route file's text, in order.
inline std::vector<std::pair<double, double>> Pairs(const std::string& text) {
  std::vector<std::pair<double, double>> pairs;
  std::istringstream in(text);
  double x, y;
  while (in >> x >> y) pairs.push_back({x, y});
  return pairs;
}

// "plot.cmd" of every plot of the program: the route files with "-r3" and
// ".g4", print flag 0.
inline const char* const kRouteCmd =
    "set timestamp\nset grid\n"
    "plot 'mnmx.dat' notitle w dots, 'zsteep.dat' notitle w l lt 1 lw 3,"
    "'zsteep2.dat' notitle w p lt 2 pt 1 ps 4\npause -1\n";

}  // namespace nms::dravin::route_test

#endif  // NMS_DESCENT_ROUTE_TEST_UTIL_H_
