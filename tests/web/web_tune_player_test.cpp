// The browser's tune player on a recording sink with a clock that moves
// only when the player sleeps: where each tune is scheduled, what it holds,
// and when playTune returns under the queue's rule. Times are in samples.
#include "platform/web/web_tune_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_queue.h"

namespace {

constexpr unsigned rate = 48000;

struct Scheduled {
  std::vector<std::int16_t> samples;
  std::uint64_t when = 0;
};

// Web Audio's stand-in: a clock that a sleep moves on, and a list of what
// was scheduled. Its time sits a quarter sample past the sample it counts.
class RecordingSink final : public platform::AudioSink {
 public:
  unsigned open() override { return openRate; }
  double now() override { return (static_cast<double>(clock) + 0.25) / rate; }
  void schedule(std::span<const std::int16_t> samples, unsigned, double when) override {
    scheduled.push_back(
        {{samples.begin(), samples.end()}, static_cast<std::uint64_t>(std::llround(when * rate))});
  }
  void silence() override { ++silences; }
  void sleep(double seconds) override {
    ++sleeps;
    clock += static_cast<std::uint64_t>(std::ceil(seconds * rate));
  }

  unsigned openRate = rate;
  std::uint64_t clock = 0;
  std::vector<Scheduled> scheduled;
  int silences = 0;
  int sleeps = 0;
};

std::vector<sound::TunePart> partsOf(const std::string& tune) {
  sound::TuneSettings settings;
  std::vector<sound::TunePart> parts;
  sound::readTune(tune, settings, parts);
  return parts;
}

std::uint64_t lengthOf(const std::vector<sound::TunePart>& parts) {
  std::uint64_t ticks = 0;
  for (const auto& part : parts) ticks += static_cast<std::uint64_t>(part.ticks);
  return sound::ticksToSamples(ticks, rate);
}

const std::string errorTune = "MB o4 L64 C<GE-C";

TEST(WebTunePlayer, ATuneIsTheSynthesisOfItsPartsFromNow) {
  RecordingSink sink;
  sink.clock = 1000;
  platform::WebTunePlayer player(sink);
  player.playTune(errorTune);
  ASSERT_EQ(sink.scheduled.size(), 1U);
  const auto parts = partsOf(errorTune);
  EXPECT_EQ(sink.scheduled[0].when, 1000U);
  EXPECT_EQ(sink.scheduled[0].samples,
            sound::renderParts(parts, rate, 0, static_cast<std::size_t>(lengthOf(parts))));
  EXPECT_EQ(sink.sleeps, 0) << "a short background tune returns at once";
}

TEST(WebTunePlayer, WhereTheNextTuneStarts) {
  // (samples the clock moves between the two tunes, where the second starts)
  const std::uint64_t first = lengthOf(partsOf(errorTune));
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
    RecordingSink sink;
    platform::WebTunePlayer player(sink);
    player.playTune(errorTune);
    sink.clock += c.gap;
    player.playTune(errorTune);
    ASSERT_EQ(sink.scheduled.size(), 2U);
    EXPECT_EQ(sink.scheduled[1].when, c.secondStart) << "gap " << c.gap;
  }
}

TEST(WebTunePlayer, ATuneQueuedWhileAnotherSoundsContinuesItsEpoch) {
  // L48 parts are 24 ticks, whose samples at 48 kHz are not whole: a second
  // tune timed from its own start would put its boundaries a sample off.
  const std::string tune = "MB o3 L48 C<GE-C";
  RecordingSink sink;
  platform::WebTunePlayer player(sink);
  player.playTune(tune);
  player.playTune(tune);
  ASSERT_EQ(sink.scheduled.size(), 2U);
  auto both = partsOf(tune);
  const auto once = partsOf(tune);
  both.insert(both.end(), once.begin(), once.end());
  const std::uint64_t total = lengthOf(both);
  const auto expected = sound::renderParts(both, rate, 0, static_cast<std::size_t>(total));
  const auto& first = sink.scheduled[0];
  const auto& second = sink.scheduled[1];
  EXPECT_EQ(second.when, first.when + first.samples.size());
  std::vector<std::int16_t> played = first.samples;
  played.insert(played.end(), second.samples.begin(), second.samples.end());
  EXPECT_EQ(played, expected) << "the two tunes as one run of parts";
}

TEST(WebTunePlayer, ALongTuneReturnsOnceNoMoreThanTheQueuesCapacityWait) {
  // 30 notes: 60 parts, each a tone and a silence.
  std::string tune = "MB L16";
  for (int i = 0; i < 30; ++i) tune += (i % 2 == 0) ? "C" : "E";
  const auto parts = partsOf(tune);
  ASSERT_EQ(parts.size(), 60U);
  RecordingSink sink;
  platform::WebTunePlayer player(sink);
  player.playTune(tune);
  // Returns when part 21 begins: parts 22 to 59, 38 of them, wait.
  std::uint64_t ticks = 0;
  for (std::size_t i = 0; i < 21; ++i) ticks += static_cast<std::uint64_t>(parts[i].ticks);
  const std::uint64_t part21 = sound::ticksToSamples(ticks, rate);
  EXPECT_GE(sink.clock, part21);
  EXPECT_LT(sink.clock, part21 + 2) << "no later than the sample after the part began";
  EXPECT_EQ(player.waitingParts(), sound::TuneQueue::capacity);
}

TEST(WebTunePlayer, AForegroundTuneReturnsWhenItHasSounded) {
  RecordingSink sink;
  platform::WebTunePlayer player(sink);
  player.playTune("L8 CDE");
  const std::uint64_t end = lengthOf(partsOf("L8 CDE"));
  EXPECT_GE(sink.clock, end);
  EXPECT_LT(sink.clock, end + 2);
  EXPECT_FALSE(player.settings().background);
}

TEST(WebTunePlayer, WithoutSoundNothingIsScheduledAndNothingWaits) {
  RecordingSink sink;
  sink.openRate = 0;
  platform::WebTunePlayer player(sink);
  player.playTune("L8 CDE");
  EXPECT_TRUE(sink.scheduled.empty());
  EXPECT_EQ(sink.clock, 0U);
  // The tune's settings still carry on to the next tune.
  player.playTune("O2 MB");
  EXPECT_TRUE(player.settings().background);
  EXPECT_EQ(player.settings().octave, 2);
}

TEST(WebTunePlayer, TheEndActionSilencesAndForgetsWhatWasScheduled) {
  RecordingSink sink;
  platform::WebTunePlayer player(sink);
  player.playTune(errorTune);
  sink.clock += 10;
  player.endAction()();
  EXPECT_EQ(sink.silences, 1);
  EXPECT_EQ(player.waitingParts(), 0U);
  player.playTune(errorTune);
  EXPECT_EQ(sink.scheduled.back().when, 10U) << "after a silence, a tune starts now";
}

}  // namespace
