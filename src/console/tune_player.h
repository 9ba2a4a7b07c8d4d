// The tune player: plays tunes written in the music macro language in the
// background while the program goes on.
#pragma once

#include <memory>
#include <string_view>

namespace console {

class Console;

class TunePlayer {
 public:
  virtual ~TunePlayer() = default;
  // Reads the whole tune and queues its notes; in background mode ("MB")
  // returns as soon as they are queued, waiting only while the queue is full.
  virtual void playTune(std::string_view tune) = 0;
};

// The program's tune player: plays on the sound device, or, when none can be
// opened, on a silent output with the same timing. Registers its end action
// with the console.
std::unique_ptr<TunePlayer> makeTunePlayer(Console& console);

}  // namespace console
