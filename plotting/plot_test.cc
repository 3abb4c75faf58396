// Tests of the plot driver: the command file, the bounds file, the style
// texts and the failure messages, with the stand-in gnuplot.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plotting/plot.h"
#include "plotting/plot_common.h"
#include "plotting/plot_internal.h"
#include "testing/child.h"

namespace {

using nms::test_support::ChildResult;
using nms::test_support::ReadFile;
using nms::test_support::RunChild;
using nms::test_support::ScratchDir;

// The plot line opens with the bounds file drawn as unlabelled dots, so gnuplot's automatic ranges
// stretch to its two corner points. The trailing comma and space mean that at least one data
// clause has to follow.
const std::string kHeader = "set timestamp\nset grid\nplot 'mnmx.dat' notitle w dots, ";
// Starts with a line end because the plot line stays open until its last clause is written. A
// plot.cmd without this text therefore shows that the call ended while the data files were still
// being handled.
const std::string kPause = "\npause -1\n";
// Follows kPause in the file, so gnuplot waits for the user at the screen plot first and redraws
// into plot.ps afterwards.
const std::string kPostScript = "set terminal postscript\nset output \"plot.ps\"\n replot\n";

// A plot call run in a child process in `dir`, with the stand-in gnuplot
// first on PATH recording into its own folder.
struct FakeRun {
  ChildResult result;
  // A folder apart from the working directory, so the recordings do not mix with the files that
  // the tests look for there.
  ScratchDir log;
  // Counts by probing run-1, run-2 and so on up to the first name that does not exist. With no
  // recording at all, run-1 is already missing and the result is 0.
  int Runs() const {
    int n = 0;
    while (access((log.path() + "/run-" + std::to_string(n + 1)).c_str(), F_OK) == 0) ++n;
    return n;
  }
  std::string RunFile(int run, const std::string& name) const {
    return ReadFile(log.path() + "/run-" + std::to_string(run) + "/" + name);
  }
};

// The child process is needed because a failing plot call ends its process with status 1. It also
// keeps flags set by setplotprint or setplotwindow inside one case: they end with the child and do
// not reach the next one.
void RunWithFake(FakeRun& run, const ScratchDir& dir, const std::function<void()>& call) {
  run.result = nms::test_support::RunChildWithFakeGnuplot(call, dir.path(), run.log.path());
}

// The caller of unpacksty owns the buffer and must provide kStyleClauseSize bytes. Returning a
// std::string copies the text out before the local array goes away.
std::string Clause(const char* style) {
  char clause[kStyleClauseSize];
  unpacksty(style, clause);
  return clause;
}

// --- style texts ---------------------------------------------------------

TEST(Unpacksty, ExamplesAndEveryCharacter) {
  struct Case {
    const char* style;
    const char* clause;
  };
  // A digit becomes the line width or the point size depending on the final mode: "gx5-" sets
  // colour 2, point type 4 and size 5, then "-" turns to lines, which gives "l lt 2 lw 5" and
  // drops the point type. In "+-." the type 8 set by "+" outlasts the "-" and shows again once "."
  // returns to points.
  const Case cases[] = {
      // The examples.
      {"-r3", "l lt 1 lw 3"},
      {".g4", "p lt 2 pt 1 ps 4"},
      {"*b", "p lt 3 pt 6 ps 1"},
      {"s9y", "p lt 7 pt 3 ps 9"},
      {"r-", "l lt 1 lw 1"},
      {"+-", "l lt 1 lw 1"},
      {"7q", "l lt 1 lw 7"},
      {"", "l lt 1 lw 1"},
      // Every character on its own.
      {"-", "l lt 1 lw 1"},
      {".", "p lt 1 pt 1 ps 1"},
      {"d", "p lt 1 pt 1 ps 1"},
      {"o", "p lt 1 pt 1 ps 1"},
      {"s", "p lt 1 pt 3 ps 1"},
      {"x", "p lt 1 pt 4 ps 1"},
      {"^", "p lt 1 pt 5 ps 1"},
      {"*", "p lt 1 pt 6 ps 1"},
      {"+", "p lt 1 pt 8 ps 1"},
      {"k", "l lt 0 lw 1"},
      {"w", "l lt 0 lw 1"},
      {"r", "l lt 1 lw 1"},
      {"g", "l lt 2 lw 1"},
      {"b", "l lt 3 lw 1"},
      {"m", "l lt 4 lw 1"},
      {"c", "l lt 5 lw 1"},
      {"y", "l lt 7 lw 1"},
      {"0", "l lt 1 lw 0"},
      {"9", "l lt 1 lw 9"},
      // The last setting wins; "." keeps the point type; "-" remembers it.
      {"x.", "p lt 1 pt 4 ps 1"},
      {"+-.", "p lt 1 pt 8 ps 1"},
      {"rgb", "l lt 3 lw 1"},
      {"123", "l lt 1 lw 3"},
      {"xs^", "p lt 1 pt 5 ps 1"},
      {"gx5-", "l lt 2 lw 5"},
      // Unknown characters are skipped, reading goes on after them.
      {"QZ#%g!2", "l lt 2 lw 2"},
      {" .m8 ", "p lt 4 pt 1 ps 8"},
  };
  for (const Case& c : cases) EXPECT_EQ(Clause(c.style), c.clause) << '"' << c.style << '"';
}

// The points form is the longer one, with three numbers of one digit each: "p lt 7 pt 8 ps 9"
// takes 16 characters plus the terminating null, against 11 characters for "l lt 1 lw 3".
TEST(Unpacksty, LongestClauseFitsTheRoom) {
  // Four guard bytes lie behind the room that unpacksty may use. They are filled with '#', so a
  // write past the end changes the byte at index kStyleClauseSize.
  char clause[kStyleClauseSize + 4];
  std::fill(std::begin(clause), std::end(clause), '#');
  unpacksty("+y9", clause);
  EXPECT_STREQ(clause, "p lt 7 pt 8 ps 9");
  EXPECT_EQ(std::string(clause).size(), 16u);
  EXPECT_EQ(clause[kStyleClauseSize], '#');
}

// --- data-file reading and bounds -----------------------------------------

nms::plot::Bounds BoundsOf(const std::vector<std::string>& files, std::vector<int>* counts) {
  nms::plot::Bounds b;
  for (const std::string& text : files) {
    // The cast is needed because fmemopen takes a non-const buffer; in mode "r" the stream does
    // not write to it.
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    // POSIX lets fmemopen refuse a length of zero, so an empty data file is read from /dev/null,
    // which is at its end at once.
    if (text.empty()) in = std::fopen("/dev/null", "r");
    const int n = nms::plot::ReadPairs(in, b);
    if (counts) counts->push_back(n);
    std::fclose(in);
  }
  return b;
}

TEST(ReadPairs, ScanfPairSemantics) {
  struct Case {
    const char* text;
    int pairs;
  };
  // Reading stops for good at the first thing that is not a number. In "1,2" the 1 is read, the
  // comma fails as the second number and the half pair is not counted; in "5 x\n6 7\n" the valid
  // second line is not reached.
  const Case cases[] = {
      {"0 2\n1 4\n", 2},
      {"0 2\n1 4\nthird line\n5 5\n", 2},
      {"1 2 3", 1},         // the third number has no partner
      {"1\n2\n\n3\t4", 2},  // any white space separates, line ends included
      {"1e3 -2.5e-1\n", 1},
      {"1,2\n", 0},
      {"text first\n1 2\n", 0},
      {"  \n", 0},
      {"5 x\n6 7\n", 0},  // half a pair ends the reading
  };
  for (const Case& c : cases) {
    std::vector<int> counts;
    BoundsOf({c.text}, &counts);
    EXPECT_EQ(counts[0], c.pairs) << '"' << c.text << '"';
  }
}

TEST(Bounds, MarginExampleAndZeroExtent) {
  // The first line is the upper corner and the second the lower one, each moved outwards by 8% of
  // the extent. Here x runs from 0 to 1, so 0.08 gives 1.08 and -0.08; y runs from 2 to 4, so 0.16
  // gives 4.16 and 1.84.
  EXPECT_EQ(nms::plot::BoundsText(BoundsOf({"0 2\n1 4\n"}, nullptr)),
            "1.080000 4.160000\n-0.080000 1.840000\n");
  // With zero extent the margin is zero too, and both corners fall on the one point.
  EXPECT_EQ(nms::plot::BoundsText(BoundsOf({"0.5 -3\n0.5 -3\n0.5 -3\n"}, nullptr)),
            "0.500000 -3.000000\n0.500000 -3.000000\n");
  // Only the first two pairs of a file whose third line is not numeric count.
  EXPECT_EQ(nms::plot::BoundsText(BoundsOf({"0 2\n1 4\nxx\n100 100\n"}, nullptr)),
            "1.080000 4.160000\n-0.080000 1.840000\n");
  // Later files widen the bounds; one with no pairs adds nothing.
  EXPECT_EQ(nms::plot::BoundsText(BoundsOf({"0 2\n", "", "1 4\n", "junk"}, nullptr)),
            "1.080000 4.160000\n-0.080000 1.840000\n");
}

TEST(Bounds, FirstFileWithoutPairsTakesThemFromTheOthers) {
  // A file without pairs must not leave default values in the bounds. Were the unit square mixed
  // in, y would run from 0 to 4 and the corners would be 4.32 and -0.32 instead of 4.16 and 1.84.
  EXPECT_EQ(nms::plot::BoundsText(BoundsOf({"", "0 2\n1 4\n"}, nullptr)),
            "1.080000 4.160000\n-0.080000 1.840000\n");
  EXPECT_EQ(nms::plot::BoundsText(BoundsOf({"not a number\n", "junk", "1 4\n0 2\n"}, nullptr)),
            "1.080000 4.160000\n-0.080000 1.840000\n");
  // No pair anywhere: the unit square.
  EXPECT_EQ(nms::plot::BoundsText(BoundsOf({"", "x y\n"}, nullptr)),
            "1.080000 1.080000\n-0.080000 -0.080000\n");
  // Bounds that no file was read into give the same unit square, 0 to 1 with the 0.08 margin on
  // both axes.
  EXPECT_EQ(nms::plot::BoundsText(nms::plot::Bounds{}), "1.080000 1.080000\n-0.080000 -0.080000\n");
}

// The upper x is 1e300 plus 8% of 2e300, that is 1.16e300, which takes 301 digits before the
// decimal point. A short fixed buffer would cut the number and lose the rest of the text.
TEST(Bounds, HugeValuesAreWrittenInFull) {
  const std::string text = nms::plot::BoundsText(BoundsOf({"-1e300 0\n1e300 1\n"}, nullptr));
  // Fatal, since the values read below mean nothing unless both lines are there.
  ASSERT_EQ(nms::test_support::Lines(text).size(), 2u);
  double x, y;
  ASSERT_EQ(std::sscanf(text.c_str(), "%lf %lf", &x, &y), 2);
  // Exact equality holds because all the digits before the point are written, enough to read the
  // same double back. The y value has only six decimals and is compared with a tolerance.
  EXPECT_EQ(x, 1e300 + 0.08 * 2e300);
  EXPECT_NEAR(y, 1.08, 1e-6);
}

// --- the command file ------------------------------------------------------

TEST(Plot, CommandFileForOneTwoAndThreePairs) {
  struct Case {
    std::function<void()> call;
    std::string plot_tail;  // the plot line after the bounds clause
  };
  // Arguments come in pairs of file name and style, closed by a null pointer. Clauses keep the
  // order of the call, and the empty style of the third case is a real argument that yields the
  // default line, not the end of the list.
  const Case cases[] = {
      {[] { plot("a.dat", "-r3", nullptr); }, "'a.dat' notitle w l lt 1 lw 3"},
      {[] { plot("a.dat", "-r3", "b.dat", ".g4", nullptr); },
       "'a.dat' notitle w l lt 1 lw 3,'b.dat' notitle w p lt 2 pt 1 ps 4"},
      {[] { plot("c.dat", "s9y", "a.dat", "", "b.dat", "*b", nullptr); },
       "'c.dat' notitle w p lt 7 pt 3 ps 9,'a.dat' notitle w l lt 1 lw 1,"
       "'b.dat' notitle w p lt 3 pt 6 ps 1"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("a.dat", "0 2\n1 4\n");
    // The points of b.dat and c.dat lie inside the range of a.dat, x from 0 to 1 and y from 2 to
    // 4, so one expected bounds text serves all three cases.
    dir.Write("b.dat", "0.5 3\n");
    dir.Write("c.dat", "0.25 2.5\n");
    FakeRun run;
    RunWithFake(run, dir, c.call);
    EXPECT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "");
    const std::string expected = kHeader + c.plot_tail + kPause;
    EXPECT_EQ(dir.Read("plot.cmd"), expected);
    EXPECT_EQ(dir.Read("mnmx.dat"), "1.080000 4.160000\n-0.080000 1.840000\n");
    // gnuplot ran once, on "plot.cmd" in the working directory, after both
    // files were complete.
    ASSERT_EQ(run.Runs(), 1);
    EXPECT_EQ(run.RunFile(1, "args"), "plot.cmd\n");
    EXPECT_EQ(run.RunFile(1, "cwd"), dir.path() + "\n");
    // The copy was taken during the run. Output still waiting in a stream buffer at that moment
    // would be missing from it, even if plot.cmd looks right after the child has ended.
    EXPECT_EQ(run.RunFile(1, "files/plot.cmd"), expected);
    EXPECT_EQ(run.RunFile(1, "files/mnmx.dat"), "1.080000 4.160000\n-0.080000 1.840000\n");
  }
}

TEST(Plot, LaterFileWithoutPairsStillGetsItsClause) {
  ScratchDir dir;
  dir.Write("a.dat", "0 2\n1 4\n");
  dir.Write("empty.dat", "");
  FakeRun run;
  RunWithFake(run, dir, [] { plot("a.dat", "-r3", "empty.dat", ".g4", nullptr); });
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(
      dir.Read("plot.cmd"),
      kHeader + "'a.dat' notitle w l lt 1 lw 3,'empty.dat' notitle w p lt 2 pt 1 ps 4" + kPause);
  // The bounds are those of a.dat alone: the empty file does not count as a point at the origin.
  EXPECT_EQ(dir.Read("mnmx.dat"), "1.080000 4.160000\n-0.080000 1.840000\n");
}

TEST(Plot, FirstFileWithoutPairs) {
  // Bounds from the second file; with no pair anywhere, the unit square.
  struct Case {
    const char* first;
    const char* second;
    const char* mnmx;
  };
  // In the second case reading stops at "x", so the pair 7 7 stays out of the bounds; with it the
  // upper x would be 7.56. In the third the lone 3 is half a pair, which leaves no pair anywhere.
  const Case cases[] = {
      {"", "0 2\n1 4\n", "1.080000 4.160000\n-0.080000 1.840000\n"},
      {"x y\n7 7\n", "0 2\n1 4\n", "1.080000 4.160000\n-0.080000 1.840000\n"},
      {"3\n", "", "1.080000 1.080000\n-0.080000 -0.080000\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("first.dat", c.first);
    dir.Write("second.dat", c.second);
    FakeRun run;
    RunWithFake(run, dir, [] { plot("first.dat", "-", "second.dat", "o", nullptr); });
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(dir.Read("mnmx.dat"), c.mnmx) << '"' << c.first << '"';
    EXPECT_EQ(run.Runs(), 1);
  }
}

TEST(Plot, PostScriptPassOnlyForFlagOne) {
  struct Case {
    int flag;
    bool postscript;
  };
  // The values 2 and -1 show that the flag is compared with 1 and not merely tested for being
  // non-zero.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{-1, false}}) {
    ScratchDir dir;
    dir.Write("a.dat", "0 2\n1 4\n");
    FakeRun run;
    RunWithFake(run, dir, [&] {
      // The flag is process state that plot reads later, so it has to be set in the same child and
      // before the call.
      setplotprint(c.flag);
      plot("a.dat", "-r3", nullptr);
    });
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(dir.Read("plot.cmd"), kHeader + "'a.dat' notitle w l lt 1 lw 3" + kPause +
                                        (c.postscript ? kPostScript : ""))
        << "flag " << c.flag;
  }
}

TEST(Plot, GnuplotRunsOnlyForWindowFlagOne) {
  // Any value but 1 leaves gnuplot out, as the cases 0, 2 and -1 show; the value 1 is set
  // explicitly here, while the other tests rely on the default.
  for (const int flag : {1, 0, 2, -1}) {
    ScratchDir dir;
    dir.Write("a.dat", "0 2\n1 4\n");
    FakeRun run;
    RunWithFake(run, dir, [&] {
      setplotwindow(flag);
      plot("a.dat", "-r3", nullptr);
    });
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.Runs(), flag == 1 ? 1 : 0) << "flag " << flag;
    // The files are written either way, the same bytes.
    EXPECT_EQ(dir.Read("plot.cmd"), kHeader + "'a.dat' notitle w l lt 1 lw 3" + kPause);
    EXPECT_EQ(dir.Read("mnmx.dat"), "1.080000 4.160000\n-0.080000 1.840000\n");
  }
}

TEST(Plot, SingleQuoteInANameIsDoubled) {
  ScratchDir dir;
  dir.Write("it's.dat", "0 2\n1 4\n");
  dir.Write("''.dat", "0.5 3\n");
  FakeRun run;
  // Inside single quotes gnuplot takes two quotes as one. The name ''.dat thus becomes four quotes
  // between the outer ones, which puts five in a row before ".dat".
  RunWithFake(run, dir, [] { plot("it's.dat", "-r3", "''.dat", ".", nullptr); });
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(
      dir.Read("plot.cmd"),
      kHeader + "'it''s.dat' notitle w l lt 1 lw 3,'''''.dat' notitle w p lt 1 pt 1 ps 1" + kPause);
  EXPECT_EQ(nms::plot::QuotedName("zsteep.dat"), "'zsteep.dat'");
  // Single-quoted gnuplot strings leave backslashes, double quotes and backquotes as they are, so
  // these pass through unchanged.
  EXPECT_EQ(nms::plot::QuotedName("a b\\c\"d`e"), "'a b\\c\"d`e'");
  EXPECT_EQ(nms::plot::QuotedName(""), "''");
}

TEST(Plot, NamesGnuplotWouldNotReadAsAFileGetDotSlash) {
  struct Case {
    const char* name;
    const char* quoted;  // as it stands in the plot line
  };
  // To gnuplot a leading "<" starts a command, "-" means inline data, "+" and "++" are generated
  // samples, "$" names a data block and "~/" is the home folder. The prefix "./" keeps the same
  // file but takes away that meaning. Only "-", "+" and "++" count as whole names, so "--", "+++"
  // and "-x" stay as they are; "<it's" needs both the prefix and the doubled quote.
  const Case cases[] = {
      {"<touch M7", "'./<touch M7'"},
      {"<&3", "'./<&3'"},
      {"<", "'./<'"},
      {"-", "'./-'"},
      {"+", "'./+'"},
      {"++", "'./++'"},
      {"$D", "'./$D'"},
      {"$", "'./$'"},
      {"~/x", "'./~/x'"},
      {"<it's", "'./<it''s'"},
      // Ordinary names, byte for byte.
      {"zsteep.dat", "'zsteep.dat'"},
      {" <x", "' <x'"},
      {"--", "'--'"},
      {"+++", "'+++'"},
      {"-x", "'-x'"},
      {"x<y$", "'x<y$'"},
      {"~", "'~'"},
      {"~x", "'~x'"},
      {"@m", "'@m'"},
      {"./-", "'./-'"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // To the file system "~/x" is a file x in a folder really named "~", so that folder must exist
    // before the data file can be written.
    if (std::strncmp(c.name, "~/", 2) == 0) {
      ASSERT_EQ(mkdir(dir.file("~").c_str(), 0755), 0);
    }
    dir.Write(c.name, "0 2\n1 4\n");
    FakeRun run;
    RunWithFake(run, dir, [&] { plot(c.name, "-r3", nullptr); });
    EXPECT_EQ(run.result.status, 0) << c.name << run.result.err;
    EXPECT_EQ(dir.Read("plot.cmd"), kHeader + c.quoted + " notitle w l lt 1 lw 3" + kPause)
        << c.name;
  }
}

// --- failures --------------------------------------------------------------

TEST(Plot, MissingDataFilesEndTheProcess) {
  struct Case {
    std::function<void()> call;
    const char* message;
    std::string cmd;  // what "plot.cmd" holds afterwards
  };
  // The file left behind shows the order of steps: the clause of the first file is written before
  // that file is opened, those of later files only after theirs are open. Hence 'missing.dat'
  // appears in plot.cmd when it comes first but not when it comes second.
  const Case cases[] = {
      {[] { plot("a.dat", "-r3", "missing.dat", ".g4", nullptr); },
       "Cannot open file 'missing.dat'\n\n", kHeader + "'a.dat' notitle w l lt 1 lw 3"},
      {[] { plot("missing.dat", "-r3", "a.dat", ".g4", nullptr); },
       "Cannot open file 'missing.dat'\n\n", kHeader + "'missing.dat' notitle w l lt 1 lw 3"},
      {[] { plot("a.dat", "-r3", "a.dat", "-", "gone.dat", "o", nullptr); },
       "Cannot open file 'gone.dat'\n\n",
       kHeader + "'a.dat' notitle w l lt 1 lw 3,'a.dat' notitle w l lt 1 lw 1"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("a.dat", "0 2\n1 4\n");
    FakeRun run;
    RunWithFake(run, dir, c.call);
    EXPECT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err, c.message);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(dir.Read("plot.cmd"), c.cmd);
    // All data are read before the bounds file is created, so a missing data file leaves no
    // mnmx.dat.
    EXPECT_FALSE(dir.Exists("mnmx.dat"));
    EXPECT_EQ(run.Runs(), 0);
  }
}

TEST(Plot, CommandOrBoundsFileThatCannotBeCreated) {
  // A folder in the way makes the file impossible to create, for root too.
  {
    ScratchDir dir;
    dir.Write("a.dat", "0 2\n1 4\n");
    ASSERT_EQ(mkdir(dir.file("plot.cmd").c_str(), 0700), 0);
    FakeRun run;
    RunWithFake(run, dir, [] { plot("a.dat", "-r3", nullptr); });
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err, "Cannot open file 'plot.cmd'\n\n");
    // plot.cmd is created before mnmx.dat, so a failure on the first leaves neither output
    // written.
    EXPECT_FALSE(dir.Exists("mnmx.dat"));
    EXPECT_EQ(run.Runs(), 0);
  }
  {
    ScratchDir dir;
    dir.Write("a.dat", "0 2\n1 4\n");
    ASSERT_EQ(mkdir(dir.file("mnmx.dat").c_str(), 0700), 0);
    FakeRun run;
    RunWithFake(run, dir, [] { plot("a.dat", "-r3", nullptr); });
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err, "Cannot open file 'mnmx.dat'\n\n");
    // The command file is already complete, pause included, when creating the bounds file fails.
    EXPECT_EQ(dir.Read("plot.cmd"), kHeader + "'a.dat' notitle w l lt 1 lw 3" + kPause);
    EXPECT_EQ(run.Runs(), 0);
  }
}

TEST(Plot, FolderAsDataFileCannotBeOpened) {
  // A folder opens for reading but yields nothing: it once passed for an
  // empty data file and the plot went on with status 0.
  struct Case {
    std::function<void()> call;
    std::string cmd;
  };
  // The order is the same as for missing files: a folder in first place has its clause written
  // already, one in second place does not.
  const Case cases[] = {
      {[] { plot("adir", "-r3", nullptr); }, kHeader + "'adir' notitle w l lt 1 lw 3"},
      {[] { plot("a.dat", "-r3", "adir", ".g4", nullptr); },
       kHeader + "'a.dat' notitle w l lt 1 lw 3"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("a.dat", "0 2\n1 4\n");
    ASSERT_EQ(mkdir(dir.file("adir").c_str(), 0700), 0);
    FakeRun run;
    RunWithFake(run, dir, c.call);
    EXPECT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err, "Cannot open file 'adir'\n\n");
    EXPECT_EQ(dir.Read("plot.cmd"), c.cmd);
    EXPECT_FALSE(dir.Exists("mnmx.dat"));
    EXPECT_EQ(run.Runs(), 0);
  }
}

TEST(Plot, OutputThatIsADataFileIsRefusedAndEveryFileKept) {
  // "plot.cmd" or "mnmx.dat" leading to a data file of the call: creating it
  // would empty the data before it is read.
  const std::string data = "0 2\n1 4\n";
  const std::string old_cmd = "old command file\n";
  const std::string old_mnmx = "old bounds\n";
  struct Case {
    const char* what;
    // Returns void, as ASSERT_EQ requires. A failed assertion in here leaves only this function,
    // and the test body goes on.
    std::function<void(const ScratchDir&)> arrange;
    const char* output;  // the output refused
    const char* input;   // the data file it leads to
  };
  const Case cases[] = {
      {"plot.cmd a symbolic link to a.dat",
       [](const ScratchDir& d) { ASSERT_EQ(symlink("a.dat", d.file("plot.cmd").c_str()), 0); },
       "plot.cmd", "a.dat"},
      {"mnmx.dat a hard link to b.dat",
       [](const ScratchDir& d) {
         // A hard link has no target name to follow: both names are equal entries for one file.
         // Comparing or resolving paths would not reveal that mnmx.dat is b.dat.
         ASSERT_EQ(link(d.file("b.dat").c_str(), d.file("mnmx.dat").c_str()), 0);
       },
       "mnmx.dat", "b.dat"},
      {"mnmx.dat a symbolic link to a.dat",
       [](const ScratchDir& d) { ASSERT_EQ(symlink("a.dat", d.file("mnmx.dat").c_str()), 0); },
       "mnmx.dat", "a.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("a.dat", data);
    dir.Write("b.dat", "5 6\n");
    // Runs after the data files are written because link() needs an existing b.dat.
    c.arrange(dir);
    // The output that is not linked gets old contents, so that a change to it shows up too. When
    // mnmx.dat is refused, plot.cmd must also be untouched, which means both outputs are checked
    // before either is created.
    if (!dir.Exists("plot.cmd")) dir.Write("plot.cmd", old_cmd);
    if (!dir.Exists("mnmx.dat")) dir.Write("mnmx.dat", old_mnmx);
    // Read back after the arrangement, since an output that is a link holds the text of its data
    // file and not the old text.
    const std::string cmd_before = dir.Read("plot.cmd");
    const std::string mnmx_before = dir.Read("mnmx.dat");
    FakeRun run;
    RunWithFake(run, dir, [] { plot("a.dat", "-r3", "b.dat", ".g4", nullptr); });
    EXPECT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err, std::string("Cannot open file '") + c.output + "'\n\n'" + c.output +
                                  "' is the same file as the data file '" + c.input + "'\n");
    EXPECT_EQ(dir.Read("a.dat"), data);
    EXPECT_EQ(dir.Read("b.dat"), "5 6\n");
    EXPECT_EQ(dir.Read("plot.cmd"), cmd_before);
    EXPECT_EQ(dir.Read("mnmx.dat"), mnmx_before);
    EXPECT_EQ(run.Runs(), 0);
  }

  // The very names as data files: they too would be emptied before they are
  // read.
  for (const char* name : {"plot.cmd", "mnmx.dat"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    dir.Write(name, data);
    FakeRun run;
    RunWithFake(run, dir, [&] { plot(name, "-r3", nullptr); });
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err, std::string("Cannot open file '") + name + "'\n\n'" + name +
                                  "' is the same file as the data file '" + name + "'\n");
    EXPECT_EQ(dir.Read(name), data);
    EXPECT_EQ(run.Runs(), 0);
  }
}

TEST(Plot, NameWithALineEndIsRefusedBeforeAnyFileIsWritten) {
  // In a quoted gnuplot string a line end ends the command: the rest of the
  // name would run as commands of its own.
  ScratchDir dir;
  // The quote closes the string and the line end closes the plot command, so the second line would
  // stand as a command by itself.
  const std::string evil = "a.dat'\nsystem 'touch injected'\n'";
  dir.Write("a.dat", "0 2\n1 4\n");
  // The file really exists, so the refusal can only come from its name and not from a failed
  // opening.
  dir.Write(evil, "0 2\n");
  FakeRun run;
  // The name stands second on purpose: if names were checked one at a time while clauses are
  // written, plot.cmd would already hold the clause of a.dat.
  RunWithFake(run, dir, [&] { plot("a.dat", "-r3", evil.c_str(), ".g4", nullptr); });
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, "Cannot plot file '" + evil + "': its name holds a line end\n\n");
  EXPECT_FALSE(dir.Exists("plot.cmd"));
  EXPECT_FALSE(dir.Exists("mnmx.dat"));
  EXPECT_EQ(run.Runs(), 0);
}

// --- matr2fil --------------------------------------------------------------

TEST(Matr2fil, WritesRowsOneToN) {
  ScratchDir dir;
  // Rows and columns both count from 1. The 99 at index 0 must not appear in the output, and
  // table[0] is null because no row 0 is read.
  float row1[3] = {99, 0.5f, -2};
  float row2[3] = {99, 1e-7f, 1234.5f};
  const float* table[3] = {nullptr, row1, row2};
  const auto r = RunChild([&] { matr2fil(table, "m.dat", 2); }, "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Six decimals are written, so 1e-7 comes out as 0.000000.
  EXPECT_EQ(dir.Read("m.dat"), "0.500000 -2.000000\n0.000000 1234.500000\n");
}

TEST(Matr2fil, NonPositiveCountEndsWithTheUsage) {
  for (int n : {0, -1}) {
    ScratchDir dir;
    // The null table shows that the count is tested before any row is touched, and the missing
    // m.dat that it is tested before the file is created.
    const auto r = RunChild([n] { matr2fil(nullptr, "m.dat", n); }, "", dir.path());
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Error in arr2file:\nincorrect array dimensions\n\nUsage:\n"
              "matr2fil(A,fname,n), where A is a 2*n matrix.\n");
    EXPECT_FALSE(dir.Exists("m.dat"));
  }
}

TEST(Matr2fil, FileThatCannotBeCreated) {
  ScratchDir dir;
  float row1[3] = {0, 1, 2};
  const float* table[2] = {nullptr, row1};
  // Table and count are valid, so only the path can fail: opening a file for writing does not
  // create the missing folders.
  const auto r = RunChild([&] { matr2fil(table, "no/such/dir.dat", 1); }, "", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open file 'no/such/dir.dat'\n\n");
}

}  // namespace
