// Internal to the test support: not installed.
//
// Test support: a stand-in X display for the runs whose gnuplot is a
// stand-in too, so that a check of the display finds one. It listens on the
// abstract local socket an X server of display number N listens on
// ("/tmp/.X11-unix/XN" in the abstract namespace: no file is made) and
// accepts nothing; a connection succeeds while the backlog has room.
#ifndef NMS_TESTING_STAND_IN_DISPLAY_H_
#define NMS_TESTING_STAND_IN_DISPLAY_H_

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace nms::test_support {

class StandInDisplay {
 public:
  // Takes the first free display number from 3000; display() is empty when
  // none could be taken.
  StandInDisplay() {
    for (int n = 3000; n < 3100 && fd_ < 0; ++n) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, path.data(), path.size());
      const socklen_t length =
          static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
          listen(fd, 64) == 0) {
        fd_ = fd;
        display_ = ":" + std::to_string(n);
      } else {
        close(fd);
      }
    }
  }
  ~StandInDisplay() {
    if (fd_ >= 0) close(fd_);
  }
  StandInDisplay(const StandInDisplay&) = delete;
  StandInDisplay& operator=(const StandInDisplay&) = delete;

  // The DISPLAY value, such as ":3000".
  const std::string& display() const { return display_; }

 private:
  int fd_ = -1;
  std::string display_;
};

}  // namespace nms::test_support

#endif  // NMS_TESTING_STAND_IN_DISPLAY_H_
