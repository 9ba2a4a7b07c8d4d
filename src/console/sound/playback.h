// Where the parts of tunes meet an output, for both tune players: the one
// with a playback thread (queued_tune_player.h) and the one that renders each
// tune whole for an output that takes samples ahead of time
// (scheduled_tune_player.h). Part timing is the generator's (synth.h): part
// boundaries from the running tick total since the epoch.
//
// Sizes are in frames of the output's rate.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "console/sound/sound_output.h"
#include "console/sound/synth.h"

namespace sound {

class Playback {
 public:
  // Renders at the output's rate, in blocks of its period.
  explicit Playback(SoundOutput& output);

  // Plays the parts source gives, up to the end of the last part and no
  // further, so that nothing stands between it and a run that comes later.
  // A run that begins while what was written before is still heard follows
  // it on the next sample, in its epoch; otherwise it begins an epoch of its
  // own. Before each block interrupted, when given, is asked whether to stop:
  // then the tone ramps down rather than stepping to zero, which would
  // click, what the output holds plays out (drain), and play returns false.
  // Otherwise the output is told that nothing more follows for now (idle)
  // and play returns true.
  bool play(PartSource& source, const std::function<bool()>& interrupted = {});
  // The same, for a caller that has already asked the output whether it
  // sounds (followsOn), so that both go by the one answer.
  bool play(PartSource& source, bool followsOn, const std::function<bool()>& interrupted = {});

  const Synth& synth() const { return synth_; }

 private:
  void renderAndWrite(PartSource& source);

  SoundOutput& output_;
  Synth synth_;
  std::vector<std::int16_t> block_;
};

}  // namespace sound
