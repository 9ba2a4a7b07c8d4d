// The sound device behind a guard, so that it never holds up the game: the
// device is made by a factory on a thread of its own at the first write, and
// every call on it runs there while playback waits for it at most giveUpAfter
// (counted afresh each time the device gets on: the open done, a call done).
// A stand-by closes the device, and the next run's first write makes it
// anew on the same thread, so that each run looks for it afresh.
// A device that does not open, opens at another rate, fails or stops taking
// samples is given up, and playback goes on through the paced silent output
// at the same pace, so that the tune queue behaves the same. A device given
// up is left to its thread, which ends once the call it is stuck in returns,
// closing the device (an open that succeeds late is closed so); that thread
// holds only what it shares with the output. Once retryAfter has passed
// since, the first write of a run (one that follows an idle, drain or stand-by)
// makes the device again, on a new thread, under the same limit, unless the
// thread of the device left last is still stuck (in a call, or closing the
// device): then the next retry looks again, so that however long a device
// stalls, one thread at most is stuck in it. A thread that cannot be made is
// a missing device.
//
// Rates are in frames per second, sizes in frames; times go by the output's
// clock. Only the playback thread calls the output.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "console/sound/clock.h"
#include "console/sound/null_output.h"
#include "console/sound/sound_output.h"
#include "console/sound/thread_starter.h"

namespace sound {

class GuardedOutput final : public SoundOutput {
 public:
  // Makes the device; null when there is none. May take long, or never return.
  using Factory = std::function<std::unique_ptr<SoundOutput>()>;

  static constexpr std::chrono::milliseconds giveUpAfter{500};
  static constexpr std::chrono::milliseconds retryAfter{5000};

  // Playback renders at playbackRate in blocks of playbackPeriodFrames,
  // whatever the device says. Each device thread is started by startThread.
  explicit GuardedOutput(Factory open, ThreadStarter startThread = plainThread,
                         WaitingClock& clock = steadyClock());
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

 private:
  friend struct TestPeer;  // the tests' access (tests/support/sound_test_peer.h)

  // What the output and the device's thread share.
  struct Shared;
  enum class Call { None, Write, Idle, Sounding, Drain, StandBy };
  enum class State { Device, Missing, GivenUp };
  // How a call handed to the device's thread came out.
  enum class Outcome { Done, Missing, Stuck };

  // The device's thread: makes the device, then carries out the calls
  // handed to it until the output wants nothing more.
  static void runDevice(const std::shared_ptr<Shared>& shared, const Factory& open, unsigned rate);
  // Starts a device's thread, which makes the device; goes on in silence
  // when the device given up last is still stuck, or no thread can be made.
  void startDevice();
  // Goes on in silence from now, in state, until the time to try again.
  void fallSilent(State state);
  // Runs call on the device's thread and waits for it, after any call
  // still running there, as long as the device gets on; sets answer to
  // what sounding answered. Changes nothing of the output's own, so that
  // a query may use it: a call left stuck is met by the next one.
  Outcome carryOut(Call call, std::span<const std::int16_t> samples = {},
                   bool* answer = nullptr) const;
  // Runs call on the device, going on in silence when the device is
  // missing or stuck; whether it was carried out.
  bool onDevice(Call call, std::span<const std::int16_t> samples = {});
  // Ends a run of writes: on the device, or on the silent output's own
  // counterpart of the call.
  void endRun(Call call, void (NullOutput::*silent)());

  Factory open_;
  ThreadStarter startThread_;
  WaitingClock& clock_;
  NullOutput silence_;
  std::shared_ptr<Shared> shared_;     // the device's thread's; null until it is started
  std::shared_ptr<Shared> abandoned_;  // the thread of the device left last, if any
  State state_ = State::Device;
  Clock::Time retryAt_{0};  // when a device given up may be made again
  bool runStarts_ = true;   // the next write begins a run
};

}  // namespace sound
