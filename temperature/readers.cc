// The city-file readers: counts, records and the coordinate files.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fail.h"
#include "common/replacefile.h"
#include "kit/nrtypes.h"
#include "temperature/cityfile.h"
#include "temperature/graticule.h"
#include "temperature/heights.h"
#include "temperature/outputs.h"
#include "temperature/runfiles.h"
#include "temperature/varmik.h"

namespace {

constexpr const char* kInitFile = nms::varmik::runfiles::kInit.name;
constexpr const char* kResFile = nms::varmik::runfiles::kRes.name;
constexpr const char* kInitCoords = nms::varmik::runfiles::kDatCoords.name;
constexpr const char* kResCoords = nms::varmik::runfiles::kResCoords.name;
constexpr const char* kHeightsErrorLine = "Dataerror in ReadHeights";
constexpr const char* kGraticuleErrorLine = "Dataerror in ReadGraticule";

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

// The name records ReadHeights matched its heights to, one table per city
// file (empty when it did not run): a city file read again by ReadInit or
// ReadRes must hold the same names, or the heights would go to other cities.
std::vector<char> g_init_height_names;
std::vector<char> g_res_height_names;

std::vector<char>& HeightNames(const char* file) {
  return std::strcmp(file, kInitFile) == 0 ? g_init_height_names : g_res_height_names;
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
  bool read_again = false;
  if (!text || !text->IsCurrentTextOf(in)) {
    read_again = true;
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
  const std::vector<char>& height_names = HeightNames(file);
  if (read_again && !height_names.empty() && expected > 0 &&
      std::memcmp(height_names.data(), names[0],
                  static_cast<std::size_t>(expected) * kNameRecordSize) != 0) {
    out.Discard();
    p.fault = nms::varmik::cityfile::Fault::kFileChanged;
    p.record = 1;
    for (long long i = 0; i < expected; ++i) {
      if (std::memcmp(height_names.data() + i * kNameRecordSize, names[i], kNameRecordSize) != 0) {
        p.record = i + 1;
        break;
      }
    }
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

// The name records of the city file `file` as ReadDim counted it, from the
// text it kept (read again when there is none); a faulty record fails as the
// city file's reader does, with `error_line`.
std::vector<char> CityNames(const char* file, const char* error_line) {
  Counted& counted = CountedFile(file);
  std::unique_ptr<CityText> fresh;
  const CityText* text = counted.text.get();
  if (!text) {
    std::FILE* in = std::fopen(file, "r");
    if (!in) {
      nms::common::ExitWithStdoutLines({error_line}, SystemDetail(file, "cannot be opened", errno));
    }
    fresh.reset(new CityText);
    const std::string detail = ReadText(in, file, *fresh);
    std::fclose(in);
    if (!detail.empty()) nms::common::ExitWithStdoutLines({error_line}, detail);
    text = fresh.get();
  }
  const long long count = counted.count > 0 ? counted.count : 0;
  std::vector<char> names(static_cast<std::size_t>(count > 0 ? count : 1) * kNameRecordSize, '\0');
  char* const records = names.data();
  const nms::varmik::cityfile::Problem p = nms::varmik::cityfile::ParseRecords(
      text->text.view(), count, [records](int i, const nms::varmik::cityfile::Record& r) {
        std::memcpy(records + static_cast<std::size_t>(i) * kNameRecordSize, r.name,
                    kNameRecordSize);
      });
  if (!p.ok()) {
    nms::common::ExitWithStdoutLines({error_line}, nms::varmik::cityfile::Describe(file, p));
  }
  return names;
}

// The whole text of the file `file`; a file that cannot be opened or read
// is a data error with the line `error_line`.
std::string WholeText(const char* file, const char* error_line) {
  std::FILE* in = std::fopen(file, "r");
  if (!in) {
    nms::common::ExitWithStdoutLines({error_line}, SystemDetail(file, "cannot be opened", errno));
  }
  std::string text;
  char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, got);
  const int error = std::ferror(in) ? errno : 0;
  std::fclose(in);
  if (error != 0) {
    nms::common::ExitWithStdoutLines({error_line}, SystemDetail(file, "cannot be read", error));
  }
  return text;
}

}  // namespace

void ReadHeights(const char* file, NRVec<double>& hdat, NRVec<double>& hres) {
  g_init_height_names = CityNames(kInitFile, "Dataerror in ReadInit");
  g_res_height_names = CityNames(kResFile, "Dataerror in sorvel");
  namespace heights = nms::varmik::heights;
  const std::vector<heights::CityNames> sets = {
      {kInitFile, g_init.count > 0 ? g_init.count : 0,
       reinterpret_cast<NameTable>(g_init_height_names.data())},
      {kResFile, g_res.count > 0 ? g_res.count : 0,
       reinterpret_cast<NameTable>(g_res_height_names.data())}};
  std::vector<std::vector<double>> metres;
  const heights::Problem p = heights::FindHeights(WholeText(file, kHeightsErrorLine), sets, metres);
  if (!p.ok()) {
    nms::common::ExitWithStdoutLines({kHeightsErrorLine}, heights::Describe(file, sets, p));
  }
  NRVec<double>* const out[] = {&hdat, &hres};
  for (int s = 0; s < 2; ++s) {
    const int n = std::min<int>(sets[s].n, out[s]->size());
    for (int i = 0; i < n; ++i) (*out[s])[i] = metres[s][i];
  }
}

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

std::vector<nms::varmik::graticule::Run> ReadGraticule(const char* file) {
  namespace graticule = nms::varmik::graticule;
  std::vector<graticule::Run> runs;
  const graticule::Problem p =
      graticule::ParseGraticule(WholeText(file, kGraticuleErrorLine), runs);
  if (!p.ok())
    nms::common::ExitWithStdoutLines({kGraticuleErrorLine}, graticule::Describe(file, p));
  return runs;
}
