#include "common/picturefile.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/replacefile.h"
#include "common/signalcleanup.h"

extern char** environ;

namespace nms::common {
namespace {

// How much of gnuplot's output is taken at a time.
constexpr std::size_t kChunk = 64 * 1024;

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() <= tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[s.size() - tail.size() + i]);
    if (std::tolower(c) != tail[i]) return false;
  }
  return true;
}

// The two ends of a pipe, closed on exec.
struct Pipe {
  int read = -1;
  int write = -1;
  bool Open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The descriptor on which ShowPicture's gnuplot reads its commands.
constexpr int kScriptFd = 3;

// A gnuplot started: its process id (-1 when it could not be started) and
// its entry for the termination signals, which end it with us.
struct Gnuplot {
  pid_t pid = -1;
  int entry = -1;
};

// Starts gnuplot with descriptor `in` as descriptor `in_as` and `out` (when
// not -1) as its standard output, with `argument` (when not null) as its one
// argument.
Gnuplot StartGnuplot(int in, int in_as, int out, const char* argument) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, in_as);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  char name[] = "gnuplot";
  std::string arg = argument ? argument : "";
  char* argv[] = {name, argument ? arg.data() : nullptr, nullptr};
  Gnuplot gnuplot;
  {
    // Started and registered as one step; gnuplot starts with our mask as
    // it was.
    const SignalBlock block;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &block.before());
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "gnuplot", &actions, &attributes, argv, environ) == 0) {
      gnuplot.pid = pid;
      gnuplot.entry = RegisterChild(pid);
    }
    posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_destroy(&actions);
  return gnuplot;
}

// Feeds `script` to `to` and copies what arrives on `from` into `picture`
// until gnuplot closes its output. Both ends are closed on return. A gnuplot
// that stops reading early ends the feeding (the write fails with EPIPE);
// after a failed write of the picture its output is still drained, so that
// gnuplot runs to its end. Returns the number of bytes gnuplot wrote.
std::size_t Exchange(const std::string& script, int& to, int& from, ReplacingFile& picture) {
  ::fcntl(to, F_SETFL, ::fcntl(to, F_GETFL) | O_NONBLOCK);
  std::size_t fed = 0;
  std::size_t received = 0;
  if (script.empty()) CloseFd(to);
  std::string buffer(kChunk, '\0');
  while (from >= 0) {
    pollfd fds[2] = {{from, POLLIN, 0}, {to, POLLOUT, 0}};
    const int count = to >= 0 ? 2 : 1;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (count == 2 && fds[1].revents != 0) {
      const ssize_t n = ::write(to, script.data() + fed, script.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || fed == script.size()) CloseFd(to);
    }
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(from, buffer.data(), buffer.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        CloseFd(from);
        break;
      }
      received += static_cast<std::size_t>(n);
      picture.Write(buffer.data(), static_cast<std::size_t>(n));
    }
  }
  CloseFd(to);
  CloseFd(from);
  return received;
}

// Writes all of `script` to `to` and closes it; a gnuplot that stops reading
// ends the writing.
void Feed(const std::string& script, int& to) {
  std::size_t fed = 0;
  while (fed < script.size()) {
    const ssize_t n = ::write(to, script.data() + fed, script.size() - fed);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    fed += static_cast<std::size_t>(n);
  }
  CloseFd(to);
}

// Waits for gnuplot to end: 0 with its status in `status`, or -1 with errno
// set. Its registration ends after it has ended and before it is reaped, so
// that its process id is never signalled once another process may have it.
int Wait(const Gnuplot& gnuplot, int& status) {
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(gnuplot.pid), &info, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) {
      const int error = errno;
      ForgetChild(gnuplot.entry);
      errno = error;
      return -1;
    }
  }
  ForgetChild(gnuplot.entry);
  while (::waitpid(gnuplot.pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return 0;
}

// Runs `work` with SIGPIPE ignored: a gnuplot that ends before reading all of
// the script must not end this process.
template <typename Work>
void WithoutSigpipe(Work work) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  work();
  ::sigaction(SIGPIPE, &old, nullptr);
}

// gnuplot's end as a reason: "" for status 0.
std::string EndOf(int status) {
  if (WIFSIGNALED(status)) return "gnuplot ended by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return "gnuplot ended with status " + std::to_string(WEXITSTATUS(status));
  }
  return "";
}

// The X servers' first TCP port: display N listens on kX11TcpPort + N.
constexpr int kX11TcpPort = 6000;

// Whether a stream socket connects to the local socket at `path`, in the
// abstract namespace when `abstract` is set (as Linux X servers offer it
// beside the file).
bool ConnectsLocal(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t skip = abstract ? 1 : 0;
  if (path.size() + skip >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + skip, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + skip +
                                                  path.size() + (abstract ? 0 : 1));
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return ok;
}

// Whether a stream socket connects to `port` of `host` at one of its
// addresses.
bool ConnectsTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (const addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return ok;
}

}  // namespace

PictureFormat PictureFormatOf(std::string_view file) {
  if (EndsWithNoCase(file, ".png")) return PictureFormat::kPng;
  if (EndsWithNoCase(file, ".svg")) return PictureFormat::kSvg;
  if (EndsWithNoCase(file, ".pdf")) return PictureFormat::kPdf;
  return PictureFormat::kUnknown;
}

std::string DrawPicture(const char* file, const std::string& script) {
  ReplacingFile picture(file);
  if (picture.failure() != ReplacingFile::Failure::kNone) return std::strerror(picture.error());

  Pipe commands, output;
  if (!commands.Open()) return std::strerror(errno);
  if (!output.Open()) {
    const int error = errno;
    CloseFd(commands.read);
    CloseFd(commands.write);
    return std::strerror(error);
  }
  const Gnuplot gnuplot = StartGnuplot(commands.read, STDIN_FILENO, output.write, nullptr);
  CloseFd(commands.read);
  CloseFd(output.write);
  if (gnuplot.pid < 0) {
    CloseFd(commands.write);
    CloseFd(output.read);
    return "gnuplot could not be started";
  }

  std::size_t received = 0;
  WithoutSigpipe([&] { received = Exchange(script, commands.write, output.read, picture); });
  int status = 0;
  if (Wait(gnuplot, status) != 0) return std::strerror(errno);
  const std::string end = EndOf(status);
  if (!end.empty()) return end;
  if (received == 0) return "gnuplot wrote no picture";
  if (!picture.Commit()) return std::strerror(picture.error());
  return "";
}

std::string DisplayFault(const char* display) {
  if (!display || *display == '\0') return "no X display (DISPLAY is not set)";
  const std::string name = display;
  const std::size_t colon = name.rfind(':');
  const std::string host = colon == std::string::npos ? "" : name.substr(0, colon);
  std::size_t end = colon == std::string::npos ? 0 : colon + 1;
  int number = 0;
  while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) &&
         number < kX11TcpPort) {
    number = number * 10 + (name[end++] - '0');
  }
  const bool numbered = colon != std::string::npos && end > colon + 1 && number < kX11TcpPort &&
                        (end == name.size() || name[end] == '.');
  if (!numbered) return "DISPLAY '" + name + "' names no X display";
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    if (ConnectsLocal(socket, true) || ConnectsLocal(socket, false)) return "";
  }
  if (host != "unix" && ConnectsTcp(host.empty() ? "localhost" : host, kX11TcpPort + number)) {
    return "";
  }
  return "the X display '" + name + "' cannot be reached";
}

std::string ShowPicture(const std::string& script) {
  const std::string no_display = DisplayFault(std::getenv("DISPLAY"));
  if (!no_display.empty()) return no_display;
  Pipe commands;
  if (!commands.Open()) return std::strerror(errno);
  const std::string file = "/dev/fd/" + std::to_string(kScriptFd);
  const Gnuplot gnuplot = StartGnuplot(commands.read, kScriptFd, -1, file.c_str());
  CloseFd(commands.read);
  if (gnuplot.pid < 0) {
    CloseFd(commands.write);
    return "gnuplot could not be started";
  }
  WithoutSigpipe([&] { Feed(script, commands.write); });
  int status = 0;
  if (Wait(gnuplot, status) != 0) return std::strerror(errno);
  return EndOf(status);
}

}  // namespace nms::common
