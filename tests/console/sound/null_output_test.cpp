// The null output's pacing on a manual clock that wakes up late in various
// ways: deadlines stay absolute, so lateness never turns into drift.
#include "console/sound/null_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace sound {
namespace {

using std::chrono::nanoseconds;

class LateClock final : public Clock {
 public:
  // lateness(n): how late the n-th real sleep wakes up.
  explicit LateClock(std::function<nanoseconds(int)> lateness) : lateness_(std::move(lateness)) {}
  nanoseconds now() override { return now_; }
  void sleepUntil(nanoseconds t) override {
    deadlines.push_back(t);
    if (t <= now_) return;  // already past: returns at once
    now_ = t + lateness_(sleeps_++);
  }
  void advance(nanoseconds d) { now_ += d; }

  std::vector<nanoseconds> deadlines;

 private:
  std::function<nanoseconds(int)> lateness_;
  nanoseconds now_{std::chrono::seconds(50)};
  int sleeps_ = 0;
};

nanoseconds framesToNanoseconds(std::uint64_t frames, unsigned rate) {
  return nanoseconds(static_cast<std::int64_t>(frames * 1000000000ull / rate));
}

TEST(SoundNullPacing, DeadlinesStayOnTheSampleClockOverSeconds) {
  using namespace std::chrono_literals;
  struct Case {
    const char* what;
    std::function<nanoseconds(int)> lateness;
  };
  const Case cases[] = {
      {"never late", [](int) { return 0ns; }},
      {"always 1 ms late", [](int) { return 1ms; }},
      {"0 to 3 ms late by turns", [](int n) { return nanoseconds((n * 7919 % 4) * 1000000); }},
      {"a 30 ms stall now and then", [](int n) { return n % 50 == 49 ? 30ms : 200us; }},
  };
  const unsigned rate = 48000;
  const std::size_t period = 512;
  const nanoseconds periodTime = framesToNanoseconds(period, rate);
  for (const Case& c : cases) {
    LateClock clock(c.lateness);
    NullOutput output(clock, rate, period);
    const std::vector<std::int16_t> block(period);
    const nanoseconds start = clock.now();
    const std::uint64_t blocks = 3 * rate / period + 1;  // a little over 3 seconds
    for (std::uint64_t b = 1; b <= blocks; ++b) {
      output.write(block);
      const nanoseconds ideal = start + framesToNanoseconds(b * period, rate);
      ASSERT_EQ(clock.deadlines.back(), ideal) << c.what << ": deadline of block " << b;
    }
    const nanoseconds end = start + framesToNanoseconds(blocks * period, rate);
    EXPECT_GE(clock.now(), end) << c.what;
    EXPECT_LT(clock.now() - end, periodTime)
        << c.what << ": ends late by " << (clock.now() - end).count() << " ns";
  }
}

TEST(SoundNullPacing, AfterAPauseTheClockStartsAfresh) {
  using namespace std::chrono_literals;
  const unsigned rate = 48000;
  const std::vector<std::int16_t> block(480);  // 10 ms
  for (const bool drained : {false, true}) {
    LateClock clock([](int) { return 0ns; });
    NullOutput output(clock, rate, block.size());
    output.write(block);
    output.write(block);
    if (drained) {
      output.drain();
    } else {
      output.idle();
    }
    clock.advance(5s);
    const nanoseconds resumed = clock.now();
    output.write(block);
    // Paced from the time it resumed, not hurrying to make up the pause.
    EXPECT_EQ(clock.deadlines.back(), resumed + 10ms) << (drained ? "drain" : "idle");
  }
}

}  // namespace
}  // namespace sound
