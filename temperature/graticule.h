// Internal to varmik: not installed.
//
// Parsing core of the graticule file (--graticule FILE), callable without
// ending the process.
//
// The graticule file, as varmik-region writes it (graticule.dat), holds the
// meridians and parallels of the map in map units, one run of a line at a
// time: a header "# meridian LABEL" or "# parallel LABEL" (LABEL as the map
// shows it, such as "10°E" or "60°N"), the run's points one "X Y" a line, and
// an empty line. A line that leaves the map and comes back is two runs, each
// with its header. Other lines whose first byte is '#' are comments. The
// reader of varmik.h (ReadGraticule) calls this core and fails in the
// data-file style.
#ifndef NMS_TEMPERATURE_GRATICULE_H_
#define NMS_TEMPERATURE_GRATICULE_H_

#include <string>
#include <string_view>
#include <vector>

namespace nms::varmik::graticule {

// One run of a meridian or a parallel.
struct Run {
  bool meridian = false;  // false: a parallel
  std::string label;      // such as "10°E"
  std::vector<double> x, y;
};

// The longest label, in bytes: "179°30'W" and the like with room; a longer
// one is no label of a degree.
constexpr std::size_t kMaxLabelBytes = 32;

struct Problem {
  long long line = 0;  // 1-based line of the file
  std::string fault;   // empty: none

  bool ok() const { return fault.empty(); }
};

// ParseGraticule: the runs of the graticule file's `text` (a UTF-8 byte-order
// mark at its head is skipped; a line may end in "\r\n").
//   text  in   the file's bytes.
//   runs  out  the runs in file order; a run of one point, which draws
//              nothing, is left out. Complete only when the result is ok.
// Returns the first fault in line order: a point line that is not two finite
// numbers, a point without its header (before the first, or after the empty
// line that ended a run), a header without a label, or a label longer than
// kMaxLabelBytes, holding a control byte or a byte that is not UTF-8. An
// empty text is sound and has no run.
Problem ParseGraticule(std::string_view text, std::vector<Run>& runs);

// A one-line description of `p` for the file `file`, such as
// "graticule.dat, line 4: the point is not two numbers".
std::string Describe(const char* file, const Problem& p);

}  // namespace nms::varmik::graticule

#endif  // NMS_TEMPERATURE_GRATICULE_H_
