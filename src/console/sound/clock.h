// The time the sound layer goes by, in two parts. A Clock paces: it tells
// the time and sleeps until a time, which is all the silent output and the
// thread-less tune player ask of it. A WaitingClock also waits on a
// condition variable with a deadline, for the tune queue and the guard
// that share state between threads: how long the guard waits for a device,
// when a device given up is tried again, when playback stands by. The
// program's clocks are the steady clock's (and, on POSIX, one that leaves
// out the time the program was stopped); the tests use one they move by hand
// (tests/support/manual_sound_clock.h).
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

  // The time d from now; never stays never.
  Time after(Time d) { return d == never ? never : now() + d; }
};

class WaitingClock : public Clock {
 public:
  // Waits on changed, whose mutex lock holds, until ready() or the time t;
  // what ready() says at the end. Whoever makes ready() true notifies
  // changed, as with any condition variable.
  virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         Time t, const std::function<bool()>& ready) = 0;
};

// The steady clock the program's sound runs on: std::chrono::steady_clock,
// its waits those of the condition variable.
WaitingClock& steadyClock();

}  // namespace sound
