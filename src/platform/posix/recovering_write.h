// How the ALSA output writes a block through a device that may fail and be
// recovered: an underrun or a suspend is recovered quietly and the rest
// written, but a device whose recovery never lets a frame through (a sound
// server gone, whose stream the library prepares again and again) is given
// up after a few tries, whatever the library answers, instead of spinning
// for ever and queueing a message to the dead server at every try.
//
// Counts are in frames.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// Failed writes in a row, none of them taking a frame, before the device is
// given up: an underrun takes one, a suspend a few.
inline constexpr int maxFailedWrites = 4;

// Writes every frame of samples through write(frames, count), which returns
// the frames taken or a negative error, recovering after an error with
// recover(error), which returns 0 or a negative error. Whether every frame
// was taken; false when recover fails or maxFailedWrites writes in a row
// have taken nothing.
template <typename Write, typename Recover>
bool writeRecovering(std::span<const std::int16_t> samples, Write write, Recover recover) {
  const std::int16_t* next = samples.data();
  std::size_t left = samples.size();
  int failed = 0;
  while (left > 0) {
    const auto written = write(next, left);
    if (written > 0) {
      next += written;
      left -= static_cast<std::size_t>(written);
      failed = 0;
      continue;
    }
    if (++failed > maxFailedWrites) return false;
    if (written < 0 && written != -EAGAIN && recover(static_cast<int>(written)) < 0) return false;
  }
  return true;
}

}  // namespace platform
