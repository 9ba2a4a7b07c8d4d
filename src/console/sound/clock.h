// The time the sound layer goes by: how long the silent output takes for its
// samples, how long the guard waits for a device, when a device given up is
// tried again, and when playback stands by. The program uses the steady
// clock; the tests use one they move by hand (tests/support/manual_sound_clock.h).
//
// Times are nanoseconds since the clock's zero.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace sound {

class Clock {
 public:
  using Time = std::chrono::nanoseconds;
  // A time that never comes: a wait until it has no limit.
  static constexpr Time never = Time::max();

  virtual ~Clock() = default;
  virtual Time now() = 0;
  // Returns at the time t or later.
  virtual void sleepUntil(Time t) = 0;
  // Waits on changed, whose mutex lock holds, until ready() or the time t;
  // what ready() says at the end. Whoever makes ready() true notifies
  // changed, as with any condition variable.
  virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         Time t, const std::function<bool()>& ready) = 0;

  // The time d from now; never stays never.
  Time after(Time d) { return d == never ? never : now() + d; }
};

// The steady clock the program's sound runs on: std::chrono::steady_clock,
// its waits those of the condition variable.
Clock& steadyClock();

}  // namespace sound
