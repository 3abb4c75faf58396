/*
 * Collects the new contents in a temporary file and renames it over the target on Commit, so the
 * name holds either the old file or the complete new one. The first failure sticks: it stops
 * further writes and makes Commit remove the temporary file. A non-negative fd_ marks work still
 * open, so destruction after Commit does nothing.
 */
#include "common/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/signalcleanup.h"

namespace nms::common {
namespace {

// ".NAME.XXXXXX" in the directory of `name`.
std::string TemporaryTemplate(const std::string& name) {
  // "a/map.png" gives "a/.map.png.XXXXXX"; staying in one directory keeps the rename within one
  // file system.
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, base) + "." + name.substr(base) + ".XXXXXX";
}

mode_t CreationMode() {
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The permission bits the new file takes: those of a regular file at `name`
// (not of a link's target), else a newly created file's.
mode_t ModeFor(const std::string& name) {
  struct stat older;
  if (::lstat(name.c_str(), &older) == 0 && S_ISREG(older.st_mode)) return older.st_mode & 0777;
  return CreationMode();
}

}  // namespace

ReplacingFile::ReplacingFile(std::string name) : name_(std::move(name)) {
  std::string pattern = TemporaryTemplate(name_);
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  {
    // A signal between creation and registration would otherwise leave the file behind.
    const SignalBlock block;
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) {
      Fail(Failure::kCreate, errno);
      return;
    }
    entry_ = RegisterTemporary(buffer.data());
  }
  temp_.assign(buffer.data());
  // mkostemp creates the file with mode 0600, hence the explicit mode.
  if (::fchmod(fd_, ModeFor(name_)) != 0) Fail(Failure::kCreate, errno);
}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::SetMode(mode_t mode) {
  if (fd_ >= 0 && failure_ == Failure::kNone && ::fchmod(fd_, mode & 07777) != 0) {
    Fail(Failure::kCreate, errno);
  }
}

void ReplacingFile::Fail(Failure failure, int error) {
  if (failure_ != Failure::kNone) return;
  failure_ = failure;
  error_ = error;
}

bool ReplacingFile::Write(const char* data, std::size_t size) {
  if (fd_ < 0 || failure_ != Failure::kNone) return false;
  // write may take only part of the data.
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(Failure::kWrite, errno);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  const int fd = fd_;
  fd_ = -1;
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) Fail(Failure::kWrite, errno);
  // Keeps the rename and the end of the registration one step for the signal handler.
  const SignalBlock block;
  if (failure_ == Failure::kNone && std::rename(temp_.c_str(), name_.c_str()) != 0) {
    Fail(Failure::kReplace, errno);
  }
  if (failure_ != Failure::kNone) ::unlink(temp_.c_str());
  ForgetTemporary(entry_);
  entry_ = -1;
  temp_.clear();
  return failure_ == Failure::kNone;
}

void ReplacingFile::Discard() {
  if (fd_ < 0) return;
  const SignalBlock block;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  ForgetTemporary(entry_);
  entry_ = -1;
  temp_.clear();
}

}  // namespace nms::common
