// The tune player without a thread on Web Audio's sink (the real one, on
// a fake audio context whose clock moves only when the player sleeps or the
// test moves it): where each tune is scheduled, what it holds, and when
// playTune returns under the queue's rule. Times are in samples.
#include "console/sound/scheduled_tune_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_queue.h"
#include "platform/web/audio/web_audio_sink.h"
#include "support/fake_audio_context.h"
#include "support/render_parts.h"
#include "support/sound_test_peer.h"

namespace sound {
namespace {

constexpr unsigned sampleRate = 48000;

double secondsOfSample(double sample) {
  return sample / sampleRate;
}
// The sample a time on the audio clock falls in; a hair's rounding of the
// seconds does not make it the one before.
std::uint64_t sampleAt(double seconds) {
  return static_cast<std::uint64_t>(std::floor(seconds * sampleRate + 1e-6));
}

// The sink's sleeps are whole milliseconds, and one more: a player that
// sleeps until a sample wakes up to this much later.
constexpr std::uint64_t sleepSlack = 2 * sampleRate / 1000;

// The player on the sink, the audio clock a quarter sample past sample start.
struct Rig {
  explicit Rig(std::uint64_t start = 0, int contextRate = sampleRate) {
    auto owned = std::make_unique<fakes::FakeAudioContext>();
    context = owned.get();
    context->sampleRate = contextRate;
    context->seconds = secondsOfSample(static_cast<double>(start) + 0.25);
    auto sink = std::make_unique<platform::WebAudioSink>(std::move(owned));
    Clock& clock = *sink;
    player = std::make_unique<ScheduledTunePlayer>(std::move(sink), clock);
  }
  std::uint64_t now() const { return sampleAt(context->seconds); }
  void advance(std::uint64_t samples) {
    context->advance(secondsOfSample(static_cast<double>(samples)));
  }
  fakes::FakeAudioContext* context;
  std::unique_ptr<ScheduledTunePlayer> player;
};

const std::string errorTune = "MB o4 L64 C<GE-C";

// What a tune sounds like alone, from sample 0, in the sink's blocks.
std::vector<std::int16_t> rendered(const std::vector<TunePart>& parts, unsigned rate = sampleRate) {
  return renderParts(parts, rate, 0, static_cast<std::size_t>(totalSamples(parts, rate)), 4096);
}

TEST(ScheduledTunePlayer, ATuneIsTheSynthesisOfItsPartsFromNow) {
  Rig rig(1000);
  rig.player->playTune(errorTune);
  ASSERT_EQ(rig.context->scheduled.size(), 1U);
  const auto& scheduled = rig.context->scheduled[0];
  EXPECT_EQ(sampleAt(scheduled.when), 1000U);
  EXPECT_EQ(scheduled.rate, static_cast<int>(sampleRate));
  EXPECT_EQ(scheduled.samples, rendered(partsOf({errorTune})));
  EXPECT_EQ(rig.now(), 1000U) << "a short background tune returns at once";
  EXPECT_EQ(rig.context->sleeps, 0);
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
    rig.advance(c.gap);
    rig.player->playTune(errorTune);
    ASSERT_EQ(rig.context->scheduled.size(), 2U);
    EXPECT_EQ(sampleAt(rig.context->scheduled[1].when), c.secondStart) << "gap " << c.gap;
  }
}

// L48 parts are 24 ticks, whose samples at 48 kHz are not whole: a second
// tune timed from its own start would put its boundaries a sample off.
const std::string unevenTune = "MB o3 L48 C<GE-C";

// Whether two scheduled tunes are one run of parts: the second on the
// sample after the first, and both together the synthesis of their parts.
void expectOneRun(const fakes::FakeAudioContext& context) {
  ASSERT_EQ(context.scheduled.size(), 2U);
  auto both = partsOf({unevenTune});
  const auto once = partsOf({unevenTune});
  both.insert(both.end(), once.begin(), once.end());
  const auto& first = context.scheduled[0];
  const auto& second = context.scheduled[1];
  EXPECT_EQ(sampleAt(second.when), sampleAt(first.when) + first.samples.size());
  std::vector<std::int16_t> played = first.samples;
  played.insert(played.end(), second.samples.begin(), second.samples.end());
  EXPECT_EQ(played, rendered(both)) << "the two tunes as one run of parts";
}

TEST(ScheduledTunePlayer, ATuneQueuedWhileAnotherSoundsContinuesItsEpoch) {
  Rig rig;
  rig.player->playTune(unevenTune);
  rig.player->playTune(unevenTune);
  expectOneRun(*rig.context);
}

TEST(ScheduledTunePlayer, ATuneQueuedAsAnotherEndsGoesByOneAnswerToWhetherItSounds) {
  // The audio clock runs on while the program looks at it: a tenth of a
  // sample before the first tune's end (which is a quarter sample past a
  // whole one), the next look is past it. Where the second tune is timed
  // from and its epoch go by the same look.
  Rig rig;
  rig.player->playTune(unevenTune);
  const std::uint64_t first = totalSamples(partsOf({unevenTune}), sampleRate);
  rig.context->seconds = secondsOfSample(static_cast<double>(first) + 0.15);
  rig.context->drift = secondsOfSample(0.2);
  rig.player->playTune(unevenTune);
  expectOneRun(*rig.context);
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
  EXPECT_GE(rig.now(), part21);
  EXPECT_LE(rig.now(), part21 + sleepSlack) << "no later than a sleep's slack after the part began";
  EXPECT_EQ(TestPeer::waitingParts(*rig.player), TuneQueue::capacity);
}

TEST(ScheduledTunePlayer, AForegroundTuneReturnsWhenItHasSounded) {
  Rig rig;
  rig.player->playTune("L8 CDE");
  const std::uint64_t end = totalSamples(partsOf({"L8 CDE"}), sampleRate);
  EXPECT_GE(rig.now(), end);
  EXPECT_LE(rig.now(), end + sleepSlack);
  EXPECT_FALSE(TestPeer::settings(*rig.player).background);
}

TEST(ScheduledTunePlayer, WithoutAnAudioContextNothingIsScheduledAndNothingWaits) {
  Rig rig(0, 0);
  rig.player->playTune("L8 CDE");
  EXPECT_TRUE(rig.context->asked.empty());
  EXPECT_EQ(rig.now(), 0U);
  // The tune's settings still carry on to the next tune.
  rig.player->playTune("O2 MB");
  EXPECT_TRUE(TestPeer::settings(*rig.player).background);
  EXPECT_EQ(TestPeer::settings(*rig.player).octave, 2);
}

TEST(ScheduledTunePlayer, AContextThatNeverStartsIsNotWaitedFor) {
  // Its clock stands still, and the program does not wait on it, however
  // many parts are written; each tune follows the one before.
  Rig rig;
  rig.context->isRunning = false;
  rig.context->startsAtOnce = false;
  const int tunes = 6;  // 48 parts: more than the queue holds
  for (int i = 0; i < tunes; ++i) rig.player->playTune(errorTune);
  const auto& scheduled = rig.context->scheduled;
  ASSERT_EQ(scheduled.size(), static_cast<std::size_t>(tunes));
  for (std::size_t i = 1; i < scheduled.size(); ++i) {
    EXPECT_EQ(sampleAt(scheduled[i].when),
              sampleAt(scheduled[i - 1].when) + scheduled[i - 1].samples.size());
  }
  EXPECT_EQ(rig.context->sleeps, 0) << "a wait that could never end was begun";
  EXPECT_GT(TestPeer::waitingParts(*rig.player), TuneQueue::capacity);
}

TEST(ScheduledTunePlayer, TheEndActionSilencesAndForgetsWhatWasScheduled) {
  Rig rig;
  rig.player->playTune(errorTune);
  rig.advance(10);
  rig.player->endAction()();
  EXPECT_EQ(rig.context->asked.back(), "silence");
  EXPECT_EQ(TestPeer::waitingParts(*rig.player), 0U);
  rig.player->playTune(errorTune);
  EXPECT_EQ(sampleAt(rig.context->scheduled.back().when), 10U)
      << "after a silence, a tune starts now";
}

}  // namespace
}  // namespace sound
