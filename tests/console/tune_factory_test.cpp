// The program's tune player as makeTunePlayer builds it: on the sound device
// where there is one, else on the null output. Its suite is kept out of the
// thread-sanitizer run, since it may open the real device.
#include <gtest/gtest.h>

#include "console/tune_playback.h"
#include "console/tune_player.h"
#include "support/world.h"

namespace console {
namespace {

TEST(PlayerFactory, EndProgramSilencesTheProgramsPlayer) {
  fakes::World world;
  const auto player = makeTunePlayer(world.console);
  auto* queued = dynamic_cast<QueuedTunePlayer*>(player.get());
  ASSERT_NE(queued, nullptr);
  // A whole note at the lowest pitch: it sounds for 1.8 s unless cut.
  player->playTune("MB O0 L1 C");
  EXPECT_TRUE(queued->queue().playing() || queued->queue().size() > 0);
  EXPECT_THROW(world.console.endProgram(), fakes::ProgramEnded);
  EXPECT_FALSE(queued->queue().playing());
  EXPECT_EQ(queued->queue().size(), 0u);
}

}  // namespace
}  // namespace console
