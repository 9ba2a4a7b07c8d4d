// The tune player without a thread on an output that takes samples ahead
// of time, as Web Audio does, with a clock that moves only when the player
// sleeps: where each tune is scheduled, what it holds, and when playTune
// returns under the queue's rule. Times are in samples.
#include "console/sound/scheduled_tune_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_queue.h"
#include "support/manual_sound_clock.h"
#include "support/render_parts.h"
#include "support/sound_test_peer.h"

namespace sound {
namespace {

constexpr unsigned sampleRate = 48000;

Clock::Time timeOfSample(double sample) {
  return Clock::Time(std::llround(sample * 1e9 / sampleRate));
}

struct Scheduled {
  std::vector<std::int16_t> samples;
  std::uint64_t when = 0;
};

// Web Audio's stand-in: what is written between two idles is one buffer,
// scheduled after what is scheduled or now, on the test's clock.
class SchedulingOutput final : public SoundOutput {
 public:
  explicit SchedulingOutput(Clock& clock) : clock_(clock) {}
  unsigned rate() const override { return openRate; }
  std::size_t periodFrames() const override { return 512; }
  void write(std::span<const std::int16_t> samples) override {
    if (pending_.empty()) pendingStart_ = std::max(scheduledEnd_, now());
    pending_.insert(pending_.end(), samples.begin(), samples.end());
  }
  void idle() override {
    if (pending_.empty()) return;
    scheduled.push_back({pending_, pendingStart_});
    scheduledEnd_ = pendingStart_ + pending_.size();
    pending_.clear();
  }
  bool sounding() const override { return !pending_.empty() || scheduledEnd_ > now(); }
  void drain() override {
    ++silences;
    pending_.clear();
    scheduledEnd_ = 0;
  }
  void standBy() override {}
  bool failed() const override { return openRate == 0; }

  // The sample the clock is at.
  std::uint64_t now() const {
    return static_cast<std::uint64_t>(clock_.now().count()) * sampleRate / 1000000000ULL;
  }

  unsigned openRate = sampleRate;
  std::vector<Scheduled> scheduled;
  int silences = 0;

 private:
  Clock& clock_;
  std::vector<std::int16_t> pending_;
  std::uint64_t pendingStart_ = 0;
  std::uint64_t scheduledEnd_ = 0;
};

// The player on the output, its clock a quarter sample past sample start.
struct Rig {
  explicit Rig(std::uint64_t start = 0, unsigned openRate = sampleRate)
      : clock(timeOfSample(static_cast<double>(start) + 0.25)) {
    auto owned = std::make_unique<SchedulingOutput>(clock);
    output = owned.get();
    output->openRate = openRate;
    player = std::make_unique<ScheduledTunePlayer>(std::move(owned), clock);
  }
  fakes::ManualSoundClock clock;
  SchedulingOutput* output;
  std::unique_ptr<ScheduledTunePlayer> player;
};

const std::string errorTune = "MB o4 L64 C<GE-C";

TEST(ScheduledTunePlayer, ATuneIsTheSynthesisOfItsPartsFromNow) {
  Rig rig(1000);
  const Clock::Time before = rig.clock.now();
  rig.player->playTune(errorTune);
  ASSERT_EQ(rig.output->scheduled.size(), 1U);
  const auto parts = partsOf({errorTune});
  EXPECT_EQ(rig.output->scheduled[0].when, 1000U);
  EXPECT_EQ(
      rig.output->scheduled[0].samples,
      renderParts(parts, sampleRate, 0, static_cast<std::size_t>(totalSamples(parts, sampleRate))));
  EXPECT_EQ(rig.clock.now(), before) << "a short background tune returns at once";
}

TEST(ScheduledTunePlayer, WhereTheNextTuneStarts) {
  // (samples the clock moves between the two tunes, where the second starts)
  const std::uint64_t first = totalSamples(partsOf({errorTune}), sampleRate);
  struct Case {
    std::uint64_t gap;
    std::uint64_t secondStart;
  };
  const std::vector<Case> cases = {
      {0, first},                  // queued while the first sounds: on the next sample
      {first - 1, first},          // the first's last sample
      {first, first},              // just played out
      {first + 500, first + 500},  // after a pause: now
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.player->playTune(errorTune);
    rig.clock.advance(timeOfSample(static_cast<double>(c.gap)));
    rig.player->playTune(errorTune);
    ASSERT_EQ(rig.output->scheduled.size(), 2U);
    EXPECT_EQ(rig.output->scheduled[1].when, c.secondStart) << "gap " << c.gap;
  }
}

TEST(ScheduledTunePlayer, ATuneQueuedWhileAnotherSoundsContinuesItsEpoch) {
  // L48 parts are 24 ticks, whose samples at 48 kHz are not whole: a second
  // tune timed from its own start would put its boundaries a sample off.
  const std::string tune = "MB o3 L48 C<GE-C";
  Rig rig;
  rig.player->playTune(tune);
  rig.player->playTune(tune);
  ASSERT_EQ(rig.output->scheduled.size(), 2U);
  auto both = partsOf({tune});
  const auto once = partsOf({tune});
  both.insert(both.end(), once.begin(), once.end());
  const std::uint64_t total = totalSamples(both, sampleRate);
  const auto expected = renderParts(both, sampleRate, 0, static_cast<std::size_t>(total));
  const auto& first = rig.output->scheduled[0];
  const auto& second = rig.output->scheduled[1];
  EXPECT_EQ(second.when, first.when + first.samples.size());
  std::vector<std::int16_t> played = first.samples;
  played.insert(played.end(), second.samples.begin(), second.samples.end());
  EXPECT_EQ(played, expected) << "the two tunes as one run of parts";
}

TEST(ScheduledTunePlayer, ALongTuneReturnsOnceNoMoreThanTheQueuesCapacityWait) {
  // 30 notes: 60 parts, each a tone and a silence.
  std::string tune = "MB L16";
  for (int i = 0; i < 30; ++i) tune += (i % 2 == 0) ? "C" : "E";
  const auto parts = partsOf({tune});
  ASSERT_EQ(parts.size(), 60U);
  Rig rig;
  rig.player->playTune(tune);
  // Returns when part 21 begins: parts 22 to 59, 38 of them, wait.
  std::uint64_t ticks = 0;
  for (std::size_t i = 0; i < 21; ++i) ticks += static_cast<std::uint64_t>(parts[i].ticks);
  const std::uint64_t part21 = ticksToSamples(ticks, sampleRate);
  EXPECT_GE(rig.output->now(), part21);
  EXPECT_LT(rig.output->now(), part21 + 2) << "no later than the sample after the part began";
  EXPECT_EQ(TestPeer::waitingParts(*rig.player), TuneQueue::capacity);
}

TEST(ScheduledTunePlayer, AForegroundTuneReturnsWhenItHasSounded) {
  Rig rig;
  rig.player->playTune("L8 CDE");
  const std::uint64_t end = totalSamples(partsOf({"L8 CDE"}), sampleRate);
  EXPECT_GE(rig.output->now(), end);
  EXPECT_LT(rig.output->now(), end + 2);
  EXPECT_FALSE(TestPeer::settings(*rig.player).background);
}

TEST(ScheduledTunePlayer, WithoutSoundNothingIsScheduledAndNothingWaits) {
  Rig rig(0, 0);
  rig.player->playTune("L8 CDE");
  EXPECT_TRUE(rig.output->scheduled.empty());
  EXPECT_EQ(rig.output->now(), 0U);
  // The tune's settings still carry on to the next tune.
  rig.player->playTune("O2 MB");
  EXPECT_TRUE(TestPeer::settings(*rig.player).background);
  EXPECT_EQ(TestPeer::settings(*rig.player).octave, 2);
}

// An output that has not started (an audio context whose start never
// comes): its clock stands still, and the program does not wait on it,
// however many parts are written; each tune follows the one before.
class StillClock final : public Clock {
 public:
  Time now() override { return Time(0); }
  void sleepUntil(Time) override { ++sleeps; }
  int sleeps = 0;
};

TEST(ScheduledTunePlayer, AClockThatStandsStillIsNotWaitedFor) {
  StillClock clock;
  auto owned = std::make_unique<SchedulingOutput>(clock);
  SchedulingOutput& output = *owned;
  ScheduledTunePlayer player(std::move(owned), clock);
  const int tunes = 6;  // 48 parts: more than the queue holds
  for (int i = 0; i < tunes; ++i) player.playTune(errorTune);
  ASSERT_EQ(output.scheduled.size(), static_cast<std::size_t>(tunes));
  for (std::size_t i = 1; i < output.scheduled.size(); ++i) {
    EXPECT_EQ(output.scheduled[i].when,
              output.scheduled[i - 1].when + output.scheduled[i - 1].samples.size());
  }
  EXPECT_LE(clock.sleeps, tunes) << "a wait that could never end was tried again";
  EXPECT_GT(TestPeer::waitingParts(player), TuneQueue::capacity);
}

TEST(ScheduledTunePlayer, TheEndActionSilencesAndForgetsWhatWasScheduled) {
  Rig rig;
  rig.player->playTune(errorTune);
  rig.clock.advance(timeOfSample(10));
  rig.player->endAction()();
  EXPECT_EQ(rig.output->silences, 1);
  EXPECT_EQ(TestPeer::waitingParts(*rig.player), 0U);
  rig.player->playTune(errorTune);
  EXPECT_EQ(rig.output->scheduled.back().when, 10U) << "after a silence, a tune starts now";
}

}  // namespace
}  // namespace sound
