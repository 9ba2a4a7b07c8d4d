// A small program for the sound timing tests: the tune player on the real
// sound device, driven by a script of steps given as arguments. The first
// argument names the device: "pulse" the sound server's native output,
// "alsa" ALSA's default device, "device" whichever of them the game would
// take; or "guarded": the game's own tune player, the device behind its
// guard (given up when it stalls or fails, made again after the backoff),
// which writes "device guarded" first.
//
// Steps, run in order:
//   play:TUNE   queues a tune, as a wrong pick does
//   sleep:MS    waits MS milliseconds from the start of the step
//   cut         runs the player's end action, as the end of the program does
//   hold        waits for a line on standard input (or its end)
// Writes "device KIND RATE" (KIND pulse or alsa) or "device none" first, then for each step its
// start in microseconds of the monotonic clock, and "done" at the end.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "console/sound/null_output.h"
#include "console/sound/queued_tune_player.h"
#include "platform/posix/posix_tune_player.h"
#include "platform/posix/sound_device.h"
#ifdef QUARNDELLIX_WITH_ALSA
#include "platform/posix/alsa_output.h"
#endif
#ifdef QUARNDELLIX_WITH_PULSE
#include "platform/posix/pulse_output.h"
#endif

namespace {

long long microsecondsNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void holdUntilALine() {
  char c = 0;
  while (::read(0, &c, 1) == 1 && c != '\n') {
  }
}

// The device of the kind named, and the kind it is.
std::unique_ptr<sound::SoundOutput> openDevice(std::string_view kind, const char*& opened) {
#ifdef QUARNDELLIX_WITH_PULSE
  if (kind == "pulse" || kind == "device") {
    opened = "pulse";
    if (auto device = platform::openPulseOutput()) return device;
  }
#endif
#ifdef QUARNDELLIX_WITH_ALSA
  if (kind == "alsa" || kind == "device") {
    opened = "alsa";
    return platform::openAlsaOutput();
  }
#endif
  (void)kind;
  (void)opened;
  return nullptr;
}

// The tune player on the device as it is, which the timing tests measure.
std::unique_ptr<sound::QueuedTunePlayer> bareTunePlayer(std::string_view kind) {
  const char* opened = "none";
  std::unique_ptr<sound::SoundOutput> device = openDevice(kind, opened);
  if (device) {
    std::printf("device %s %u\n", opened, device->rate());
    // Let go of until the first tune, as the game has not opened it before.
    device->standBy();
  } else {
    std::printf("device none\n");
    device = std::make_unique<sound::NullOutput>();
  }
  return std::make_unique<sound::QueuedTunePlayer>(std::move(device));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sound_probe pulse|alsa|device|guarded STEP...\n");
    return 2;
  }
  const std::string_view kind = argv[1];
  std::unique_ptr<sound::QueuedTunePlayer> tunes;
  if (kind == "guarded") {
    std::printf("device guarded\n");
    tunes = platform::makeTunePlayer();
  } else {
    tunes = bareTunePlayer(kind);
  }
  std::fflush(stdout);
  sound::QueuedTunePlayer& player = *tunes;
  for (int i = 2; i < argc; ++i) {
    const std::string_view step = argv[i];
    const long long start = microsecondsNow();
    std::printf("%lld %s\n", start, argv[i]);
    std::fflush(stdout);
    if (step.starts_with("play:")) {
      player.playTune(step.substr(5));
    } else if (step.starts_with("sleep:")) {
      const long long ms = std::atoll(argv[i] + 6);
      std::this_thread::sleep_until(
          std::chrono::steady_clock::time_point(std::chrono::microseconds(start + ms * 1000)));
    } else if (step == "cut") {
      player.endAction()();
    } else if (step == "hold") {
      holdUntilALine();
    } else {
      std::fprintf(stderr, "sound_probe: unknown step %s\n", argv[i]);
      return 2;
    }
  }
  std::printf("done\n");
  std::fflush(stdout);
}
