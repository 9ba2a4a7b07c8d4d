// The ALSA output: blocking interleaved writes from the playback thread,
// quiet recovery from underruns, and a device that fails for good reported
// as failed, for the guard to go on in paced silence.
#include "platform/posix/alsa_output.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "console/sound/sound_output.h"
#include "platform/posix/recovering_write.h"

namespace platform {

namespace {

constexpr snd_pcm_uframes_t wantedBuffer = 4 * sound::playbackPeriodFrames;
// How long drain sleeps between looks at the device.
constexpr std::chrono::microseconds drainStep{5000};

// The functions of libasound that the output calls, looked up when the
// first device is opened, so that a game that plays no tune never loads the
// library, and one that plays on a system without it plays silent.
struct Library {
  decltype(&::snd_lib_error_set_handler) libErrorSetHandler = nullptr;
  decltype(&::snd_pcm_close) pcmClose = nullptr;
  decltype(&::snd_pcm_delay) pcmDelay = nullptr;
  decltype(&::snd_pcm_drop) pcmDrop = nullptr;
  decltype(&::snd_pcm_hw_params) pcmHwParams = nullptr;
  decltype(&::snd_pcm_hw_params_any) pcmHwParamsAny = nullptr;
  decltype(&::snd_pcm_hw_params_free) pcmHwParamsFree = nullptr;
  decltype(&::snd_pcm_hw_params_get_buffer_size) pcmHwParamsGetBufferSize = nullptr;
  decltype(&::snd_pcm_hw_params_get_period_size) pcmHwParamsGetPeriodSize = nullptr;
  decltype(&::snd_pcm_hw_params_get_rate) pcmHwParamsGetRate = nullptr;
  decltype(&::snd_pcm_hw_params_malloc) pcmHwParamsMalloc = nullptr;
  decltype(&::snd_pcm_hw_params_set_access) pcmHwParamsSetAccess = nullptr;
  decltype(&::snd_pcm_hw_params_set_buffer_size_near) pcmHwParamsSetBufferSizeNear = nullptr;
  decltype(&::snd_pcm_hw_params_set_channels) pcmHwParamsSetChannels = nullptr;
  decltype(&::snd_pcm_hw_params_set_format) pcmHwParamsSetFormat = nullptr;
  decltype(&::snd_pcm_hw_params_set_period_size_near) pcmHwParamsSetPeriodSizeNear = nullptr;
  decltype(&::snd_pcm_hw_params_set_rate_near) pcmHwParamsSetRateNear = nullptr;
  decltype(&::snd_pcm_open) pcmOpen = nullptr;
  decltype(&::snd_pcm_prepare) pcmPrepare = nullptr;
  decltype(&::snd_pcm_recover) pcmRecover = nullptr;
  decltype(&::snd_pcm_start) pcmStart = nullptr;
  decltype(&::snd_pcm_state) pcmState = nullptr;
  decltype(&::snd_pcm_sw_params) pcmSwParams = nullptr;
  decltype(&::snd_pcm_sw_params_current) pcmSwParamsCurrent = nullptr;
  decltype(&::snd_pcm_sw_params_free) pcmSwParamsFree = nullptr;
  decltype(&::snd_pcm_sw_params_malloc) pcmSwParamsMalloc = nullptr;
  decltype(&::snd_pcm_sw_params_set_avail_min) pcmSwParamsSetAvailMin = nullptr;
  decltype(&::snd_pcm_sw_params_set_start_threshold) pcmSwParamsSetStartThreshold = nullptr;
  decltype(&::snd_pcm_writei) pcmWritei = nullptr;
  // ALSA 1.2.15 and later only; null before.
  void* setLogHandler = nullptr;
  bool loaded = false;

  Library() {
    void* handle = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    loaded =
        find(handle, "snd_lib_error_set_handler", libErrorSetHandler) &&
        find(handle, "snd_pcm_close", pcmClose) && find(handle, "snd_pcm_delay", pcmDelay) &&
        find(handle, "snd_pcm_drop", pcmDrop) && find(handle, "snd_pcm_hw_params", pcmHwParams) &&
        find(handle, "snd_pcm_hw_params_any", pcmHwParamsAny) &&
        find(handle, "snd_pcm_hw_params_free", pcmHwParamsFree) &&
        find(handle, "snd_pcm_hw_params_get_buffer_size", pcmHwParamsGetBufferSize) &&
        find(handle, "snd_pcm_hw_params_get_period_size", pcmHwParamsGetPeriodSize) &&
        find(handle, "snd_pcm_hw_params_get_rate", pcmHwParamsGetRate) &&
        find(handle, "snd_pcm_hw_params_malloc", pcmHwParamsMalloc) &&
        find(handle, "snd_pcm_hw_params_set_access", pcmHwParamsSetAccess) &&
        find(handle, "snd_pcm_hw_params_set_buffer_size_near", pcmHwParamsSetBufferSizeNear) &&
        find(handle, "snd_pcm_hw_params_set_channels", pcmHwParamsSetChannels) &&
        find(handle, "snd_pcm_hw_params_set_format", pcmHwParamsSetFormat) &&
        find(handle, "snd_pcm_hw_params_set_period_size_near", pcmHwParamsSetPeriodSizeNear) &&
        find(handle, "snd_pcm_hw_params_set_rate_near", pcmHwParamsSetRateNear) &&
        find(handle, "snd_pcm_open", pcmOpen) && find(handle, "snd_pcm_prepare", pcmPrepare) &&
        find(handle, "snd_pcm_recover", pcmRecover) && find(handle, "snd_pcm_start", pcmStart) &&
        find(handle, "snd_pcm_state", pcmState) && find(handle, "snd_pcm_sw_params", pcmSwParams) &&
        find(handle, "snd_pcm_sw_params_current", pcmSwParamsCurrent) &&
        find(handle, "snd_pcm_sw_params_free", pcmSwParamsFree) &&
        find(handle, "snd_pcm_sw_params_malloc", pcmSwParamsMalloc) &&
        find(handle, "snd_pcm_sw_params_set_avail_min", pcmSwParamsSetAvailMin) &&
        find(handle, "snd_pcm_sw_params_set_start_threshold", pcmSwParamsSetStartThreshold) &&
        find(handle, "snd_pcm_writei", pcmWritei);
    setLogHandler = ::dlsym(handle, "snd_lib_log_set_handler");
  }

 private:
  template <typename Function>
  static bool find(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
  }
};

// The library, loaded at the first call; kept for the life of the program.
// Every function pointer is set once loaded is true, which openAlsaOutput
// checks before anything else; the analyzer cannot see that.
// NOLINTBEGIN(clang-analyzer-core.CallAndMessage)
const Library& alsa() {
  static const Library library;
  return library;
}

void dropErrorMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA 1.2.15 and later send their messages through a log handler instead of
// the error handler; its signature is that of those releases.
using LogHandler = void (*)(int, int, const char*, int, const char*, int, const char*, va_list);
using SetLogHandler = int (*)(LogHandler);

void dropLogMessage(int, int, const char*, int, const char*, int, const char*, va_list) {}

// Sets the hardware and software parameters; the rate and period obtained.
bool configure(snd_pcm_t* pcm, unsigned& rate, snd_pcm_uframes_t& period) {
  snd_pcm_hw_params_t* hw = nullptr;
  if (alsa().pcmHwParamsMalloc(&hw) < 0) return false;
  snd_pcm_uframes_t buffer = wantedBuffer;
  int dir = 0;
  bool hwSet = alsa().pcmHwParamsAny(pcm, hw) >= 0 &&
               alsa().pcmHwParamsSetAccess(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
               alsa().pcmHwParamsSetFormat(pcm, hw, SND_PCM_FORMAT_S16) >= 0 &&
               alsa().pcmHwParamsSetChannels(pcm, hw, 1) >= 0 &&
               alsa().pcmHwParamsSetRateNear(pcm, hw, &rate, &dir) >= 0;
  if (hwSet) {
    // The sizes are wishes: a device that cannot meet them plays with its own.
    alsa().pcmHwParamsSetPeriodSizeNear(pcm, hw, &period, &dir);
    alsa().pcmHwParamsSetBufferSizeNear(pcm, hw, &buffer);
    hwSet = alsa().pcmHwParams(pcm, hw) >= 0 && alsa().pcmHwParamsGetRate(hw, &rate, &dir) >= 0 &&
            alsa().pcmHwParamsGetPeriodSize(hw, &period, &dir) >= 0 &&
            alsa().pcmHwParamsGetBufferSize(hw, &buffer) >= 0;
  }
  alsa().pcmHwParamsFree(hw);
  if (!hwSet || rate == 0 || period == 0) return false;

  // The device starts once its buffer is full, not at the first period: a
  // tune is rendered far faster than it plays, so that costs no time, and
  // a playback thread that a busy machine lets run late at the start of a
  // tune then has the whole buffer to spare, not one period. A tune's tail
  // too short to fill it is started by idle() or drain().
  snd_pcm_sw_params_t* sw = nullptr;
  if (alsa().pcmSwParamsMalloc(&sw) < 0) return false;
  const bool swSet = alsa().pcmSwParamsCurrent(pcm, sw) >= 0 &&
                     alsa().pcmSwParamsSetStartThreshold(pcm, sw, buffer) >= 0 &&
                     alsa().pcmSwParamsSetAvailMin(pcm, sw, period) >= 0 &&
                     alsa().pcmSwParams(pcm, sw) >= 0;
  alsa().pcmSwParamsFree(sw);
  return swSet && alsa().pcmPrepare(pcm) >= 0;
}

// Opens and configures a device for playback; null when it cannot be. The
// rate and period are wishes going in and what was obtained coming out.
snd_pcm_t* openPcm(const char* device, unsigned& rate, snd_pcm_uframes_t& period) {
  snd_pcm_t* pcm = nullptr;
  if (alsa().pcmOpen(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  if (!configure(pcm, rate, period)) {
    alsa().pcmClose(pcm);
    return nullptr;
  }
  return pcm;
}

class AlsaOutput final : public sound::SoundOutput {
 public:
  AlsaOutput(std::string device, snd_pcm_t* pcm, unsigned rate, std::size_t period)
      : device_(std::move(device)), pcm_(pcm), rate_(rate), period_(period) {}
  ~AlsaOutput() override { close(); }
  AlsaOutput(const AlsaOutput&) = delete;
  AlsaOutput& operator=(const AlsaOutput&) = delete;

  unsigned rate() const override { return rate_; }
  std::size_t periodFrames() const override { return period_; }

  // An underrun (the queue fell idle, or the thread was late) or a suspend
  // is recovered without a message; a device that recovery does not bring
  // back is given up (recovering_write.h).
  void write(std::span<const std::int16_t> samples) override {
    if (pcm_ == nullptr && !failed_) reopen();
    if (failed_) return;
    const bool taken = writeRecovering(
        samples,
        [this](const std::int16_t* frames, std::size_t count) {
          return alsa().pcmWritei(pcm_, frames, static_cast<snd_pcm_uframes_t>(count));
        },
        [this](int error) { return alsa().pcmRecover(pcm_, error, 1); });
    if (!taken) giveUp();
  }

  // What was written plays out; the device then underruns, and the next
  // write recovers from that quietly. A tail shorter than the start
  // threshold would wait in the buffer unheard: the device is started.
  void idle() override {
    if (pcm_ != nullptr && alsa().pcmState(pcm_) == SND_PCM_STATE_PREPARED) alsa().pcmStart(pcm_);
  }

  // Running is playing out what was written: once the buffer has run dry the
  // device is in an underrun, and the next write starts it afresh.
  bool sounding() const override {
    return pcm_ != nullptr && alsa().pcmState(pcm_) == SND_PCM_STATE_RUNNING;
  }

  // Not snd_pcm_drain, which has no time limit: a sound server that stalls
  // must not hold up the end of the program.
  void drain() override {
    if (pcm_ == nullptr) return;
    if (alsa().pcmState(pcm_) == SND_PCM_STATE_PREPARED) alsa().pcmStart(pcm_);
    const auto giveUpAt = std::chrono::steady_clock::now() + sound::drainLimit;
    snd_pcm_sframes_t delay = 0;
    while (alsa().pcmState(pcm_) == SND_PCM_STATE_RUNNING && alsa().pcmDelay(pcm_, &delay) == 0 &&
           delay > 0 && std::chrono::steady_clock::now() < giveUpAt) {
      // In 64 bits: a 32-bit long overflows past 2147 frames of delay.
      const auto left = std::chrono::microseconds(std::int64_t{delay} * 1000000 / rate_);
      std::this_thread::sleep_for(std::min<std::chrono::microseconds>(left, drainStep));
    }
    alsa().pcmDrop(pcm_);
    if (alsa().pcmPrepare(pcm_) < 0) giveUp();
  }

  // An open stream into a sound server keeps the sound library's thread
  // waking up while nothing sounds; closed, it costs nothing until the next
  // write opens it again (a couple of milliseconds through PulseAudio).
  void standBy() override { close(); }

  bool failed() const override { return failed_; }

 private:
  // Opens the device again after standing by, at the rate playback renders
  // at; if it will not open so, the game goes on without sound.
  void reopen() {
    unsigned rate = rate_;
    auto period = static_cast<snd_pcm_uframes_t>(period_);
    pcm_ = openPcm(device_.c_str(), rate, period);
    if (pcm_ == nullptr || rate != rate_) giveUp();
  }

  // The device is gone for good: the guard goes on at the same pace
  // without sound.
  void giveUp() {
    close();
    failed_ = true;
  }

  void close() {
    if (pcm_ == nullptr) return;
    alsa().pcmDrop(pcm_);
    alsa().pcmClose(pcm_);
    pcm_ = nullptr;
  }

  std::string device_;
  snd_pcm_t* pcm_;  // null while standing by
  unsigned rate_;
  std::size_t period_;
  bool failed_ = false;
};

// Routes ALSA's messages into handlers that drop them; safe to call again.
void silenceAlsaMessages() {
  const Library& library = alsa();
  if (!library.loaded) return;
  library.libErrorSetHandler(&dropErrorMessage);
  if (library.setLogHandler != nullptr) {
    reinterpret_cast<SetLogHandler>(library.setLogHandler)(&dropLogMessage);
  }
}

}  // namespace

std::unique_ptr<sound::SoundOutput> openAlsaOutput(const char* device) {
  if (!alsa().loaded) return nullptr;
  silenceAlsaMessages();
  unsigned rate = sound::playbackRate;
  snd_pcm_uframes_t period = sound::playbackPeriodFrames;
  snd_pcm_t* pcm = openPcm(device, rate, period);
  if (pcm == nullptr) return nullptr;
  return std::make_unique<AlsaOutput>(device, pcm, rate, static_cast<std::size_t>(period));
}

// NOLINTEND(clang-analyzer-core.CallAndMessage)

}  // namespace platform
