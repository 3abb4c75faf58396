// The city-file readers: counts, records and the coordinate files.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/fail.h"
#include "common/format.h"
#include "temperature/cityfile.h"
#include "temperature/varmik.h"

namespace {

constexpr const char* kInitFile = "initdata.dat";
constexpr const char* kResFile = "resdata.dat";

// Reads the rest of an open file into memory.
std::string Slurp(std::FILE* f) {
  std::string text;
  char buf[1 << 16];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  return text;
}

// Counts, then checks, the records of one city file. A missing file has its
// own lines; a faulty file gets the first of them and the fault on stderr.
int CountRecords(const char* file, bool need_cities,
                 std::initializer_list<const char*> missing_lines) {
  std::FILE* f = std::fopen(file, "r");
  if (!f) nms::ExitWithStdoutLines(missing_lines, "");
  const std::string text = Slurp(f);
  std::fclose(f);
  int count = 0;
  const cityfile::Problem p = cityfile::ScanCount(text, need_cities, count);
  if (!p.ok()) nms::ExitWithStdoutLines({*missing_lines.begin()}, cityfile::Describe(file, p));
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
  if (!in || !out) {
    const std::string detail = std::string(!in ? file : coord_file) +
                               (!in ? ": cannot be opened" : ": cannot be created");
    nms::ExitWithStdoutLines({error_line}, detail);
  }
  const std::string text = Slurp(in);
  std::fclose(in);

  long long capacity = x.size();
  if (y.size() < capacity) capacity = y.size();
  if (t.size() < capacity) capacity = t.size();

  std::string lines;
  const cityfile::Problem p = cityfile::ParseRecords(
      text, capacity, [&](int i, const cityfile::Record& r) {
        nms::AppendFixedLeft(lines, r.x, 2, 8);
        nms::AppendFixedLeft(lines, r.y, 2, 8);
        lines += '\n';
        x[i] = r.x;
        y[i] = r.y;
        t[i] = r.t;
        std::memcpy(names[i], r.name, kNameRecordSize);
      });
  std::fwrite(lines.data(), 1, lines.size(), out);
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
