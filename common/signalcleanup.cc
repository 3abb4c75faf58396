#include "common/signalcleanup.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace nms::common {
namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kTemporaries = 16;
constexpr int kChildren = 4;

// The tables the handler reads. An entry is filled while the signals are
// blocked, and its flag set last; the handler reads only entries whose flag
// is set.
char g_names[kTemporaries][PATH_MAX];
volatile sig_atomic_t g_name_used[kTemporaries];
volatile pid_t g_children[kChildren];
// The process that registered: a forked child leaves its parent's entries.
volatile pid_t g_owner;

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kSignals) sigaddset(&set, sig);
  return set;
}

extern "C" void OnTerminationSignal(int sig) {
  if (::getpid() == g_owner) {
    for (int i = 0; i < kTemporaries; ++i) {
      if (g_name_used[i]) ::unlink(g_names[i]);
    }
    for (int i = 0; i < kChildren; ++i) {
      if (g_children[i] > 0) ::kill(g_children[i], SIGTERM);
    }
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

// Installs the handler, once, for the signals whose action is the default;
// while it runs, the other three wait.
void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction ours;
    std::memset(&ours, 0, sizeof ours);
    ours.sa_handler = OnTerminationSignal;
    ours.sa_mask = TerminationSignals();
    for (const int sig : kSignals) {
      struct sigaction old;
      if (::sigaction(sig, nullptr, &old) != 0) continue;
      if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL) {
        ::sigaction(sig, &ours, nullptr);
      }
    }
  });
}

// The table's lock: registrations from two threads take two entries.
std::mutex g_lock;

// Makes the calling process the tables' owner; in a forked child the
// entries inherited from its parent are dropped. With g_lock held and the
// signals blocked.
void Own() {
  const pid_t self = ::getpid();
  if (g_owner == self) return;
  for (int i = 0; i < kTemporaries; ++i) g_name_used[i] = 0;
  for (int i = 0; i < kChildren; ++i) g_children[i] = 0;
  g_owner = self;
}

}  // namespace

SignalBlock::SignalBlock() {
  const sigset_t set = TerminationSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, &before_);
}

SignalBlock::~SignalBlock() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

int RegisterTemporary(const char* name) {
  if (std::strlen(name) >= PATH_MAX) return -1;
  Install();
  const SignalBlock block;
  const std::lock_guard<std::mutex> lock(g_lock);
  Own();
  for (int i = 0; i < kTemporaries; ++i) {
    if (!g_name_used[i]) {
      std::strcpy(g_names[i], name);
      g_name_used[i] = 1;
      return i;
    }
  }
  return -1;
}

void ForgetTemporary(int entry) {
  if (entry < 0 || entry >= kTemporaries) return;
  const SignalBlock block;
  const std::lock_guard<std::mutex> lock(g_lock);
  if (g_owner == ::getpid()) g_name_used[entry] = 0;
}

int RegisterChild(pid_t pid) {
  if (pid <= 0) return -1;
  Install();
  const SignalBlock block;
  const std::lock_guard<std::mutex> lock(g_lock);
  Own();
  for (int i = 0; i < kChildren; ++i) {
    if (g_children[i] <= 0) {
      g_children[i] = pid;
      return i;
    }
  }
  return -1;
}

void ForgetChild(int entry) {
  if (entry < 0 || entry >= kChildren) return;
  const SignalBlock block;
  const std::lock_guard<std::mutex> lock(g_lock);
  if (g_owner == ::getpid()) g_children[entry] = 0;
}

}  // namespace nms::common
