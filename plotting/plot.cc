// The gnuplot plot driver: the command file, the bounds file, the data-file
// reading and the style texts.
#include "plotting/plot.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fail.h"
#include "common/samefile.h"
#include "common/stdoutcheck.h"
#include "plotting/plot_common.h"
#include "plotting/plot_internal.h"

namespace {

constexpr const char* kCommandFile = "plot.cmd";
constexpr const char* kBoundsFile = "mnmx.dat";

// The margin of the picture beyond the data, as a fraction of its extent.
constexpr double kMargin = 0.08;

// The print flag's value that adds the PostScript pass.
constexpr int kPrintOn = 1;

std::string CannotOpen(const std::string& name) { return "Cannot open file '" + name + "'\n\n"; }

// Settings of a style text as it is read.
struct Style {
  bool points = false;
  int line_type = 1;
  int point_type = 1;
  int size = 1;  // line width in lines mode, point size in points mode
};

void SetPoints(Style& s, int point_type) {
  s.points = true;
  s.point_type = point_type;
}

void Apply(char c, Style& s) {
  switch (c) {
    case '-': s.points = false; break;
    case '.': s.points = true; break;
    case 'd':
    case 'o': SetPoints(s, 1); break;
    case 's': SetPoints(s, 3); break;
    case 'x': SetPoints(s, 4); break;
    case '^': SetPoints(s, 5); break;
    case '*': SetPoints(s, 6); break;
    case '+': SetPoints(s, 8); break;
    case 'k':
    case 'w': s.line_type = 0; break;
    case 'r': s.line_type = 1; break;
    case 'g': s.line_type = 2; break;
    case 'b': s.line_type = 3; break;
    case 'm': s.line_type = 4; break;
    case 'c': s.line_type = 5; break;
    case 'y': s.line_type = 7; break;
    default:
      if (c >= '0' && c <= '9') s.size = c - '0';
      break;  // anything else is skipped
  }
}

// Writes the data clause of one pair: the quoted name and its style.
void WriteDataClause(std::FILE* cmd, const nms::plot::PlotPair& pair) {
  char clause[kStyleClauseSize];
  unpacksty(pair.style, clause);
  std::fprintf(cmd, "%s notitle w %s",
               nms::plot::QuotedName(nms::plot::NameOfTheFile(pair.file).c_str()).c_str(), clause);
}

// Reads the pairs of one data file into b; false when it cannot be opened or
// read. A folder opens like a file but fails at the first read: it must not
// pass for an empty data file.
bool ReadDataFile(const char* name, nms::plot::Bounds& b) {
  std::FILE* in = std::fopen(name, "r");
  if (!in) return false;
  nms::plot::ReadPairs(in, b);
  const bool read = std::ferror(in) == 0;
  std::fclose(in);
  return read;
}

// The first data file of `pairs` that is the same file as `output`, or null.
const char* DataFileAt(const char* output, const std::vector<nms::plot::PlotPair>& pairs) {
  for (const nms::plot::PlotPair& pair : pairs) {
    if (nms::common::SameFile(output, pair.file)) return pair.file;
  }
  return nullptr;
}

// One line of the bounds file, "%lf %lf\n" (up to 317 characters a number).
std::string Corner(double x, double y) {
  const int size = std::snprintf(nullptr, 0, "%lf %lf\n", x, y);
  std::string line(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(line.data(), line.size(), "%lf %lf\n", x, y);
  line.resize(static_cast<std::size_t>(size));
  return line;
}

void RunGnuplot() {
  // Whatever this process has written must reach its streams before gnuplot
  // writes to the same ones.
  nms::common::FlushStandardOutput();
  std::fflush(nullptr);
  const int status = std::system("gnuplot plot.cmd");
  (void)status;  // gnuplot's success or failure does not change what we do
}

}  // namespace

void unpacksty(const char* style, char* clause) {
  Style s;
  for (const char* c = style; *c != '\0'; ++c) Apply(*c, s);
  if (s.points) {
    std::snprintf(clause, kStyleClauseSize, "p lt %d pt %d ps %d", s.line_type, s.point_type,
                  s.size);
  } else {
    std::snprintf(clause, kStyleClauseSize, "l lt %d lw %d", s.line_type, s.size);
  }
}

namespace nms::plot {

int ReadPairs(std::FILE* in, Bounds& b) {
  int count = 0;
  double x, y;
  while (std::fscanf(in, "%lf %lf", &x, &y) == 2) {
    ++count;
    if (!b.seeded) {
      b.seeded = true;
      b.xmin = b.xmax = x;
      b.ymin = b.ymax = y;
      continue;
    }
    if (b.xmin > x) b.xmin = x;
    if (x > b.xmax) b.xmax = x;
    if (b.ymin > y) b.ymin = y;
    if (y > b.ymax) b.ymax = y;
  }
  return count;
}

std::string QuotedName(const char* name) {
  std::string quoted = "'";
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '\'') quoted += '\'';
    quoted += *c;
  }
  quoted += '\'';
  return quoted;
}

bool IsSpecialToGnuplot(const char* name) {
  // "<cmd" and "<&n" pipe a command or a descriptor, "$NAME" is a data block,
  // "-" inline data, "+" and "++" sampled pseudo-files, "~/" the home folder.
  return name[0] == '<' || name[0] == '$' || std::strcmp(name, "-") == 0 ||
         std::strcmp(name, "+") == 0 || std::strcmp(name, "++") == 0 ||
         std::strncmp(name, "~/", 2) == 0;
}

std::string NameOfTheFile(const char* name) {
  // No special form begins with "/" or ".", so "./" before a relative name
  // leaves gnuplot nothing to read but the file of that name.
  return IsSpecialToGnuplot(name) ? std::string("./") + name : std::string(name);
}

std::string BoundsText(const Bounds& given) {
  Bounds b = given;
  if (!b.seeded) {
    b.xmin = 0;
    b.xmax = 1;
    b.ymin = 0;
    b.ymax = 1;
  }
  const double dx = std::fabs(kMargin * (b.xmax - b.xmin));
  const double dy = std::fabs(kMargin * (b.ymax - b.ymin));
  return Corner(b.xmax + dx, b.ymax + dy) + Corner(b.xmin - dx, b.ymin - dy);
}

WriteResult WritePlotFiles(const std::vector<PlotPair>& pairs, int print_flag) {
  WriteResult r;
  for (const PlotPair& pair : pairs) {
    if (std::strchr(pair.file, '\n')) {
      r.fault = WriteResult::kLineEndInName;
      r.file = pair.file;
      return r;
    }
  }
  // Creating either file empties it: a name of either that leads to a data
  // file of the call (a link, or the name itself) would destroy that data.
  for (const char* output : {kCommandFile, kBoundsFile}) {
    if (const char* input = DataFileAt(output, pairs)) {
      r.fault = WriteResult::kSameFile;
      r.file = output;
      r.input = input;
      return r;
    }
  }
  std::FILE* cmd = std::fopen(kCommandFile, "w");
  if (!cmd) {
    r.fault = WriteResult::kCommandFile;
    r.file = kCommandFile;
    return r;
  }
  std::fputs("set timestamp\n", cmd);
  std::fputs("set grid\n", cmd);
  std::fputs("plot 'mnmx.dat' notitle w dots, ", cmd);

  Bounds b;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    // The first clause goes before its file is read, every later one after.
    if (k == 0) WriteDataClause(cmd, pairs[k]);
    if (!ReadDataFile(pairs[k].file, b)) {
      std::fclose(cmd);
      r.fault = WriteResult::kDataFile;
      r.file = pairs[k].file;
      return r;
    }
    if (k > 0) {
      std::fputs(",", cmd);
      WriteDataClause(cmd, pairs[k]);
    }
  }
  std::fputs("\npause -1\n", cmd);
  if (print_flag == kPrintOn) {
    std::fputs("set terminal postscript\n", cmd);
    std::fputs("set output \"plot.ps\"\n replot\n", cmd);
  }
  std::fclose(cmd);

  std::FILE* mnmx = std::fopen(kBoundsFile, "w");
  if (!mnmx) {
    r.fault = WriteResult::kBoundsFile;
    r.file = kBoundsFile;
    return r;
  }
  std::fputs(BoundsText(b).c_str(), mnmx);
  std::fclose(mnmx);
  return r;
}

std::string FaultMessage(const WriteResult& r) {
  switch (r.fault) {
    case WriteResult::kNone: return std::string();
    case WriteResult::kLineEndInName:
      return "Cannot plot file '" + r.file + "': its name holds a line end\n\n";
    case WriteResult::kSameFile:
      return CannotOpen(r.file) + "'" + r.file + "' is the same file as the data file '" + r.input +
             "'\n";
    default: return CannotOpen(r.file);
  }
}

}  // namespace nms::plot

void plot(const char* file, const char* style, ...) {
  std::vector<nms::plot::PlotPair> pairs{{file, style}};
  va_list args;
  va_start(args, style);
  for (;;) {
    const char* next_file = va_arg(args, const char*);
    if (!next_file) break;
    const char* next_style = va_arg(args, const char*);
    pairs.push_back({next_file, next_style});
  }
  va_end(args);

  const nms::plot::WriteResult r = nms::plot::WritePlotFiles(pairs, getplotprint());
  if (r.fault != nms::plot::WriteResult::kNone) {
    nms::common::ExitWithStderrText(nms::plot::FaultMessage(r));
  }
  if (getplotwindow() == 1) RunGnuplot();
}

void matr2fil(const float* const* A, const char* fname, int n) {
  if (n <= 0) {
    nms::common::ExitWithStderrText(
        "Error in arr2file:\n"
        "incorrect array dimensions\n\n"
        "Usage:\n"
        "matr2fil(A,fname,n), where "
        "A is a 2*n matrix.\n");
  }
  std::FILE* out = std::fopen(fname, "w");
  if (!out) nms::common::ExitWithStderrText(CannotOpen(fname));
  for (int i = 1; i <= n; ++i) {
    std::fprintf(out, "%f %f\n", static_cast<double>(A[i][1]), static_cast<double>(A[i][2]));
  }
  std::fclose(out);
}
