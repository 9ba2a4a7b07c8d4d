// The PulseAudio-protocol output: a threaded main loop of libpulse, a
// context connected without autospawn, and one playback stream, without
// automatic timing updates, so that a stream left open wakes nothing while
// it is quiet. Writes block on the server's requests; the stream starts once
// its buffer is full, and idle() and drain() have it play out what it holds,
// a tail too short to fill the buffer included. A server that goes away fails the output, for the
// guard to go on in paced silence. A run that starts afresh is written where the server reads now,
// so that nothing of it falls behind a read position that ran on.
//
// Every call on libpulse's objects holds the main loop's lock; the
// callbacks run on the main loop's thread with it held, and wake a waiting
// call with pa_threaded_mainloop_signal.
#include "platform/posix/pulse_output.h"

#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/operation.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

#include "console/sound/sound_output.h"

namespace platform {

namespace {

constexpr std::size_t frameBytes = sizeof(std::int16_t);
// How long drain sleeps between looks at the stream.
constexpr std::chrono::microseconds drainStep{5000};

// The functions of libpulse that the output calls, looked up at the first
// open, so that a game that plays no tune never loads the library, and one
// on a system without it goes on to ALSA.
struct Library {
  decltype(&::pa_threaded_mainloop_new) mainloopNew = nullptr;
  decltype(&::pa_threaded_mainloop_free) mainloopFree = nullptr;
  decltype(&::pa_threaded_mainloop_start) mainloopStart = nullptr;
  decltype(&::pa_threaded_mainloop_stop) mainloopStop = nullptr;
  decltype(&::pa_threaded_mainloop_lock) mainloopLock = nullptr;
  decltype(&::pa_threaded_mainloop_unlock) mainloopUnlock = nullptr;
  decltype(&::pa_threaded_mainloop_wait) mainloopWait = nullptr;
  decltype(&::pa_threaded_mainloop_signal) mainloopSignal = nullptr;
  decltype(&::pa_threaded_mainloop_get_api) mainloopGetApi = nullptr;
  decltype(&::pa_context_new) contextNew = nullptr;
  decltype(&::pa_context_set_state_callback) contextSetStateCallback = nullptr;
  decltype(&::pa_context_connect) contextConnect = nullptr;
  decltype(&::pa_context_get_state) contextGetState = nullptr;
  decltype(&::pa_context_disconnect) contextDisconnect = nullptr;
  decltype(&::pa_context_unref) contextUnref = nullptr;
  decltype(&::pa_stream_new) streamNew = nullptr;
  decltype(&::pa_stream_set_state_callback) streamSetStateCallback = nullptr;
  decltype(&::pa_stream_set_write_callback) streamSetWriteCallback = nullptr;
  decltype(&::pa_stream_set_underflow_callback) streamSetUnderflowCallback = nullptr;
  decltype(&::pa_stream_connect_playback) streamConnectPlayback = nullptr;
  decltype(&::pa_stream_get_state) streamGetState = nullptr;
  decltype(&::pa_stream_writable_size) streamWritableSize = nullptr;
  decltype(&::pa_stream_write) streamWrite = nullptr;
  decltype(&::pa_stream_drain) streamDrain = nullptr;
  decltype(&::pa_stream_flush) streamFlush = nullptr;
  decltype(&::pa_stream_disconnect) streamDisconnect = nullptr;
  decltype(&::pa_stream_unref) streamUnref = nullptr;
  decltype(&::pa_operation_unref) operationUnref = nullptr;
  bool loaded = false;

  Library() {
    void* handle = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    loaded = find(handle, "pa_threaded_mainloop_new", mainloopNew) &&
             find(handle, "pa_threaded_mainloop_free", mainloopFree) &&
             find(handle, "pa_threaded_mainloop_start", mainloopStart) &&
             find(handle, "pa_threaded_mainloop_stop", mainloopStop) &&
             find(handle, "pa_threaded_mainloop_lock", mainloopLock) &&
             find(handle, "pa_threaded_mainloop_unlock", mainloopUnlock) &&
             find(handle, "pa_threaded_mainloop_wait", mainloopWait) &&
             find(handle, "pa_threaded_mainloop_signal", mainloopSignal) &&
             find(handle, "pa_threaded_mainloop_get_api", mainloopGetApi) &&
             find(handle, "pa_context_new", contextNew) &&
             find(handle, "pa_context_set_state_callback", contextSetStateCallback) &&
             find(handle, "pa_context_connect", contextConnect) &&
             find(handle, "pa_context_get_state", contextGetState) &&
             find(handle, "pa_context_disconnect", contextDisconnect) &&
             find(handle, "pa_context_unref", contextUnref) &&
             find(handle, "pa_stream_new", streamNew) &&
             find(handle, "pa_stream_set_state_callback", streamSetStateCallback) &&
             find(handle, "pa_stream_set_write_callback", streamSetWriteCallback) &&
             find(handle, "pa_stream_set_underflow_callback", streamSetUnderflowCallback) &&
             find(handle, "pa_stream_connect_playback", streamConnectPlayback) &&
             find(handle, "pa_stream_get_state", streamGetState) &&
             find(handle, "pa_stream_writable_size", streamWritableSize) &&
             find(handle, "pa_stream_write", streamWrite) &&
             find(handle, "pa_stream_drain", streamDrain) &&
             find(handle, "pa_stream_flush", streamFlush) &&
             find(handle, "pa_stream_disconnect", streamDisconnect) &&
             find(handle, "pa_stream_unref", streamUnref) &&
             find(handle, "pa_operation_unref", operationUnref);
  }

 private:
  template <typename Function>
  static bool find(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
  }
};

// The library, loaded at the first open; kept for the life of the program.
// Every function pointer is set once loaded is true, which openPulseOutput
// checks before anything else; the analyzer cannot see that.
// NOLINTBEGIN(clang-analyzer-core.CallAndMessage)
const Library& pulse() {
  static const Library library;
  return library;
}

// Holds the main loop's lock for a scope.
class Locked {
 public:
  explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pulse().mainloopLock(loop_); }
  ~Locked() { pulse().mainloopUnlock(loop_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

class PulseOutput final : public sound::SoundOutput {
 public:
  PulseOutput() = default;
  ~PulseOutput() override { close(); }
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  // Connects and opens the stream; whether both are ready.
  bool open();

  unsigned rate() const override { return sound::playbackRate; }
  std::size_t periodFrames() const override { return sound::playbackPeriodFrames; }
  void write(std::span<const std::int16_t> samples) override;
  void idle() override { playOut(); }
  // Heard until the stream has played out, or run dry: the server tells
  // of either.
  bool sounding() const override { return sounding_.load(); }
  void drain() override;
  // An open stream costs little while quiet, but the connection keeps
  // libpulse's thread; both go, and the next write connects again (a couple
  // of milliseconds).
  void standBy() override { close(); }
  bool failed() const override { return failed_; }

 private:
  // Whether the context and the stream are both ready; the lock held.
  bool ready() const;
  // Asks the server to play out what the stream holds, and to say when
  // it has. Not a trigger: a tail shorter than the buffer would then wait
  // unheard in pipewire-pulse, which plays a part of its period only when
  // draining, and a stream that starts on its own (once its buffer is
  // full) waits for nothing.
  void playOut();
  void close();
  void giveUp() {
    close();
    failed_ = true;
  }

  static void onContextState(pa_context*, void* self);
  static void onStreamState(pa_stream*, void* self);
  static void onWritable(pa_stream*, std::size_t, void* self);
  static void onUnderflow(pa_stream*, void* self);
  static void onDrained(pa_stream*, int, void* self);

  pa_threaded_mainloop* loop_ = nullptr;  // null while standing by
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool failed_ = false;
  std::atomic<bool> sounding_ = false;  // written, and not yet run dry
  // The drains asked for and not yet done, and whether a write came after
  // the last: what the stream holds has been heard once they are done and
  // none did. The main loop's lock guards them.
  int drainsPending_ = 0;
  bool writtenSinceDrain_ = false;
};

bool PulseOutput::ready() const {
  return context_ != nullptr && stream_ != nullptr &&
         pulse().contextGetState(context_) == PA_CONTEXT_READY &&
         pulse().streamGetState(stream_) == PA_STREAM_READY;
}

void PulseOutput::onContextState(pa_context*, void* self) {
  pulse().mainloopSignal(static_cast<PulseOutput*>(self)->loop_, 0);
}

void PulseOutput::onStreamState(pa_stream*, void* self) {
  pulse().mainloopSignal(static_cast<PulseOutput*>(self)->loop_, 0);
}

void PulseOutput::onWritable(pa_stream*, std::size_t, void* self) {
  pulse().mainloopSignal(static_cast<PulseOutput*>(self)->loop_, 0);
}

void PulseOutput::onUnderflow(pa_stream*, void* self) {
  auto* output = static_cast<PulseOutput*>(self);
  output->sounding_ = false;
  pulse().mainloopSignal(output->loop_, 0);
}

void PulseOutput::onDrained(pa_stream*, int, void* self) {
  auto* output = static_cast<PulseOutput*>(self);
  if (output->drainsPending_ > 0) --output->drainsPending_;
  if (output->drainsPending_ == 0 && !output->writtenSinceDrain_) output->sounding_ = false;
  pulse().mainloopSignal(output->loop_, 0);
}

bool PulseOutput::open() {
  loop_ = pulse().mainloopNew();
  if (loop_ == nullptr) return false;
  context_ = pulse().contextNew(pulse().mainloopGetApi(loop_), "Quarndellix");
  if (context_ == nullptr) return false;
  pulse().contextSetStateCallback(context_, &PulseOutput::onContextState, this);
  // No autospawn: asking whether a server answers never starts one.
  if (pulse().contextConnect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  // libpulse's thread, which inherits this thread's signal mask.
  if (pulse().mainloopStart(loop_) < 0) return false;

  const Locked locked(loop_);
  for (;;) {
    const pa_context_state_t state = pulse().contextGetState(context_);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return false;
    pulse().mainloopWait(loop_);
  }
  const pa_sample_spec format{PA_SAMPLE_S16NE, sound::playbackRate, 1};
  stream_ = pulse().streamNew(context_, "Tunes", &format, nullptr);
  if (stream_ == nullptr) return false;
  pulse().streamSetStateCallback(stream_, &PulseOutput::onStreamState, this);
  pulse().streamSetWriteCallback(stream_, &PulseOutput::onWritable, this);
  pulse().streamSetUnderflowCallback(stream_, &PulseOutput::onUnderflow, this);
  // The buffer of the ALSA output: four periods, requested a period at a
  // time, played once it is full. The latency the server gives the stream
  // is that buffer's.
  const auto buffer = static_cast<std::uint32_t>(4 * sound::playbackPeriodFrames * frameBytes);
  const pa_buffer_attr attributes{
      .maxlength = static_cast<std::uint32_t>(-1),
      .tlength = buffer,
      .prebuf = buffer,
      .minreq = static_cast<std::uint32_t>(sound::playbackPeriodFrames * frameBytes),
      .fragsize = static_cast<std::uint32_t>(-1),
  };
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
  if (pulse().streamConnectPlayback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
    return false;
  }
  for (;;) {
    const pa_stream_state_t state = pulse().streamGetState(stream_);
    if (state == PA_STREAM_READY) return true;
    if (!PA_STREAM_IS_GOOD(state) || !PA_CONTEXT_IS_GOOD(pulse().contextGetState(context_))) {
      return false;
    }
    pulse().mainloopWait(loop_);
  }
}

void PulseOutput::write(std::span<const std::int16_t> samples) {
  if (loop_ == nullptr && !failed_ && !open()) giveUp();
  if (failed_) return;
  const auto* next = reinterpret_cast<const std::uint8_t*>(samples.data());
  std::size_t left = samples.size_bytes();
  const Locked locked(loop_);
  while (left > 0) {
    std::size_t room = 0;
    while (ready() && (room = pulse().streamWritableSize(stream_)) < frameBytes) {
      pulse().mainloopWait(loop_);
    }
    if (!ready()) break;
    const std::size_t bytes = std::min(left, room) / frameBytes * frameBytes;
    // A run that starts afresh is written where the server reads now.
    const pa_seek_mode_t seek = sounding_ ? PA_SEEK_RELATIVE : PA_SEEK_RELATIVE_ON_READ;
    if (pulse().streamWrite(stream_, next, bytes, nullptr, 0, seek) < 0) break;
    sounding_ = true;
    writtenSinceDrain_ = true;
    next += bytes;
    left -= bytes;
  }
  if (left == 0) return;
  // The server has gone, or refused the stream: the guard goes on in silence.
  failed_ = true;
}

void PulseOutput::playOut() {
  if (loop_ == nullptr || !writtenSinceDrain_) return;
  const Locked locked(loop_);
  if (!ready()) return;
  if (pa_operation* drain = pulse().streamDrain(stream_, &PulseOutput::onDrained, this)) {
    pulse().operationUnref(drain);
    ++drainsPending_;
    writtenSinceDrain_ = false;
  }
}

// Not pa_stream_drain, whose end no limit bounds: a server that stalls
// must not hold up the end of the program. What is left is dropped.
void PulseOutput::drain() {
  if (loop_ == nullptr) return;
  playOut();
  const auto giveUpAt = std::chrono::steady_clock::now() + sound::drainLimit;
  while (sounding_ && std::chrono::steady_clock::now() < giveUpAt) {
    std::this_thread::sleep_for(drainStep);
  }
  const Locked locked(loop_);
  if (!ready()) {
    failed_ = true;
    return;
  }
  if (pa_operation* flush = pulse().streamFlush(stream_, nullptr, nullptr)) {
    pulse().operationUnref(flush);
  }
  sounding_ = false;
  drainsPending_ = 0;
  writtenSinceDrain_ = false;
}

void PulseOutput::close() {
  if (loop_ == nullptr) return;
  {
    const Locked locked(loop_);
    if (stream_ != nullptr) {
      pulse().streamSetStateCallback(stream_, nullptr, nullptr);
      pulse().streamSetWriteCallback(stream_, nullptr, nullptr);
      pulse().streamSetUnderflowCallback(stream_, nullptr, nullptr);
      pulse().streamDisconnect(stream_);
      pulse().streamUnref(stream_);
      stream_ = nullptr;
    }
    if (context_ != nullptr) {
      pulse().contextSetStateCallback(context_, nullptr, nullptr);
      pulse().contextDisconnect(context_);
      pulse().contextUnref(context_);
      context_ = nullptr;
    }
  }
  pulse().mainloopStop(loop_);
  pulse().mainloopFree(loop_);
  loop_ = nullptr;
  sounding_ = false;
  drainsPending_ = 0;
}

}  // namespace

std::unique_ptr<sound::SoundOutput> openPulseOutput() {
  if (!pulse().loaded) return nullptr;
  auto output = std::make_unique<PulseOutput>();
  if (!output->open()) return nullptr;
  return output;
}

// NOLINTEND(clang-analyzer-core.CallAndMessage)

}  // namespace platform
