// The tune player's end action, registered with the console as the program
// does: every way out through endProgram silences what is sounding.
#include <gtest/gtest.h>

#include "console/sound/null_output.h"
#include "console/sound/queued_tune_player.h"
#include "support/sound_test_peer.h"
#include "support/world.h"

namespace sound {
namespace {

TEST(TunePlayerEndAction, EndProgramSilencesThePlayer) {
  fakes::World world;
  QueuedTunePlayer player(std::make_unique<NullOutput>());
  world.console.registerEndAction(player.endAction());
  // A whole note at the lowest pitch: it sounds for 1.8 s unless cut.
  player.playTune("MB O0 L1 C");
  EXPECT_TRUE(TestPeer::playing(TestPeer::queue(player)) ||
              TestPeer::size(TestPeer::queue(player)) > 0);
  EXPECT_THROW(world.console.endProgram(), fakes::ProgramEnded);
  EXPECT_FALSE(TestPeer::playing(TestPeer::queue(player)));
  EXPECT_EQ(TestPeer::size(TestPeer::queue(player)), 0u);
}

}  // namespace
}  // namespace sound
