// Parsing core of the city files, callable without ending the process.
//
// A city file is a record count n followed by n records "name x y temperature";
// tokens are separated by any white space and only their order counts. These
// functions tell what a text holds or what is wrong with it; the readers of
// varmik.h call them and fail in their own style. Fuzz targets and tests drive
// them directly.
#ifndef NMS_TEMPERATURE_CITYFILE_H_
#define NMS_TEMPERATURE_CITYFILE_H_

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

namespace cityfile {

// At most this many characters in a name: it is stored NUL-terminated in a
// 20-byte record.
constexpr std::size_t kMaxNameLength = 19;

enum class Fault {
  kNone,
  kCountNotInteger,   // the first token is missing or not a whole int
  kCountNegative,
  kNoDataCities,      // a count of 0 where cities are needed to fit
  kMissingRecord,     // the text ends before the count's last record
  kNameTooLong,
  kNotANumber,        // a coordinate or temperature does not read as a number
  kNotFinite,         // it reads as inf or nan, or overflows single precision
};

struct Problem {
  Fault fault = Fault::kNone;
  long long record = 0;   // 1-based record number; 0 for the count
  int field = 0;          // 1 name, 2 x, 3 y, 4 temperature; 0 for the count
  long long found = 0;    // kMissingRecord: how many whole records there are

  bool ok() const { return fault == Fault::kNone; }
};

// One city as read: the name (NUL-terminated) and the three values as single
// precision floats, exactly as "%s%f%f%f" would store them.
struct Record {
  char name[kMaxNameLength + 1];
  float x;
  float y;
  float t;
};

// The count at the head of `text`, checked against the records that follow:
// a whole int, not negative, not 0 when `need_cities`, and at least 4*count
// further tokens. Only tokens are counted here (no number is converted), so a
// huge count in a short text costs one pass over the text. On success stores
// the count and returns an ok Problem.
Problem ScanCount(std::string_view text, bool need_cities, int& count);

// Walks the records of `text` (the count at its head is read again and must
// lie in [0, capacity]) and calls visit(i, record) for i = 0 .. count - 1 in
// order. Stops at the first faulty record and returns its Problem; the
// records before it have been visited.
template <class Visit>
Problem ParseRecords(std::string_view text, long long capacity, Visit visit);

// A one-line description of `p` for `file`, such as
// "initdata.dat, record 3: the y coordinate is not a number".
std::string Describe(const char* file, const Problem& p);

// Low-level pieces, exposed for ParseRecords and for tests.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}
  // The next white-space separated token, or an empty view at the end.
  std::string_view Next();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Reads a whole int from `token` ("%d" syntax, the token entirely).
bool ParseInt(std::string_view token, int& value);
// Reads a float from `token` as "%f" would (strtof syntax, the token
// entirely): false when it is not a number.
bool ParseFloat(std::string_view token, float& value);

// ---------------------------------------------------------------------------

template <class Visit>
Problem ParseRecords(std::string_view text, long long capacity, Visit visit) {
  Tokenizer tokens(text);
  Problem p;
  int count = 0;
  if (!ParseInt(tokens.Next(), count)) {
    p.fault = Fault::kCountNotInteger;
    return p;
  }
  if (count < 0) {
    p.fault = Fault::kCountNegative;
    return p;
  }
  if (count > capacity) {
    // The file changed after its records were counted: more records than the
    // space made for them.
    p.fault = Fault::kMissingRecord;
    p.record = capacity + 1;
    p.found = capacity;
    return p;
  }
  Record r;
  for (int i = 0; i < count; ++i) {
    p.record = i + 1;
    std::string_view name = tokens.Next();
    if (name.empty()) {
      p.fault = Fault::kMissingRecord;
      p.found = i;
      return p;
    }
    if (name.size() > kMaxNameLength) {
      p.fault = Fault::kNameTooLong;
      p.field = 1;
      return p;
    }
    name.copy(r.name, name.size());
    r.name[name.size()] = '\0';
    float* fields[3] = {&r.x, &r.y, &r.t};
    for (int f = 0; f < 3; ++f) {
      std::string_view token = tokens.Next();
      p.field = f + 2;
      if (token.empty()) {
        p.fault = Fault::kMissingRecord;
        p.found = i;
        return p;
      }
      if (!ParseFloat(token, *fields[f])) {
        p.fault = Fault::kNotANumber;
        return p;
      }
      if (!std::isfinite(*fields[f])) {
        p.fault = Fault::kNotFinite;
        return p;
      }
    }
    visit(i, r);
  }
  return Problem{};
}

}  // namespace cityfile

#endif  // NMS_TEMPERATURE_CITYFILE_H_
