// The signals a thread takes. The program's own signal handling (the POSIX
// terminal's) belongs on the main thread, where the waits for input are:
// a thread started under AsyncSignalsBlocked inherits a mask that leaves
// every asynchronous signal to the others.
#pragma once

#include <signal.h>

namespace platform {

// The signals a fault raises on the thread that caused it. None may be
// blocked: the kernel ends the process at once for one that is, before any
// handler could give the terminal back.
inline constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Blocks on the calling thread, for its lifetime, every signal but the
// faults; puts the thread's mask back at its end.
class AsyncSignalsBlocked {
 public:
  AsyncSignalsBlocked();
  ~AsyncSignalsBlocked();
  AsyncSignalsBlocked(const AsyncSignalsBlocked&) = delete;
  AsyncSignalsBlocked& operator=(const AsyncSignalsBlocked&) = delete;

 private:
  sigset_t saved_{};
};

}  // namespace platform
