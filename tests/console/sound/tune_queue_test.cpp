// The tune queue with playback stepped by hand, sample by sample: when the
// program's appends wait, when they are released, and how tunes follow each
// other. Only the appends that must wait run on a thread of their own.
#include "console/sound/tune_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "console/sound/synth.h"
#include "support/render_parts.h"
#include "support/sound_test_peer.h"
#include "support/time_limit.h"

namespace sound {
namespace {

using fakes::readyWithin;
using fakes::withinTimeLimit;

using namespace std::chrono_literals;

constexpr unsigned rate = 48000;

std::vector<TunePart> distinctParts(int count, int firstHz) {
  std::vector<TunePart> parts;
  for (int i = 0; i < count; ++i) parts.push_back({firstHz + i, 2});
  return parts;
}

void step(Synth& synth, TuneQueue& queue, std::size_t samples) {
  std::vector<std::int16_t> block(samples);
  synth.render(block, queue);
}

TEST(TuneQueue, ThirtyEightWaitAndTheNextAppendWaitsForTheSoundingPartToEnd) {
  withinTimeLimit("queue release", 20s, [] {
    TuneQueue queue;
    Synth synth(rate);
    const TunePart sounding{440, 15};
    queue.append(std::vector<TunePart>{sounding});
    step(synth, queue, 1);  // it sounds, and has left the queue
    ASSERT_EQ(TestPeer::size(queue), 0u);

    // 38 appends never wait.
    const auto waiting = distinctParts(38, 100);
    auto filling = std::async(std::launch::async, [&] { queue.append(waiting); });
    ASSERT_TRUE(readyWithin(filling, 5s)) << "appending 38 parts waited";
    ASSERT_EQ(TestPeer::size(queue), 38u);

    // The 39th waits...
    const TunePart last{999, 3};
    auto extra = std::async(std::launch::async, [&] { queue.append(std::vector<TunePart>{last}); });
    ASSERT_TRUE(TestPeer::waitUntilAppendWaits(queue, 5s)) << "the 39th append did not wait";
    // ...through the last sample of the sounding part...
    const std::size_t end = samplesFor(15, rate);
    step(synth, queue, end - 1 - static_cast<std::size_t>(synth.position()));
    ASSERT_EQ(synth.position(), end - 1);
    EXPECT_FALSE(readyWithin(extra, 0ms)) << "released before the sounding part ended";
    EXPECT_EQ(TestPeer::size(queue), 38u);
    // ...and is let through when the next part starts.
    step(synth, queue, 2);
    ASSERT_TRUE(readyWithin(extra, 5s)) << "not released when the next part started";
    EXPECT_EQ(TestPeer::size(queue), 38u);

    // Everything follows in order.
    std::vector<TunePart> taken;
    while (const auto t = queue.take()) taken.push_back(t->part);
    std::vector<TunePart> expected(waiting.begin() + 1, waiting.end());
    expected.push_back(last);
    EXPECT_EQ(taken, expected);
  });
}

TEST(TuneQueue, AnAppendIntoAnIdleFullQueueIsReleasedByTheFirstPart) {
  withinTimeLimit("idle queue release", 20s, [] {
    TuneQueue queue;
    Synth synth(rate);
    queue.append(distinctParts(38, 200));
    auto extra =
        std::async(std::launch::async, [&] { queue.append(std::vector<TunePart>{{300, 1}}); });
    ASSERT_TRUE(TestPeer::waitUntilAppendWaits(queue, 5s));
    EXPECT_FALSE(readyWithin(extra, 0ms));
    step(synth, queue, 1);
    EXPECT_TRUE(readyWithin(extra, 5s));
  });
}

TEST(TuneQueue, ATuneQueuedWhileAnotherSoundsFollowsOnTheNextSample) {
  TuneQueue queue;
  Synth synth(rate);
  const std::vector<TunePart> first = {{1047, 15}, {0, 1}, {784, 15}, {0, 1}};
  const std::vector<TunePart> second = {{131, 64}, {0, 9}, {65, 262}, {0, 37}};
  queue.append(first);
  std::vector<std::int16_t> heard(300);
  synth.render(heard, queue);
  queue.append(second);  // the first is still sounding
  std::vector<std::int16_t> rest(60000);
  synth.render(rest, queue);
  heard.insert(heard.end(), rest.begin(), rest.end());

  std::vector<TunePart> both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(heard, renderParts(both, rate, 0, heard.size()));
  // The second tune's first tone starts exactly where the first tune's tick total ends.
  const std::size_t joint = samplesFor(32, rate);
  EXPECT_EQ(heard[joint - 1], 0) << "the first tune's closing silence";
  EXPECT_NE(heard[joint], 0) << "the second tune's first sample";
}

}  // namespace
}  // namespace sound
