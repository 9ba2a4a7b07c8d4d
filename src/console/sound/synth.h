// The tone generator in software: turns a stream of tune parts into mono
// 16-bit samples at a fixed sample rate.
//
// Works in samples counted from the generator's creation. Part boundaries
// fall at floor(ticks since the epoch * 2048 * rate / 1193182) samples after
// the epoch, from the running 64-bit tick total, so a long run of parts
// never gains or loses a sample; the epoch starts again whenever playback
// has fallen idle. Parts that come while the last one is still being heard
// follow it on the next sample and continue the epoch. The output depends
// only on the parts and the sample index, never on the block sizes it is
// asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/sound/tune_parser.h"

namespace sound {

inline constexpr std::uint64_t timerClockHz = 1193182;
inline constexpr std::uint64_t timerPeriodsPerTick = 2048;
// Peak level of a tone: -12 dBFS.
inline constexpr int toneAmplitude = 8231;

// Samples from the epoch to the end of a run of ticks.
constexpr std::uint64_t ticksToSamples(std::uint64_t ticks, unsigned rate) {
  return ticks * timerPeriodsPerTick * rate / timerClockHz;
}

// Where the generator gets its parts: the tune queue, or a fixed list.
class PartSource {
 public:
  struct Taken {
    TunePart part;
    bool toneFollows = false;  // whether the part after it, already waiting, is a tone
  };
  virtual ~PartSource() = default;
  // The next part, which starts sounding now; none when nothing waits.
  virtual std::optional<Taken> take() = 0;
};

// A fixed list of parts, taken in order.
class PartList final : public PartSource {
 public:
  explicit PartList(std::vector<TunePart> parts) : parts_(std::move(parts)) {}
  std::optional<Taken> take() override;

 private:
  std::vector<TunePart> parts_;
  std::size_t next_ = 0;
};

class Synth {
 public:
  explicit Synth(unsigned rate);

  // Fills out from its start with the next samples and returns how many it
  // filled. Takes a part from source whenever the sounding one ends; when
  // none waits, stops at the end of the last part. A part found by a later
  // call follows on the next sample, in the same epoch, unless
  // restartEpoch was called in between.
  std::size_t render(std::span<std::int16_t> out, PartSource& source);
  // Playback has fallen idle (the output played out what it was given): the
  // next part begins a new epoch.
  void restartEpoch();
  // Ends the sounding part in a ramp to zero over the next millisecond or
  // so, which the next render gives without taking a further part. A
  // silence ends at once; a tone already fading out goes on fading.
  void cut();

  // Whether a part is sounding, that is render has more to give.
  bool active() const { return active_; }
  // Samples rendered so far.
  std::uint64_t position() const { return position_; }

 private:
  friend struct TestPeer;  // the tests' access (tests/support/sound_test_peer.h)

  void begin(const PartSource::Taken& next);
  void renderTone(std::span<std::int16_t> out);
  // The sounding tone's level at a sample, 0 to 1, from its fades.
  double envelope(std::uint64_t at) const;

  unsigned rate_;
  std::uint64_t fadeSamples_;  // about 1 ms
  double fadeStep_;            // the change of level from one sample of a fade to the next
  double phaseToUnit_;

  std::uint64_t position_ = 0;
  bool active_ = false;
  bool epochOpen_ = false;  // whether the next part continues the epoch
  bool cutting_ = false;    // a cut's ramp is sounding; no part follows it
  std::uint64_t epochStart_ = 0;
  std::uint64_t epochTicks_ = 0;  // ticks of the parts begun since the epoch

  // The sounding part.
  TunePart part_;
  std::uint64_t partStart_ = 0;
  std::uint64_t partEnd_ = 0;
  std::uint64_t fadeIn_ = 0;
  std::uint64_t fadeOut_ = 0;
  double rampLevel_ = 1.0;  // where a cut's ramp starts from; 1 for a plain fade-out
  bool previousWasTone_ = false;

  // The oscillator: a 32-bit phase (a cycle is 2^32) that runs on from tone
  // to tone.
  std::uint32_t phase_ = 0;
  std::uint32_t increment_ = 0;
};

}  // namespace sound
