// The tune player with its playback thread, on the recording and the null
// output and a clock moved by hand: what is heard, when playTune returns,
// when the output stands by, and the end action.
#include "console/sound/queued_tune_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "console/sound/null_output.h"
#include "console/sound/sound_output.h"
#include "support/manual_sound_clock.h"
#include "support/recording_output.h"
#include "support/render_parts.h"
#include "support/sound_test_peer.h"
#include "support/time_limit.h"
#include "support/world.h"

namespace sound {
namespace {

using fakes::ManualSoundClock;
using fakes::readyWithin;
using fakes::RecordingOutput;
using fakes::withinTimeLimit;

using namespace std::chrono_literals;

constexpr const char* firstErrorTune = "MB o4 L64 C<GE-C";
constexpr const char* lastErrorTune = "MB o1 L16 C<C4";

// The clock moves only when a test moves it, so the output stands by only
// when a test says so.
struct RecordingPlayer {
  explicit RecordingPlayer(
      std::chrono::milliseconds standByAfter = QueuedTunePlayer::defaultStandByAfter) {
    auto owned = std::make_unique<RecordingOutput>();
    output = owned.get();
    output->limitTo(0);  // playback waits at its first block until a test lets it go
    player = std::make_unique<QueuedTunePlayer>(std::move(owned), clock, standByAfter);
  }
  ManualSoundClock clock;
  RecordingOutput* output;
  std::unique_ptr<QueuedTunePlayer> player;
};

TEST(TunePlayback, TunesPlayedBackToBackSoundAsOneRunOfParts) {
  withinTimeLimit("back to back", 20s, [] {
    RecordingPlayer p;
    p.player->playTune(lastErrorTune);
    p.player->playTune(lastErrorTune);
    p.player->playTune(firstErrorTune);
    p.output->removeLimit();
    TestPeer::queue(*p.player).waitUntilPlayedOut();
    const auto parts = partsOf({lastErrorTune, lastErrorTune, firstErrorTune});
    const std::uint64_t length = totalSamples(parts, playbackRate);
    const auto heard = p.output->samples();
    ASSERT_GE(heard.size(), length);
    EXPECT_EQ(heard, renderParts(parts, playbackRate, 0, heard.size()));
    // About 1.277 s for the two long tunes and 110 ms for the short one.
    EXPECT_NEAR(static_cast<double>(length) / playbackRate, 1.387, 0.002);
  });
}

// A wrong pick late in a tune, when the tune is written out and its tail
// is still being heard: nothing but the tune's own closing rest may stand
// between it and the next. Once the output has run dry, a tune starts afresh.
TEST(TunePlayback, ATuneQueuedWhileTheLastIsHeardFollowsItOnTheNextSample) {
  withinTimeLimit("gap between tunes", 20s, [] {
    RecordingPlayer p;
    p.output->removeLimit();
    p.player->playTune(firstErrorTune);
    TestPeer::queue(*p.player).waitUntilPlayedOut();
    const std::size_t firstEnd = totalSamples(partsOf({firstErrorTune}), playbackRate);
    EXPECT_EQ(p.output->samples().size(), firstEnd) << "written past the end of the last part";
    EXPECT_EQ(p.output->idles(), 1);

    // Still heard: follows on, in the same epoch, as if queued together.
    p.player->playTune(lastErrorTune);
    TestPeer::queue(*p.player).waitUntilPlayedOut();
    const auto both = partsOf({firstErrorTune, lastErrorTune});
    const std::size_t bothEnd = totalSamples(both, playbackRate);
    auto heard = p.output->samples();
    ASSERT_EQ(heard.size(), bothEnd);
    EXPECT_EQ(heard, renderParts(both, playbackRate, 0, bothEnd));
    // The first tune's closing rest of one tick, then the second's first tone.
    const std::size_t rest = firstEnd - samplesFor(16 * 3 + 15, playbackRate);
    EXPECT_EQ(rest, 82u);
    EXPECT_NE(heard[firstEnd - rest - 1], 0);
    for (std::size_t i = firstEnd - rest; i < firstEnd; ++i) ASSERT_EQ(heard[i], 0) << i;
    EXPECT_NE(heard[firstEnd], 0) << "the second tune's first sample";

    // Run dry: the next tune starts afresh, in an epoch of its own.
    p.output->runDry();
    p.player->playTune(firstErrorTune);
    TestPeer::queue(*p.player).waitUntilPlayedOut();
    heard = p.output->samples();
    EXPECT_EQ(p.output->freshStarts(), (std::vector<std::uint64_t>{0, bothEnd}));
    ASSERT_EQ(heard.size(), bothEnd + firstEnd);
    EXPECT_EQ(std::vector<std::int16_t>(heard.begin() + static_cast<std::ptrdiff_t>(bothEnd),
                                        heard.end()),
              renderParts(partsOf({firstErrorTune}), playbackRate, 0, firstEnd));
    EXPECT_EQ(p.output->idles(), 3);
  });
}

// The output lets go of the device once nothing has sounded for a while
// after a tune, once each time: after that, and before the first tune, when
// there is no playback thread at all, playback waits without a timeout.
// Tunes closer together keep it; the next tune after it stood by takes it up
// again and plays whole.
TEST(TunePlayback, TheOutputStandsByOnceNothingHasSoundedForAWhile) {
  withinTimeLimit("standing by", 20s, [] {
    const auto standByAfter = 300ms;
    RecordingPlayer p(standByAfter);
    p.output->removeLimit();
    p.clock.advance(900ms);
    EXPECT_FALSE(TestPeer::started(*p.player)) << "a playback thread before the first tune";
    EXPECT_EQ(p.clock.waiting(), 0u);

    p.player->playTune(firstErrorTune);
    TestPeer::queue(*p.player).waitUntilPlayedOut();
    ASSERT_TRUE(p.clock.waitUntilWaiting(1, 5s));
    p.clock.advance(standByAfter - 1ms);
    ASSERT_TRUE(p.clock.waitUntilWaiting(1, 5s));
    p.player->playTune(firstErrorTune);  // within the time: the device stays
    TestPeer::queue(*p.player).waitUntilPlayedOut();
    const std::size_t end = p.output->samples().size();
    ASSERT_TRUE(p.clock.waitUntilWaiting(1, 5s));
    p.clock.advance(standByAfter - 1ms);
    ASSERT_TRUE(p.clock.waitUntilWaiting(1, 5s));
    EXPECT_EQ(p.output->standBys(), (std::vector<std::uint64_t>{}));
    p.clock.advance(1ms);
    ASSERT_TRUE(p.output->waitUntilStoodBy(1, 5s)) << "not after the tunes";
    EXPECT_EQ(p.output->standBys(), (std::vector<std::uint64_t>{end}));
    ASSERT_TRUE(p.clock.waitUntilWaiting(1, 5s));
    p.clock.advance(900ms);
    ASSERT_TRUE(p.clock.waitUntilWaiting(1, 5s));
    EXPECT_EQ(p.output->standBys().size(), 1u) << "stood by again after the tunes";

    p.player->playTune(lastErrorTune);
    TestPeer::queue(*p.player).waitUntilPlayedOut();
    const auto heard = p.output->samples();
    const auto parts = partsOf({lastErrorTune});
    ASSERT_EQ(heard.size(), end + totalSamples(parts, playbackRate));
    EXPECT_EQ(
        std::vector<std::int16_t>(heard.begin() + static_cast<std::ptrdiff_t>(end), heard.end()),
        renderParts(parts, playbackRate, 0, heard.size() - end));
    EXPECT_EQ(p.output->freshStarts().back(), end);
  });
}

TEST(TunePlayback, BackgroundTunesReturnAtOnceAndForegroundOnesWhenPlayedOut) {
  withinTimeLimit("foreground", 20s, [] {
    RecordingPlayer p;
    // Background: returns while playback is held at its first block.
    p.player->playTune(firstErrorTune);
    EXPECT_TRUE(TestPeer::settings(*p.player).background);

    RecordingPlayer q;
    EXPECT_FALSE(TestPeer::settings(*q.player).background);
    auto foreground = std::async(std::launch::async, [&] { q.player->playTune("L64 C"); });
    ASSERT_TRUE(q.output->waitUntilHeldBack(5s));
    EXPECT_FALSE(readyWithin(foreground, 0ms)) << "returned before the note sounded";
    q.output->removeLimit();
    ASSERT_TRUE(readyWithin(foreground, 5s));
    EXPECT_GE(q.output->samples().size(), totalSamples(partsOf({"L64 C"}), playbackRate));
    p.output->removeLimit();
  });
}

TEST(TunePlayback, EndProgramCutsASoundingTuneAtOnce) {
  withinTimeLimit("end action", 20s, [] {
    RecordingPlayer p;
    fakes::World world;
    world.console.registerEndAction(p.player->endAction());
    p.player->playTune(lastErrorTune);
    const std::size_t block = p.output->periodFrames();
    p.output->limitTo(3 * block);
    ASSERT_TRUE(p.output->waitUntilRecorded(3 * block, 5s));
    ASSERT_TRUE(p.output->waitUntilHeldBack(5s));  // the fourth block is rendered and waits

    auto ending = std::async(std::launch::async, [&] {
      try {
        world.console.endProgram();
      } catch (const fakes::ProgramEnded&) {
      }
    });
    ASSERT_TRUE(TestPeer::waitUntilInterrupted(TestPeer::queue(*p.player), 5s));
    // Playback finishes the write it is in, ramps the tone down and waits
    // for the output to play out.
    p.output->removeLimit();
    ASSERT_TRUE(readyWithin(ending, 5s));
    const auto after = p.output->samples();
    ASSERT_EQ(p.output->drains().size(), 1u);
    EXPECT_EQ(p.output->drains()[0], after.size());
    EXPECT_EQ(TestPeer::size(TestPeer::queue(*p.player)), 0u);
    EXPECT_FALSE(TestPeer::playing(TestPeer::queue(*p.player)));
    // Of the tune, a ramp of at most 2 ms after the cut, and nothing more.
    EXPECT_EQ(fakes::rampFault(after, 4 * block, 96, toneAmplitude), "");

    // The player still plays what comes after.
    p.player->playTune(firstErrorTune);
    TestPeer::queue(*p.player).waitUntilPlayedOut();
    EXPECT_GT(p.output->samples().size(), 4 * block);
  });
}

// Hands everything on to a recording output that outlives the player.
class Forwarding : public SoundOutput {
 public:
  explicit Forwarding(RecordingOutput& to) : to_(to) {}
  unsigned rate() const override { return to_.rate(); }
  std::size_t periodFrames() const override { return to_.periodFrames(); }
  void write(std::span<const std::int16_t> samples) override { to_.write(samples); }
  void idle() override { to_.idle(); }
  bool sounding() const override { return to_.sounding(); }
  void drain() override { to_.drain(); }
  void standBy() override { to_.standBy(); }

 private:
  RecordingOutput& to_;
};

TEST(TunePlayback, DestroyingThePlayerStopsTheSoundingNote) {
  withinTimeLimit("destruction", 20s, [] {
    RecordingOutput recording;
    const std::size_t block = recording.periodFrames();
    recording.limitTo(2 * block);
    auto player = std::make_unique<QueuedTunePlayer>(std::make_unique<Forwarding>(recording));
    player->playTune("MB O0 L1 C");  // 1.8 s of tone
    ASSERT_TRUE(recording.waitUntilHeldBack(5s));
    TuneQueue& queue = TestPeer::queue(*player);  // lives until the playback thread has ended
    auto destroying = std::async(std::launch::async, [&] { player.reset(); });
    ASSERT_TRUE(TestPeer::waitUntilInterrupted(queue, 5s));
    recording.removeLimit();
    ASSERT_TRUE(readyWithin(destroying, 5s));
    // The block in flight and a ramp, then silence: not the rest of the note.
    const auto heard = recording.samples();
    EXPECT_EQ(fakes::rampFault(heard, 3 * block, 96, toneAmplitude), "");
    EXPECT_EQ(recording.drains(), (std::vector<std::uint64_t>{heard.size()}));
  });
}

// Notes, on the output's first use, which thread it is on and whether the
// thread's set-up had already run there.
class FirstUseNoting final : public Forwarding {
 public:
  explicit FirstUseNoting(RecordingOutput& to) : Forwarding(to) {}
  unsigned rate() const override {
    std::call_once(noted_, [this] {
      thread = std::this_thread::get_id();
      setUpHadRun = setUpThread == thread;
    });
    return Forwarding::rate();
  }

  std::thread::id setUpThread;  // set by the set-up
  mutable std::thread::id thread;
  mutable bool setUpHadRun = false;

 private:
  mutable std::once_flag noted_;
};

// Where the program sets up what a thread that runs the device's code needs
// (its signal mask and an alternate signal stack): around the playback
// thread, started at the first tune, before it touches the output.
TEST(TunePlayback, ThePlaybackThreadIsStartedAtTheFirstTuneAndSetUpBeforeTheOutput) {
  withinTimeLimit("thread set-up", 20s, [] {
    RecordingOutput recording;
    auto owned = std::make_unique<FirstUseNoting>(recording);
    FirstUseNoting& noting = *owned;
    int starts = 0;
    ManualSoundClock clock;
    {
      QueuedTunePlayer player(std::move(owned), clock, QueuedTunePlayer::defaultStandByAfter,
                              [&](std::function<void()> body) {
                                ++starts;
                                return std::thread([&noting, body = std::move(body)] {
                                  noting.setUpThread = std::this_thread::get_id();
                                  body();
                                });
                              });
      EXPECT_EQ(starts, 0);
      player.playTune(firstErrorTune);
      TestPeer::queue(player).waitUntilPlayedOut();
      player.playTune(firstErrorTune);
      TestPeer::queue(player).waitUntilPlayedOut();
      EXPECT_EQ(starts, 1);
      EXPECT_TRUE(noting.setUpHadRun) << "the output was used before the set-up, or elsewhere";
      EXPECT_NE(noting.thread, std::this_thread::get_id());
      EXPECT_NE(noting.thread, std::thread::id{});
    }
  });
}

// A playback thread that cannot be made (the process at its limit of
// threads or of memory): no exception reaches the program, a tune, in the
// background or not, returns at once unheard, and the next tune tries again.
TEST(TunePlayback, APlaybackThreadThatCannotBeMadeLeavesTheTunesSilent) {
  withinTimeLimit("no playback thread", 20s, [] {
    RecordingOutput recording;
    ManualSoundClock clock;
    int refusals = 2;
    QueuedTunePlayer player(std::make_unique<Forwarding>(recording), clock,
                            QueuedTunePlayer::defaultStandByAfter, [&](std::function<void()> body) {
                              if (refusals > 0) {
                                --refusals;
                                throw std::system_error(EAGAIN, std::generic_category());
                              }
                              return std::thread(std::move(body));
                            });
    player.playTune(firstErrorTune);
    player.playTune("MF o4 L64 C");  // a tune the program would wait for
    EXPECT_FALSE(TestPeer::started(player));
    EXPECT_EQ(recording.samples().size(), 0u);
    EXPECT_EQ(clock.now(), Clock::Time(0)) << "waited for a tune nobody plays";
    player.playTune("MB " + std::string(firstErrorTune));
    TestPeer::queue(player).waitUntilPlayedOut();
    EXPECT_TRUE(TestPeer::started(player));
    EXPECT_EQ(recording.samples().size(), totalSamples(partsOf({firstErrorTune}), playbackRate));
  });
}

// Before the first tune there is no playback to answer: the end action
// does not wait for one, on a clock that never moves.
TEST(TunePlayback, TheEndActionBeforeAnyTuneReturnsAtOnce) {
  withinTimeLimit("end before any tune", 20s, [] {
    RecordingPlayer p;
    p.player->endAction()();
    EXPECT_FALSE(TestPeer::started(*p.player));
    EXPECT_EQ(p.output->drains().size(), 0u);
    p.output->removeLimit();
  });
}

TEST(TunePlayback, EndActionOutlivingThePlayerDoesNothing) {
  std::function<void()> action;
  {
    RecordingPlayer p;
    action = p.player->endAction();
    p.output->removeLimit();
  }
  // Reaches no freed memory (the address sanitizer run would show it).
  action();
}

TEST(TunePlayback, NullOutputTakesTheQueueAtTheSamePace) {
  withinTimeLimit("null output", 20s, [] {
    ManualSoundClock clock{std::chrono::seconds(100)};
    QueuedTunePlayer player(std::make_unique<NullOutput>(clock), clock);
    const int tunes = 12;  // more parts than the queue holds
    for (int i = 0; i < tunes; ++i) player.playTune(lastErrorTune);
    TestPeer::queue(player).waitUntilPlayedOut();
    // The clock has run for the tunes' length and no longer: nothing pads
    // the last block. Each time playback caught up with the program and fell
    // idle a new epoch began, whose end rounds down by less than a sample.
    const double seconds =
        static_cast<double>((clock.now() - std::chrono::seconds(100)).count()) / 1e9;
    const double tunesLength = tunes * 372 * 2048.0 / 1193182;
    EXPECT_GE(seconds, tunesLength - static_cast<double>(tunes) / playbackRate);
    EXPECT_LE(seconds, tunesLength);
  });
}

}  // namespace
}  // namespace sound
