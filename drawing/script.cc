// Pieces of a gnuplot script (see script.h).
#include "drawing/script.h"

#include <cstdio>
#include <string>

namespace nms::drawing {

std::string Number(double v, const char* format) {
  char text[64];
  // A longer text is cut at 63 bytes and still ends in a NUL.
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      // Octal 140 is 96, the backquote's byte; with all three digits given, a digit next in the
      // text stays out of the escape.
      case '`': quoted += "\\140"; break;
      case '\n': quoted += "\\n"; break;
      default: quoted += c;
    }
  }
  quoted += '"';
  // The test reads `text`, not `quoted`: the backslash added before a '"' must not turn enhanced
  // text off.
  if (text.find_first_of("_^{}@&~\\") != std::string_view::npos) quoted += " noenhanced";
  return quoted;
}

std::string DataBlock(std::string_view name, const std::string& data) {
  // Data without a final line end would run into EOD and leave the block open.
  return std::string(name) + " << EOD\n" + data + "EOD\n";
}

void AppendBlock(std::string& script, std::vector<std::string>& plot, std::string_view name,
                 const std::string& data, const std::string& how) {
  // Leaving before both appends keeps `plot` from naming a block the script does not define.
  if (data.empty()) return;
  script += DataBlock(name, data);
  plot.push_back(std::string(name) + " " + how);
}

std::string PlotLine(const std::vector<std::string>& elements) {
  std::string line;
  for (std::size_t k = 0; k < elements.size(); ++k) line += (k ? ", " : "plot ") + elements[k];
  return line + "\n";
}

}  // namespace nms::drawing
