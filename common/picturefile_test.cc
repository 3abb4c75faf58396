/*
 * Runs DrawPicture in child processes whose PATH leads to a shell script posing as gnuplot, so
 * each outcome of gnuplot can be staged. MakeStandIn lays out the folders, then Draw runs the
 * child and returns its result. The reason DrawPicture gives travels back as the child's standard
 * error, where empty text means success. One test uses the installed gnuplot instead, while
 * PictureFormatOf and DisplayFault are called directly in the test process.
 */
#include "common/picturefile.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "testing/child.h"

namespace {

using nms::common::DisplayFault;
using nms::common::DrawPicture;
using nms::common::PictureFormat;
using nms::common::PictureFormatOf;
using nms::test_support::ChildResult;
using nms::test_support::FileNames;
using nms::test_support::RunChild;
using nms::test_support::ScratchDir;

// A folder "bin" in `dir` holding a stand-in gnuplot with the shell `body`,
// and "pictures", where the pictures go.
void MakeStandIn(const ScratchDir& dir, const std::string& body) {
  ASSERT_EQ(mkdir(dir.file("bin").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("pictures").c_str(), 0755), 0);
  dir.Write("bin/gnuplot", "#!/bin/sh\n" + body + "\n");
  ASSERT_EQ(chmod(dir.file("bin/gnuplot").c_str(), 0755), 0);
}

// DrawPicture in a child with only `dir`/bin on PATH (the stand-ins name
// their tools in full); its reason is the child's standard error.
ChildResult Draw(const ScratchDir& dir, const std::string& file, const std::string& script,
                 long file_size_limit = -1) {
  const std::string path = dir.file("bin");
  return RunChild([&] {
    setenv("PATH", path.c_str(), 1);
    if (file_size_limit >= 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {static_cast<rlim_t>(file_size_limit),
                            static_cast<rlim_t>(file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
    }
    std::fputs(DrawPicture(file.c_str(), script).c_str(), stderr);
  });
}

TEST(PictureFormatOf, NamesTheFormatByTheExtensionInAnyCase) {
  const struct {
    const char* file;
    PictureFormat format;
  } cases[] = {
      {"map.png", PictureFormat::kPng},         {"MAP.PNG", PictureFormat::kPng},
      {"a/b.Svg", PictureFormat::kSvg},         {"x.pdf", PictureFormat::kPdf},
      {".png", PictureFormat::kUnknown},        {"png", PictureFormat::kUnknown},
      {"map.png.txt", PictureFormat::kUnknown}, {"", PictureFormat::kUnknown},
  };
  // ".png" is unknown because EndsWithNoCase wants a name longer than the extension: 4 characters
  // against 4 is refused.
  for (const auto& c : cases) EXPECT_EQ(PictureFormatOf(c.file), c.format) << c.file;
}

TEST(DrawPicture, WritesWhatGnuplotPrintsWhileItReadsTheScript) {
  // cat answers each piece of the script as it comes: the script and the
  // picture both far beyond a pipe's buffer must flow at once.
  const ScratchDir dir;
  MakeStandIn(dir, "exec /bin/cat");
  std::string script;
  // Numbered lines make a lost, repeated or swapped piece show in the comparison. If the whole
  // script were written before any output was read, cat would block on its full output pipe and
  // both sides would wait forever.
  for (int i = 0; script.size() < (1u << 20); ++i) script += "line " + std::to_string(i) + "\n";
  const ChildResult r = Draw(dir, dir.file("pictures/map.png"), script);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.Read("pictures/map.png"), script);
  EXPECT_EQ(FileNames(dir.file("pictures")), std::set<std::string>{"map.png"});
}

TEST(DrawPicture, ReplacesALinkAtTheNameInsteadOfWritingThroughIt) {
  const ScratchDir dir;
  MakeStandIn(dir, "exec /bin/cat");
  dir.Write("pictures/target", "keep\n");
  ASSERT_EQ(symlink("target", dir.file("pictures/map.svg").c_str()), 0);
  ASSERT_EQ(symlink("nowhere/x", dir.file("pictures/dangling.svg").c_str()), 0);
  for (const char* name : {"map.svg", "dangling.svg"}) {
    const ChildResult r = Draw(dir, dir.file(std::string("pictures/") + name), "<svg/>\n");
    EXPECT_EQ(r.err, "") << name;
    struct stat st;
    // lstat, since stat would follow a link that was still there and report its target as a
    // regular file.
    ASSERT_EQ(lstat(dir.file(std::string("pictures/") + name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(dir.Read(std::string("pictures/") + name), "<svg/>\n");
  }
  EXPECT_EQ(dir.Read("pictures/target"), "keep\n");
}

TEST(DrawPicture, AFailureLeavesTheOlderPictureAndNoTemporaryFile) {
  const struct {
    const char* gnuplot;  // the stand-in's body; "" for none on PATH
    const char* reason;
  } cases[] = {
      {"/bin/cat >/dev/null; echo partial; exit 3", "gnuplot ended with status 3"},
      {"echo partial; kill -SEGV $$", "gnuplot ended by signal 11"},
      {"/bin/cat >/dev/null", "gnuplot wrote no picture"},
      {"exit 0", "gnuplot wrote no picture"},  // ends without reading the script
      {"", "gnuplot could not be started"},
  };
  for (const auto& c : cases) {
    const ScratchDir dir;
    MakeStandIn(dir, c.gnuplot);
    if (*c.gnuplot == '\0') {
      ASSERT_EQ(unlink(dir.file("bin/gnuplot").c_str()), 0);
    }
    dir.Write("pictures/map.pdf", "older\n");
    // 200000 bytes exceed a usual 64 KiB pipe buffer, so with "exit 0" the feeding meets a pipe
    // without a reader. The child still exits normally because SIGPIPE is ignored and EPIPE merely
    // ends the feeding.
    const ChildResult r = Draw(dir, dir.file("pictures/map.pdf"), std::string(200000, '#'));
    EXPECT_TRUE(r.exited) << c.gnuplot;
    // The exit status is judged before the byte count: "partial" followed by exit 3 gives the
    // status as the reason, although bytes arrived.
    EXPECT_EQ(r.err, c.reason) << c.gnuplot;
    EXPECT_EQ(r.out, "") << c.gnuplot;
    EXPECT_EQ(dir.Read("pictures/map.pdf"), "older\n") << c.gnuplot;
    EXPECT_EQ(FileNames(dir.file("pictures")), std::set<std::string>{"map.pdf"}) << c.gnuplot;
  }
}

TEST(DrawPicture, AFailedWriteOrNameGivesTheSystemsReason) {
  const ScratchDir dir;
  MakeStandIn(dir, "exec /bin/cat");
  ASSERT_EQ(mkdir(dir.file("pictures/folder.png").c_str(), 0755), 0);
  const std::string script(10000, 'p');
  // A file size limit stands in for a full disk.
  ChildResult r = Draw(dir, dir.file("pictures/full.png"), script, 4096);
  // The temporary file takes 4096 of the 10000 bytes, then the next write fails. The rest is
  // drained, so cat ends with status 0 and the write error is what remains to report.
  EXPECT_EQ(r.err, "File too large");
  r = Draw(dir, dir.file("pictures/none/map.png"), script);
  // The temporary file cannot be created in a missing folder, so this returns before gnuplot is
  // started.
  EXPECT_EQ(r.err, "No such file or directory");
  r = Draw(dir, dir.file("pictures/folder.png"), script);
  // Here creation and drawing succeed; only the final rename fails, as a file cannot replace a
  // folder.
  EXPECT_EQ(r.err, "Is a directory");
  EXPECT_EQ(FileNames(dir.file("pictures")), std::set<std::string>{"folder.png"});
}

TEST(DrawPicture, TheRealGnuplotDrawsOnlyThroughThePipe) {
  const ScratchDir dir;
  const std::string file = dir.file("curve.svg");
  // RunChild is used directly because Draw would hide the installed gnuplot behind its own PATH.
  const ChildResult r = RunChild(
      [&] { std::fputs(DrawPicture(file.c_str(), "set term svg\nplot x*x\n").c_str(), stderr); },
      "", dir.path());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  const std::string svg = dir.Read("curve.svg");
  // rfind with position 0 tests for a prefix. Together with the closing tag below it shows that
  // both ends of the picture arrived.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"curve.svg"});
}

}  // namespace

namespace {

// A listening socket on 127.0.0.1 at the TCP port of X display `number`, the
// first free one from 90 on; -1 and number 0 when none was free.
int ListenAsDisplay(int& number) {
  for (number = 90; number < 200; ++number) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(6000 + number));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes connections to a listening socket without an accept, so no server loop
    // is needed. They stay queued, so many more passing displays would need a longer backlog.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 1) == 0) return fd;
    close(fd);
  }
  number = 0;
  return -1;
}

TEST(DisplayFault, NamesAMissingOrUnreachableDisplayAndPassesOneThatAnswers) {
  int number = 0;
  const int listening = ListenAsDisplay(number);
  ASSERT_GE(listening, 0);
  const std::string n = std::to_string(number);
  const struct {
    const char* display;
    std::string fault;
  } open_cases[] = {
      {nullptr, "no X display (DISPLAY is not set)"},
      {"", "no X display (DISPLAY is not set)"},
      {"nonsense", "DISPLAY 'nonsense' names no X display"},
      {"host:", "DISPLAY 'host:' names no X display"},
      {":1x", "DISPLAY ':1x' names no X display"},
      {":99999999999", "DISPLAY ':99999999999' names no X display"},
  };
  // Parsing stops once the number reaches 6000, so ":99999999999" ends at 9999 and is refused
  // without overflowing an int. ":1x" fails because only "." or the end may follow the digits.
  for (const auto& c : open_cases) {
    EXPECT_EQ(DisplayFault(c.display), c.fault) << (c.display ? c.display : "(unset)");
  }
  // The screen suffix ".0" does not change the port: for display 90 both names lead to 6090.
  for (const std::string& d : {"localhost:" + n, "127.0.0.1:" + n + ".0"}) {
    EXPECT_EQ(DisplayFault(d.c_str()), "") << d;
  }
  close(listening);
  // With the listener closed the same names must now fail. "unix:N" appears only here because it
  // tries local sockets alone and the listener was TCP.
  for (const std::string& d : {"localhost:" + n, "127.0.0.1:" + n + ".0", "unix:" + n}) {
    EXPECT_EQ(DisplayFault(d.c_str()), "the X display '" + d + "' cannot be reached") << d;
  }
}

}  // namespace
