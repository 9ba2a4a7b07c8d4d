// The guarded device: one call at a time handed to the device's thread
// through a shared record under a mutex, and waited for with a deadline.
#include "console/sound/guarded_output.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "console/sound/clock.h"
#include "console/sound/sound_output.h"
#include "console/sound/thread_starter.h"

namespace sound {

// What the output and the device's thread share. The device itself is the
// thread's own and never leaves it.
struct GuardedOutput::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  Call call = Call::None;             // the call waiting or running; none once done
  std::vector<std::int16_t> samples;  // a write's, touched by the thread while call is write
  bool answer = false;                // what sounding answered
  bool opened = false;                // the factory has returned
  bool failed = false;                // there is no device
  bool abandoned = false;             // the output wants nothing more
  bool finished = false;              // the thread has closed the device
  std::uint64_t progress = 0;         // counts the open and every call done
  // The output's: the progress it last saw, and until when it waits for more.
  std::uint64_t progressSeen = 0;
  Clock::Time deadline{0};

  // The call handed over has been carried out, or there is no device.
  bool callDone() const { return failed || (opened && call == Call::None); }
};

GuardedOutput::GuardedOutput(Factory open, ThreadStarter startThread, WaitingClock& clock)
    : open_(std::move(open)),
      startThread_(std::move(startThread)),
      clock_(clock),
      silence_(clock) {}

GuardedOutput::~GuardedOutput() {
  if (!shared_ || state_ == State::GivenUp) return;
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  shared.abandoned = true;
  shared.changed.notify_all();
  clock_.waitUntil(lock, shared.changed, clock_.after(giveUpAfter),
                   [&shared] { return shared.finished; });
}

void GuardedOutput::startDevice() {
  if (abandoned_) {
    const std::lock_guard lock(abandoned_->mutex);
    if (!abandoned_->finished) {
      fallSilent(State::GivenUp);
      return;
    }
  }
  abandoned_.reset();
  auto shared = std::make_shared<Shared>();
  shared->deadline = clock_.after(giveUpAfter);  // for the open
  try {
    // Detached: it may be stuck in the device's code for good, and ends on
    // its own once that returns.
    startThread_([shared, open = open_, rate = silence_.rate()] {
      runDevice(shared, open, rate);
    }).detach();
  } catch (const std::system_error&) {
    fallSilent(State::Missing);
    return;
  }
  shared_ = std::move(shared);
  state_ = State::Device;
}

void GuardedOutput::fallSilent(State state) {
  state_ = state;
  retryAt_ = clock_.after(retryAfter);
}

void GuardedOutput::write(std::span<const std::int16_t> samples) {
  const bool runStarts = std::exchange(runStarts_, false);
  if ((!shared_ && state_ == State::Device) ||
      (state_ != State::Device && runStarts && clock_.now() >= retryAt_)) {
    startDevice();
  }
  if (state_ == State::Device) {
    if (onDevice(Call::Write, samples)) return;
    // Given up in this write, which had more than its time in the wait.
    if (state_ == State::GivenUp) return;
  }
  // A missing device took no time: the samples get theirs here.
  silence_.write(samples);
}

void GuardedOutput::idle() {
  endRun(Call::Idle, &NullOutput::idle);
}

// A device that is stuck or missing sounds nothing; the next call that
// is not a query goes on in silence.
bool GuardedOutput::sounding() const {
  if (state_ != State::Device) return silence_.sounding();
  bool answer = false;
  return shared_ && carryOut(Call::Sounding, {}, &answer) == Outcome::Done && answer;
}

void GuardedOutput::drain() {
  endRun(Call::Drain, &NullOutput::drain);
}

void GuardedOutput::standBy() {
  endRun(Call::StandBy, &NullOutput::standBy);
}

void GuardedOutput::endRun(Call call, void (NullOutput::*silent)()) {
  runStarts_ = true;
  if (state_ != State::Device) {
    (silence_.*silent)();
  } else if (shared_) {
    onDevice(call);
  }
}

bool GuardedOutput::onDevice(Call call, std::span<const std::int16_t> samples) {
  switch (carryOut(call, samples)) {
    case Outcome::Done:
      return true;
    case Outcome::Missing:
      abandoned_ = shared_;  // its thread ends once it has closed the device
      fallSilent(State::Missing);
      return false;
    case Outcome::Stuck:
      break;
  }
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->abandoned = true;
    shared_->changed.notify_all();
  }
  abandoned_ = shared_;
  fallSilent(State::GivenUp);
  return false;
}

GuardedOutput::Outcome GuardedOutput::carryOut(Call call, std::span<const std::int16_t> samples,
                                               bool* answer) const {
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  // Waits until the call handed over is done, while the device gets on.
  const auto waitForDevice = [&] {
    while (!shared.callDone()) {
      if (shared.progress != shared.progressSeen) {
        shared.progressSeen = shared.progress;
        shared.deadline = clock_.after(giveUpAfter);
      }
      // Two references: small enough for std::function to hold without
      // allocating, once a block.
      const bool moved = clock_.waitUntil(lock, shared.changed, shared.deadline, [&shared] {
        return shared.callDone() || shared.progress != shared.progressSeen;
      });
      if (!moved) return false;
    }
    return true;
  };
  if (!waitForDevice()) return Outcome::Stuck;  // a call a query left there
  if (shared.failed) return Outcome::Missing;
  if (call == Call::Write) shared.samples.assign(samples.begin(), samples.end());
  shared.call = call;
  shared.progressSeen = shared.progress;
  shared.deadline = clock_.after(giveUpAfter);
  shared.changed.notify_all();
  if (!waitForDevice()) return Outcome::Stuck;
  if (shared.failed) return Outcome::Missing;
  if (answer != nullptr) *answer = shared.answer;
  return Outcome::Done;
}

namespace {

// The device the factory makes, or none; playback renders at its own rate,
// and a device at another would play every tune off pitch.
std::unique_ptr<SoundOutput> makeAt(const GuardedOutput::Factory& open, unsigned rate) {
  std::unique_ptr<SoundOutput> device = open();
  if (device && device->rate() != rate) device.reset();
  return device;
}

}  // namespace

void GuardedOutput::runDevice(const std::shared_ptr<Shared>& shared, const Factory& open,
                              unsigned rate) {
  std::unique_ptr<SoundOutput> device = makeAt(open, rate);
  std::unique_lock lock(shared->mutex);
  shared->opened = true;
  shared->failed = device == nullptr;
  ++shared->progress;
  shared->changed.notify_all();
  while (!shared->failed && !shared->abandoned) {
    shared->changed.wait(lock, [&] { return shared->call != Call::None || shared->abandoned; });
    if (shared->abandoned) break;
    const Call call = shared->call;
    lock.unlock();
    // Stood by, the device is closed: the next write makes it anew, so that
    // each run looks for the device afresh (a sound server started since).
    if (!device && call == Call::Write) device = makeAt(open, rate);
    bool answer = false;
    if (device) {
      switch (call) {
        case Call::Write:
          device->write(shared->samples);
          break;
        case Call::Idle:
          device->idle();
          break;
        case Call::Sounding:
          answer = device->sounding();
          break;
        case Call::Drain:
          device->drain();
          break;
        case Call::StandBy:
          device.reset();
          break;
        case Call::None:
          break;
      }
    }
    lock.lock();
    shared->answer = answer;
    // A device gone for good, or one that would not be made again, is
    // missing from now on.
    shared->failed = device ? device->failed() : call == Call::Write;
    shared->call = Call::None;
    ++shared->progress;
    shared->changed.notify_all();
  }
  lock.unlock();
  device.reset();  // closes it, here, however long that takes
  lock.lock();
  shared->finished = true;
  shared->changed.notify_all();
}

}  // namespace sound
