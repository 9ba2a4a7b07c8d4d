// The tone generator: where parts fall, what a tone and a silence sound
// like, and that the result never depends on the block size.
#include "console/sound/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "console/sound/tune_queue.h"
#include "support/recording_output.h"
#include "support/render_parts.h"
#include "support/sound_test_peer.h"

namespace sound {
namespace {

struct Placed {
  TunePart part;
  std::size_t start, end;  // samples [start, end), indices of the rendered samples
};

// Where each part must lie, from the running tick total.
std::vector<Placed> place(const std::vector<TunePart>& parts, unsigned rate) {
  std::vector<Placed> placed;
  std::uint64_t ticks = 0;
  for (const TunePart& p : parts) {
    const auto start = static_cast<std::size_t>(ticks * 2048 * rate / 1193182);
    ticks += static_cast<std::uint64_t>(p.ticks);
    placed.push_back({p, start, static_cast<std::size_t>(ticks * 2048 * rate / 1193182)});
  }
  return placed;
}

std::vector<TunePart> randomParts(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> ticks(1, 40);
  std::uniform_int_distribution<int> hz(65, 1047);
  std::bernoulli_distribution silence(0.3);
  std::vector<TunePart> parts;
  for (int i = 0; i < count; ++i)
    parts.push_back({silence(random) ? 0 : hz(random), ticks(random)});
  return parts;
}

// Sign changes between the nonzero samples of a stretch.
int signChanges(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  int changes = 0, last = 0;
  for (std::size_t i = from; i < to; ++i) {
    const int sign = (s[i] > 0) - (s[i] < 0);
    if (sign != 0 && last != 0 && sign != last) ++changes;
    if (sign != 0) last = sign;
  }
  return changes;
}

TEST(SynthRendering, RandomPartsFallWhereTheTickTotalSays) {
  for (const unsigned rate : {48000u, 44100u}) {
    std::mt19937 random(rate);
    const auto parts = randomParts(random, 3000);
    const auto placed = place(parts, rate);
    const auto samples = renderParts(parts, rate, 0, placed.back().end + 1000);
    for (std::size_t k = 0; k < placed.size(); ++k) {
      const Placed& p = placed[k];
      const std::uint64_t length = p.end - p.start;
      if (!p.part.isTone()) {
        for (std::size_t i = p.start; i < p.end; ++i) {
          ASSERT_EQ(samples[i], 0) << "rate " << rate << ": silence " << k << " [" << p.start
                                   << ", " << p.end << ") sounds at " << i;
        }
        continue;
      }
      // Sound from the very first sample after a silence (the phase starts
      // afresh there) up to the end; a single last sample may fall on an edge
      // of the wave and round to 0, two in a row cannot.
      const bool afterSilence = k == 0 || !placed[k - 1].part.isTone();
      if (afterSilence) {
        ASSERT_NE(samples[p.start], 0) << "rate " << rate << ": tone " << k << " starts late";
      }
      ASSERT_TRUE(samples[p.end - 1] != 0 || samples[p.end - 2] != 0)
          << "rate " << rate << ": tone " << k << " ends early";
      ASSERT_LE(std::abs(samples[p.start]), toneAmplitude);
      const double cycles = p.part.frequency * static_cast<double>(length) / rate;
      const double measured = signChanges(samples, p.start, p.end) / 2.0;
      EXPECT_NEAR(measured, cycles, 1.0) << "rate " << rate << ": tone " << k << " of "
                                         << p.part.frequency << " Hz, " << length << " samples";
    }
    for (std::size_t i = placed.back().end; i < samples.size(); ++i) {
      ASSERT_EQ(samples[i], 0) << "rate " << rate << ": sound after the last part at " << i;
    }
  }
}

TEST(SynthRendering, BlockSizeAndStartingPointChangeNothing) {
  std::mt19937 random(7);
  const auto parts = randomParts(random, 400);
  const unsigned rate = 48000;
  const std::size_t total = place(parts, rate).back().end + 300;
  const auto whole = renderParts(parts, rate, 0, total, total);
  for (const std::size_t block : {1u, 7u, 64u, 511u, 512u, 4096u}) {
    ASSERT_EQ(renderParts(parts, rate, 0, total, block), whole) << "blocks of " << block;
  }
  for (const std::uint64_t first : {1ull, 82ull, 9999ull, 123457ull}) {
    const auto slice = renderParts(parts, rate, first, 5000, 333);
    const std::vector<std::int16_t> expected(
        whole.begin() + static_cast<std::ptrdiff_t>(first),
        whole.begin() + static_cast<std::ptrdiff_t>(first) + 5000);
    ASSERT_EQ(slice, expected) << "from sample " << first;
  }
}

TEST(SynthRendering, LevelAndFadesOfATone) {
  const unsigned rate = 48000;
  const std::size_t fade = rate / 1000;
  // 440 Hz for 100 ticks between silences, then two tones back to back.
  const std::vector<TunePart> parts = {{0, 5}, {440, 100}, {0, 5}, {523, 50}, {784, 50}, {0, 5}};
  const auto placed = place(parts, rate);
  const auto s = renderParts(parts, rate, 0, placed.back().end);
  int peak = 0;
  for (const std::int16_t x : s) peak = std::max(peak, std::abs(int{x}));
  EXPECT_LE(peak, toneAmplitude);
  EXPECT_GE(peak, toneAmplitude * 99 / 100);

  struct Edge {
    const char* what;
    std::size_t soundStart;  // first sample of the fade, counting inwards
    int direction;           // +1 inwards from a start, -1 from an end
    bool fades;
  };
  const Edge edges[] = {
      {"440 Hz start after silence", placed[1].start, +1, true},
      {"440 Hz end before silence", placed[1].end - 1, -1, true},
      {"523 Hz start after silence", placed[3].start, +1, true},
      {"523 Hz end before a tone", placed[3].end - 1, -1, false},
      {"784 Hz start after a tone", placed[4].start, +1, false},
      {"784 Hz end before silence", placed[4].end - 1, -1, true},
  };
  for (const Edge& e : edges) {
    int nearPeak = 0;
    for (std::size_t i = 0; i < fade; ++i) {
      const auto at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e.soundStart) +
                                               e.direction * static_cast<std::ptrdiff_t>(i));
      const int level = std::abs(int{s[at]});
      nearPeak = std::max(nearPeak, level);
      if (e.fades) {
        const double envelope =
            toneAmplitude * (static_cast<double>(i) + 1.0) / (static_cast<double>(fade) + 1.0);
        ASSERT_LE(level, envelope + 1) << e.what << ": sample " << i << " of the fade";
      }
    }
    if (!e.fades) {
      EXPECT_GE(nearPeak, toneAmplitude * 9 / 10) << e.what << " should not fade";
    }
  }
  // Full level once the fade is over.
  EXPECT_GE(
      std::abs(int{s[placed[1].start + fade + 20]}) + std::abs(int{s[placed[1].start + fade + 21]}),
      toneAmplitude);
}

// A tune is rendered up to the end of its last part and not a sample
// further. The next one either follows on the next sample in the same epoch
// (the output still sounds the first) or, once the output has played out,
// begins an epoch of its own; the tick totals here leave a fraction of a
// sample over, so the two differ by a sample at the second tune's first end.
// A tune rendered whole into a block of its own length (the synth never
// asked for a further part) has ended as well.
TEST(SynthRendering, ATuneEndsOnItsLastSampleAndTheNextFollowsOrStartsAnEpoch) {
  const unsigned rate = 48000;
  const std::vector<TunePart> first = {{1047, 15}, {0, 1}, {784, 15}, {0, 1}};
  const std::vector<TunePart> second = {{622, 15}, {0, 1}, {523, 15}, {0, 1}};
  const std::uint64_t firstEnd = ticksToSamples(32, rate);
  ASSERT_NE(32 * 2048 * rate % 1193182, 0u) << "the first tune must end between two samples";
  struct Case {
    const char* what;
    bool ranDry;       // restartEpoch between the tunes
    bool wholeBlocks;  // each tune rendered into a block of its length
  };
  const Case cases[] = {
      {"while the first is heard", false, false},
      {"after the output ran dry", true, false},
      {"after the output ran dry, each tune rendered whole", true, true},
  };
  for (const Case& c : cases) {
    TuneQueue queue;
    Synth synth(rate);
    std::vector<std::int16_t> block(c.wholeBlocks ? firstEnd : 1000);
    queue.append(first);
    std::vector<std::int16_t> heard;
    std::vector<std::size_t> filled;
    while (true) {
      filled.push_back(synth.render(block, queue));
      heard.insert(heard.end(), block.begin(),
                   block.begin() + static_cast<std::ptrdiff_t>(filled.back()));
      if (c.wholeBlocks || !synth.active()) break;
    }
    const std::vector<std::size_t> blocks =
        c.wholeBlocks ? std::vector<std::size_t>{firstEnd}
                      : std::vector<std::size_t>{1000, 1000, firstEnd - 2000};
    EXPECT_EQ(filled, blocks) << c.what;
    EXPECT_EQ(synth.position(), firstEnd) << c.what;
    if (!c.wholeBlocks) {
      EXPECT_EQ(synth.render(block, queue), 0u) << c.what << ": rendered with nothing queued";
    }

    if (c.ranDry) synth.restartEpoch();
    queue.append(second);
    while (synth.active() || heard.size() == firstEnd) {
      const std::size_t n = synth.render(block, queue);
      heard.insert(heard.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::vector<std::int16_t> expected;
    if (c.ranDry) {
      expected = renderParts(first, rate, 0, firstEnd);
      const std::uint64_t secondLength = ticksToSamples(32, rate);
      const auto own = renderParts(second, rate, 0, secondLength);
      expected.insert(expected.end(), own.begin(), own.end());
    } else {
      std::vector<TunePart> both = first;
      both.insert(both.end(), second.begin(), second.end());
      expected = renderParts(both, rate, 0, ticksToSamples(64, rate));
    }
    EXPECT_EQ(heard, expected) << c.what;
    EXPECT_EQ(heard.size(), c.ranDry ? 2 * firstEnd : ticksToSamples(64, rate)) << c.what;
  }
}

// A cut never steps from a level to zero: the tone ramps down from where it
// stands within the ramp's length (1 ms; no more than 2 ms is asked for),
// and nothing that waits is taken meanwhile.
TEST(SynthRendering, ACutRampsTheToneDownFromWhereItStands) {
  const unsigned rate = 48000;
  const int fade = static_cast<int>(rate / 1000);
  // 440 Hz after a rest, a rest, 523 Hz straight into 784 Hz, a rest.
  const std::vector<TunePart> parts = {{0, 5}, {440, 100}, {0, 5}, {523, 50}, {784, 50}, {0, 5}};
  const auto placed = place(parts, rate);
  struct Case {
    const char* what;
    std::size_t at;     // the first sample after the cut
    int ramp;           // samples of the ramp
    double startLevel;  // of full level, where it starts from
  };
  const Case cases[] = {
      {"at full level", placed[1].start + 2000, fade, 1.0},
      {"while fading in", placed[1].start + 10, fade, 11.0 / (fade + 1)},
      {"while fading out", placed[1].end - 20, 20, 20.0 / (fade + 1)},
      {"just before a tone that follows without a fade", placed[3].end - 5, fade, 1.0},
      {"in a rest", placed[2].start + 3, 0, 0},
  };
  for (const Case& c : cases) {
    PartList source(parts);
    Synth synth(rate);
    std::vector<std::int16_t> heard(c.at);
    ASSERT_EQ(synth.render(heard, source), c.at) << c.what;
    EXPECT_EQ(heard, renderParts(parts, rate, 0, c.at)) << c.what << ": before the cut";
    synth.cut();
    std::vector<std::int16_t> ramp(4096);
    const std::size_t filled = synth.render(ramp, source);
    EXPECT_EQ(filled, static_cast<std::size_t>(c.ramp)) << c.what;
    EXPECT_FALSE(synth.active()) << c.what;
    EXPECT_LE(filled, TestPeer::rampSamples(synth)) << c.what;
    if (c.ramp == 0) continue;
    heard.insert(heard.end(), ramp.begin(), ramp.begin() + static_cast<std::ptrdiff_t>(filled));
    const int peak = static_cast<int>(std::lround(toneAmplitude * c.startLevel));
    EXPECT_EQ(fakes::rampFault(heard, c.at, filled, peak), "") << c.what;
  }
}

}  // namespace
}  // namespace sound
