// The program's tune player: the sound device when one opens, otherwise the
// null output with the same timing, so that nothing about the game changes.
#include "console/tune_player.h"

#include "console/console.h"
#include "console/sound_alsa.h"
#include "console/sound_null.h"
#include "console/tune_playback.h"

namespace console {

std::unique_ptr<TunePlayer> makeTunePlayer(Console& console) {
  std::unique_ptr<SoundOutput> output = openAlsaOutput();
  if (!output) output = std::make_unique<NullOutput>();
  auto player = std::make_unique<QueuedTunePlayer>(std::move(output));
  console.registerEndAction(player->endAction());
  return player;
}

}  // namespace console
