// Web Audio's sink on a fake audio context: what it asks of the context and
// in what order, the rate it reports, and where what is written is
// scheduled. Its answers to the player's questions change nothing.
#include "platform/web/audio/web_audio_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_audio_context.h"

namespace platform {
namespace {

// Tests drive a WebAudioSink through write, idle, drain and sleepUntil, then read what the fake
// context recorded: the requests in order, the scheduled blocks and the sleeps. Each test builds
// its own Rig, which hands the fake to the sink and keeps a plain pointer to it, so that pointer
// is good only while the sink lives. The tests move time by setting the context's seconds by hand.
struct Rig {
  explicit Rig(int rate = 48000) {
    auto owned = std::make_unique<fakes::FakeAudioContext>();
    context = owned.get();
    context->sampleRate = rate;
    sink = std::make_unique<WebAudioSink>(std::move(owned));
  }
  fakes::FakeAudioContext* context;
  std::unique_ptr<WebAudioSink> sink;
};

// 480 samples last 10 ms at the default rate of 48000.
const std::vector<std::int16_t> tone(480, 1000);

TEST(WebAudioSink, ItsQuestionsAskNothingOfTheContext) {
  // A rate of 0 is how the sink comes to report failure; 44100 is the working case.
  for (const int rate : {0, 44100}) {
    Rig rig(rate);
    rig.context->isRunning = false;
    EXPECT_EQ(rig.sink->failed(), rate == 0);
    EXPECT_EQ(rig.sink->rate(), static_cast<unsigned>(rate));
    EXPECT_FALSE(rig.sink->sounding());
    EXPECT_TRUE(rig.context->asked.empty()) << "rate " << rate;
    EXPECT_FALSE(rig.context->isRunning);
  }
}

TEST(WebAudioSink, ATuneOnAContextAtRestAsksItToStartBeforeSchedulingIt) {
  Rig rig(44100);
  rig.context->isRunning = false;
  rig.context->seconds = 2.5;
  rig.sink->write(tone);
  rig.sink->write(tone);
  EXPECT_TRUE(rig.sink->sounding()) << "written and not yet scheduled";
  rig.sink->idle();
  // Both writes reach the context as one block of 960 samples, handed over at idle, so start and
  // schedule are each asked once.
  EXPECT_EQ(rig.context->asked, (std::vector<std::string>{"start", "schedule"}));
  ASSERT_EQ(rig.context->scheduled.size(), 1U);
  const auto& scheduled = rig.context->scheduled[0];
  EXPECT_EQ(scheduled.rate, 44100);
  EXPECT_EQ(scheduled.when, 2.5);
  EXPECT_EQ(scheduled.samples.size(), 2 * tone.size());
}

TEST(WebAudioSink, WhatIsWrittenWhileATuneSoundsFollowsIt) {
  // The later of the clock and the previous tune's end wins: at 0.005 s the second tune waits
  // until 0.01, at 0.51 s it starts at once.
  const double end = static_cast<double>(tone.size()) / 48000;
  // (where the clock is at the next write, where that write is scheduled)
  const std::vector<std::pair<double, double>> cases = {{end / 2, end}, {end + 0.5, end + 0.5}};
  for (const auto& [at, when] : cases) {
    Rig rig;
    rig.sink->write(tone);
    rig.sink->idle();
    rig.context->seconds = at;
    EXPECT_EQ(rig.sink->sounding(), at < end);
    rig.sink->write(tone);
    rig.sink->idle();
    ASSERT_EQ(rig.context->scheduled.size(), 2U);
    EXPECT_DOUBLE_EQ(rig.context->scheduled[1].when, when) << "clock at " << at;
  }
}

TEST(WebAudioSink, ADrainSilencesTheContextAndTheNextTuneStartsNow) {
  Rig rig;
  rig.sink->write(tone);
  rig.sink->idle();
  rig.sink->write(tone);  // not yet scheduled: dropped too
  rig.sink->drain();
  EXPECT_FALSE(rig.sink->sounding());
  EXPECT_EQ(rig.context->asked.back(), "silence");
  // The dropped tune would have run until 0.01 s; an end time kept across the drain would put the
  // next one there instead of at 0.001.
  rig.context->seconds = 0.001;
  rig.sink->write(tone);
  rig.sink->idle();
  // The first and third writes; the second never reached the context.
  ASSERT_EQ(rig.context->scheduled.size(), 2U);
  EXPECT_EQ(rig.context->scheduled[1].when, 0.001);
}

TEST(WebAudioSink, ItsClockSleepsOnlyWhileTheContextRuns) {
  Rig rig;
  rig.context->seconds = 1.0;
  rig.sink->sleepUntil(rig.sink->now() + std::chrono::microseconds(2500));
  EXPECT_EQ(rig.context->sleeps, 1);
  EXPECT_GE(rig.context->seconds, 1.0025) << "whole milliseconds, rounded up";
  rig.sink->sleepUntil(rig.sink->now() - std::chrono::milliseconds(1));
  EXPECT_EQ(rig.context->sleeps, 1) << "a time gone by is not slept for";
  // Without this check a wait on a stopped clock could never end.
  rig.context->isRunning = false;
  rig.sink->sleepUntil(rig.sink->now() + std::chrono::milliseconds(5));
  EXPECT_EQ(rig.context->sleeps, 1) << "a clock that stands still is not slept on";
}

}  // namespace
}  // namespace platform
