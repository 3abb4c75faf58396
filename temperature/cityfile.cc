// The city-file core: the plain forms of its parsing, which state what a
// city file may hold, the public routines, which use the fast forms, and the
// reading of the text.
#include "temperature/cityfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "common/format.h"
#include "common/tokens.h"
#include "kit/nrtypes.h"
#include "temperature/cityfile_internal.h"

namespace nms::varmik::cityfile {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

const char* FieldName(int field) {
  switch (field) {
    case 1: return "name";
    case 2: return "x coordinate";
    case 3: return "y coordinate";
    case 4: return "temperature";
    default: return "record count";
  }
}

// One field of a coordinate line: "%-8.2f". A float widened to double has
// at most 39 digits before the point, so a field takes at most 43 bytes.
constexpr int kCoordinateWidth = 8;
constexpr int kCoordinatePrecision = 2;

}  // namespace

bool ParseFloatPlain(std::string_view token, float& value) {
  if (token.empty()) return false;
  // strtof reads a NUL-terminated string: a copy of the token, which must be
  // read whole (a NUL inside it ends the copy early, so it is refused).
  const std::string copy(token);
  char* stop = nullptr;
  value = std::strtof(copy.c_str(), &stop);
  return stop == copy.c_str() + copy.size();
}

Problem ParseRecordsWithPlain(std::string_view text, long long expected, RecordSink sink,
                              void* context) {
  text = SkipByteOrderMark(text);
  std::size_t pos = 0;
  Problem p;
  if (!CheckHeadCount(nms::common::text::NextToken(text, pos), expected, p)) return p;
  for (long long i = 0; i < expected; ++i) {
    p.record = i + 1;
    const std::string_view name = nms::common::text::NextToken(text, pos);
    if (name.empty()) {
      p.fault = Fault::kMissingRecord;
      p.found = i;
      return p;
    }
    p.fault = NameFault(name);
    if (!p.ok()) {
      p.field = 1;
      return p;
    }
    Record r = {};
    std::memcpy(r.name, name.data(), name.size());
    float* fields[3] = {&r.x, &r.y, &r.t};
    for (int f = 0; f < 3; ++f) {
      const std::string_view token = nms::common::text::NextToken(text, pos);
      p.field = f + 2;
      if (token.empty()) {
        p.fault = Fault::kMissingRecord;
        p.found = i;
        return p;
      }
      if (!ParseFloatPlain(token, *fields[f])) {
        p.fault = Fault::kNotANumber;
        return p;
      }
      if (!std::isfinite(*fields[f])) {
        p.fault = Fault::kNotFinite;
        return p;
      }
    }
    sink(context, static_cast<int>(i), r);
  }
  return Problem{};
}

Problem ParseRecordsWith(std::string_view text, long long count, RecordSink sink, void* context) {
  return ParseRecordsWithFast(text, count, sink, context);
}

bool ParseFloat(std::string_view token, float& value) { return ParseFloatFast(token, value); }

bool ParseInt(std::string_view token, int& value) {
  if (token.empty()) return false;
  const char* first = token.data();
  const char* last = first + token.size();
  if (*first == '+' && token.size() > 1 && first[1] != '-') ++first;
  long long v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

char* WriteCoordinateLine(char* out, float x, float y) {
  // nms::common::WriteFixedLeft inline (two fields of every line of the
  // coordinate file).
  out = nms::common::WriteFixedLeftInline(out, x, kCoordinatePrecision, kCoordinateWidth);
  out = nms::common::WriteFixedLeftInline(out, y, kCoordinatePrecision, kCoordinateWidth);
  *out++ = '\n';
  return out;
}

void AppendCoordinateLine(std::string& out, float x, float y) {
  char line[kMaxCoordinateLine];
  const char* end = WriteCoordinateLine(line, x, y);
  out.append(line, static_cast<std::size_t>(end - line));
}

Problem ScanCount(std::string_view text, bool need_cities, int& count, bool records_seen) {
  text = SkipByteOrderMark(text);
  std::size_t pos = 0;
  Problem p;
  int n = 0;
  if (!ParseInt(nms::common::text::NextToken(text, pos), n)) {
    p.fault = Fault::kCountNotInteger;
    return p;
  }
  if (n < 0) {
    p.fault = Fault::kCountNegative;
    p.found = n;
    return p;
  }
  if (n == 0 && need_cities) {
    p.fault = Fault::kNoDataCities;
    return p;
  }
  const long long needed = 4LL * n;
  const long long seen = records_seen ? needed : CountTokensFast(text, pos, needed);
  if (seen < needed) {
    p.fault = Fault::kMissingRecord;
    p.found = seen / 4;
    p.record = p.found + 1;
    return p;
  }
  count = n;
  return p;
}

std::string Describe(const char* file, const Problem& p) {
  if (p.fault == Fault::kTooLarge) {
    if (p.found == 0) return std::string(file) + ": the file is too large to be held in memory";
    return std::string(file) + ": the file is too large: more than " + std::to_string(p.found) +
           " bytes before the end of its records";
  }
  std::string where = std::string(file) + ", ";
  where += p.record == 0 ? std::string("record count") : "record " + std::to_string(p.record);
  where += ": ";
  switch (p.fault) {
    case Fault::kNone: return where + "no fault";
    case Fault::kCountNotInteger:
      return where + "the record count is missing or not a whole number";
    case Fault::kCountNegative: return where + "the record count is negative";
    case Fault::kNoDataCities: return where + "the record count is 0, there are no cities to fit";
    case Fault::kMissingRecord:
      return where + "missing; the file holds " + std::to_string(p.found) + " complete records";
    case Fault::kNameTooLong:
      return where + "the name is longer than " + std::to_string(kMaxNameLength) + " bytes";
    case Fault::kNameControl: return where + "the name holds a control character";
    case Fault::kFileChanged:
      if (p.record == 0) {
        return where + "the file changed while it was being read: the count was " +
               std::to_string(p.expected) + ", now it is " + std::to_string(p.found);
      }
      return where + "the file changed while it was being read: the record is gone";
    case Fault::kTooLarge: break;
    case Fault::kNotANumber: return where + "the " + FieldName(p.field) + " is not a number";
    case Fault::kNotFinite: return where + "the " + FieldName(p.field) + " is not a finite number";
  }
  return where;
}

std::string_view SkipByteOrderMark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  return text;
}

std::size_t TextAllowance(long long count) {
  return kBaseAllowance + kRecordAllowance * static_cast<std::size_t>(count);
}

RecordsExtent::State RecordsExtent::Update(std::string_view text, bool at_end) {
  if (at_end) {
    // The end of the input ends its last token too: the tokens not counted
    // yet are counted, so that records_seen() tells whether all are there.
    if (needed_ > 0 && text.size() > scanned_) {
      needed_ -= CountTokensFast(text, scanned_, needed_);
    }
    return State::kEnough;
  }
  const std::size_t size = text.size();
  if (needed_ < 0) {
    // The count: the first token after the byte-order mark, once a white
    // space byte has ended it.
    const std::size_t pos =
        nms::common::text::SkipSpace(text, size - SkipByteOrderMark(text).size());
    const std::size_t end = nms::common::text::SkipToken(text, pos);
    if (end == size) return size > allowance_ ? State::kTooLarge : State::kMore;
    int count = 0;
    if (!ParseInt(text.substr(pos, end - pos), count) || count < 0) return State::kEnough;
    needed_ = 4LL * count;
    allowance_ = TextAllowance(count);
    scanned_ = end;
    seen_ = end;
  }
  // Tokens are counted up to the last white-space byte: every token before
  // it has ended. Only the bytes not looked at before can hold a later one.
  std::size_t cut = scanned_;
  for (std::size_t i = size; i > std::max(seen_, scanned_); --i) {
    if (nms::common::text::IsSpace(text[i - 1])) {
      cut = i;
      break;
    }
  }
  seen_ = size;
  if (cut > scanned_) {
    needed_ -= CountTokensFast(text.substr(0, cut), scanned_, needed_);
    scanned_ = cut;
  }
  if (needed_ == 0) return State::kEnough;
  return size > allowance_ ? State::kTooLarge : State::kMore;
}

CityTextBuffer::CityTextBuffer(CityTextBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

CityTextBuffer& CityTextBuffer::operator=(CityTextBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  return *this;
}

void CityTextBuffer::Reserve(std::size_t bytes) {
  if (bytes <= capacity_ - size_) return;
  if (bytes > static_cast<std::size_t>(-1) - size_) throw std::bad_alloc();
  // At least doubling, so that a text read in chunks is copied a few times only.
  const std::size_t wanted = size_ + bytes;
  const std::size_t doubled = capacity_ > static_cast<std::size_t>(-1) / 2 ? wanted : 2 * capacity_;
  const std::size_t capacity = std::max(wanted, doubled);
  char* data = static_cast<char*>(nms::kit::storage::AllocateBytes(capacity));
  if (!data) throw std::bad_alloc();
  if (size_ > 0) std::memcpy(data, data_, size_);
  nms::kit::storage::ReleaseBytes(data_, capacity_);
  data_ = data;
  capacity_ = capacity;
}

char* CityTextBuffer::Extend(std::size_t bytes) {
  Reserve(bytes);
  char* end = data_ + size_;
  size_ += bytes;
  return end;
}

void CityTextBuffer::Release() {
  nms::kit::storage::ReleaseBytes(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

Problem ReadCityText(std::FILE* f, CityTextBuffer& text, int& read_error, bool* records_seen) {
  // Large enough that a file of a million records takes a few dozen reads,
  // small enough to be the bounded look-ahead past its last record.
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  read_error = 0;
  if (records_seen) *records_seen = false;
  text.Release();
  Problem p;
  struct stat st;
  const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
  RecordsExtent extent;
  bool reserved = false;
  try {
    for (;;) {
      char* chunk = text.Extend(kChunk);
      const std::size_t got = std::fread(chunk, 1, kChunk, f);
      text.Truncate(text.size() - kChunk + got);
      const bool at_end = got < kChunk;
      if (at_end && std::ferror(f)) {
        read_error = errno != 0 ? errno : EIO;
        return p;
      }
      const RecordsExtent::State state = extent.Update(text.view(), at_end);
      if (state == RecordsExtent::State::kEnough) {
        if (records_seen) *records_seen = extent.records_seen();
        return p;
      }
      if (state == RecordsExtent::State::kTooLarge) {
        p.fault = Fault::kTooLarge;
        p.found = static_cast<long long>(extent.allowance());
        text.Release();
        return p;
      }
      if (!reserved && regular && extent.count_known()) {
        // Once the count is known: room for the whole file, or for as much
        // of it as may be held, so that the text is not copied as it grows.
        const auto file_size = static_cast<std::size_t>(st.st_size);
        const std::size_t room = std::min(file_size, extent.allowance()) + kChunk;
        if (room > text.size()) text.Reserve(room - text.size());
        reserved = true;
      }
    }
  } catch (const std::bad_alloc&) {
    text.Release();
    p.fault = Fault::kTooLarge;
    p.found = 0;
    return p;
  }
}

}  // namespace nms::varmik::cityfile
