// The ALSA output as far as a machine without a sound card can show it:
// whatever device is asked for, nothing reaches standard error, which would
// land in the middle of the game's screen; and through ALSA's file device
// the samples arrive as the generator renders them. Kept out of the
// thread-sanitizer run, since sound-server libraries report false races there.
// Under qemu-user (a cross build's tests) the target's libasound is not
// there to play through, and the test that needs it says so as it skips.
#include "platform/posix/alsa_output.h"

#include "console/sound/queued_tune_player.h"
#include "console/sound/sound_output.h"
#include "console/sound/synth.h"
#include "support/render_parts.h"
#include "support/sound_test_peer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {
namespace {

using sound::QueuedTunePlayer;
using sound::readTune;
using sound::renderParts;
using sound::TestPeer;
using sound::totalSamples;
using sound::TunePart;
using sound::TuneSettings;

// Runs body with standard error going to a file; what was written there.
template <typename Body>
std::string standardErrorOf(Body body) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("quarndellix-stderr-" + std::to_string(::getpid())))
                               .string();
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 2);
  ::close(file);
  body();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string written;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
      written.append(buffer, n);
    std::fclose(in);
  }
  std::filesystem::remove(path);
  return written;
}

TEST(AlsaOutput, OpeningWritesNothingToStandardError) {
  for (const char* device : {"default", "hw:77,0", "plughw:77", "no_such_device"}) {
    bool opened = false;
    const std::string written = standardErrorOf([&] {
      const auto output = openAlsaOutput(device);
      opened = output != nullptr;
      if (output) {
        EXPECT_GT(output->rate(), 0u) << device;
        EXPECT_GT(output->periodFrames(), 0u) << device;
      }
    });
    EXPECT_EQ(written, "") << device << (opened ? " (opened)" : " (not opened)");
  }
}

TEST(AlsaOutput, PlaysTunesThroughAnAlsaDevice) {
  if (const char* emulator = std::getenv("QUARNDELLIX_EMULATOR")) {
    void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      GTEST_SKIP() << "the target's libasound.so.2 cannot be loaded under " << emulator << " ("
                   << ::dlerror()
                   << "): the cross compilers' libraries have none; the test runs where the "
                      "target's libasound2 is installed";
    }
    ::dlclose(library);
  }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("quarndellix-alsa-" + std::to_string(::getpid()) + ".raw"))
                               .string();
  // ALSA's file device: what is played goes to a file, through the null device.
  const std::string device = "file:'" + path + "',raw";
  // One text, so both tunes are queued before playback starts: the file
  // device takes samples as fast as they come, and a second call could find
  // playback already idle, which starts a new epoch.
  const char* tunes[] = {"MB o1 L16 C<C4 MB o4 L64 C<GE-C"};
  unsigned rate = 0;
  const std::string written = standardErrorOf([&] {
    auto output = openAlsaOutput(device.c_str());
    ASSERT_NE(output, nullptr) << device;
    rate = output->rate();
    QueuedTunePlayer player(std::move(output));
    for (const char* tune : tunes) player.playTune(tune);
    TestPeer::queue(player).waitUntilPlayedOut();
  });
  EXPECT_EQ(written, "");
  EXPECT_EQ(rate, sound::playbackRate);

  std::vector<std::int16_t> heard;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    std::int16_t buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 2, 4096, in)) > 0;) {
      heard.insert(heard.end(), buffer, buffer + n);
    }
    std::fclose(in);
  }
  std::filesystem::remove(path);

  TuneSettings settings;
  std::vector<TunePart> parts;
  for (const char* tune : tunes) readTune(tune, settings, parts);
  const std::uint64_t length = totalSamples(parts, sound::playbackRate);
  ASSERT_GE(heard.size(), length);
  EXPECT_EQ(heard, renderParts(parts, sound::playbackRate, 0, heard.size()));
}

}  // namespace
}  // namespace platform
