// A sound clock that moves only when told: by the test (advance), or by a
// sleep, which takes no real time and leaves the clock at the time it slept
// until, so that the silent output plays as fast as it can. A wait on it
// returns once it is ready or the clock has reached its limit, whichever
// thread moved it; the waiters look at the clock every fifth of a
// millisecond of real time.
//
// Times are nanoseconds since the clock's zero, as sound::Clock has them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

#include "console/sound/clock.h"

namespace fakes {

class ManualSoundClock final : public sound::WaitingClock {
 public:
  explicit ManualSoundClock(Time start = Time(0)) : now_(start) {}

  Time now() override {
    const std::lock_guard lock(mutex_);
    return now_;
  }
  void sleepUntil(Time t) override {
    const std::lock_guard lock(mutex_);
    if (t > now_) moveTo(t);
  }
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Time t,
                 const std::function<bool()>& ready) override;

  // Moves the clock on by d.
  void advance(Time d) {
    const std::lock_guard lock(mutex_);
    moveTo(now_ + d);
  }
  // Waits, at most limit of real time, until count threads wait on the clock
  // (for a time to come or for ever) and each has looked at it since it last
  // moved, that is until nothing more happens unless the clock moves;
  // whether they do.
  bool waitUntilWaiting(std::size_t count, std::chrono::milliseconds limit);
  // How many threads wait on the clock now.
  std::size_t waiting();

 private:
  void moveTo(Time t) {
    now_ = t;
    ++moves_;
    looked_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable looked_;
  Time now_;
  std::uint64_t moves_ = 0;
  std::list<std::uint64_t> waiters_;  // for each wait, the moves it has looked at
};

inline bool ManualSoundClock::waitUntil(std::unique_lock<std::mutex>& lock,
                                        std::condition_variable& changed, Time t,
                                        const std::function<bool()>& ready) {
  std::list<std::uint64_t>::iterator mine;
  {
    const std::lock_guard own(mutex_);
    mine = waiters_.insert(waiters_.end(), ~std::uint64_t{0});
  }
  bool result = false;
  for (;;) {
    if (ready()) {
      result = true;
      break;
    }
    {
      const std::lock_guard own(mutex_);
      if (now_ >= t) break;
      *mine = moves_;
      looked_.notify_all();
    }
    changed.wait_for(lock, std::chrono::microseconds(200));
  }
  const std::lock_guard own(mutex_);
  waiters_.erase(mine);
  looked_.notify_all();
  return result;
}

inline bool ManualSoundClock::waitUntilWaiting(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return looked_.wait_for(lock, limit, [&] {
    if (waiters_.size() < count) return false;
    for (const std::uint64_t seen : waiters_) {
      if (seen != moves_) return false;
    }
    return true;
  });
}

inline std::size_t ManualSoundClock::waiting() {
  const std::lock_guard lock(mutex_);
  return waiters_.size();
}

}  // namespace fakes
