// Blocking the asynchronous signals on one thread, through pthread_sigmask.
#include "platform/posix/signal_mask.h"

#include <signal.h>

namespace platform {

AsyncSignalsBlocked::AsyncSignalsBlocked() {
  sigset_t set;
  sigfillset(&set);
  for (const int fault : faultSignals) sigdelset(&set, fault);
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

AsyncSignalsBlocked::~AsyncSignalsBlocked() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace platform
