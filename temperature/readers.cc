// The city-file readers: counts, records and the coordinate files.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/fail.h"
#include "kit/nrmemory.h"
#include "kit/nrtypes.h"
#include "temperature/cityfile.h"
#include "temperature/varmik.h"

namespace {

constexpr const char* kInitFile = "initdata.dat";
constexpr const char* kResFile = "resdata.dat";

// The whole of an open file, read into one buffer sized from the file's
// length (and grown should the file grow meanwhile), so that its bytes are
// read once and never copied. Remembers which file it was read from.
class FileText {
 public:
  explicit FileText(std::FILE* f) : data_(InitialCapacity(f)) {
    for (;;) {
      size_ += std::fread(data_.data() + size_, 1, data_.size() - size_, f);
      if (size_ < data_.size()) break;
      nr_memory::ByteBlock bigger(2 * data_.size());
      std::memcpy(bigger.data(), data_.data(), size_);
      data_.swap(bigger);
    }
  }
  std::string_view view() const { return {data_.data(), size_}; }

  // Whether `f` is the same regular file, unchanged since this text was read
  // from it (same device, inode, size, modification and change times).
  bool IsCurrentTextOf(std::FILE* f) const {
    struct stat now;
    if (!regular_ || fstat(fileno(f), &now) != 0) return false;
    return now.st_dev == stat_.st_dev && now.st_ino == stat_.st_ino &&
           now.st_size == stat_.st_size && static_cast<off_t>(size_) == stat_.st_size &&
           now.st_mtim.tv_sec == stat_.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == stat_.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == stat_.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == stat_.st_ctim.tv_nsec;
  }

 private:
  // The file's length and one byte more, so that the end of the file is
  // seen in the first read; 64 KiB for a file of unknown length.
  std::size_t InitialCapacity(std::FILE* f) {
    if (fstat(fileno(f), &stat_) == 0) {
      regular_ = S_ISREG(stat_.st_mode);
      if (regular_ && stat_.st_size > 0) return static_cast<std::size_t>(stat_.st_size) + 1;
    }
    return std::size_t{1} << 16;
  }

  struct stat stat_ = {};
  bool regular_ = false;
  nr_memory::ByteBlock data_;  // the kit's large-block storage: huge pages for a big file
  std::size_t size_ = 0;
};

// The texts ReadDim has read, kept for ReadInit and ReadRes: a file that has
// not changed in between is not read a second time. Each is released by the
// reader that uses it.
std::unique_ptr<FileText> g_init_text;
std::unique_ptr<FileText> g_res_text;

std::unique_ptr<FileText>& KeptText(const char* file) {
  return std::strcmp(file, kInitFile) == 0 ? g_init_text : g_res_text;
}

// Collects the coordinate file's lines and writes them out a chunk at a
// time, so that no buffer grows with the file.
class CoordinateWriter {
 public:
  explicit CoordinateWriter(std::FILE* out) : out_(out) {}
  void Add(float x, float y) {
    end_ = cityfile::WriteCoordinateLine(end_, x, y);
    if (end_ - chunk_ >= kChunk) Flush();
  }
  void Flush() {
    std::fwrite(chunk_, 1, static_cast<std::size_t>(end_ - chunk_), out_);
    end_ = chunk_;
  }

 private:
  static constexpr std::ptrdiff_t kChunk = 1 << 16;
  std::FILE* out_;
  char chunk_[kChunk + cityfile::kMaxCoordinateLine];
  char* end_ = chunk_;
};

// Counts, then checks, the records of one city file. A missing file has its
// own lines; a faulty file gets the first of them and the fault on stderr.
int CountRecords(const char* file, bool need_cities,
                 std::initializer_list<const char*> missing_lines) {
  std::FILE* f = std::fopen(file, "r");
  if (!f) nms::ExitWithStdoutLines(missing_lines, "");
  std::unique_ptr<FileText> text(new FileText(f));
  std::fclose(f);
  int count = 0;
  const cityfile::Problem p = cityfile::ScanCount(text->view(), need_cities, count);
  if (!p.ok()) nms::ExitWithStdoutLines({*missing_lines.begin()}, cityfile::Describe(file, p));
  KeptText(file) = std::move(text);
  return count;
}

// Reads one city file into the vectors and the name table and writes its
// coordinate file; every failure is `error_line`.
void ReadCities(const char* file, const char* coord_file, const char* error_line,
                NRVec<double>& x, NRVec<double>& y, NRVec<double>& t, NameTable names) {
  // Both opens come before either is tested, so the coordinate file exists
  // (empty) even when the city file cannot be opened.
  std::FILE* in = std::fopen(file, "r");
  std::FILE* out = std::fopen(coord_file, "w");
  std::unique_ptr<FileText> text = std::move(KeptText(file));
  if (!in || !out) {
    const std::string detail = std::string(!in ? file : coord_file) +
                               (!in ? ": cannot be opened" : ": cannot be created");
    nms::ExitWithStdoutLines({error_line}, detail);
  }
  if (!text || !text->IsCurrentTextOf(in)) text.reset(new FileText(in));
  std::fclose(in);

  long long capacity = x.size();
  if (y.size() < capacity) capacity = y.size();
  if (t.size() < capacity) capacity = t.size();

  std::unique_ptr<CoordinateWriter> lines(new CoordinateWriter(out));
  const cityfile::Problem p = cityfile::ParseRecords(
      text->view(), capacity, [&](int i, const cityfile::Record& r) {
        lines->Add(r.x, r.y);
        x[i] = r.x;
        y[i] = r.y;
        t[i] = r.t;
        std::memcpy(names[i], r.name, kNameRecordSize);
      });
  lines->Flush();
  std::fclose(out);
  if (!p.ok()) nms::ExitWithStdoutLines({error_line}, cityfile::Describe(file, p));
}

}  // namespace

void ReadDim(int& ndat, int& nres) {
  ndat = CountRecords(kInitFile, true,
                      {"Dataerror in ReadDim", "The datafiles can be found at the end of varmik"});
  nres = CountRecords(kResFile, false, {"Dataerror in  ReadDim"});
}

void ReadInit(NRVec<double>& x, NRVec<double>& y, NRVec<double>& t, NameTable names) {
  ReadCities(kInitFile, "datcrd", "Dataerror in ReadInit", x, y, t, names);
}

void ReadRes(NRVec<double>& x, NRVec<double>& y, NRVec<double>& t, NameTable names) {
  ReadCities(kResFile, "rescrd", "Dataerror in sorvel", x, y, t, names);
}
