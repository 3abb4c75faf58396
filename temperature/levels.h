// Internal to varmik: not installed.
//
// The isotherm levels chosen from the surface's range over the map area, and
// their text in the labels and the statistics.
#ifndef NMS_TEMPERATURE_LEVELS_H_
#define NMS_TEMPERATURE_LEVELS_H_

#include <string>
#include <vector>

namespace nms::varmik::maparea {

// IsothermLevels: the isotherm levels for a surface ranging over [lo, hi]:
// the multiples of a round step (1, 2, 2.5 or 5 times a power of ten) that lie
// in [lo, hi], with the smallest such step that gives at most 10 of them, so
// about 5 to 10 levels; ascending. Each level is the double nearest to its
// decimal value (2.5 x 10^-1 times 3 gives the double of 0.75).
//   lo, hi  in  the range, lo <= hi.
// Empty when the range is empty, not finite, a single value, or narrower
// than 1e-9 of its largest magnitude, the rounding of a surface that is flat
// (a flat surface has no isotherms). Never fails.
std::vector<double> IsothermLevels(double lo, double hi);

// AreaLevels: the isotherm levels of a surface that ranges over [lo, hi] on
// the map area where the data's temperatures range over [data_lo, data_hi]:
// IsothermLevels(lo, hi), or none when hi - lo is at most 1e-9 of the largest
// of |lo|, |hi|, |data_lo| and |data_hi|. Such a surface is flat beside the
// temperatures it was fitted to (data far outside the map box can leave it
// varying by 1e-75 over the map area), and levels of its rounding would
// mean nothing. Never fails.
std::vector<double> AreaLevels(double lo, double hi, double data_lo, double data_hi);

// LevelText: a level as labels and the stats line print it: the shortest
// fixed-point text that reads back as the same double ("-1", "2.5", "0.25";
// zero as "0"), or "%.15g" for magnitudes beyond fixed point's reach.
std::string LevelText(double level);

}  // namespace nms::varmik::maparea

#endif  // NMS_TEMPERATURE_LEVELS_H_
