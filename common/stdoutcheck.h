// Internal to common: not installed.
//
// The check that a program's standard output was written in full: a full
// disk, /dev/full or a closed pipe (with SIGPIPE ignored) makes writes fail,
// and the C library drops what it could not write without a word. The check
// runs when the process exits, through return from main or exit() alike.
#ifndef NMS_COMMON_STDOUTCHECK_H_
#define NMS_COMMON_STDOUTCHECK_H_

namespace nms::common {

// CheckStandardOutputAtExit: arranges that, when the process exits (return
// from main or exit(), not abort()), standard output is flushed and, if that
// flush or any earlier write to it failed, one line
//   "<program>: standard output: <reason>"
// goes to standard error and the process ends with status 1. The reason is
// the system's text for the failure of the final flush, or else for the last
// failed FlushStandardOutput; when only some other earlier write failed,
// whose reason the C library does not keep, it is "write error". What was
// written before stays written. Call once, at the start of main.
//   program  in  the program's name, a string that lives to the end of the
//                process.
void CheckStandardOutputAtExit(const char* program);

// FlushStandardOutput: flushes standard output, the C++ stream and C stdio,
// as before another program writes to the same terminal or file. When that
// fails, the system's reason is kept for the check at exit.
void FlushStandardOutput();

}  // namespace nms::common

#endif  // NMS_COMMON_STDOUTCHECK_H_
