// The tune queue: the only state that the program's thread and the playback
// thread share. The program appends parts; playback takes them, one when each
// part starts sounding, and carries out cut requests from the end action.
//
// Everything here is guarded by one mutex; the waits are on one condition
// variable, timed by the queue's clock. Counts are in parts.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include "console/sound/clock.h"
#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"

namespace sound {

class TuneQueue final : public PartSource {
 public:
  // Parts that may wait; the sounding part has already left the queue.
  static constexpr std::size_t capacity = 38;

  explicit TuneQueue(WaitingClock& clock = steadyClock()) : clock_(clock) {}

  // The program's side. Appends parts in order, waiting while the queue is
  // full until playback takes a part (or the queue is cleared or shut down).
  void append(std::span<const TunePart> parts);
  // Waits until every part has sounded and playback is idle.
  void waitUntilPlayedOut();
  // Empties the queue and has playback silence the output; returns once it
  // has, or after limit if playback does not answer, and at once when
  // playback has never waited for work (nothing has sounded).
  void cut(std::chrono::milliseconds limit);

  // Playback's side.
  std::optional<Taken> take() override;
  // Waits until parts or a cut request are there; false once shut down.
  bool waitForWork();
  // Waits at most limit for parts, a cut request or the shutdown; whether
  // one of them came.
  bool waitForWorkWithin(std::chrono::milliseconds limit);
  // Whether playback should stop what it sounds: a cut, or shutting down.
  bool interrupted() const;
  // Playback has dropped what it was sounding and silenced the output.
  void cutDone();
  // Playback has written the last of what it took and is idle, unless more
  // parts have come in meanwhile.
  void playedOut();
  // Ends waitForWork and releases every waiting append.
  void shutDown();

 private:
  friend struct TestPeer;  // the tests' access (tests/support/sound_test_peer.h)

  std::optional<Taken> takeLocked();
  // Waits for ready on the clock until t (never: no limit).
  bool waitUntil(std::unique_lock<std::mutex>& lock, Clock::Time t,
                 const std::function<bool()>& ready);

  WaitingClock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::array<TunePart, capacity> ring_{};
  std::size_t head_ = 0;   // index of the oldest waiting part
  std::size_t count_ = 0;  // parts waiting
  bool playing_ = false;   // parts were taken and have not all been written yet
  bool cutRequested_ = false;
  bool shutDown_ = false;
  bool served_ = false;  // playback has waited for work
  int appendsWaiting_ = 0;
};

}  // namespace sound
