// Internal to varmik: not installed.
//
// Parsing core of the city files, callable without ending the process.
//
// A city file is a record count n followed by n records "name x y temperature";
// tokens are separated by any white space and only their order counts (the
// tokens of common/tokens.h). These
// functions tell what a text holds or what is wrong with it; the readers of
// varmik.h call them and fail in their own style. Fuzz targets and tests drive
// them directly.
#ifndef NMS_TEMPERATURE_CITYFILE_H_
#define NMS_TEMPERATURE_CITYFILE_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "temperature/mapbox.h"

namespace nms::varmik::cityfile {

// At most this many bytes in a name: it is stored NUL-terminated in a record
// of a name table.
constexpr std::size_t kMaxNameLength = kNameRecordSize - 1;

// How much text a reader holds at most: before the record count is known,
// kCountAllowance bytes (the count must have ended within them); after it,
// kBaseAllowance plus kRecordAllowance bytes per record up to the end of the
// last record. A record of four tokens (a name of at most 19 bytes and three
// numbers) takes some 30 to 80 bytes of text, so the allowance passes any
// city file and still keeps memory in proportion to the records.
constexpr std::size_t kCountAllowance = std::size_t{1} << 20;
constexpr std::size_t kBaseAllowance = std::size_t{1} << 20;
constexpr std::size_t kRecordAllowance = 256;
// The allowance for `count` records.
std::size_t TextAllowance(long long count);

enum class Fault {
  kNone,
  kCountNotInteger,  // the first token is missing or not a whole int
  kCountNegative,
  kNoDataCities,   // a count of 0 where cities are needed to fit
  kMissingRecord,  // the text ends before the count's last record
  kNameTooLong,
  kNotANumber,   // a coordinate or temperature does not read as a number
  kNotFinite,    // it reads as inf or nan, or overflows single precision
  kNameControl,  // the name holds a byte below 0x20 or 0x7f
  kFileChanged,  // a second read finds another count, or a record gone
  kTooLarge,     // more text than the allowance, or than memory holds
};

struct Problem {
  Fault fault = Fault::kNone;
  long long record = 0;    // 1-based record number; 0 for the count
  int field = 0;           // 1 name, 2 x, 3 y, 4 temperature; 0 for the count
  long long found = 0;     // kMissingRecord: how many whole records there are;
                           // kFileChanged: the count now read; kTooLarge: the
                           // allowance exceeded (0: memory ran out)
  long long expected = 0;  // kFileChanged: the count of the first read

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
// huge count in a short text costs one pass over the text; none when
// `records_seen`, ReadCityText's word that it saw them all in this text. On
// success stores the count and returns an ok Problem.
Problem ScanCount(std::string_view text, bool need_cities, int& count, bool records_seen = false);

// Walks the records of `text` and calls visit(i, record) for i = 0 ..
// count - 1 in order. The count at its head is read again and must be
// exactly `count`, the one its records were counted and sized for; another
// one is kFileChanged (with `found` the new count), and nothing is visited.
// Stops at the first faulty record and returns its Problem; the records
// before it have been visited.
template <class Visit>
Problem ParseRecords(std::string_view text, long long count, Visit visit);

// `text` without the UTF-8 byte-order mark EF BB BF at its head, if it has
// one (editors write one; it is invisible to the user). ScanCount and
// ParseRecords skip it.
std::string_view SkipByteOrderMark(std::string_view text);

// Tells a reader, as the text of a city file arrives piece by piece, when it
// has read enough: once the count's last record has ended (a white-space
// byte after its last token), or the count is not one ScanCount accepts.
// Anything after the last record is then not read.
class RecordsExtent {
 public:
  enum class State {
    kMore,      // read on
    kEnough,    // stop; ScanCount and ParseRecords judge what was read
    kTooLarge,  // stop; the text exceeds its allowance (see TextAllowance)
  };
  // `text` is all that was read so far; each call passes a longer prefix of
  // the same text. `at_end` when the input has no more.
  State Update(std::string_view text, bool at_end);
  // The allowance once the count is known, else kCountAllowance.
  std::size_t allowance() const { return allowance_; }
  bool count_known() const { return needed_ >= 0; }
  // Whether the count's records have all been seen to end (the last one at
  // the latest at the end of the input).
  bool records_seen() const { return needed_ == 0; }

 private:
  std::size_t seen_ = 0;     // bytes of text already looked at
  std::size_t scanned_ = 0;  // bytes whose tokens have been counted
  long long needed_ = -1;    // tokens still wanted; -1 until the count is read
  std::size_t allowance_ = kCountAllowance;
};

// The bytes of a city file as read: a buffer that grows as chunks are read
// into it, its new bytes left as they come (the read overwrites them at
// once), its storage from the kit's AllocateBytes (large texts on huge pages
// of their own). Moves, never copies.
class CityTextBuffer {
 public:
  CityTextBuffer() = default;
  ~CityTextBuffer() { Release(); }
  CityTextBuffer(CityTextBuffer&& other) noexcept;
  CityTextBuffer& operator=(CityTextBuffer&& other) noexcept;
  CityTextBuffer(const CityTextBuffer&) = delete;
  CityTextBuffer& operator=(const CityTextBuffer&) = delete;

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data_, size_); }
  // Room for at least `bytes` past size(), keeping the bytes held. Throws
  // std::bad_alloc when the storage cannot be had.
  void Reserve(std::size_t bytes);
  // The first of `bytes` new bytes at the end, not cleared; the size grows
  // by `bytes`. Throws std::bad_alloc as Reserve.
  char* Extend(std::size_t bytes);
  // Keeps the first `bytes` (at most size()).
  void Truncate(std::size_t bytes) { size_ = bytes < size_ ? bytes : size_; }
  // Empty, the storage given back.
  void Release();

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Reads the text of a city file from `f`, a chunk at a time, no further than
// RecordsExtent tells (at most one chunk past the end of the last record).
//   f     in   the open file.
//   text  out  what was read.
// Returns kNone when the text can be judged by ScanCount; kTooLarge (with
// `found` the allowance, or 0 when memory ran out) when it cannot be held.
// A read error sets `read_error` to its errno (EISDIR for a directory),
// else it is left 0. With `records_seen`, sets it to whether every record of
// the count at the text's head was seen to end while the text was read
// (RecordsExtent::records_seen), which spares ScanCount its count.
Problem ReadCityText(std::FILE* f, CityTextBuffer& text, int& read_error,
                     bool* records_seen = nullptr);

// A one-line description of `p` for `file`, such as
// "initdata.dat, record 3: the y coordinate is not a number".
std::string Describe(const char* file, const Problem& p);

// One line of a coordinate file for x and y: each as "%-8.2f" prints the
// float widened to double (through nms::common::WriteFixedLeft), then a line end.
// WriteCoordinateLine writes it at `out`, which must have room for
// kMaxCoordinateLine bytes, and returns its end; AppendCoordinateLine appends
// it to `out`.
constexpr std::size_t kMaxCoordinateLine = 96;
char* WriteCoordinateLine(char* out, float x, float y);
void AppendCoordinateLine(std::string& out, float x, float y);

// The number readers of the records, exposed for tests and fuzz targets.
//
// Reads a whole int from `token` ("%d" syntax, the token entirely).
bool ParseInt(std::string_view token, int& value);
// Reads a float from `token` as "%f" would (strtof syntax, the token
// entirely): false when it is not a number.
bool ParseFloat(std::string_view token, float& value);

// ---------------------------------------------------------------------------

// The core of ParseRecords: sink(context, i, record) is its visit.
using RecordSink = void (*)(void* context, int index, const Record& record);
Problem ParseRecordsWith(std::string_view text, long long count, RecordSink sink, void* context);

// The fast form of ParseRecords (cityfile_internal.h), which it calls with
// the visit inlined.
template <class Visit>
Problem ParseRecordsFast(std::string_view text, long long count, Visit& visit);

template <class Visit>
Problem ParseRecords(std::string_view text, long long count, Visit visit) {
  return ParseRecordsFast(text, count, visit);
}

}  // namespace nms::varmik::cityfile

// The definition of ParseRecordsFast.
#include "temperature/cityfile_internal.h"

#endif  // NMS_TEMPERATURE_CITYFILE_H_
