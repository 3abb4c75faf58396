// The grid file, the map script and its gnuplot run (with a stand-in
// gnuplot, or none), the failure lines and the clean-up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/samefile.h"
#include "temperature/map_fixture.h"
#include "temperature/mapscript.h"
#include "temperature/varmik.h"
#include "testing/child.h"

namespace {

using nms::varmik::map_fixture::kGridBlocks;
using nms::varmik::map_fixture::kGridColumns;
using nms::varmik::map_fixture::kGridLines;
using nms::test_support::ChildResult;
using nms::test_support::Lines;
using nms::test_support::ScratchDir;

// Runs MakeIsoFile in a child working in `dir` and returns the grid file.
std::string MakeGrid(const ScratchDir& dir, const std::vector<double>& c) {
  const ChildResult r = nms::test_support::RunChild(
      [&] { MakeIsoFile(nms::varmik::map_fixture::Vec(c)); }, "", dir.path());
  EXPECT_TRUE(r.exited && r.status == 0) << r.out << r.err;
  return dir.Read("griddat.dat");
}

// ---------------------------------------------------------------------------
// Grid file

TEST(MakeIsoFile, GridHas166BlocksOf91LinesEachEndedByAnEmptyLine) {
  ScratchDir dir;
  const std::string text = MakeGrid(dir, {0.01, -0.04, 0.003, 0.4, -0.5, 6.3});
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kGridLines));
  for (int b = 0; b < kGridBlocks; ++b) {
    for (int i = 0; i < kGridColumns; ++i) {
      ASSERT_EQ(lines[b * (kGridColumns + 1) + i].size(), 18u) << "block " << b << " line " << i;
    }
    ASSERT_EQ(lines[b * (kGridColumns + 1) + kGridColumns], "") << "block " << b;
  }
  EXPECT_EQ(lines.front(), "0.00  -0.50 6.54  ");  // -0.04 * 0.25 - 0.5 * -0.5 + 6.3
  EXPECT_EQ(lines[kGridLines - 2].substr(0, 12), "9.00  16.00 ");
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

TEST(MakeIsoFile, SixthBlockShowsYAsMinusZero) {
  ScratchDir dir;
  const std::vector<std::string> lines = Lines(MakeGrid(dir, {0, 0, 0, 0, 0, 1}));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kGridLines));
  const auto y_field = [&](int block, int i) {
    return lines[block * (kGridColumns + 1) + i].substr(6, 6);
  };
  for (int i = 0; i < kGridColumns; ++i) {
    EXPECT_EQ(y_field(4, i), "-0.10 ");
    EXPECT_EQ(y_field(5, i), "-0.00 ") << "line " << i;
    EXPECT_EQ(y_field(6, i), "0.10  ");
  }
}

TEST(MakeIsoFile, ValuesFillTheirFieldsAsPrintfDoes) {
  struct Case {
    const char* what;
    double c5;
    std::string value_field;
  };
  const Case cases[] = {
      {"a value of 20 is followed by a blank", 20, "20.00 "},
      {"a value of -10 or below fills all 6 characters", -12.5, "-12.50"},
      {"a small negative value", -0.25, "-0.25 "},
  };
  for (const Case& k : cases) {
    ScratchDir dir;
    const std::vector<std::string> lines = Lines(MakeGrid(dir, {0, 0, 0, 0, 0, k.c5}));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kGridLines)) << k.what;
    int points = 0;
    for (const std::string& line : lines) {
      if (line.empty()) continue;
      ++points;
      ASSERT_EQ(line.size(), 18u) << k.what << ": " << line;
      ASSERT_EQ(line.substr(12), k.value_field) << k.what << ": " << line;
    }
    EXPECT_EQ(points, kGridBlocks * kGridColumns) << k.what;
  }
}

// An independent writer of the grid: snprintf on the running sums, the model
// summed in its stated order. Same arithmetic, so the bytes must agree.
std::string ReferenceGrid(const std::vector<double>& c) {
  std::string text;
  char line[128];
  for (double y = -0.5; y <= 16.0; y += 0.1) {
    for (double x = 0.0; x <= 9.0; x += 0.1) {
      double t = c[0] * x * x;
      t = t + c[1] * y * y;
      t = t + c[2] * x * y;
      t = t + c[3] * x;
      t = t + c[4] * y;
      t = t + c[5];
      std::snprintf(line, sizeof line, "%-6.2f%-6.2f%-6.2f\n", x, y, t);
      text += line;
    }
    text += '\n';
  }
  return text;
}

TEST(MakeIsoFile, MatchesPrintfOnTheRunningSumsAndReplacesAnOlderFile) {
  const std::vector<double> c = {-0.0762, -0.0081, 0.0351, 0.2416, -0.5171, 6.5335};
  ScratchDir dir;
  dir.Write("griddat.dat", std::string(400000, '#'));
  const std::vector<std::string> got = Lines(MakeGrid(dir, c));
  const std::vector<std::string> want = Lines(ReferenceGrid(c));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
  }
  EXPECT_EQ(dir.Read("griddat.dat"), ReferenceGrid(c));  // line ends included
}

// ---------------------------------------------------------------------------
// Label names

TEST(EscapeLabelName, EscapesQuoteBackslashBackquoteAndLineEndOnly) {
  struct Case {
    std::string name, escaped;
  };
  const Case cases[] = {
      {"Helsinki", "Helsinki"},
      {"", ""},
      {"Say\"hi\"", "Say\\\"hi\\\""},
      {"Back\\slash", "Back\\\\slash"},
      {"`date`", "\\140date\\140"},
      {"\\`", "\\\\\\140"},  // an escaped backquote stays harmless
      {"\\\"", "\\\\\\\""},
      {"a'b$c@d{e}_f^g&h", "a'b$c@d{e}_f^g&h"},
      {"\\140", "\\\\140"},
      {"a\n!touch pwned #", "a\\n!touch pwned #"},
      {"Longname\nsystem 'x'", "Longname\\nsystem 'x'"},  // past the 8-byte fast path
  };
  for (const Case& k : cases) {
    EXPECT_EQ(nms::varmik::mapscript::EscapeLabelName(k.name), k.escaped) << k.name;
  }
}

// The label line as printf writes it, the name escaped the simple way, and
// marked noenhanced when it holds markup.
std::string PrintfLabelLine(const std::string& name, double x, double y) {
  std::string escaped;
  for (const char ch : name) {
    if (ch == '"') {
      escaped += "\\\"";
    } else if (ch == '\\') {
      escaped += "\\\\";
    } else if (ch == '`') {
      escaped += "\\140";
    } else if (ch == '\n') {
      escaped += "\\n";
    } else {
      escaped += ch;
    }
  }
  // Room for two of the longest "%.2lf" texts (the largest double has 309
  // digits before the point).
  char line[1024 + 4 * 20];
  std::snprintf(line, sizeof line, "set label \"%s\" at %.2lf,%.2lf", escaped.c_str(), x, y);
  // A name with enhanced-text markup is shown as it is.
  const bool markup = name.find_first_of("_^{}@&~\\") != std::string::npos;
  return std::string(line) + (markup ? " noenhanced\n" : "\n");
}

std::string WrittenLabelLine(const std::string& name, double x, double y) {
  std::vector<char> line(nms::varmik::mapscript::LabelLineLimit(name.size()));
  char* end = nms::varmik::mapscript::WriteLabelLine(line.data(), name, x, y);
  EXPECT_LE(static_cast<std::size_t>(end - line.data()), line.size());
  return std::string(line.data(), end);
}

TEST(WriteLabelLine, MatchesPrintfOnRandomNamesAndPositions) {
  std::mt19937_64 gen(5);
  // Names of 0 to 19 bytes, rich in the three escaped characters; positions
  // as the run makes them (a float widened, plus 0.3) and spread widely.
  const std::string alphabet = "\"\\`'$ aZ09_-.{}\n\x7f\x80\xe4\xff";
  std::uniform_int_distribution<std::size_t> length(0, 19);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_real_distribution<float> map(-1.0f, 17.0f);
  std::uniform_real_distribution<double> exponent(-30.0, 40.0);
  for (int k = 0; k < 50000; ++k) {
    std::string name(length(gen), ' ');  // at most 19 bytes, as in a name record
    for (char& ch : name) ch = alphabet[pick(gen)];
    const double x = static_cast<double>(map(gen)) + 0.3;
    const double y = map(gen);
    const double far = std::ldexp(static_cast<double>(map(gen)), static_cast<int>(exponent(gen)));
    ASSERT_EQ(WrittenLabelLine(name, x, y), PrintfLabelLine(name, x, y)) << name;
    ASSERT_EQ(WrittenLabelLine(name, far, -far), PrintfLabelLine(name, far, -far)) << far;
  }
}

TEST(WriteLabelLine, MatchesPrintfOnTiesAndNonFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {0.0, -0.0, 0.125, -0.125, 0.375, 2.805, 9.995, -0.004, 1e300, -1e308, inf, -inf,
                   nan, 4294967296.0}) {
    EXPECT_EQ(WrittenLabelLine("Alpha", v, v), PrintfLabelLine("Alpha", v, v)) << v;
  }
  EXPECT_EQ(WrittenLabelLine("Alpha", 2.5 + 0.3, 7.25), "set label \"Alpha\" at 2.80,7.25\n");
}

TEST(DrawMap, LabelNamesEndAtTheirRecordsFirstNulWhateverFollows) {
  // Names of every length 0 .. 19, the rest of each record filled with
  // bytes that are neither NUL nor white space.
  constexpr int kCities = kNameRecordSize;
  std::vector<char> table(kCities * kNameRecordSize, '#');
  std::vector<double> xs, ys;
  std::string want;
  for (int i = 0; i < kCities; ++i) {
    char* record = table.data() + i * kNameRecordSize;
    std::string name;
    for (int k = 0; k < i; ++k) name += static_cast<char>(k % 3 == 2 ? '"' : 'a' + k);
    std::memcpy(record, name.c_str(), name.size() + 1);
    xs.push_back(0.25 * i);
    ys.push_back(16.0 - 0.5 * i);
    want += PrintfLabelLine(name, xs.back() + 0.3, ys.back());
  }
  ScratchDir dir;
  const ChildResult r = nms::test_support::RunChild(
      [&] {
        setenv("PATH", "/nonexistent", 1);  // no gnuplot: the script is all that matters
        DrawMap(kCities, 0, nms::varmik::map_fixture::Vec(xs), nms::varmik::map_fixture::Vec(ys),
                reinterpret_cast<NameTable>(table.data()), nms::varmik::map_fixture::Vec({}),
                nms::varmik::map_fixture::Vec({}), nullptr);
      },
      "", dir.path());
  ASSERT_TRUE(r.exited && r.status == 0) << r.out << r.err;
  const std::string script = dir.Read("map.cmd");
  EXPECT_NE(script.find(want), std::string::npos) << script;
}

// ---------------------------------------------------------------------------
// Whole runs with a stand-in gnuplot, or with none

// A varmik run whose search path starts with the stand-in gnuplot; it logs
// into its own folder.
struct FakeRun {
  ScratchDir dir;
  ScratchDir log_dir;
  std::string log() const { return log_dir.file("log"); }
  ChildResult Run() {
    auto env = nms::varmik::map_fixture::RunEnv(dir, nms::test_support::PathWithFakeGnuplot());
    env["FAKE_GNUPLOT_LOG"] = log();
    return nms::varmik::map_fixture::RunVarmikIn(dir, env);
  }
  bool Ran(int n) const { return std::filesystem::exists(log() + "/run-" + std::to_string(n)); }
  std::string Logged(int n, const std::string& name) const {
    return nms::test_support::ReadFile(log() + "/run-" + std::to_string(n) + "/" + name);
  }
};

// The sample cities, with three names that must be escaped.
std::vector<nms::varmik::map_fixture::City> DataCitiesWithOddNames() {
  std::vector<nms::varmik::map_fixture::City> data = nms::varmik::map_fixture::ExactDataCities();
  data[1].name = "Back\\slash";
  data[2].name = "Say\"hi\"";
  data[3].name = "`date`";
  return data;
}

const char kMapHead[] =
    "set nosurface\n"
    "set contour\n"
    "set cntrparam bspline\n"
    "set cntrparam points 7\n"
    "set cntrparam order 10\n"
    "set cntrparam levels auto 8\n"
    "set clabel\n"
    "set table \"tempfile\"\n"
    "splot \"griddat.dat\"\n"
    "unset table\n"
    "set term X11\n"
    "set size ratio 1.4\n";

const char kPlotLine[] =
    "plot \"tempfile\" notitle w l lt 3 lw 1,\"bordfin.dat\" notitle w l lt 1 lw 2,"
    "\"bordala.dat\" notitle w l lt 1 lw 2,\"rescrd\" notitle w p lt 1 pt 1 ps 2,"
    "\"datcrd\" notitle w p lt 2 pt 6 ps 2\n";

const std::string kMapTail =
    std::string("set xtics 1\nset ytics 1\nset grid\n") + kPlotLine + "pause -1\n";

TEST(DrawMap, WritesTheWholeScriptCheckCityLabelsFirst) {
  FakeRun run;
  nms::varmik::map_fixture::WriteCities(run.dir, DataCitiesWithOddNames(),
                                        nms::varmik::map_fixture::ExactCheckCities());
  const ChildResult r = run.Run();
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string labels = R"(set label "Alpha" at 2.80,7.25
set label "Minus" at -1.20,3.00
set label "Abcdefghijklmnopqrs" at 4.30,4.00
set label "Bravo" at 1.30,1.00
set label "Back\\slash" at 2.30,5.00 noenhanced
set label "Say\"hi\"" at 4.30,3.00
set label "\140date\140" at 6.30,8.00
set label "Foxtrot" at 3.30,12.00
set label "Golf" at 7.30,14.00
set label "Hotel" at 5.30,2.00
set label "India" at 8.30,10.00
)";
  EXPECT_EQ(run.dir.Read("map.cmd"), kMapHead + labels + kMapTail);
  EXPECT_EQ(std::string(kPlotLine).size(), 182u);
}

TEST(DrawMap, WithoutCheckCitiesTheLabelsAreTheDataCitiesAlone) {
  FakeRun run;
  std::vector<nms::varmik::map_fixture::City> data = nms::varmik::map_fixture::ExactDataCities();
  data.resize(6);
  nms::varmik::map_fixture::WriteCities(run.dir, data, {});
  const ChildResult r = run.Run();
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nms::varmik::map_fixture::TablePart(r.out),
            "\nCity name        xcrd  ycrd  Real. temp. Estim. temp.\n");
  const std::string labels =
      "set label \"Bravo\" at 1.30,1.00\n"
      "set label \"Charlie\" at 2.30,5.00\n"
      "set label \"Delta\" at 4.30,3.00\n"
      "set label \"Echo\" at 6.30,8.00\n"
      "set label \"Foxtrot\" at 3.30,12.00\n"
      "set label \"Golf\" at 7.30,14.00\n";
  EXPECT_EQ(run.dir.Read("map.cmd"), kMapHead + labels + kMapTail);
}

TEST(DrawMap, RunsGnuplotOnceOnTheCompleteScriptInTheWorkingFolder) {
  FakeRun run;
  nms::varmik::map_fixture::WriteCities(run.dir, nms::varmik::map_fixture::ExactDataCities(),
                                        nms::varmik::map_fixture::ExactCheckCities());
  const ChildResult r = run.Run();
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(run.Ran(1)) << r.err;
  EXPECT_FALSE(run.Ran(2));
  EXPECT_EQ(run.Logged(1, "args"), "map.cmd\n");
  EXPECT_EQ(run.Logged(1, "cwd"), std::filesystem::canonical(run.dir.path()).string() + "\n");
  // What gnuplot found when it started: the script and the files it names,
  // complete.
  const std::string script = run.dir.Read("map.cmd");
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(run.Logged(1, "files/map.cmd"), script);
  EXPECT_EQ(Lines(run.Logged(1, "files/griddat.dat")).size(), static_cast<std::size_t>(kGridLines));
  EXPECT_EQ(run.Logged(1, "files/datcrd"), run.dir.Read("datcrd"));
  EXPECT_EQ(run.Logged(1, "files/rescrd"), run.dir.Read("rescrd"));
  // The program writes no contour table of its own and cleans nothing up.
  EXPECT_FALSE(run.dir.Exists("tempfile"));
  for (const char* f : {"datcrd", "rescrd", "griddat.dat", "map.cmd"}) {
    EXPECT_TRUE(run.dir.Exists(f)) << f;
  }
}

TEST(DrawMap, WithoutAnyGnuplotTheRunStillEndsWithStatus0) {
  ScratchDir dir;
  ScratchDir empty_bin;
  nms::varmik::map_fixture::WriteCities(dir, nms::varmik::map_fixture::ExactDataCities(),
                                        nms::varmik::map_fixture::ExactCheckCities());
  const ChildResult r = nms::varmik::map_fixture::RunVarmikIn(
      dir, nms::varmik::map_fixture::RunEnv(dir, empty_bin.path()));
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("gnuplot"), std::string::npos) << r.err;  // the shell's complaint
  EXPECT_EQ(Lines(nms::varmik::map_fixture::TablePart(r.out)).size(), 2 + 3u) << r.out;
  EXPECT_EQ(Lines(dir.Read("griddat.dat")).size(), static_cast<std::size_t>(kGridLines));
  EXPECT_EQ(dir.Read("map.cmd").substr(0, sizeof kMapHead - 1), kMapHead);
  EXPECT_FALSE(dir.Exists("tempfile"));
}

TEST(DrawMap, WhatTheRunPrintedComesBeforeWhatGnuplotPrints) {
  ScratchDir dir;
  ScratchDir bin;
  nms::varmik::map_fixture::WriteScript(bin.file("gnuplot"), "echo 'gnuplot was here'\n");
  nms::varmik::map_fixture::WriteCities(dir, nms::varmik::map_fixture::ExactDataCities(),
                                        nms::varmik::map_fixture::ExactCheckCities());
  const ChildResult r = nms::varmik::map_fixture::RunVarmikIn(
      dir, nms::varmik::map_fixture::RunEnv(dir, bin.path() + ":/usr/bin:/bin"));
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "gnuplot was here") << r.out;
  EXPECT_EQ(lines[lines.size() - 2].substr(0, 5), "Abcde") << r.out;
}

// ---------------------------------------------------------------------------
// Failures

// Standard error without the fit's warnings (the fixture has a check city
// outside the map box): the lines that name the failure.
std::string WithoutWarnings(const std::string& err) {
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 16, "varmik: warning:") != 0) kept.append(err, at, end - at);
    at = end;
  }
  return kept;
}

// A varmik run under a file size limit of `blocks` 512-byte blocks, with
// SIGXFSZ ignored, so that a write beyond the limit fails as on a full disk.
ChildResult RunWithFileSizeLimit(FakeRun& run, int blocks) {
  auto env = nms::varmik::map_fixture::RunEnv(run.dir, nms::test_support::PathWithFakeGnuplot());
  env["FAKE_GNUPLOT_LOG"] = run.log();
  return nms::test_support::RunProgram(
      "/bin/sh",
      {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\"",
       nms::varmik::map_fixture::kVarmik},
      run.dir.path(), env);
}

// Check cities enough to make the map script longer than the grid file and
// than standard output (each backquote of a name takes 4 bytes in a label,
// 1 in the table), the sample's last: its row stays the last of the table.
std::vector<nms::varmik::map_fixture::City> ManyCheckCities() {
  std::vector<nms::varmik::map_fixture::City> cities;
  for (int i = 0; i < 4000; ++i) cities.push_back({std::string(19, '`'), "1", "2", "3"});
  for (const auto& c : nms::varmik::map_fixture::ExactCheckCities()) cities.push_back(c);
  return cities;
}

TEST(VarmikMapFailure, AnUnwritableGridOrScriptEndsWithTheFixedLine) {
  struct Case {
    const char* file;
    bool full_disk;  // a write that fails, else a file that cannot be created
  };
  // The grid file is 287,200 bytes; with ManyCheckCities the map script is
  // some 416,000, standard output some 205,000 and the coordinate files
  // 68,000.
  constexpr int kBlocksBelowTheGrid = 200;
  constexpr int kBlocksBetweenGridAndScript = 640;
  const Case cases[] = {
      {"griddat.dat", false}, {"griddat.dat", true}, {"map.cmd", false}, {"map.cmd", true}};
  for (const Case& k : cases) {
    const std::string what = std::string(k.file) + (k.full_disk ? " on a full disk" : " blocked");
    const bool script = std::string(k.file) == "map.cmd";
    FakeRun run;
    nms::varmik::map_fixture::WriteCities(
        run.dir, nms::varmik::map_fixture::ExactDataCities(),
        k.full_disk && script ? ManyCheckCities() : nms::varmik::map_fixture::ExactCheckCities());
    if (!k.full_disk) std::filesystem::create_directory(run.dir.file(k.file));
    const ChildResult r =
        k.full_disk
            ? RunWithFileSizeLimit(run, script ? kBlocksBetweenGridAndScript : kBlocksBelowTheGrid)
            : run.Run();
    ASSERT_TRUE(r.exited) << what << r.err;
    EXPECT_EQ(r.status, 1) << what;
    // The coefficients and the table come first, the failure line last.
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2u) << what;
    EXPECT_EQ(lines.back(), "Dataerror in varmik") << what;
    EXPECT_EQ(lines[lines.size() - 2].substr(0, 5), "Abcde") << what << r.out;
    EXPECT_EQ(WithoutWarnings(r.err), std::string(k.file) + (k.full_disk ? ": cannot be written\n"
                                                                         : ": cannot be created\n"))
        << what;
    EXPECT_FALSE(run.Ran(1)) << what << ": gnuplot must not run";
    if (script) {
      EXPECT_EQ(Lines(run.dir.Read("griddat.dat")).size(), static_cast<std::size_t>(kGridLines))
          << what;
    }
    if (!script || k.full_disk) {
      EXPECT_FALSE(run.dir.Exists("map.cmd")) << what;
    }
    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(run.dir.path())) {
      EXPECT_NE(e.path().filename().string()[0], '.') << what << ": " << e.path();
    }
  }
}

TEST(VarmikMapFailure, OutputsNeverHoldAPartialFileAndLinksAtTheirNamesAreReplaced) {
  // A link to /dev/full at each output name: the outputs are written beside
  // their names and renamed over them, so the links are replaced, never
  // written through, and no write error of the coordinate files goes unseen.
  FakeRun run;
  nms::varmik::map_fixture::WriteCities(run.dir, nms::varmik::map_fixture::ExactDataCities(),
                                        nms::varmik::map_fixture::ExactCheckCities());
  const char* outputs[] = {"datcrd", "rescrd", "griddat.dat", "map.cmd"};
  for (const char* f : outputs) ASSERT_EQ(symlink("/dev/full", run.dir.file(f).c_str()), 0);
  const ChildResult r = run.Run();
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* f : outputs) {
    struct stat st;
    ASSERT_EQ(lstat(run.dir.file(f).c_str(), &st), 0) << f;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << f;
  }
  EXPECT_EQ(Lines(run.dir.Read("griddat.dat")).size(), static_cast<std::size_t>(kGridLines));
  EXPECT_EQ(run.Logged(1, "files/map.cmd"), run.dir.Read("map.cmd"));
  EXPECT_EQ(Lines(run.dir.Read("datcrd")).size(),
            nms::varmik::map_fixture::ExactDataCities().size());
}

TEST(VarmikMapFailure, AGridOrScriptThatIsAnInputIsRefusedAndNothingIsTouched) {
  const char* inputs[] = {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"};
  for (const char* output : {"griddat.dat", "map.cmd"}) {
    for (const char* input : inputs) {
      for (const bool hard : {false, true}) {
        const std::string what =
            std::string(output) + (hard ? " hard" : " soft") + "-linked to " + input;
        FakeRun run;
        nms::varmik::map_fixture::WriteCities(run.dir, nms::varmik::map_fixture::ExactDataCities(),
                                              nms::varmik::map_fixture::ExactCheckCities());
        const std::string before = run.dir.Read(input);
        const int made = hard ? link(run.dir.file(input).c_str(), run.dir.file(output).c_str())
                              : symlink(input, run.dir.file(output).c_str());
        ASSERT_EQ(made, 0) << what;
        const ChildResult r = run.Run();
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(Lines(r.out).back(), "Dataerror in varmik") << what;
        EXPECT_EQ(WithoutWarnings(r.err), std::string(output) + ": is the same file as " + input +
                                              ", which the run reads; it is not written\n")
            << what;
        EXPECT_EQ(run.dir.Read(input), before) << what;
        EXPECT_TRUE(
            nms::common::SameFile(run.dir.file(output).c_str(), run.dir.file(input).c_str()))
            << what;
        EXPECT_FALSE(run.Ran(1)) << what;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Clean-up

TEST(Cleanup, RemovesTheIntermediateFilesButNotTheScript) {
  ScratchDir dir;
  nms::varmik::map_fixture::WriteCities(dir, nms::varmik::map_fixture::ExactDataCities(),
                                        nms::varmik::map_fixture::ExactCheckCities());
  for (const char* f : {"rescrd", "datcrd", "tempfile", "griddat.dat", "map.cmd"}) {
    dir.Write(f, "x\n");
  }
  const ChildResult r = nms::test_support::RunChild([] { Cleanup(); }, "", dir.path());
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  for (const char* f : {"rescrd", "datcrd", "tempfile", "griddat.dat"}) {
    EXPECT_FALSE(dir.Exists(f)) << f;
  }
  for (const char* f : {"map.cmd", "initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"}) {
    EXPECT_TRUE(dir.Exists(f)) << f;
  }
  // Missing files are passed over: rm complains, the process goes on.
  const ChildResult again = nms::test_support::RunChild([] { Cleanup(); }, "", dir.path());
  EXPECT_TRUE(again.exited && again.status == 0) << again.err;
}

}  // namespace
