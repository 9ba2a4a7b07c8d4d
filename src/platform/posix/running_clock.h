// The clock the sound runs on in a POSIX program: a waiting clock (the
// steady clock, or in the tests one moved by hand) less the time the
// program spent stopped by the terminal's stop key (SIGTSTP), so that a
// stop is not taken for a device that stalls, nor a silent tune rushed
// through on the way back. The stop signal's handler tells the clock when
// the program stops and when it goes on again.
//
// Times are nanoseconds, as sound::Clock has them: the base clock's, less
// every stop so far, and standing still during one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "console/sound/clock.h"

namespace platform {

class RunningClock final : public sound::WaitingClock {
 public:
  explicit RunningClock(sound::WaitingClock& base) : base_(base) {}

  // The program stops now, and goes on now. Async-signal-safe when the base
  // clock's now() is (the steady clock's is): only the stop signal's
  // handler calls them, on one thread.
  void stopping();
  void continued();

  Time now() override;
  void sleepUntil(Time t) override;
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Time t,
                 const std::function<bool()>& ready) override;

 private:
  // How far the base clock is ahead of this one at base time baseNow.
  Time offsetAt(Time baseNow);

  sound::WaitingClock& base_;
  // Written by the handler between two steps of sequence_, read again by
  // the others until sequence_ is even and the same before and after.
  std::atomic<std::uint64_t> sequence_ = 0;
  std::atomic<std::int64_t> stoppedBefore_ = 0;  // ns of the stops that have ended
  std::atomic<std::int64_t> stoppedSince_ = -1;  // the base time of the stop under way, or -1
};

// The running clock over the steady clock, for the life of the program.
RunningClock& runningClock();

}  // namespace platform
