// The tune queue: a fixed ring of parts under a mutex.
#include "console/sound/tune_queue.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include "console/sound/clock.h"
#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"

namespace sound {

// The lock is held for the whole run of parts, except while a full queue makes it wait. A run
// longer than the free room therefore goes in piece by piece as take() frees places, still in
// order.
void TuneQueue::append(std::span<const TunePart> parts) {
  std::unique_lock lock(mutex_);
  for (const TunePart& part : parts) {
    if (count_ == capacity && !shutDown_) {
      ++appendsWaiting_;
      // Parts stored earlier in this call have not been announced yet. Without this wake-up,
      // playback could sleep in waitForWork while this thread sleeps for room, and neither would
      // move.
      changed_.notify_all();
      waitUntil(lock, Clock::never, [this] { return count_ < capacity || shutDown_; });
      --appendsWaiting_;
    }
    if (shutDown_) return;
    // The first free place, wrapping at the end of the ring: head_ 36 with 5 parts waiting gives
    // 41 % 38 = 3.
    ring_[(head_ + count_) % capacity] = part;
    ++count_;
  }
  lock.unlock();
  changed_.notify_all();
}

void TuneQueue::waitUntilPlayedOut() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: the last part taken may still be sounding, which playing_
  // records.
  waitUntil(lock, Clock::never, [this] { return (count_ == 0 && !playing_) || shutDown_; });
}

void TuneQueue::cut(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  count_ = 0;
  // With playback gone or not yet started, nobody would call cutDone and the wait below would last
  // the full limit.
  if (shutDown_ || !served_) return;
  cutRequested_ = true;
  changed_.notify_all();
  waitUntil(lock, clock_.after(limit), [this] { return !cutRequested_ || shutDown_; });
}

std::optional<PartSource::Taken> TuneQueue::takeLocked() {
  if (count_ == 0) return std::nullopt;
  Taken taken{ring_[head_], false};
  head_ = (head_ + 1) % capacity;
  --count_;
  // Read after head_ has moved on, so this looks at the part behind the taken one; an empty queue
  // counts as no tone.
  taken.toneFollows = count_ > 0 && ring_[head_].isTone();
  playing_ = true;
  return taken;
}

std::optional<PartSource::Taken> TuneQueue::take() {
  std::optional<Taken> taken;
  {
    const std::lock_guard lock(mutex_);
    taken = takeLocked();
    if (!taken) return taken;
  }
  changed_.notify_all();  // a place is free
  return taken;
}

void TuneQueue::playedOut() {
  {
    const std::lock_guard lock(mutex_);
    if (count_ > 0) return;
    playing_ = false;
  }
  changed_.notify_all();
}

bool TuneQueue::waitForWork() {
  std::unique_lock lock(mutex_);
  served_ = true;
  waitUntil(lock, Clock::never, [this] { return count_ > 0 || cutRequested_ || shutDown_; });
  // True can also mean a cut with no parts, so take() may still return nothing afterwards.
  return !shutDown_;
}

bool TuneQueue::waitForWorkWithin(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return waitUntil(lock, clock_.after(limit),
                   [this] { return count_ > 0 || cutRequested_ || shutDown_; });
}

bool TuneQueue::waitUntil(std::unique_lock<std::mutex>& lock, Clock::Time t,
                          const std::function<bool()>& ready) {
  return clock_.waitUntil(lock, changed_, t, ready);
}

bool TuneQueue::interrupted() const {
  const std::lock_guard lock(mutex_);
  return cutRequested_ || shutDown_;
}

void TuneQueue::cutDone() {
  {
    const std::lock_guard lock(mutex_);
    cutRequested_ = false;
    playing_ = false;
  }
  changed_.notify_all();
}

void TuneQueue::shutDown() {
  {
    const std::lock_guard lock(mutex_);
    shutDown_ = true;
    count_ = 0;
  }
  changed_.notify_all();
}

}  // namespace sound
