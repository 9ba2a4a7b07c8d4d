// The tune player: plays tunes written in the music macro language in the
// background while the program goes on.
#pragma once

#include <functional>
#include <string_view>

namespace sound {

class TunePlayer {
 public:
  virtual ~TunePlayer() = default;
  // Reads the whole tune and queues its notes; in background mode ("MB")
  // returns as soon as they are queued, waiting only while the queue is full.
  virtual void playTune(std::string_view tune) = 0;
  // The action that silences the player when the program ends (registered
  // with Console::registerEndAction): what is queued is dropped and the tone
  // stops, as far as the player's output allows.
  virtual std::function<void()> endAction() = 0;
};

}  // namespace sound
