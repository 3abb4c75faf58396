// Label text of the map script, callable without ending the process.
//
// City names come from the city files and end up between the double quotes of
// a gnuplot "set label" command. Inside such a string gnuplot reads a
// backslash as the start of an escape and runs whatever stands between
// backquotes through the shell, escaped or not. EscapeLabelName is the one
// place that makes a name safe there; DrawMap uses it, and tests and fuzz
// targets drive it directly.
#ifndef NMS_TEMPERATURE_MAPSCRIPT_H_
#define NMS_TEMPERATURE_MAPSCRIPT_H_

#include <string>
#include <string_view>

namespace mapscript {

// EscapeLabelName: the text to write between the double quotes of a gnuplot
// string so that gnuplot shows exactly `name`.
//   name  in  any bytes (a city name: one word, at most 19 characters).
// Returns `name` with each double quote written \" and each backslash \\ (so
// the label stays one string), and each backquote written as the octal escape
// \140 (gnuplot shows a backquote and runs no command). All other bytes are
// copied unchanged, so a name without these three characters comes back as it
// is. The result is at most 4 times as long as `name`. Never fails.
std::string EscapeLabelName(std::string_view name);

}  // namespace mapscript

#endif  // NMS_TEMPERATURE_MAPSCRIPT_H_
