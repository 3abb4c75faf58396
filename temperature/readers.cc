// The city-file readers: counts, records and the coordinate files.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/fail.h"
#include "common/replacefile.h"
#include "kit/nrtypes.h"
#include "temperature/cityfile.h"
#include "temperature/outputs.h"
#include "temperature/runfiles.h"
#include "temperature/varmik.h"

namespace {

constexpr const char* kInitFile = nms::varmik::runfiles::kInit.name;
constexpr const char* kResFile = nms::varmik::runfiles::kRes.name;
constexpr const char* kInitCoords = nms::varmik::runfiles::kDatCoords.name;
constexpr const char* kResCoords = nms::varmik::runfiles::kResCoords.name;

// The text of a city file, read no further than its last record (see
// nms::varmik::cityfile::ReadCityText), and the identity of the file it was read from.
struct CityText {
  nms::varmik::cityfile::CityTextBuffer text;
  struct stat stat_at_read = {};
  bool regular = false;
  bool records_seen = false;  // ReadCityText saw every record of the count end

  // Whether `f` is the same regular file, unchanged since this text was read
  // from it (same device, inode, size, modification and change times).
  bool IsCurrentTextOf(std::FILE* f) const {
    struct stat now;
    if (!regular || fstat(fileno(f), &now) != 0) return false;
    const struct stat& then = stat_at_read;
    return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
           now.st_mtim.tv_sec == then.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == then.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == then.st_ctim.tv_sec && now.st_ctim.tv_nsec == then.st_ctim.tv_nsec;
  }
};

// "FILE: WHAT: the system's reason", such as
// "initdata.dat: cannot be opened: No such file or directory".
std::string SystemDetail(const char* file, const char* what, int error) {
  return std::string(file) + ": " + what + ": " + std::strerror(error);
}

// Reads the text of the open file `f`, named `file`, into `out`. Returns the
// detail line of what went wrong (a read error, a text that cannot be held),
// or an empty string.
std::string ReadText(std::FILE* f, const char* file, CityText& out) {
  // The file's identity is taken before its bytes: a change while they are
  // read shows in its times.
  out.regular = fstat(fileno(f), &out.stat_at_read) == 0 && S_ISREG(out.stat_at_read.st_mode);
  int read_error = 0;
  namespace cityfile = nms::varmik::cityfile;
  const cityfile::Problem p = cityfile::ReadCityText(f, out.text, read_error, &out.records_seen);
  if (read_error != 0) return SystemDetail(file, "cannot be read", read_error);
  if (!p.ok()) return nms::varmik::cityfile::Describe(file, p);
  return std::string();
}

// What ReadDim found in a city file, kept for ReadInit and ReadRes: the count
// every later read must find again, and the text, which is not read a second
// time when the file has not changed in between (released by the reader that
// uses it).
struct Counted {
  int count = -1;  // -1: not counted
  std::unique_ptr<CityText> text;
};
Counted g_init;
Counted g_res;

Counted& CountedFile(const char* file) {
  return std::strcmp(file, kInitFile) == 0 ? g_init : g_res;
}

// Collects the coordinate file's lines and writes them out a chunk at a
// time, so that no buffer grows with the file.
class CoordinateWriter {
 public:
  explicit CoordinateWriter(nms::common::ReplacingFile& out) : out_(out) {}
  void Add(float x, float y) {
    end_ = nms::varmik::cityfile::WriteCoordinateLine(end_, x, y);
    if (end_ - chunk_ >= kChunk) Flush();
  }
  void Flush() {
    out_.Write(chunk_, static_cast<std::size_t>(end_ - chunk_));
    end_ = chunk_;
  }

 private:
  static constexpr std::ptrdiff_t kChunk = 1 << 16;
  nms::common::ReplacingFile& out_;
  char chunk_[kChunk + nms::varmik::cityfile::kMaxCoordinateLine];
  char* end_ = chunk_;
};

// Counts, then checks, the records of one city file. A file that cannot be
// opened has its own lines; any other fault gets the first of them. The
// fault is told on standard error.
int CountRecords(const char* file, bool need_cities,
                 std::initializer_list<const char*> missing_lines) {
  std::FILE* f = std::fopen(file, "r");
  if (!f)
    nms::common::ExitWithStdoutLines(missing_lines, SystemDetail(file, "cannot be opened", errno));
  std::unique_ptr<CityText> text(new CityText);
  const std::string detail = ReadText(f, file, *text);
  std::fclose(f);
  if (!detail.empty()) nms::common::ExitWithStdoutLines({*missing_lines.begin()}, detail);
  int count = 0;
  const nms::varmik::cityfile::Problem p =
      nms::varmik::cityfile::ScanCount(text->text.view(), need_cities, count, text->records_seen);
  if (!p.ok())
    nms::common::ExitWithStdoutLines({*missing_lines.begin()},
                                     nms::varmik::cityfile::Describe(file, p));
  Counted& counted = CountedFile(file);
  counted.count = count;
  counted.text = std::move(text);
  return count;
}

// Reads one city file into the vectors and the name table and writes its
// coordinate file; every failure is `error_line`. The coordinate file is
// written under a temporary name and replaces the older one once complete;
// after a failure the older one stays, except that it is replaced by an empty
// one when the city file cannot be opened.
void ReadCities(const char* file, const char* coord_file, const char* error_line, NRVec<double>& x,
                NRVec<double>& y, NRVec<double>& t, NameTable names) {
  nms::varmik::outputs::RefuseIfInput(coord_file, error_line);
  // Both opens come before either is tested, so the coordinate file exists
  // (empty) even when the city file cannot be opened.
  std::FILE* in = std::fopen(file, "r");
  const int open_error = errno;
  nms::common::ReplacingFile out(coord_file);
  Counted& counted = CountedFile(file);
  std::unique_ptr<CityText> text = std::move(counted.text);
  if (!in) {
    out.Commit();
    nms::common::ExitWithStdoutLines({error_line},
                                     SystemDetail(file, "cannot be opened", open_error));
  }
  if (out.failure() != nms::common::ReplacingFile::Failure::kNone) {
    nms::common::ExitWithStdoutLines({error_line}, std::string(coord_file) + ": cannot be created");
  }
  if (!text || !text->IsCurrentTextOf(in)) {
    text.reset(new CityText);
    const std::string detail = ReadText(in, file, *text);
    if (!detail.empty()) {
      out.Discard();
      nms::common::ExitWithStdoutLines({error_line}, detail);
    }
  }
  std::fclose(in);

  long long capacity = x.size();
  if (y.size() < capacity) capacity = y.size();
  if (t.size() < capacity) capacity = t.size();
  // Every index below the count ReadDim sized for must be written, so the
  // file must hold that count again.
  const long long expected =
      counted.count >= 0 && counted.count < capacity ? counted.count : capacity;

  std::unique_ptr<CoordinateWriter> lines(new CoordinateWriter(out));
  // The visit of every record: the places it is stored at are taken once
  // here, not through the vectors on each call.
  double* const xs = expected > 0 ? &x[0] : nullptr;
  double* const ys = expected > 0 ? &y[0] : nullptr;
  double* const ts = expected > 0 ? &t[0] : nullptr;
  CoordinateWriter* const writer = lines.get();
  nms::varmik::cityfile::Problem p = nms::varmik::cityfile::ParseRecords(
      text->text.view(), expected,
      [xs, ys, ts, names, writer](int i, const nms::varmik::cityfile::Record& r) {
        xs[i] = r.x;
        ys[i] = r.y;
        ts[i] = r.t;
        std::memcpy(names[i], r.name, kNameRecordSize);
        writer->Add(r.x, r.y);
      });
  // ReadDim found every record of the count; one missing now was lost since.
  if (p.fault == nms::varmik::cityfile::Fault::kMissingRecord && counted.count >= 0) {
    p.fault = nms::varmik::cityfile::Fault::kFileChanged;
  }
  if (!p.ok()) {
    out.Discard();
    nms::common::ExitWithStdoutLines({error_line}, nms::varmik::cityfile::Describe(file, p));
  }
  lines->Flush();
  if (!out.Commit()) {
    const bool write_failed = out.failure() == nms::common::ReplacingFile::Failure::kWrite;
    nms::common::ExitWithStdoutLines(
        {error_line},
        std::string(coord_file) + (write_failed ? ": cannot be written" : ": cannot be created"));
  }
}

}  // namespace

void ReadDim(int& ndat, int& nres) {
  ndat = CountRecords(kInitFile, true,
                      {"Dataerror in ReadDim", "The datafiles can be found at the end of varmik"});
  nres = CountRecords(kResFile, false, {"Dataerror in  ReadDim"});
}

void ReadInit(NRVec<double>& x, NRVec<double>& y, NRVec<double>& t, NameTable names) {
  ReadCities(kInitFile, kInitCoords, "Dataerror in ReadInit", x, y, t, names);
}

void ReadRes(NRVec<double>& x, NRVec<double>& y, NRVec<double>& t, NameTable names) {
  ReadCities(kResFile, kResCoords, "Dataerror in sorvel", x, y, t, names);
}
