// Internal to common: not installed.
//
// What the termination signals leave behind. SIGHUP, SIGINT, SIGQUIT and
// SIGTERM end a process wherever it is: a temporary file it was writing
// would stay, and a child it was waiting for would live on. What is
// registered here is undone first: on one of those signals the handler
// removes every registered temporary file, sends SIGTERM to every registered
// child, and then ends the process by the same signal with its default
// action, so that a parent sees the death by that signal as if it had not
// been caught (SIGQUIT dumps core where that is enabled). SIGKILL cannot be
// caught and leaves both.
//
// The handler is installed at the first registration, for each of the four
// signals whose action is then the default one (an ignored signal stays
// ignored, a handler of the program's own stays its), and stays installed:
// with nothing registered it ends the process as the default action does.
// Names and process ids are kept in fixed tables, so that the handler calls
// only async-signal-safe functions (unlink, kill, sigaction, sigprocmask,
// raise). A name is removed as it was registered, relative to the working
// directory at the signal. A forked child does not act on its parent's
// registrations.
#ifndef NMS_COMMON_SIGNALCLEANUP_H_
#define NMS_COMMON_SIGNALCLEANUP_H_

#include <signal.h>
#include <sys/types.h>

namespace nms::common {

// SignalBlock: blocks SIGHUP, SIGINT, SIGQUIT and SIGTERM in the calling
// thread for its lifetime, so that a step and its registration (the creation
// of a file, the start of a child) happen as one for the handler; a signal
// that arrives meanwhile is delivered when the block ends.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

  // The signal mask before the block: the one a child should start with.
  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

// RegisterTemporary: `name` is removed on a termination signal until it is
// forgotten. Installs the handler at the first registration.
//   name  in  a file's name, shorter than PATH_MAX.
// Returns the entry, or -1 when the table (16 entries) is full or the name
// too long; such a name is not removed on a signal.
int RegisterTemporary(const char* name);

// ForgetTemporary: ends the registration `entry` (-1: nothing).
//   entry  in  as RegisterTemporary returned it.
void ForgetTemporary(int entry);

// RegisterChild: the process `pid` is sent SIGTERM on a termination signal
// until it is forgotten. Installs the handler at the first registration.
//   pid  in  a child's process id, above 0.
// Returns the entry, or -1 when the table (4 entries) is full.
int RegisterChild(pid_t pid);

// ForgetChild: ends the registration `entry` (-1: nothing). A child is to be
// forgotten before it is reaped, so that its id, once free, is never sent a
// signal.
//   entry  in  as RegisterChild returned it.
void ForgetChild(int entry);

}  // namespace nms::common

#endif  // NMS_COMMON_SIGNALCLEANUP_H_
