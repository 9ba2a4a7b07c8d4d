// Playing a run of parts block by block.
#include "console/sound/playback.h"

#include <cstddef>
#include <functional>
#include <span>

#include "console/sound/sound_output.h"
#include "console/sound/synth.h"

namespace sound {

Playback::Playback(SoundOutput& output)
    : output_(output),
      synth_(output.rate()),
      block_(output.periodFrames() == 0 ? playbackPeriodFrames : output.periodFrames()) {}

void Playback::renderAndWrite(PartSource& source) {
  const std::size_t filled = synth_.render(block_, source);
  // A last block goes out short, unpadded, so that a later run can join on the next sample.
  if (filled > 0) output_.write(std::span(block_).first(filled));
}

bool Playback::play(PartSource& source, const std::function<bool()>& interrupted) {
  return play(source, output_.sounding(), interrupted);
}

bool Playback::play(PartSource& source, bool followsOn, const std::function<bool()>& interrupted) {
  if (!followsOn) synth_.restartEpoch();
  const auto stop = [&] { return interrupted && interrupted(); };
  while (!stop()) {
    renderAndWrite(source);
    // A last part ending exactly on a block's edge leaves the synth active; the next pass renders
    // nothing and ends the loop.
    if (!synth_.active()) break;
  }
  // Asked again, since a stop may also arrive during the last block.
  if (stop()) {
    // The ramp is at most 48 samples at 48000 Hz and takes nothing more from source.
    synth_.cut();
    while (synth_.active()) renderAndWrite(source);
    output_.drain();
    return false;
  }
  output_.idle();
  return true;
}

}  // namespace sound
