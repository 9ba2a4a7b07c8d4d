// The running clock: a sequence lock between the stop signal's handler and
// the threads that read the time, so that no one ever blocks.
#include "platform/posix/running_clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "console/sound/clock.h"

namespace platform {

static_assert(std::atomic<std::int64_t>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free,
              "the stop signal's handler writes these");

void RunningClock::stopping() {
  sequence_.fetch_add(1);
  stoppedSince_.store(base_.now().count());
  sequence_.fetch_add(1);
}

void RunningClock::continued() {
  const std::int64_t since = stoppedSince_.load();
  if (since < 0) return;
  sequence_.fetch_add(1);
  stoppedBefore_.store(stoppedBefore_.load() + (base_.now().count() - since));
  stoppedSince_.store(-1);
  sequence_.fetch_add(1);
}

sound::Clock::Time RunningClock::offsetAt(Time baseNow) {
  for (;;) {
    const std::uint64_t before = sequence_.load();
    const std::int64_t stopped = stoppedBefore_.load();
    const std::int64_t since = stoppedSince_.load();
    if (before % 2 == 0 && sequence_.load() == before) {
      return Time(stopped + (since < 0 ? 0 : baseNow.count() - since));
    }
  }
}

sound::Clock::Time RunningClock::now() {
  const Time baseNow = base_.now();
  return baseNow - offsetAt(baseNow);
}

void RunningClock::sleepUntil(Time t) {
  for (;;) {
    const Time baseNow = base_.now();
    const Time left = t - (baseNow - offsetAt(baseNow));
    if (left <= Time(0)) return;
    base_.sleepUntil(baseNow + left);
  }
}

// The base clock waits until the time the deadline falls at on it now; a
// stop that comes meanwhile moves the deadline, and the wait goes on.
bool RunningClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                             Time t, const std::function<bool()>& ready) {
  if (t == never) return base_.waitUntil(lock, changed, never, ready);
  for (;;) {
    const Time baseNow = base_.now();
    const Time left = t - (baseNow - offsetAt(baseNow));
    if (left <= Time(0)) return ready();
    if (base_.waitUntil(lock, changed, baseNow + left, ready)) return true;
  }
}

RunningClock& runningClock() {
  static RunningClock clock(sound::steadyClock());
  return clock;
}

}  // namespace platform
