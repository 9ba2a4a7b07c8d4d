// The native output as far as a machine without a sound server shows it:
// where no server answers it opens nothing, at once and without a word on
// standard error, so that the game goes on to ALSA, and it starts no server
// (the sound tests in tests/e2e/ play through real ones).
#include "platform/posix/pulse_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// As the user's own: no server named, and none in a runtime directory of
// the test's; the client configuration would let libpulse start one, with
// a daemon that leaves a mark (libpulse never starts one for root).
TEST(PulseOutput, NoServerAnsweringOpensNothingQuietlyAndStartsNone) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("quarndellix-pulse-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home / "runtime");
  const std::string daemon = (home / "daemon").string();
  const std::string mark = (home / "started").string();
  const std::string conf = (home / "client.conf").string();
  if (std::FILE* f = std::fopen(daemon.c_str(), "w")) {
    std::fprintf(f, "#!/bin/sh\ntouch '%s'\n", mark.c_str());
    std::fclose(f);
  }
  std::filesystem::permissions(daemon, std::filesystem::perms::owner_all);
  if (std::FILE* f = std::fopen(conf.c_str(), "w")) {
    std::fprintf(f, "autospawn = yes\ndaemon-binary = %s\n", daemon.c_str());
    std::fclose(f);
  }
  const std::pair<const char*, std::string> settings[] = {
      {"HOME", home.string()},
      {"XDG_RUNTIME_DIR", (home / "runtime").string()},
      {"PULSE_CLIENTCONFIG", conf},
  };
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_CLIENTCONFIG", "PULSE_SERVER",
                           "PULSE_RUNTIME_PATH", "DISPLAY"}) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    ::unsetenv(name);
  }
  for (const auto& [name, value] : settings) ::setenv(name, value.c_str(), 1);

  std::fflush(stderr);
  const int standardError = ::dup(2);
  const std::string errors = (home / "stderr").string();
  std::FILE* capture = std::fopen(errors.c_str(), "w");
  ASSERT_NE(capture, nullptr);
  ::dup2(::fileno(capture), 2);
  const auto start = std::chrono::steady_clock::now();
  const auto output = openPulseOutput();
  const auto took = std::chrono::steady_clock::now() - start;
  std::fflush(stderr);
  ::dup2(standardError, 2);
  ::close(standardError);
  std::fclose(capture);
  for (const auto& [name, value] : saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  EXPECT_EQ(output, nullptr);
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_EQ(std::filesystem::file_size(errors), 0u);
  EXPECT_FALSE(std::filesystem::exists(mark)) << "a server was started";
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace platform
