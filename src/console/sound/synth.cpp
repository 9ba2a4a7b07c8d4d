// The tone generator: band-limited square waves with short fades, silences
// as digital zero, boundaries from the running tick total.
#include "console/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sound {

namespace {

constexpr std::uint32_t quarterCycle = 0x40000000u;

// The PolyBLEP correction of a unit step at phase 0, for phase t and phase
// increment dt (both in cycles): smooths one sample either side of an edge,
// so that a square wave at 1 kHz does not fold aliases into the audible band.
double polyBlep(double t, double dt) {
  if (t < dt) {
    const double x = t / dt;
    return x + x - x * x - 1.0;
  }
  if (t > 1.0 - dt) {
    const double x = (t - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

}  // namespace

std::optional<PartSource::Taken> PartList::take() {
  if (next_ == parts_.size()) return std::nullopt;
  Taken taken{parts_[next_], false};
  ++next_;
  taken.toneFollows = next_ < parts_.size() && parts_[next_].isTone();
  return taken;
}

Synth::Synth(unsigned rate)
    : rate_(std::max(1u, rate)),
      fadeSamples_(std::max<std::uint64_t>(1, rate_ / 1000)),
      fadeStep_(1.0 / static_cast<double>(fadeSamples_ + 1)),
      phaseToUnit_(std::ldexp(1.0, -32)) {}

void Synth::restartEpoch() {
  // A part rendered to its last sample has ended, whether or not a further
  // render has found nothing after it yet.
  if (!active_ || position_ >= partEnd_) epochOpen_ = false;
}

void Synth::cut() {
  epochOpen_ = false;
  previousWasTone_ = false;
  cutting_ = true;
  if (!active_ || !part_.isTone()) {
    active_ = false;
    partEnd_ = position_;
    return;
  }
  // From here the level falls in equal steps from where it stands to zero;
  // a fade-out already under way is steeper, and goes on as it is.
  if (partEnd_ - position_ > fadeOut_) {
    rampLevel_ = envelope(position_);
    fadeIn_ = 0;
    partEnd_ = position_ + fadeSamples_;
    fadeOut_ = fadeSamples_;
  }
}

void Synth::begin(const PartSource::Taken& next) {
  if (!epochOpen_) {
    epochOpen_ = true;
    epochStart_ = position_;
    epochTicks_ = 0;
    previousWasTone_ = false;
  }
  active_ = true;
  part_ = next.part;
  rampLevel_ = 1.0;
  partStart_ = epochStart_ + ticksToSamples(epochTicks_, rate_);
  epochTicks_ += static_cast<std::uint64_t>(std::max(0, part_.ticks));
  partEnd_ = epochStart_ + ticksToSamples(epochTicks_, rate_);
  if (part_.isTone()) {
    const std::uint64_t length = partEnd_ - partStart_;
    const std::uint64_t fade = std::min(fadeSamples_, length / 2);
    fadeIn_ = previousWasTone_ ? 0 : fade;
    // Sound after silence starts in the middle of a half cycle, so that it
    // depends on nothing before it; from tone to tone the phase runs on.
    if (!previousWasTone_) phase_ = quarterCycle;
    fadeOut_ = next.toneFollows ? 0 : fade;
    const double cycles = static_cast<double>(part_.frequency) / rate_;
    increment_ = static_cast<std::uint32_t>(std::llround(std::ldexp(std::min(cycles, 0.5), 32)));
  }
  previousWasTone_ = part_.isTone();
}

double Synth::envelope(std::uint64_t at) const {
  const std::uint64_t sinceStart = at - partStart_;
  const std::uint64_t untilEnd = partEnd_ - at;
  double level = 1.0;
  if (sinceStart < fadeIn_) level *= static_cast<double>(sinceStart + 1) * fadeStep_;
  if (untilEnd <= fadeOut_) level *= static_cast<double>(untilEnd) * fadeStep_ * rampLevel_;
  return level;
}

void Synth::renderTone(std::span<std::int16_t> out) {
  const double dt = increment_ * phaseToUnit_;
  for (std::int16_t& sample : out) {
    const double t = phase_ * phaseToUnit_;
    const double half = static_cast<std::uint32_t>(phase_ + 0x80000000u) * phaseToUnit_;
    double value = (phase_ < 0x80000000u ? 1.0 : -1.0) + polyBlep(t, dt) - polyBlep(half, dt);
    value *= envelope(position_);
    sample = static_cast<std::int16_t>(std::lround(toneAmplitude * value));
    phase_ += increment_;
    ++position_;
  }
}

std::size_t Synth::render(std::span<std::int16_t> out, PartSource& source) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (position_ >= partEnd_) {
      const auto next = cutting_ ? std::nullopt : source.take();
      cutting_ = false;
      if (!next) {
        // A tone that ends here has faded out: what follows fades in.
        active_ = false;
        previousWasTone_ = false;
        return done;
      }
      begin(*next);
      continue;
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size() - done, partEnd_ - position_));
    const auto chunk = out.subspan(done, n);
    if (part_.isTone()) {
      renderTone(chunk);
    } else {
      std::fill(chunk.begin(), chunk.end(), std::int16_t{0});
      position_ += n;
    }
    done += n;
  }
  return done;
}

}  // namespace sound
