// Internal to varmik: not installed.
//
// The numbers the whole run shares: the map box, the grid that samples it
// and the record of a name table.
#ifndef NMS_TEMPERATURE_MAPBOX_H_
#define NMS_TEMPERATURE_MAPBOX_H_

// The map box: the area the grid samples and the map shows, in map units.
constexpr double kMapXMin = 0.0;
constexpr double kMapXMax = 9.0;
constexpr double kMapYMin = -0.5;
constexpr double kMapYMax = 16.0;

// The grid of "griddat.dat" over the map box: x = kMapXMin, kMapXMin + step,
// ... while x <= kMapXMax, and y alike from kMapYMin to kMapYMax, each a
// running sum of this step (not a multiple of it): 91 x values and 166 y
// values.
constexpr double kMapGridStep = 0.1;

// Name table: consecutive 20-byte records, each a NUL-terminated city name of
// at most 19 characters.
constexpr int kNameRecordSize = 20;
using NameTable = char (*)[kNameRecordSize];

#endif  // NMS_TEMPERATURE_MAPBOX_H_
