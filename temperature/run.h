// Internal to varmik: not installed.
//
// The whole run of varmik and its options, as main() starts it.
#ifndef NMS_TEMPERATURE_RUN_H_
#define NMS_TEMPERATURE_RUN_H_

#include <string>

// What --values writes after each city's name in the picture.
enum class CityValues {
  kNone,      // the names alone
  kObserved,  // --values: the observed temperature, at the drawn height
  kResidual,  // --values residual: observed minus fitted, at the station
};

// The options of a run; the defaults are the run without options.
struct RunOptions {
  const char* picture = nullptr;  // --picture FILE: draw the map into FILE
  bool show = false;              // --show: the picture's map in a window
  std::string title;              // --title TEXT; empty: the default title
  double km_per_unit = 0;         // --km-per-unit S; 0: no scale bar
  bool stats = false;             // --stats: the fit's statistics after the table
  bool all_names = false;         // --all-names: every name in the picture, free place or not
  const char* heights = nullptr;  // --heights FILE: station heights in the fit
  bool fixed_lapse_rate = false;  // --lapse-rate R given: ...
  double lapse_rate = 0;          // ... R, in °C per km, in place of a fitted c6
  double at_height = 0;           // --at-height M: the map's height in metres

  // The picture's extras.
  CityValues values = CityValues::kNone;  // --values [residual]
  const char* graticule = nullptr;        // --graticule FILE: meridians and parallels
};

// RunVarmik: the whole run, the units of varmik.h in turn; returns the exit
// status of a complete run, 0. With options.picture (a name ending in .png,
// .svg or .pdf, checked by the caller) or options.show the run is the same up
// to "map.cmd"; then DrawMapPicture draws the better map into that file or a
// window in place of the window of "map.cmd". With options.stats the fit's
// statistics (nms::varmik::fitstats::StatsLines) follow the result table on
// standard output, after an empty line; the fit's one decomposition gives the
// leverages (SVDsolveLeverage). Every run warns on standard error when the
// surface over the map area strays far beyond the data's temperatures
// (nms::varmik::fitstats::ExtrapolationWarning).
int RunVarmik(const RunOptions& options = RunOptions());

#endif  // NMS_TEMPERATURE_RUN_H_
