// The tone generator: band-limited square waves with short fades, silences
// as digital zero, boundaries from the running tick total.
#include "console/sound/synth.h"

#include <algorithm>
#include <cmath>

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
      phaseToUnit_(std::ldexp(1.0, -32)) {}

void Synth::restartEpoch() {
  if (!active_) epochOpen_ = false;
}

void Synth::stop() {
  active_ = false;
  epochOpen_ = false;
  previousWasTone_ = false;
  partEnd_ = position_;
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

void Synth::renderTone(std::span<std::int16_t> out) {
  const double dt = increment_ * phaseToUnit_;
  const double fadeStep = 1.0 / static_cast<double>(fadeSamples_ + 1);
  for (std::int16_t& sample : out) {
    const double t = phase_ * phaseToUnit_;
    const double half = static_cast<std::uint32_t>(phase_ + 0x80000000u) * phaseToUnit_;
    double value = (phase_ < 0x80000000u ? 1.0 : -1.0) + polyBlep(t, dt) - polyBlep(half, dt);
    const std::uint64_t sinceStart = position_ - partStart_;
    const std::uint64_t untilEnd = partEnd_ - position_;
    if (sinceStart < fadeIn_) value *= static_cast<double>(sinceStart + 1) * fadeStep;
    if (untilEnd <= fadeOut_) value *= static_cast<double>(untilEnd) * fadeStep;
    sample = static_cast<std::int16_t>(std::lround(toneAmplitude * value));
    phase_ += increment_;
    ++position_;
  }
}

std::size_t Synth::render(std::span<std::int16_t> out, PartSource& source) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (position_ >= partEnd_) {
      const auto next = source.take();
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

std::vector<std::int16_t> renderParts(const std::vector<TunePart>& parts, unsigned rate,
                                      std::uint64_t firstSample, std::size_t count,
                                      std::size_t blockSize) {
  PartList source(parts);
  Synth synth(rate);
  std::vector<std::int16_t> block(std::max<std::size_t>(1, blockSize));
  std::vector<std::int16_t> result;
  result.reserve(count);
  // After the last part, silence.
  std::uint64_t at = 0;
  while (result.size() < count) {
    const std::size_t filled = synth.render(block, source);
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(filled), block.end(), std::int16_t{0});
    for (std::size_t i = 0; i < block.size() && result.size() < count; ++i) {
      if (at + i >= firstSample) result.push_back(block[i]);
    }
    at += block.size();
  }
  return result;
}

}  // namespace sound
