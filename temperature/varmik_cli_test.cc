// varmik's command line and its warnings, run as a process in scratch
// folders: --help, --version and the usage errors read and write nothing;
// the warnings about an untrustworthy fit go to standard error only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "temperature/map_fixture.h"
#include "testing/child.h"
#include "testing/real_gnuplot.h"

namespace {

using nms::varmik::map_fixture::City;
using nms::test_support::ChildResult;
using nms::test_support::ScratchDir;

// Both uses of this text are exact. --help must begin with it and may carry on after it, while a
// usage error must print it whole after the line naming the fault, with nothing behind it. A
// changed or new option in the program's usage therefore has to be mirrored here byte for byte.
const char kUsage[] =
    "Usage: varmik [--picture FILE.png|FILE.svg|FILE.pdf] [--show] [--title TEXT]\n"
    "              [--km-per-unit S] [--all-names] [--stats] [--heights FILE\n"
    "              [--lapse-rate R] [--at-height M]] [--values [residual]]\n"
    "              [--graticule FILE] [--help] [--version]\n";

// Takes a snapshot of a folder for comparing before and after a run. Entries become strings such
// as "map.cmd:16" or "t.png:-> tempfile", and the set sorts them, so the order in which the
// directory is walked does not matter. A rewrite that keeps a file's size leaves the snapshot the
// same, so tests that care about the contents read those files as well.
std::set<std::string> Listing(const ScratchDir& dir) {
  std::set<std::string> names;
  // The link test has to come before the size: file_size follows links and throws on one that
  // leads nowhere, as t.png does in the usage tests.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    // A link by where it leads (it may lead nowhere), a file by its size.
    names.insert(e.path().filename().string() + ":" +
                 (e.is_symlink() ? "-> " + std::filesystem::read_symlink(e.path()).string()
                                 : std::to_string(std::filesystem::file_size(e.path()))));
  }
  return names;
}

// The last argument is the program search path of the run. A test that needs a drawn picture must
// call RunVarmikWith itself with the system's path, as the scale bar test does.
ChildResult Varmik(const ScratchDir& dir, const std::vector<std::string>& args) {
  // No gnuplot: whatever a run draws, its own files tell whether it ran.
  return nms::varmik::map_fixture::RunVarmikWith(dir, args, "/nonexistent");
}

TEST(VarmikCommandLine, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
  ScratchDir dir;
  // With good input in place, a run that overlooked the option would go on to compute and leave
  // files behind, which the last comparison would show.
  nms::varmik::map_fixture::WriteCities(dir, nms::varmik::map_fixture::ExactDataCities(),
                                        nms::varmik::map_fixture::ExactCheckCities());
  // Must come after the cities are written, or they would count as changes.
  const auto before = Listing(dir);
  const ChildResult help = Varmik(dir, {"--help"});
  ASSERT_TRUE(help.exited);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // rfind with position 0 looks at the very start alone, so 0 means "begins with" and text after
  // the usage is allowed. A usage found further down would give npos.
  EXPECT_EQ(help.out.rfind(kUsage, 0), 0u) << help.out;
  // The file names, "standard error" and "sea level" do not occur in kUsage, so they hold the
  // explanation that follows it to naming the files and units the program works with.
  for (const char* word :
       {"initdata.dat", "resdata.dat",  "bordfin.dat",   "bordala.dat", "datcrd",
        "rescrd",       "griddat.dat",  "map.cmd",       "tempfile",    "--picture",
        "--show",       "--title",      "--km-per-unit", "--version",   "standard error",
        "--heights",    "--lapse-rate", "--at-height",   "sea level",   "--values",
        "residual",     "--graticule",  "graticule.dat", "--all-names"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  const ChildResult version = Varmik(dir, {"--version"});
  EXPECT_TRUE(version.exited && version.status == 0);
  EXPECT_EQ(version.out, "varmik 0.1.0\n");
  EXPECT_EQ(version.err, "");
  // One comparison covers both runs, since the snapshot dates from before the first of them.
  EXPECT_EQ(Listing(dir), before);
}

// Status 2 stands for a wrong command line and status 1 for bad data, as the graticule test below
// expects. Standard output stays empty here, while a data error does print a line there.
TEST(VarmikCommandLine, UsageErrorsExitTwoBeforeAnythingIsReadOrWritten) {
  struct Case {
    // The arguments after the program's name. There must be at least one, because the failure
    // messages below print args[0].
    std::vector<std::string> args;
    // The complete first line of standard error with its line end; kUsage is appended to it for
    // the comparison.
    const char* fault;
  };
  // Many rows also fix which fault wins. "--km-per-unit 0" without a picture is reported as a bad
  // number, not as a missing --picture, so values are checked before what the options need of each
  // other. "--title= --show" is an empty title: the form with "=" does not take the next argument.
  // Byte positions in titles count from 1 and point at the start of a bad sequence: "ab\xe2\x82"
  // is reported at byte 3, where the unfinished character begins, not at its end.
  const Case cases[] = {
      {{"--bogus"}, "varmik: unknown argument '--bogus'\n"},
      {{"map.png"}, "varmik: unknown argument 'map.png'\n"},
      {{"--picture"}, "varmik: --picture needs a file name\n"},
      {{"--picture", "map.gif"}, "varmik: the picture 'map.gif' must end in .png, .svg or .pdf\n"},
      {{"--picture", "png"}, "varmik: the picture 'png' must end in .png, .svg or .pdf\n"},
      {{"--picture", ".png"}, "varmik: the picture '.png' must end in .png, .svg or .pdf\n"},
      {{"--picture=map.txt"}, "varmik: the picture 'map.txt' must end in .png, .svg or .pdf\n"},
      {{"--picture", "a.png", "--picture", "b.png"}, "varmik: --picture is given twice\n"},
      {{"--picture", "a\nb.png"}, "varmik: the picture's name must not hold a line end\n"},
      {{"--picture", "in.png"}, "varmik: the picture 'in.png' is the same file as initdata.dat\n"},
      {{"--picture", "b.svg"}, "varmik: the picture 'b.svg' is the same file as bordala.dat\n"},
      {{"--picture", "m.pdf"}, "varmik: the picture 'm.pdf' is the same file as map.cmd\n"},
      // A dangling link to a file the run makes.
      {{"--picture", "t.png"}, "varmik: the picture 't.png' is the same file as tempfile\n"},
      {{"--show", "--show"}, "varmik: --show is given twice\n"},
      {{"--title"}, "varmik: --title needs a value\n"},
      {{"--title", ""}, "varmik: --title needs a text that is not empty\n"},
      {{"--title=", "--show"}, "varmik: --title needs a text that is not empty\n"},
      {{"--title", "a", "--title", "b"}, "varmik: --title is given twice\n"},
      {{"--km-per-unit"}, "varmik: --km-per-unit needs a value\n"},
      {{"--km-per-unit", "0"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not '0'\n"},
      {{"--km-per-unit=-93.5"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not '-93.5'\n"},
      {{"--km-per-unit", "93.5km"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not '93.5km'\n"},
      {{"--km-per-unit", ""},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not ''\n"},
      {{"--km-per-unit", "inf"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not 'inf'\n"},
      {{"--km-per-unit", "nan"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not 'nan'\n"},
      {{"--picture", "ok.png", "--km-per-unit", "x"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not 'x'\n"},
      // Scales whose bar would be no round length from 1 mm to 40,000 km.
      {{"--picture", "ok.svg", "--km-per-unit", "5e307"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not '5e307'\n"},
      {{"--picture", "ok.svg", "--km-per-unit", "1e-320"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not '1e-320'\n"},
      {{"--show", "--km-per-unit", "0.0000099"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not '0.0000099'\n"},
      {{"--show", "--km-per-unit", "10000.5"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not '10000.5'\n"},
      // Blanks before and after alike.
      {{"--picture", "ok.svg", "--km-per-unit", " 5"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not ' 5'\n"},
      {{"--picture", "ok.svg", "--km-per-unit", "5 "},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not '5 '\n"},
      {{"--picture", "ok.svg", "--km-per-unit", "\t5"},
       "varmik: --km-per-unit needs a number of km from 0.00001 to 10000, not '\t5'\n"},
      // Good scales, both ends of the range, and good titles, but no picture.
      {{"--km-per-unit", "0.00001"}, "varmik: --km-per-unit needs --picture or --show\n"},
      {{"--km-per-unit=10000"}, "varmik: --km-per-unit needs --picture or --show\n"},
      {{"--all-names"}, "varmik: --all-names needs --picture or --show\n"},
      {{"--all-names", "--show", "--all-names"}, "varmik: --all-names is given twice\n"},
      {{"--km-per-unit", "72.24", "--stats"}, "varmik: --km-per-unit needs --picture or --show\n"},
      {{"--title",
        "Suomi \xc2\xb0"
        "C \xe2\x80\x94 \xf0\x9f\x8c\xa1 \xc2\x85 \xef\xbf\xbd"},
       "varmik: --title needs --picture or --show\n"},
      {{"--title", "a", "--km-per-unit", "5"}, "varmik: --title needs --picture or --show\n"},
      // Titles no picture can show: control bytes (line ends among them),
      // bytes that are not UTF-8, and the two characters an SVG cannot hold.
      {{"--picture", "ok.svg", "--title", "one\ntwo"},
       "varmik: --title holds a control character (0x0A) at byte 4\n"},
      {{"--show", "--title", "one\r\ntwo"},
       "varmik: --title holds a control character (0x0D) at byte 4\n"},
      {{"--title", "tab\there", "--show"},
       "varmik: --title holds a control character (0x09) at byte 4\n"},
      {{"--title", "\x1b[31mred", "--show"},
       "varmik: --title holds a control character (0x1B) at byte 1\n"},
      {{"--title", "del\x7f", "--show"},
       "varmik: --title holds a control character (0x7F) at byte 4\n"},
      {{"--title", "caf\xe9 au lait", "--show"},
       "varmik: --title holds a byte that is not UTF-8 (0xE9) at byte 4\n"},
      {{"--title", "\xc3(", "--show"},
       "varmik: --title holds a byte that is not UTF-8 (0xC3) at byte 1\n"},
      {{"--title", "ab\xe2\x82", "--show"},
       "varmik: --title holds a byte that is not UTF-8 (0xE2) at byte 3\n"},
      {{"--title", "x\x80", "--show"},
       "varmik: --title holds a byte that is not UTF-8 (0x80) at byte 2\n"},
      {{"--title", "\xc0\xaf", "--show"},  // an overlong "/"
       "varmik: --title holds a byte that is not UTF-8 (0xC0) at byte 1\n"},
      {{"--title", "\xe0\x80\xaf", "--show"},
       "varmik: --title holds a byte that is not UTF-8 (0xE0) at byte 1\n"},
      {{"--title", "\xed\xa0\x80", "--show"},  // a surrogate
       "varmik: --title holds a byte that is not UTF-8 (0xED) at byte 1\n"},
      {{"--title", "\xf4\x90\x80\x80", "--show"},  // beyond U+10FFFF
       "varmik: --title holds a byte that is not UTF-8 (0xF4) at byte 1\n"},
      {{"--title", "\xf8\x88\x80\x80\x80", "--show"},
       "varmik: --title holds a byte that is not UTF-8 (0xF8) at byte 1\n"},
      {{"--title", "ok \xef\xbf\xbe", "--picture", "ok.svg"},
       "varmik: --title holds U+FFFE, which no picture can hold, at byte 4\n"},
      {{"--title", "\xef\xbf\xbf", "--picture", "ok.svg"},
       "varmik: --title holds U+FFFF, which no picture can hold, at byte 1\n"},
      {{"--heights"}, "varmik: --heights needs a file name\n"},
      {{"--heights", ""}, "varmik: --heights needs a file name that is not empty\n"},
      {{"--heights=h.dat", "--heights", "h.dat"}, "varmik: --heights is given twice\n"},
      {{"--lapse-rate", "-6.5"}, "varmik: --lapse-rate needs --heights\n"},
      {{"--at-height=500", "--stats"}, "varmik: --at-height needs --heights\n"},
      {{"--heights", "h.dat", "--lapse-rate"}, "varmik: --lapse-rate needs a value\n"},
      {{"--heights", "h.dat", "--lapse-rate", "-6.5C"},
       "varmik: --lapse-rate needs a number of \u00b0C per km, not '-6.5C'\n"},
      {{"--heights", "h.dat", "--lapse-rate=nan"},
       "varmik: --lapse-rate needs a number of \u00b0C per km, not 'nan'\n"},
      {{"--heights", "h.dat", "--at-height", "9000.5"},
       "varmik: --at-height needs a height in metres from -500 to 9000, not '9000.5'\n"},
      {{"--heights", "h.dat", "--at-height", "1e4"},
       "varmik: --at-height needs a height in metres from -500 to 9000, not '1e4'\n"},
      {{"--heights", "h.dat", "--at-height", ""},
       "varmik: --at-height needs a height in metres from -500 to 9000, not ''\n"},
      {{"--values"}, "varmik: --values needs --picture or --show\n"},
      {{"--values", "residual", "--stats"}, "varmik: --values needs --picture or --show\n"},
      {{"--values=observed"}, "varmik: --values needs --picture or --show\n"},
      {{"--show", "--values=fitted"},
       "varmik: --values takes 'observed' or 'residual', not 'fitted'\n"},
      {{"--show", "--values="}, "varmik: --values takes 'observed' or 'residual', not ''\n"},
      {{"--show", "--values", "--values"}, "varmik: --values is given twice\n"},
      // A word after --values that is no kind is an argument of its own.
      {{"--show", "--values", "fitted"}, "varmik: unknown argument 'fitted'\n"},
      {{"--graticule"}, "varmik: --graticule needs a file name\n"},
      {{"--show", "--graticule", ""}, "varmik: --graticule needs a file name that is not empty\n"},
      {{"--graticule", "g.dat", "--graticule=g.dat"}, "varmik: --graticule is given twice\n"},
      {{"--graticule", "g.dat"}, "varmik: --graticule needs --picture or --show\n"},
  };
  // A new folder for each case keeps files left by a failing case from upsetting the next one.
  for (const Case& k : cases) {
    ScratchDir dir;
    nms::varmik::map_fixture::WriteCities(dir, nms::varmik::map_fixture::ExactDataCities(),
                                          nms::varmik::map_fixture::ExactCheckCities());
    // map.cmd is a file the run would write. An older one gives m.pdf something to lead to, and
    // its unchanged text shows that it was not opened for writing.
    dir.Write("map.cmd", "an older script\n");
    // The target is relative, so it is resolved from the link's own folder. Comparing names would
    // miss that in.png is the input; the program has to follow the link.
    ASSERT_EQ(symlink("initdata.dat", dir.file("in.png").c_str()), 0);
    // A hard link has no target to follow: b.svg and bordala.dat are two names of one file, which
    // can be told by the file's identity but not by its path. link fails if bordala.dat does not
    // exist, so the cities must be written first.
    ASSERT_EQ(link(dir.file("bordala.dat").c_str(), dir.file("b.svg").c_str()), 0);
    ASSERT_EQ(symlink("map.cmd", dir.file("m.pdf").c_str()), 0);
    // tempfile does not exist yet, so there is no file whose identity could be compared; the clash
    // shows only in the name the link leads to. symlink accepts a missing target.
    ASSERT_EQ(symlink("tempfile", dir.file("t.png").c_str()), 0);
    // Taken after the links are made, so that they belong to the expected state.
    const auto before = Listing(dir);
    // Kept because the listing shows sizes only, and a rewrite of the same length would pass it.
    const std::string init = dir.Read("initdata.dat");
    const ChildResult r = Varmik(dir, k.args);
    ASSERT_TRUE(r.exited) << k.args[0];
    EXPECT_EQ(r.status, 2) << k.args[0];
    EXPECT_EQ(r.out, "") << k.args[0];
    // Compares the whole of standard error, so a second complaint or a missing usage fails too.
    EXPECT_EQ(r.err, std::string(k.fault) + kUsage);
    EXPECT_EQ(Listing(dir), before) << k.args[0];
    EXPECT_EQ(dir.Read("initdata.dat"), init);
    EXPECT_EQ(dir.Read("map.cmd"), "an older script\n");
  }
}

// A data error differs from a usage error in three ways: status 1 instead of 2, a short line on
// standard output, and a detail on standard error without the usage.
TEST(VarmikCommandLine, AFaultyGraticuleFileIsADataErrorBeforeAnythingIsWritten) {
  const struct {
    const char* text;  // null: no file
    const char* detail;
  } cases[] = {
      {nullptr, "g.dat: cannot be opened: No such file or directory"},
      {"# meridian 10\xc2\xb0"
       "E\n1 2\n1 x\n",
       "g.dat, line 3: the point is not two numbers"},
      {"1 2\n",
       "g.dat, line 1: a point without its \"# meridian LABEL\" or "
       "\"# parallel LABEL\" line"},
      {"# parallel\n", "g.dat, line 1: a parallel without its label"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    nms::varmik::map_fixture::WriteCities(dir, nms::varmik::map_fixture::ExactDataCities(),
                                          nms::varmik::map_fixture::ExactCheckCities());
    // Without this write the file is absent, which is what the first case is about.
    if (c.text) dir.Write("g.dat", c.text);
    const auto before = Listing(dir);
    // --picture is needed to get as far as the file: --graticule alone is a usage error with
    // status 2.
    const ChildResult r = Varmik(dir, {"--picture", "m.svg", "--graticule", "g.dat"});
    ASSERT_TRUE(r.exited) << c.detail;
    EXPECT_EQ(r.status, 1) << c.detail;
    EXPECT_EQ(r.out, "Dataerror in ReadGraticule\n");
    EXPECT_EQ(r.err, std::string(c.detail) + "\n");
    // g.dat was there before the snapshot, so a new m.svg or map.cmd would be the difference.
    EXPECT_EQ(Listing(dir), before) << c.detail;
  }
}

// The ends of the range of scales draw bars of 1 mm to 40,000 km.
TEST(VarmikCommandLine, TheEndsOfTheRangeOfScalesDrawRoundBars) {
  if (!nms::test_support::real_gnuplot::Installed()) GTEST_SKIP() << "no gnuplot";
  const struct {
    const char* scale;
    // Both bars are 2 map units long: 2 x 0.00001 = 2e-05 km and 2 x 10000 = 20000 km. The angle
    // brackets tie the match to a whole text element of the SVG, so a longer number ending in the
    // same digits does not pass.
    const char* bar;
  } cases[] = {{"0.00001", ">2e-05 km<"}, {"10000", ">20000 km<"}};
  for (const auto& k : cases) {
    ScratchDir dir;
    for (const char* f : {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"}) {
      dir.Write(
          f, nms::test_support::ReadFile(std::string(NMS_SOURCE_DIR) + "/examples/finland/" + f));
    }
    // Bypasses Varmik() because the bar's label can be read only from a picture that gnuplot has
    // really drawn.
    const ChildResult r = nms::varmik::map_fixture::RunVarmikWith(
        dir, {"--picture", "map.svg", "--km-per-unit", k.scale},
        nms::test_support::real_gnuplot::kSystemPath);
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    EXPECT_NE(dir.Read("map.svg").find(k.bar), std::string::npos) << k.scale;
  }
}

// ---------------------------------------------------------------------------
// Warnings

// The run's standard output and files with the given cities, and its
// standard error.
struct FitRun {
  ChildResult r;
  // Read out while the scratch folder still exists, as the folder is local to RunWith.
  std::string map_cmd;
};

// varmik's own lines of standard error about the fit (the shell's complaint
// about the missing gnuplot left out, and the warning about a surface that
// strays beyond the data, whose values on these degenerate fits are
// rounding's; fitstats_test and varmik_stats_test cover it).
std::string OwnLines(const std::string& err) {
  // Keeps the order of the lines, so the expected text also fixes the order in which the warnings
  // appear.
  std::string own;
  for (const std::string& line : nms::test_support::Lines(err)) {
    if (line.rfind("varmik: ", 0) != 0) continue;
    if (line.rfind("varmik: warning: the fitted surface reaches ", 0) == 0) continue;
    own += line + "\n";
  }
  return own;
}

FitRun RunWith(const std::vector<City>& data, const std::vector<City>& check) {
  ScratchDir dir;
  nms::varmik::map_fixture::WriteCities(dir, data, check);
  // The order is guaranteed: initialisers in braces are evaluated from left to right, so varmik
  // has finished before map.cmd is read. Arguments in parentheses would give no such promise.
  FitRun run{Varmik(dir, {}), dir.Read("map.cmd")};
  return run;
}

// Works on its own copy, so the caller's cities stay as they are. Coordinates are held as text:
// "1" times 100 becomes "100.000000", with the six decimals of std::to_string. Names and
// temperatures are not touched.
std::vector<City> Scaled(std::vector<City> cities, double factor) {
  for (City& c : cities) {
    c.x = std::to_string(std::stod(c.x) * factor);
    c.y = std::to_string(std::stod(c.y) * factor);
  }
  return cities;
}

TEST(VarmikWarnings, UntrustworthyFitsAreNamedOnStandardErrorOnly) {
  // The box as the program prints it, with two decimals; the expected warnings about cities
  // outside it use the same text.
  const std::string box = "(x 0.00 to 9.00, y -0.50 to 16.00)";
  const std::string causes =
      "varmik: warning: likely causes: data cities on one line or repeated, or coordinates far "
      "outside the map box " +
      box + "\n";
  std::vector<City> five = nms::varmik::map_fixture::ExactDataCities();
  // One fewer than the 6 coefficients. The expected text for this case is the warning about the
  // count alone, without the one about a dropped singular value.
  five.resize(5);
  std::vector<City> line;
  // Points from (1,1) to (8,15) on y = 2x - 1, all inside the box so that no other warning joins
  // in. On a line, y, xy and y squared are combinations of 1, x and x squared, so 3 of the 6
  // singular values remain.
  for (int i = 0; i < 8; ++i) {
    line.push_back({"L" + std::to_string(i), std::to_string(i + 1), std::to_string(2 * i + 1),
                    std::to_string(10 - i)});
  }
  // Seven copies are enough to avoid the warning about too few cities, but they give seven equal
  // rows, so just 1 singular value remains.
  std::vector<City> repeated(7, City{"Same", "3", "4", "5"});
  std::vector<City> outside_check =
      nms::varmik::map_fixture::ExactCheckCities();  // Minus at x -1.5
  struct Case {
    const char* what;
    std::vector<City> data, check;
    // All of the warnings expected from OwnLines, in order; empty means that none may appear.
    std::string err;
  };
  // In the kilometres case the coordinates grow 100 times and their squares 10,000 times while the
  // constant column stays at 1. That pushes one singular value below a millionth of the largest,
  // and 5 remain although the cities are the same as in the first case.
  const Case cases[] = {
      {"general position",
       nms::varmik::map_fixture::ExactDataCities(),
       {{"Alpha", "2.5", "7.25", "-3"}},
       ""},
      {"five cities",
       five,
       {},
       "varmik: warning: only 5 data cities: the 6 coefficients need at least 6, so the "
       "surface is not determined by the data\n"},
      {"on a line",
       line,
       {},
       "varmik: warning: the fit dropped a singular value below a millionth of the largest: 3 "
       "of the 6 remain, and the coefficients are not all determined by the data\n" +
           causes},
      {"repeated",
       repeated,
       {},
       "varmik: warning: the fit dropped a singular value below a millionth of the largest: 1 "
       "of the 6 remain, and the coefficients are not all determined by the data\n" +
           causes},
      {"check city outside", nms::varmik::map_fixture::ExactDataCities(), outside_check,
       "varmik: warning: 1 of the 3 check cities lie outside the map box " + box +
           ", the first Minus at -1.50,3.00\n"},
      // Coordinates in kilometres: the squares outgrow the constant column.
      {"kilometres",
       Scaled(nms::varmik::map_fixture::ExactDataCities(), 100),
       {},
       "varmik: warning: the fit dropped a singular value below a millionth of the largest: 5 "
       "of the 6 remain, and the coefficients are not all determined by the data\n" +
           causes + "varmik: warning: 8 of the 8 data cities lie outside the map box " + box +
           ", the first Bravo at 100.00,100.00\n"},
  };
  for (const Case& k : cases) {
    const FitRun run = RunWith(k.data, k.check);
    ASSERT_TRUE(run.r.exited) << k.what;
    // A doubtful fit is still a successful run: the warnings leave the status at 0, and map.cmd is
    // written all the same.
    EXPECT_EQ(run.r.status, 0) << k.what;
    EXPECT_EQ(OwnLines(run.r.err), k.err) << k.what;
    EXPECT_EQ(run.r.out.rfind("coef= \n", 0), 0u) << k.what;
    // Standard output holds the results, so no warning may be mixed into them.
    EXPECT_EQ(run.r.out.find("warning"), std::string::npos) << k.what;
    EXPECT_FALSE(run.map_cmd.empty()) << k.what;
  }
}

TEST(VarmikWarnings, TheSampleRunsWithoutWarnings) {
  ScratchDir dir;
  for (const char* f : {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"}) {
    dir.Write(f,
              nms::test_support::ReadFile(std::string(NMS_SOURCE_DIR) + "/examples/finland/" + f));
  }
  const ChildResult r = Varmik(dir, {});
  // Status 0 is expected although gnuplot cannot be found on the path of this run.
  EXPECT_TRUE(r.exited && r.status == 0);
  // Searches all of standard error rather than OwnLines, so the warning about a straying surface,
  // which OwnLines drops, would fail here. The shell's complaint about gnuplot may stay, as it is
  // not a warning.
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

}  // namespace
