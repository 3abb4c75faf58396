// Process-ending failure helpers shared by every unit.
//
// The suite never returns an error to a caller: a failure ends the process.
// Each failure style has exactly one helper here, so every message of a style
// is produced the same way.
#ifndef NMS_COMMON_FAIL_H_
#define NMS_COMMON_FAIL_H_

#include <initializer_list>
#include <string>

namespace nms::common {

// Argument, dimension and shape errors: writes `line` and a line end to
// standard output through the stream library, flushes it, then calls abort().
[[noreturn]] void AbortWithLine(const std::string& line);

// Writes `text` exactly as given (no line end added) to standard output
// through the stream library, flushes it, then calls abort().
[[noreturn]] void AbortWithText(const std::string& text);

// Data-file errors: writes each of `lines` followed by a line end to standard
// output, then `detail` (when not empty) and a line end to standard error, and
// exits with status 1.
[[noreturn]] void ExitWithStdoutLines(std::initializer_list<const char*> lines,
                                      const std::string& detail);

// Plot driver and file-writer failures: writes `text` exactly as given to
// standard error and exits with status 1.
[[noreturn]] void ExitWithStderrText(const std::string& text);

}  // namespace nms::common

#endif  // NMS_COMMON_FAIL_H_
