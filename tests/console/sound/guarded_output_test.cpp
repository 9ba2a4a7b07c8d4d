// The guarded device under the tune player, on a fake device whose open and
// writes the test holds back, and a clock the test moves: a device that
// stops taking samples, fails or never opens is given up after the limit,
// and the queue plays on in paced silence with its rules unchanged, until the
// first tune after the backoff makes the device again; a device that opens
// late is closed; a healthy one gets every call, on a thread of its own that
// ran the start hook.
#include "console/sound/guarded_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "console/sound/queued_tune_player.h"
#include "console/sound/sound_output.h"
#include "support/manual_sound_clock.h"
#include "support/recording_output.h"
#include "support/render_parts.h"
#include "support/sound_test_peer.h"
#include "support/time_limit.h"

namespace sound {
namespace {

using fakes::ManualSoundClock;
using fakes::readyWithin;
using fakes::RecordingOutput;
using fakes::withinTimeLimit;

using namespace std::chrono_literals;

constexpr const char* firstErrorTune = "MB o4 L64 C<GE-C";
constexpr const char* lastErrorTune = "MB o1 L16 C<C4";
constexpr auto giveUpAfter = GuardedOutput::giveUpAfter;
constexpr auto retryAfter = GuardedOutput::retryAfter;

double secondsOf(const char* tune, int times = 1) {
  TuneSettings settings;
  std::vector<TunePart> parts;
  for (int i = 0; i < times; ++i) readTune(tune, settings, parts);
  long long ticks = 0;
  for (const TunePart& p : parts) ticks += p.ticks;
  return static_cast<double>(ticks) * 2048.0 / 1193182;
}

double seconds(Clock::Time t) {
  return std::chrono::duration<double>(t).count();
}

std::uint64_t samplesOf(const char* tune) {
  return totalSamples(partsOf({tune}), playbackRate);
}

// What the test and the device's thread share; the fake device and its
// factory hold it by shared_ptr, as the device's thread may outlive the test.
struct DeviceSide {
  RecordingOutput recording;  // the device's samples; its limit holds writes back
  unsigned rate = playbackRate;
  bool missing = false;                            // the factory finds no device
  std::atomic<std::size_t> failsAfter = SIZE_MAX;  // frames taken before the device fails
  std::atomic<bool> noThreads = false;             // no thread can be made

  std::mutex mutex;
  std::condition_variable changed;
  bool openHeld = false;  // the factory waits until this is cleared
  int openings = 0;       // factory calls begun
  bool closed = false;    // the device made was destroyed
  int threadsEnded = 0;   // device threads that have run to their end
  std::thread::id openedOn;
  std::thread::id hookRanOn;

  void releaseOpen() {
    std::lock_guard lock(mutex);
    openHeld = false;
    changed.notify_all();
  }
  template <typename Predicate>
  bool waitUntil(std::chrono::milliseconds limit, Predicate done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, done);
  }
};

class FakeDevice final : public SoundOutput {
 public:
  explicit FakeDevice(std::shared_ptr<DeviceSide> side) : side_(std::move(side)) {}
  ~FakeDevice() override {
    std::lock_guard lock(side_->mutex);
    side_->closed = true;
    side_->changed.notify_all();
  }
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  unsigned rate() const override { return side_->rate; }
  std::size_t periodFrames() const override { return playbackPeriodFrames; }
  void write(std::span<const std::int16_t> samples) override { side_->recording.write(samples); }
  void idle() override { side_->recording.idle(); }
  bool sounding() const override { return side_->recording.sounding(); }
  void drain() override { side_->recording.drain(); }
  void standBy() override { side_->recording.standBy(); }
  bool failed() const override { return side_->recording.samples().size() >= side_->failsAfter; }

 private:
  std::shared_ptr<DeviceSide> side_;
};

GuardedOutput::Factory factoryOf(const std::shared_ptr<DeviceSide>& side) {
  return [side]() -> std::unique_ptr<SoundOutput> {
    std::unique_lock lock(side->mutex);
    ++side->openings;
    side->openedOn = std::this_thread::get_id();
    side->changed.notify_all();
    side->changed.wait(lock, [&] { return !side->openHeld; });
    if (side->missing) return nullptr;
    return std::make_unique<FakeDevice>(side);
  };
}

// The player on a guarded fake device. Whatever the test held back is let
// go at the end, so that the device's thread can finish.
struct GuardedPlayer {
  GuardedPlayer() : side(std::make_shared<DeviceSide>()) {}
  void start() {
    auto owned = std::make_unique<GuardedOutput>(
        factoryOf(side),
        [s = side](std::function<void()> body) {
          if (s->noThreads) throw std::system_error(EAGAIN, std::generic_category());
          return std::thread([s, body = std::move(body)] {
            {
              std::lock_guard lock(s->mutex);
              s->hookRanOn = std::this_thread::get_id();
            }
            body();
            std::lock_guard lock(s->mutex);
            ++s->threadsEnded;
            s->changed.notify_all();
          });
        },
        clock);
    output = owned.get();
    player = std::make_unique<QueuedTunePlayer>(std::move(owned), clock);
  }
  // Plays a tune and waits until it has been played out.
  void playOut(const char* tune) {
    player->playTune(tune);
    TestPeer::queue(*player).waitUntilPlayedOut();
  }
  int openings() {
    std::lock_guard lock(side->mutex);
    return side->openings;
  }
  ~GuardedPlayer() {
    side->recording.removeLimit();
    side->releaseOpen();
  }
  GuardedPlayer(const GuardedPlayer&) = delete;
  GuardedPlayer& operator=(const GuardedPlayer&) = delete;

  std::shared_ptr<DeviceSide> side;
  ManualSoundClock clock;
  GuardedOutput* output = nullptr;
  std::unique_ptr<QueuedTunePlayer> player;
};

// More parts than the queue holds: the program waits for room, as before.
constexpr int tunesInARow = 6;

TEST(GuardedOutput, ADeviceThatStopsTakingSamplesIsGivenUpAndMadeAgainAfterTheBackoff) {
  withinTimeLimit("stalled write", 60s, [] {
    GuardedPlayer p;
    const std::uint64_t taken = 2 * playbackPeriodFrames;
    p.side->recording.limitTo(taken);  // and no more until the test says so
    p.start();
    const Clock::Time start = p.clock.now();
    auto program = std::async(std::launch::async, [&] {
      for (int i = 0; i < tunesInARow; ++i) p.player->playTune(lastErrorTune);
    });
    ASSERT_TRUE(p.side->recording.waitUntilHeldBack(10s));
    ASSERT_TRUE(readyWithin(program, 10s)) << "24 parts waited for room";
    // Playback waits for the write the device is stuck in, up to the limit.
    ASSERT_TRUE(p.clock.waitUntilWaiting(1, 10s));
    p.clock.advance(giveUpAfter - 1ms);
    ASSERT_TRUE(p.clock.waitUntilWaiting(1, 10s));
    EXPECT_FALSE(TestPeer::silent(*p.output)) << "given up before the limit";
    p.clock.advance(1ms);
    TestPeer::queue(*p.player).waitUntilPlayedOut();

    EXPECT_TRUE(TestPeer::silent(*p.output));
    EXPECT_EQ(p.side->recording.samples().size(), taken);
    // The limit, then the rest of the tunes at their pace: all but the
    // blocks the device took and the one it was stuck on.
    const double rest =
        secondsOf(lastErrorTune, tunesInARow) - 3.0 * playbackPeriodFrames / playbackRate;
    EXPECT_NEAR(seconds(p.clock.now() - start), seconds(giveUpAfter) + rest, 0.001);

    // Before the backoff has run out, tunes go to the silence too, at their pace.
    const Clock::Time again = p.clock.now();
    p.playOut(lastErrorTune);
    EXPECT_NEAR(seconds(p.clock.now() - again), secondsOf(lastErrorTune), 0.001);
    EXPECT_EQ(p.side->recording.samples().size(), taken);
    EXPECT_EQ(p.openings(), 1);

    // The stuck write returns at last, and the device is closed; after the
    // backoff the next tune makes a new one and is heard whole.
    p.side->recording.removeLimit();
    EXPECT_TRUE(p.side->waitUntil(10s, [&] { return p.side->closed && p.side->threadsEnded == 1; }))
        << "the stuck device kept";
    p.clock.advance(retryAfter);
    p.playOut(firstErrorTune);
    EXPECT_FALSE(TestPeer::silent(*p.output));
    EXPECT_EQ(p.openings(), 2);
    EXPECT_EQ(p.side->recording.samples().size(),
              taken + playbackPeriodFrames + samplesOf(firstErrorTune));
  });
}

// The end of the program while playback is stuck in the device: the end
// action's own limit holds, and the player can still be taken down.
TEST(GuardedOutput, TheEndActionKeepsItsLimitWhileTheDeviceIsStuck) {
  withinTimeLimit("end while stuck", 60s, [] {
    GuardedPlayer p;
    p.side->recording.limitTo(playbackPeriodFrames);
    p.start();
    p.player->playTune(lastErrorTune);
    ASSERT_TRUE(p.side->recording.waitUntilHeldBack(10s));
    auto ending = std::async(std::launch::async, [&] { p.player->endAction()(); });
    // Playback waits for the device, the end action for playback.
    ASSERT_TRUE(p.clock.waitUntilWaiting(2, 10s));
    p.clock.advance(QueuedTunePlayer::silenceLimit - 1ms);
    ASSERT_TRUE(p.clock.waitUntilWaiting(2, 10s));
    EXPECT_FALSE(readyWithin(ending, 0ms)) << "the end action gave up before its limit";
    p.clock.advance(1ms);
    ASSERT_TRUE(readyWithin(ending, 10s)) << "the end action outlasted its limit";
    EXPECT_EQ(TestPeer::size(TestPeer::queue(*p.player)), 0u);
    auto destroying = std::async(std::launch::async, [&] { p.player.reset(); });
    p.clock.advance(giveUpAfter);
    EXPECT_TRUE(readyWithin(destroying, 10s)) << "taking the player down waits for the device";
  });
}

// An open that never returns holds up neither the start nor the program:
// nothing opens before the first tune; the parts queued meanwhile wait for
// the open, which is given up after the limit, and are then paced in
// silence. The device that opens at last is closed unused, and the first
// tune after the backoff opens one again.
TEST(GuardedOutput, AnOpenThatDoesNotReturnIsGivenUpAndALateDeviceClosed) {
  withinTimeLimit("stalled open", 60s, [] {
    GuardedPlayer p;
    p.side->openHeld = true;
    p.start();
    EXPECT_EQ(p.openings(), 0) << "opened before the first tune";
    EXPECT_FALSE(TestPeer::started(*p.player));
    const Clock::Time start = p.clock.now();
    auto program = std::async(std::launch::async, [&] {
      for (int i = 0; i < tunesInARow; ++i) p.player->playTune(firstErrorTune);
    });
    ASSERT_TRUE(p.side->waitUntil(10s, [&] { return p.side->openings == 1; }));
    // Playback waits for the open, the program for room: 48 parts.
    ASSERT_TRUE(p.clock.waitUntilWaiting(2, 10s));
    p.clock.advance(giveUpAfter);
    ASSERT_TRUE(readyWithin(program, 30s));
    TestPeer::queue(*p.player).waitUntilPlayedOut();
    EXPECT_TRUE(TestPeer::silent(*p.output));
    // The open's limit, then every part but the first block's at its pace.
    EXPECT_NEAR(seconds(p.clock.now() - start),
                seconds(giveUpAfter) + secondsOf(firstErrorTune, tunesInARow) -
                    static_cast<double>(playbackPeriodFrames) / playbackRate,
                0.001);

    p.side->releaseOpen();
    EXPECT_TRUE(p.side->waitUntil(10s, [&] { return p.side->closed && p.side->threadsEnded == 1; }))
        << "a late device kept";
    EXPECT_EQ(p.side->recording.samples().size(), 0u);
    EXPECT_EQ(p.openings(), 1);

    p.clock.advance(retryAfter);
    p.playOut(firstErrorTune);
    EXPECT_FALSE(TestPeer::silent(*p.output));
    EXPECT_EQ(p.openings(), 2);
    EXPECT_EQ(p.side->recording.samples().size(), samplesOf(firstErrorTune));
  });
}

// Devices the output will not use: none found, or one at another rate than
// playback renders at. Either way the first tune plays in paced silence and
// nothing waits for the limit.
TEST(GuardedOutput, ADeviceMissingOrAtAnotherRateLeavesPacedSilence) {
  struct Case {
    const char* what;
    bool missing;
    unsigned rate;
  };
  for (const Case& c : {Case{"missing", true, playbackRate}, Case{"at 44.1 kHz", false, 44100}}) {
    withinTimeLimit(c.what, 60s, [&] {
      GuardedPlayer p;
      p.side->missing = c.missing;
      p.side->rate = c.rate;
      p.start();
      const Clock::Time start = p.clock.now();
      p.playOut(lastErrorTune);
      EXPECT_TRUE(TestPeer::silent(*p.output)) << c.what;
      EXPECT_NEAR(seconds(p.clock.now() - start), secondsOf(lastErrorTune), 0.001) << c.what;
      EXPECT_EQ(p.side->recording.samples().size(), 0u) << c.what;
      if (!c.missing) {
        EXPECT_TRUE(p.side->waitUntil(10s, [&] { return p.side->closed; })) << c.what;
      }
    });
  }
}

// A device that fails while it plays (ALSA cannot recover it, the sound
// server has gone): the rest of the tune and the tunes after it are paced
// in silence, and the device is closed. The first tune once the backoff has
// run out makes the device again.
TEST(GuardedOutput, ADeviceThatFailsLeavesPacedSilenceUntilTheBackoffHasRunOut) {
  withinTimeLimit("failed device", 60s, [] {
    GuardedPlayer p;
    p.side->failsAfter = playbackPeriodFrames;
    p.start();
    const Clock::Time start = p.clock.now();
    p.player->playTune(lastErrorTune);
    p.playOut(lastErrorTune);
    EXPECT_TRUE(TestPeer::silent(*p.output));
    EXPECT_EQ(p.side->recording.samples().size(), 512u);
    // The block the device took before it failed may be paced again.
    EXPECT_GE(seconds(p.clock.now() - start),
              secondsOf(lastErrorTune, 2) -
                  static_cast<double>(playbackPeriodFrames) / playbackRate - 0.001);
    EXPECT_LE(seconds(p.clock.now() - start), secondsOf(lastErrorTune, 2) + 0.001);
    EXPECT_TRUE(p.side->waitUntil(10s, [&] { return p.side->closed && p.side->threadsEnded == 1; }))
        << "the failed device kept";

    // Within the backoff: silence, and no new device.
    p.playOut(firstErrorTune);
    EXPECT_EQ(p.openings(), 1);
    EXPECT_EQ(p.side->recording.samples().size(), 512u);

    // After it, the device works again.
    p.side->failsAfter = SIZE_MAX;
    p.clock.advance(retryAfter);
    p.playOut(firstErrorTune);
    EXPECT_FALSE(TestPeer::silent(*p.output));
    EXPECT_EQ(p.openings(), 2);
    EXPECT_EQ(p.side->recording.samples().size(), playbackPeriodFrames + samplesOf(firstErrorTune));
  });
}

// A device that works: every sample and call reaches it, made and used on a
// thread that is not the program's and ran the start hook first; it is
// closed when the output goes.
TEST(GuardedOutput, AHealthyDeviceGetsEveryCallOnAThreadOfItsOwn) {
  withinTimeLimit("healthy device", 60s, [] {
    GuardedPlayer p;
    p.start();
    p.playOut(firstErrorTune);
    p.playOut(lastErrorTune);
    EXPECT_FALSE(TestPeer::silent(*p.output));
    const auto heard = p.side->recording.samples();
    EXPECT_EQ(heard.size(), totalSamples(partsOf({firstErrorTune, lastErrorTune}), playbackRate));
    EXPECT_EQ(p.side->recording.idles(), 2);
    p.player->endAction()();
    EXPECT_EQ(p.side->recording.drains().size(), 1u);
    {
      std::lock_guard lock(p.side->mutex);
      EXPECT_EQ(p.side->openings, 1);
      EXPECT_EQ(p.side->hookRanOn, p.side->openedOn) << "the hook ran on another thread";
      EXPECT_NE(p.side->openedOn, std::this_thread::get_id());
      EXPECT_NE(p.side->openedOn, std::thread::id{});
    }
    p.player.reset();
    std::lock_guard lock(p.side->mutex);
    EXPECT_TRUE(p.side->closed) << "the device outlived the output";
  });
}

// A stand-by closes the device; the next tune makes it anew, on the same
// thread, so that a device that is gone by then (or another, a sound
// server started since) is what the factory finds now.
TEST(GuardedOutput, AStandByClosesTheDeviceAndTheNextTuneMakesItAnew) {
  withinTimeLimit("stand-by", 60s, [] {
    GuardedPlayer p;
    p.start();
    p.playOut(firstErrorTune);
    ASSERT_TRUE(p.clock.waitUntilWaiting(1, 10s));
    p.clock.advance(QueuedTunePlayer::defaultStandByAfter);
    EXPECT_TRUE(p.side->waitUntil(10s, [&] { return p.side->closed; })) << "kept while standing by";
    p.playOut(firstErrorTune);
    EXPECT_FALSE(TestPeer::silent(*p.output));
    EXPECT_EQ(p.openings(), 2);
    EXPECT_EQ(p.side->recording.samples().size(), 2 * samplesOf(firstErrorTune));
    {
      std::lock_guard lock(p.side->mutex);
      p.side->closed = false;
      p.side->missing = true;
    }
    ASSERT_TRUE(p.clock.waitUntilWaiting(1, 10s));
    p.clock.advance(QueuedTunePlayer::defaultStandByAfter);
    EXPECT_TRUE(p.side->waitUntil(10s, [&] { return p.side->closed; }));
    const Clock::Time start = p.clock.now();
    p.playOut(lastErrorTune);
    EXPECT_TRUE(TestPeer::silent(*p.output)) << "a device gone during the stand-by";
    EXPECT_NEAR(seconds(p.clock.now() - start), secondsOf(lastErrorTune), 0.001);
  });
}

// However long a device stalls, one thread at most is stuck in it: a retry
// while the thread of the device given up is still stuck in its open or in
// a write makes no new device, and the tunes go on in paced silence; once
// that thread has closed the device and ended, the next retry makes one.
TEST(GuardedOutput, AtMostOneThreadIsStuckInADeviceHoweverLongItStalls) {
  struct Case {
    const char* what;
    bool openStuck;  // else a write is
  };
  for (const Case& c : {Case{"stuck open", true}, Case{"stuck write", false}}) {
    withinTimeLimit(c.what, 60s, [&] {
      GuardedPlayer p;
      p.side->openHeld = c.openStuck;
      if (!c.openStuck) p.side->recording.limitTo(playbackPeriodFrames);
      p.start();
      p.player->playTune(lastErrorTune);
      if (c.openStuck) {
        ASSERT_TRUE(p.side->waitUntil(10s, [&] { return p.side->openings == 1; })) << c.what;
      } else {
        ASSERT_TRUE(p.side->recording.waitUntilHeldBack(10s)) << c.what;
      }
      ASSERT_TRUE(p.clock.waitUntilWaiting(1, 10s)) << c.what;
      p.clock.advance(giveUpAfter);
      TestPeer::queue(*p.player).waitUntilPlayedOut();
      ASSERT_TRUE(TestPeer::silent(*p.output)) << c.what;
      for (int retry = 0; retry < 4; ++retry) {
        p.clock.advance(retryAfter);
        const Clock::Time before = p.clock.now();
        p.playOut(firstErrorTune);
        EXPECT_TRUE(TestPeer::silent(*p.output)) << c.what << ", retry " << retry;
        EXPECT_NEAR(seconds(p.clock.now() - before), secondsOf(firstErrorTune), 0.001) << c.what;
        EXPECT_EQ(p.openings(), 1) << c.what << ": a new device beside the stuck one";
      }
      p.side->recording.removeLimit();
      p.side->releaseOpen();
      EXPECT_TRUE(p.side->waitUntil(10s, [&] {
        return p.side->closed && p.side->threadsEnded == 1;
      })) << c.what;
      const std::size_t heard = p.side->recording.samples().size();
      p.clock.advance(retryAfter);
      p.playOut(firstErrorTune);
      EXPECT_FALSE(TestPeer::silent(*p.output)) << c.what;
      EXPECT_EQ(p.openings(), 2) << c.what;
      EXPECT_EQ(p.side->recording.samples().size(), heard + samplesOf(firstErrorTune)) << c.what;
    });
  }
}

// A thread that cannot be made (the process at its limit of threads or of
// memory) is a missing device: paced silence, no exception, and the first
// tune after the backoff tries again.
TEST(GuardedOutput, ADeviceThreadThatCannotBeMadeLeavesPacedSilence) {
  withinTimeLimit("no thread", 60s, [] {
    GuardedPlayer p;
    p.side->noThreads = true;
    p.start();
    const Clock::Time start = p.clock.now();
    p.playOut(lastErrorTune);
    EXPECT_TRUE(TestPeer::silent(*p.output));
    EXPECT_NEAR(seconds(p.clock.now() - start), secondsOf(lastErrorTune), 0.001);
    EXPECT_EQ(p.openings(), 0);

    p.side->noThreads = false;
    p.clock.advance(retryAfter);
    p.playOut(firstErrorTune);
    EXPECT_FALSE(TestPeer::silent(*p.output));
    EXPECT_EQ(p.side->recording.samples().size(), samplesOf(firstErrorTune));
  });
}

}  // namespace
}  // namespace sound
