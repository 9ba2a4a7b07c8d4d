// The ALSA output as far as a machine without a sound card can show it:
// whatever device is asked for, nothing reaches standard error, which would
// land in the middle of the game's screen. Kept out of the thread-sanitizer
// run, since sound-server libraries report false races there.
#include "console/sound_alsa.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>

namespace console {
namespace {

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

}  // namespace
}  // namespace console
