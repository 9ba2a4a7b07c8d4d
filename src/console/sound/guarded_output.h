// The sound device behind a guard, so that it never holds up the game: the
// device is made by a factory on a thread of its own at the first write, and
// every call on it runs there while playback waits for it at most giveUpAfter
// (counted afresh each time the device gets on: the open done, a call done).
// A device that does not open, opens at another rate or stops taking samples
// is given up for the life of the output, and playback goes on through the
// paced silent output at the same pace, so that the tune queue behaves the
// same. A device given up is left to its thread, which ends once the call it
// is stuck in returns, closing the device (an open that succeeds late is
// closed so); that thread holds only what it shares with the output.
//
// Rates are in frames per second, sizes in frames; only the playback thread
// calls the output.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "console/sound/null_output.h"
#include "console/sound/sound_output.h"

namespace sound {

class GuardedOutput final : public SoundOutput {
 public:
  // Makes the device; null when there is none. May take long, or never return.
  using Factory = std::function<std::unique_ptr<SoundOutput>()>;

  static constexpr std::chrono::milliseconds defaultGiveUpAfter{500};

  // Playback renders at rate in blocks of periodFrames, whatever the device
  // says. The device's thread runs onThreadStart first, when there is one.
  explicit GuardedOutput(Factory open, std::function<void()> onThreadStart = {},
                         std::chrono::milliseconds giveUpAfter = defaultGiveUpAfter,
                         unsigned rate = 48000, std::size_t periodFrames = 512);
  // Waits for the device's thread to close the device, at most giveUpAfter.
  ~GuardedOutput() override;
  GuardedOutput(const GuardedOutput&) = delete;
  GuardedOutput& operator=(const GuardedOutput&) = delete;

  unsigned rate() const override { return silence_.rate(); }
  std::size_t periodFrames() const override { return silence_.periodFrames(); }
  void write(std::span<const std::int16_t> samples) override;
  void idle() override;
  bool sounding() const override;
  void drain() override;
  void standBy() override;

  // Whether playback goes on in silence: the device did not open, or was given up.
  bool silent() const { return state_ != State::device; }

  // What the output and the device's thread share.
  struct Shared;
  enum class Call { none, write, idle, sounding, drain, standBy };

 private:
  enum class State { device, missing, givenUp };

  // Starts the device's thread, which opens the device.
  void startDevice();
  // Runs call on the device's thread and waits for it: what sounding
  // answered, or nothing once the device is missing or given up.
  std::optional<bool> onDevice(Call call, std::span<const std::int16_t> samples = {}) const;

  Factory open_;
  std::function<void()> onThreadStart_;
  std::chrono::milliseconds giveUpAfter_;
  NullOutput silence_;
  std::shared_ptr<Shared> shared_;  // null until the first write
  mutable State state_ = State::device;
};

}  // namespace sound
