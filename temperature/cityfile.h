// Parsing core of the city files, callable without ending the process.
//
// A city file is a record count n followed by n records "name x y temperature";
// tokens are separated by any white space and only their order counts. These
// functions tell what a text holds or what is wrong with it; the readers of
// varmik.h call them and fail in their own style. Fuzz targets and tests drive
// them directly.
#ifndef NMS_TEMPERATURE_CITYFILE_H_
#define NMS_TEMPERATURE_CITYFILE_H_

#include <cstddef>
#include <cstdint>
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

// One line of a coordinate file for x and y: each as "%-8.2f" prints the
// float widened to double, then a line end. WriteCoordinateLine writes it at
// `out`, which must have room for kMaxCoordinateLine bytes, and returns its
// end; AppendCoordinateLine appends it to `out`.
constexpr std::size_t kMaxCoordinateLine = 96;
char* WriteCoordinateLine(char* out, float x, float y);
void AppendCoordinateLine(std::string& out, float x, float y);

// Low-level pieces, exposed for ParseRecords and for tests.
//
// Tokenizer finds the tokens 64 bytes at a time: for each window of the text
// it makes bit masks of where tokens start and end, and each Next() takes the
// lowest bit of each. Bytes past the end of the text count as white space.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) { LoadWindow(); }

  // The next white-space separated token, or an empty view at the end.
  std::string_view Next() {
    while (starts_ == 0) {
      if (!NextWindow()) return text_.substr(text_.size());
    }
    const std::size_t start = base_ + static_cast<std::size_t>(__builtin_ctzll(starts_));
    starts_ &= starts_ - 1;
    // A token always ends: at the latest at the end of the text, which lies
    // in the current or a later window.
    while (ends_ == 0) NextWindow();
    pos_ = base_ + static_cast<std::size_t>(__builtin_ctzll(ends_));
    ends_ &= ends_ - 1;
    return text_.substr(start, pos_ - start);
  }

  enum class Number { kRead, kEnd, kNotANumber };
  // Reads the next token as ParseFloat does: kRead with `value` set, kEnd
  // when no token is left, kNotANumber otherwise. Same result as
  // ParseFloat(Next()), with a faster path for plain decimal numbers.
  Number NextFloat(float& value) {
    const std::string_view token = Next();
    if (token.empty()) return Number::kEnd;
    return ReadNumber(token, value) ? Number::kRead : Number::kNotANumber;
  }

  // The offset of the byte after the last token returned.
  std::size_t Position() const { return pos_; }

 private:
  static constexpr std::size_t kWindow = 64;
  // Makes the masks of the window at base_; the window at the end of the
  // text is made of its last bytes and virtual white space.
  void LoadWindow();
  // Moves to the next window; false when the text has no more.
  bool NextWindow();
  // ParseFloat(token, value), with the fast path first; token lies in text_.
  bool ReadNumber(std::string_view token, float& value) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t base_ = 0;              // offset of the current window
  std::uint64_t starts_ = 0;          // bit i: a token starts at base_ + i
  std::uint64_t ends_ = 0;            // bit i: a token ends just before base_ + i
  bool space_before_ = true;          // the byte before the window is white space
};

// A token (as Tokenizer::Next returns them) of the text, byte for byte the
// simple way: the reference the masks of Tokenizer are tested against.
std::string_view NextTokenSimply(std::string_view text, std::size_t& pos);

// Reads a whole int from `token` ("%d" syntax, the token entirely).
bool ParseInt(std::string_view token, int& value);
// Reads a float from `token` as "%f" would (strtof syntax, the token
// entirely): false when it is not a number.
bool ParseFloat(std::string_view token, float& value);

// Counts the white-space separated tokens of `text` that start at or after
// `pos`, where pos is 0 or the byte after the end of a token, but stops
// counting at `limit`: the result is min(count, limit).
long long CountTokens(std::string_view text, std::size_t pos, long long limit);

// ---------------------------------------------------------------------------

// The core of ParseRecords: sink(context, i, record) is its visit.
using RecordSink = void (*)(void* context, int index, const Record& record);
Problem ParseRecordsWith(std::string_view text, long long capacity, RecordSink sink,
                         void* context);

template <class Visit>
Problem ParseRecords(std::string_view text, long long capacity, Visit visit) {
  return ParseRecordsWith(
      text, capacity,
      [](void* context, int index, const Record& record) {
        (*static_cast<Visit*>(context))(index, record);
      },
      &visit);
}

}  // namespace cityfile

#endif  // NMS_TEMPERATURE_CITYFILE_H_
