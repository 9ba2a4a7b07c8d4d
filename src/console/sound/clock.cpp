// The steady clock and its waits.
#include "console/sound/clock.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sound {

namespace {

// Time counts from steady_clock's own epoch, so this undoes what now() does; a coarser clock tick
// drops the remainder.
std::chrono::steady_clock::time_point steadyTime(Clock::Time t) {
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(t));
}

class SteadyClock final : public WaitingClock {
 public:
  Time now() override {
    return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch());
  }

  void sleepUntil(Time t) override { std::this_thread::sleep_until(steadyTime(t)); }

  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Time t,
                 const std::function<bool()>& ready) override {
    // The untimed wait ends only once ready() holds, hence the plain true.
    if (t == never) {
      changed.wait(lock, ready);
      return true;
    }
    // Gives ready()'s last answer, not whether time ran out; a t already past returns without
    // blocking.
    return changed.wait_until(lock, steadyTime(t), ready);
  }
};

}  // namespace

WaitingClock& steadyClock() {
  // Made on the first call, even with threads racing.
  static SteadyClock clock;
  return clock;
}

}  // namespace sound
