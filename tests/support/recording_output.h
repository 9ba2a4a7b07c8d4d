// An output that keeps every sample it is given, for tests and for writing
// WAV files. It can hold playback back: with a limit set, a write waits until
// the limit leaves room for it, so a test decides how far playback gets.
// What it was given counts as still being heard until the test says the
// output has run dry; a write after that starts afresh.
//
// Positions are in frames (one sample each, mono) since the output was made.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/sound/sound_output.h"

namespace fakes {

class RecordingOutput final : public sound::SoundOutput {
 public:
  explicit RecordingOutput(unsigned rate = sound::playbackRate,
                           std::size_t periodFrames = sound::playbackPeriodFrames);

  unsigned rate() const override { return rate_; }
  std::size_t periodFrames() const override { return periodFrames_; }
  void write(std::span<const std::int16_t> samples) override;
  void idle() override;
  bool sounding() const override;
  void drain() override;
  void standBy() override;

  // Everything written has been heard: the output stops sounding.
  void runDry();

  // From now on, writes wait until their last frame is within the limit.
  void limitTo(std::uint64_t frames);
  void removeLimit();
  // Waits until at least frames have been recorded, at most limit; whether they have.
  bool waitUntilRecorded(std::uint64_t frames, std::chrono::milliseconds limit);
  // Waits until a write is waiting for the limit to move, at most limit.
  bool waitUntilHeldBack(std::chrono::milliseconds limit);

  std::vector<std::int16_t> samples() const;
  // The frame counts at which drain was called.
  std::vector<std::uint64_t> drains() const;
  // The frame counts at which a write started afresh: the first, and each
  // after the output had run dry or was drained.
  std::vector<std::uint64_t> freshStarts() const;
  int idles() const;
  // The frame counts at which standBy was called.
  std::vector<std::uint64_t> standBys() const;
  // Waits until standBy has been called count times, at most limit; whether it has.
  bool waitUntilStoodBy(std::size_t count, std::chrono::milliseconds limit);

 private:
  unsigned rate_;
  std::size_t periodFrames_;
  // A copy of a field, taken under the lock.
  template <typename T>
  T copied(const T& field) const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::int16_t> samples_;
  std::vector<std::uint64_t> drains_;
  std::vector<std::uint64_t> freshStarts_;
  std::vector<std::uint64_t> standBys_;
  bool sounding_ = false;
  int idles_ = 0;
  std::optional<std::uint64_t> limit_;
  bool heldBack_ = false;
};

// What is wrong with the end of a sound that should be a ramp: from sample
// from on, the level must stay under a straight line falling from peak to
// zero over at most maxLength samples, start near peak (no step down at the
// cut), and be zero from the line's end to the last sample. "" when it is so.
std::string rampFault(std::span<const std::int16_t> samples, std::size_t from,
                      std::size_t maxLength, int peak);

// Writes samples as a mono 16-bit PCM WAV file; whether it could.
bool writeWav(const std::string& path, std::span<const std::int16_t> samples, unsigned rate);

}  // namespace fakes
