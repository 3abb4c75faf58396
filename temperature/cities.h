// Internal to varmik: not installed.
//
// The cities of one city file as the run holds them: their count, their
// coordinates and observed temperatures, and the name table that owns their
// names.
#ifndef NMS_TEMPERATURE_CITIES_H_
#define NMS_TEMPERATURE_CITIES_H_

#include <string>
#include <vector>

#include "kit/nrtypes.h"
#include "temperature/mapbox.h"

namespace nms::varmik {

// Cities: city i is (x[i], y[i]) with observed temperature t[i] and the name
// of record i of `names`, for i = 0 .. n-1. The table's storage is the
// object's own; a move keeps `names` pointing at it, a copy is not made.
struct Cities {
  // Cities(count): n = count, x, y and t of count elements (not set), and a
  // name table of count records, all NUL (storage for one record when count
  // is 0, so that the table always has storage).
  //   count  in  >= 0.
  explicit Cities(int count);

  Cities(Cities&&) = default;
  Cities& operator=(Cities&&) = default;
  Cities(const Cities&) = delete;
  Cities& operator=(const Cities&) = delete;

  // Name: the name of city i, the bytes of its record before the first NUL
  // (all kNameRecordSize of a record without one).
  //   i  in  0 <= i < n.
  std::string Name(int i) const;

  int n = 0;
  NRVec<double> x, y, t;
  // The cities' heights in km, n of them when the run has heights (see
  // ReadHeights); empty otherwise.
  NRVec<double> h;

  bool has_heights() const { return n > 0 && h.size() == n; }

 private:
  std::vector<char> records_;

 public:
  NameTable names = nullptr;  // n records in records_
};

}  // namespace nms::varmik

#endif  // NMS_TEMPERATURE_CITIES_H_
