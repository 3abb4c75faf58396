// Internal to common: not installed.
//
// A file written in full under a temporary name and then renamed over its
// own name, so that the name never holds a partly written file.
//
// The temporary file lies in the directory of the name (".NAME.XXXXXX"), so
// the rename replaces the directory entry in one step: a reader of the name
// sees the older file or the complete new one, never an empty or cut one; a
// symbolic link standing at the name is replaced, not written through; two
// writers of one name each write their own file and the last rename stays.
// A regular file that stands at the name lends the new one its permission
// bits. While the temporary file exists, SIGHUP, SIGINT, SIGQUIT and SIGTERM
// remove it before they end the process (common/signalcleanup.h); only
// SIGKILL, or a crash, leaves it.
#ifndef NMS_COMMON_REPLACEFILE_H_
#define NMS_COMMON_REPLACEFILE_H_

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace nms::common {

class ReplacingFile {
 public:
  // Where a ReplacingFile failed: kCreate, the temporary file could not be
  // made; kWrite, a write or the close failed (a full disk); kReplace, the
  // rename over the name failed (a directory of that name).
  enum class Failure { kNone, kCreate, kWrite, kReplace };

  // Creates the temporary file for `name`, with the permission bits 0777 of
  // the regular file at `name` when there is one (a link's target lends
  // none), else mode 0666 less the umask, as a newly created file gets. On
  // failure, failure() is kCreate and every later call does nothing.
  //   name  (in)  the final name of the file.
  explicit ReplacingFile(std::string name);
  // Discards the temporary file unless it was committed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Gives the temporary file, and so the file after Commit, the permission
  // bits of `mode` (an older file's, say) in place of a new file's. On
  // failure, failure() is kCreate.
  //   mode  (in)  its bits 07777 are used.
  void SetMode(mode_t mode);

  // Appends `size` bytes at `data`. False once any write has failed; the
  // first failure is kept for Commit.
  bool Write(const char* data, std::size_t size);

  // Closes the temporary file and renames it over the name. True when every
  // write, the close and the rename succeeded; otherwise the temporary file
  // is removed, the name is left as it was, and failure() and error() tell
  // why.
  bool Commit();

  // Closes and removes the temporary file; the name is left as it was.
  void Discard();

  Failure failure() const { return failure_; }
  int error() const { return error_; }  // the errno of the failure
  const std::string& name() const { return name_; }

 private:
  void Fail(Failure failure, int error);

  std::string name_;
  std::string temp_;
  int fd_ = -1;
  int entry_ = -1;  // the temporary's entry for the termination signals
  Failure failure_ = Failure::kNone;
  int error_ = 0;
};

}  // namespace nms::common

#endif  // NMS_COMMON_REPLACEFILE_H_
