// Internal to varmik: not installed.
//
// Parsing core of the heights file (--heights FILE), callable without ending
// the process.
//
// A heights file holds one station a line, "NAME HEIGHT": the name as in the
// city files, the height in metres. Blank lines and lines whose first
// non-blank byte is '#' are skipped. Only the lines that name a city of the
// run are read; the others are ignored. The reader of varmik.h (ReadHeights)
// calls this core and fails in the data-file style.
#ifndef NMS_TEMPERATURE_HEIGHTS_H_
#define NMS_TEMPERATURE_HEIGHTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "temperature/varmik.h"

namespace nms::varmik::heights {

// The heights a station may have: the lowest land (the Dead Sea's shore at
// about -430 m) and the highest summit (8849 m), each with some room. A value
// outside them is a typing error or a height in feet.
constexpr double kLowestMetres = -500.0;
constexpr double kHighestMetres = 9000.0;

// The cities whose heights are wanted: `n` records of a name table, read
// from `file` (named in messages).
struct CityNames {
  const char* file;
  int n;
  NameTable names;
};

enum class Fault {
  kNone,
  kNoHeight,    // a city's line holds its name alone
  kExtraField,  // more than a name and a height
  kBadHeight,   // not a finite number from kLowestMetres to kHighestMetres
  kTwoHeights,  // a city given twice, with two heights
  kMissing,     // a city without a line
};

struct Problem {
  Fault fault = Fault::kNone;
  long long line = 0;        // 1-based line of the file (not for kMissing)
  std::string name;          // the city
  double metres = 0;         // kTwoHeights: the second height
  double first_metres = 0;   // kTwoHeights: the first height ...
  long long first_line = 0;  // ... and its line
  int set = 0;               // kMissing: the index of the city's CityNames ...
  long long record = 0;      // ... its 1-based record there
  long long more = 0;        // ... and how many more cities have no height

  bool ok() const { return fault == Fault::kNone; }
};

// FindHeights: the height in metres of every city of `sets` from the heights
// file's `text` (a UTF-8 byte-order mark at its head is skipped).
//   text    in   the file's bytes.
//   sets    in   the cities, each name NUL-terminated in its record.
//   metres  out  resized to sets.size(); metres[s][i] the height of city i of
//                set s. Complete only when the result is ok.
// Returns the first fault in line order; when every line is sound, the first
// city (set by set, record by record) that has no height, with how many more
// have none. A city named in two sets, or twice in one, takes the one height.
Problem FindHeights(std::string_view text, const std::vector<CityNames>& sets,
                    std::vector<std::vector<double>>& metres);

// A one-line description of `p` for the heights file `file`, such as
// "heights.dat, line 4: the height of Lugano is not a number of metres from
// -500 to 9000".
//   sets  in  those given to FindHeights.
std::string Describe(const char* file, const std::vector<CityNames>& sets, const Problem& p);

}  // namespace nms::varmik::heights

#endif  // NMS_TEMPERATURE_HEIGHTS_H_
