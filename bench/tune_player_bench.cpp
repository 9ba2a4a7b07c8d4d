// What the tune player costs: queueing an error tune from the game's thread
// (target under 20 us), synthesising a second of sound (target under 1 ms of
// CPU), and how closely the null output keeps to the clock over seconds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "console/sound/null_output.h"
#include "console/sound/queued_tune_player.h"
#include "console/sound/synth.h"
#include "support/manual_sound_clock.h"
#include "support/recording_output.h"
#include "support/sound_test_peer.h"

namespace sound {
namespace {

using fakes::RecordingOutput;

constexpr const char* errorTune = "MB o3 L48 C<GE-C";

// The usual case: playback idle, waiting for the next tune.
void playTuneWhileIdle(benchmark::State& state) {
  fakes::ManualSoundClock clock;
  QueuedTunePlayer player(std::make_unique<NullOutput>(clock), clock);
  for (auto _ : state) {
    player.playTune(errorTune);
    state.PauseTiming();
    TestPeer::queue(player).waitUntilPlayedOut();
    state.ResumeTiming();
  }
}
BENCHMARK(playTuneWhileIdle)->Unit(benchmark::kMicrosecond);

// A tune queued while another one sounds (playback busy in a write).
void playTuneWhilePlaying(benchmark::State& state) {
  auto owned = std::make_unique<RecordingOutput>();
  RecordingOutput& output = *owned;
  output.limitTo(0);
  QueuedTunePlayer player(std::move(owned));
  player.playTune(errorTune);
  output.waitUntilHeldBack(std::chrono::seconds(5));
  for (auto _ : state) {
    player.playTune(errorTune);
    state.PauseTiming();
    TestPeer::queue(player).cut(std::chrono::milliseconds(0));  // room again; playback stays held
    state.ResumeTiming();
  }
  output.removeLimit();
}
BENCHMARK(playTuneWhilePlaying)->Unit(benchmark::kMicrosecond);

// Parts without end: the error tunes over and over, sound nearly all the time.
class EndlessTunes final : public PartSource {
 public:
  EndlessTunes() {
    TuneSettings settings;
    for (const char* tune :
         {"MB o4 L64 C<GE-C", "MB o3 L48 C<GE-C", "MB o2 L32 C<GC", "MB o1 L16 C<C4"}) {
      readTune(tune, settings, parts_);
    }
  }
  std::optional<Taken> take() override {
    const TunePart part = parts_[next_];
    next_ = (next_ + 1) % parts_.size();
    return Taken{part, parts_[next_].isTone()};
  }

 private:
  std::vector<TunePart> parts_;
  std::size_t next_ = 0;
};

void synthesiseOneSecond(benchmark::State& state) {
  const unsigned rate = 48000;
  EndlessTunes source;
  Synth synth(rate);
  std::vector<std::int16_t> block(512);
  for (auto _ : state) {
    for (std::size_t done = 0; done < rate; done += block.size()) {
      synth.render(std::span(block).first(std::min(block.size(), rate - done)), source);
      benchmark::DoNotOptimize(block.data());
    }
  }
  state.SetLabel("per second of sound at 48 kHz");
}
BENCHMARK(synthesiseOneSecond)->Unit(benchmark::kMicrosecond);

// Three seconds through the null output on the real clock: how far the end
// is from where the sample count says (one period is 10.7 ms).
void nullOutputPacing(benchmark::State& state) {
  Clock& clock = steadyClock();
  const unsigned rate = 48000;
  const std::vector<std::int16_t> block(512);
  const std::size_t blocks = 3 * rate / block.size();
  double worstLateMs = 0;
  for (auto _ : state) {
    NullOutput output(clock, rate, block.size());
    const auto start = clock.now();
    output.write(block);
    auto first = clock.now();  // not const: benchmark 1.8 deprecates DoNotOptimize(const&)
    for (std::size_t b = 1; b < blocks; ++b) output.write(block);
    const auto ideal = std::chrono::nanoseconds(
        static_cast<std::int64_t>(blocks * block.size() * 1000000000ull / rate));
    const double lateMs = static_cast<double>((clock.now() - start - ideal).count()) / 1e6;
    worstLateMs = std::max(worstLateMs, lateMs);
    benchmark::DoNotOptimize(first);
  }
  state.counters["late_after_3s_ms"] = worstLateMs;
}
BENCHMARK(nullOutputPacing)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sound

BENCHMARK_MAIN();
