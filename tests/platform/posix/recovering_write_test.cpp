// The ALSA output's write loop on scripted devices: what it takes from a
// device that recovers, and that it gives up on one whose recovery never
// lets a frame through, however often the recovery succeeds.
#include "platform/posix/recovering_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// A device that answers each write from a script (a count of frames it
// takes, or a negative error), then takes whatever it is given; its
// recovery answers recoverAnswer every time.
struct ScriptedDevice {
  ScriptedDevice(std::vector<long> script, int recovery = 0)
      : answers(std::move(script)), recoverAnswer(recovery) {}

  std::vector<long> answers;
  int recoverAnswer;
  std::vector<std::int16_t> taken;
  int writes = 0;
  int recoveries = 0;

  bool write(const std::vector<std::int16_t>& samples) {
    return writeRecovering(
        samples,
        [this](const std::int16_t* frames, std::size_t count) -> long {
          const std::size_t at = static_cast<std::size_t>(writes++);
          long answer = at < answers.size() ? answers[at] : static_cast<long>(count);
          if (answer > static_cast<long>(count)) answer = static_cast<long>(count);
          if (answer > 0) taken.insert(taken.end(), frames, frames + answer);
          return answer;
        },
        [this](int) {
          ++recoveries;
          return recoverAnswer;
        });
  }
};

TEST(RecoveringWrite, TakesEveryFrameThroughWhatRecovers) {
  struct Case {
    std::string what;
    std::vector<long> answers;
  };
  const std::vector<Case> cases = {
      {"a device that takes it all", {}},
      {"short writes", {100, 1, 300}},
      {"an underrun", {-EPIPE}},
      {"a suspend that takes a few tries", {-ESTRPIPE, -EAGAIN, -EAGAIN, 0}},
      {"underruns between short writes", {200, -EPIPE, 100, -EPIPE, -EPIPE}},
  };
  std::vector<std::int16_t> samples(512);
  std::iota(samples.begin(), samples.end(), std::int16_t{1});
  for (const Case& c : cases) {
    ScriptedDevice device(c.answers);
    EXPECT_TRUE(device.write(samples)) << c.what;
    EXPECT_EQ(device.taken, samples) << c.what;
  }
}

// A sound server that has gone, behind a plugin whose recovery succeeds
// every time: the write used to spin at 100% of a core, each recovery
// queueing another message for the dead server (hundreds of MB a second).
TEST(RecoveringWrite, GivesUpOnADeviceThatRecoversForEverAndTakesNothing) {
  struct Case {
    std::string what;
    long answer;
    int recoverAnswer;
  };
  const std::vector<Case> cases = {
      {"underrun for ever, recovered each time", -EPIPE, 0},
      {"nothing taken for ever", 0, 0},
      {"busy for ever", -EAGAIN, 0},
      {"an error that cannot be recovered", -EBADFD, -EBADFD},
  };
  const std::vector<std::int16_t> samples(512, 1000);
  for (const Case& c : cases) {
    ScriptedDevice device(std::vector<long>(1000, c.answer), c.recoverAnswer);
    EXPECT_FALSE(device.write(samples)) << c.what;
    EXPECT_LE(device.writes, maxFailedWrites + 1) << c.what;
    EXPECT_TRUE(device.taken.empty()) << c.what;
  }
}

}  // namespace
}  // namespace platform
