// Where playback sends its samples: mono, signed 16-bit, at the output's
// sample rate. Only the playback thread calls an output.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sound {

// What playback asks of a device: its rate, in frames per second, and the
// block it renders and writes, in frames. A device may give another rate;
// playback then renders at that one.
inline constexpr unsigned playbackRate = 48000;
inline constexpr std::size_t playbackPeriodFrames = 512;
// How long a drain waits for the device to play out what it holds.
inline constexpr std::chrono::milliseconds drainLimit{250};

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;

  virtual unsigned rate() const = 0;
  // The block size playback renders and writes, in frames.
  virtual std::size_t periodFrames() const = 0;
  // Plays samples after those written before; blocks while the output has
  // no room, which is what paces playback.
  virtual void write(std::span<const std::int16_t> samples) = 0;
  // Nothing more follows for now: what was written plays out. A write that
  // comes while it is still being heard follows it on the next sample; one
  // that comes after it has played out starts afresh.
  virtual void idle() = 0;
  // Whether what was written is still being heard, so that a write now
  // would follow it on the next sample.
  virtual bool sounding() const = 0;
  // Nothing more follows, and the end is near: returns once what was written
  // has been heard, or after drainLimit if the output does not get there;
  // an output that takes samples ahead of time stops them at once. The next
  // write starts afresh.
  virtual void drain() = 0;
  // Nothing has sounded for a while: lets go of the device, which the next
  // write takes up again.
  virtual void standBy() = 0;
  // The device is gone: nothing written from now on is heard, and writes no
  // longer pace playback. The guarded output (guarded_output.h) then goes on
  // through the paced silent output, and makes the device again later.
  virtual bool failed() const { return false; }
};

}  // namespace sound
