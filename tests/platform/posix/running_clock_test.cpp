// The running clock over a clock moved by hand: a stop, however long, is
// left out of its time, of its sleeps and of the waits under way across it,
// so that the guard's 500 ms for a device count only the time the program
// ran.
#include "platform/posix/running_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "support/manual_sound_clock.h"
#include "support/time_limit.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using fakes::ManualSoundClock;
using fakes::readyWithin;
using Time = sound::Clock::Time;

TEST(RunningClock, StandsStillWhileStoppedAndGoesOnFromThereAfter) {
  ManualSoundClock base{Time(5s)};
  RunningClock clock(base);
  EXPECT_EQ(clock.now(), Time(5s));
  base.advance(1s);
  clock.stopping();
  base.advance(30s);
  EXPECT_EQ(clock.now(), Time(6s)) << "moved while stopped";
  clock.continued();
  EXPECT_EQ(clock.now(), Time(6s));
  base.advance(2s);
  EXPECT_EQ(clock.now(), Time(8s));
  // A second stop adds to the first.
  clock.stopping();
  base.advance(7s);
  clock.continued();
  base.advance(1s);
  EXPECT_EQ(clock.now(), Time(9s));
}

// The guard's wait for a device across a stop: it ends at its deadline in
// the clock's time, not in the base clock's, which ran on meanwhile.
TEST(RunningClock, AWaitUnderWayIsNotCutShortByAStop) {
  fakes::withinTimeLimit("wait across a stop", 60s, [] {
    ManualSoundClock base;
    RunningClock clock(base);
    std::mutex mutex;
    std::condition_variable changed;
    auto waiting = std::async(std::launch::async, [&] {
      std::unique_lock lock(mutex);
      return clock.waitUntil(lock, changed, clock.after(500ms), [] { return false; });
    });
    ASSERT_TRUE(base.waitUntilWaiting(1, 10s));
    base.advance(100ms);
    clock.stopping();
    base.advance(10s);  // Ctrl-Z, and fg ten seconds later
    clock.continued();
    ASSERT_TRUE(base.waitUntilWaiting(1, 10s));
    EXPECT_FALSE(readyWithin(waiting, 0ms)) << "the stop counted as waited";
    base.advance(399ms);
    ASSERT_TRUE(base.waitUntilWaiting(1, 10s));
    EXPECT_FALSE(readyWithin(waiting, 0ms)) << "ended before its deadline";
    base.advance(1ms);
    ASSERT_TRUE(readyWithin(waiting, 10s));
    EXPECT_FALSE(waiting.get());
    EXPECT_EQ(clock.now(), Time(500ms));
  });
}

TEST(RunningClock, ASleepLastsItsTimeWhateverTheStops) {
  ManualSoundClock base;
  RunningClock clock(base);
  clock.sleepUntil(Time(250ms));
  EXPECT_EQ(clock.now(), Time(250ms));
  EXPECT_EQ(base.now(), Time(250ms));
}

}  // namespace
}  // namespace platform
