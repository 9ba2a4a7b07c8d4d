// libFuzzer target for reading tunes: any text is read without a crash, and
// every part it queues lies within the player's bounds; a few of the parts
// are then rendered. The test suite's bounded random-input test covers the
// same in CI.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/sound/sound_output.h"
#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "support/render_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sound;
  const std::string_view tune(reinterpret_cast<const char*>(data), size);
  TuneSettings settings;
  std::vector<TunePart> parts;
  readTune(tune, settings, parts);
  for (const TunePart& p : parts) {
    const bool frequencyOk = p.frequency == 0 || (p.frequency >= lowestTuneFrequency &&
                                                  p.frequency <= highestTuneFrequency);
    if (!frequencyOk || p.ticks < 1 || p.ticks > longestTunePartTicks) __builtin_trap();
  }
  if (settings.octave < 0 || settings.octave > 6 || settings.length < 1 || settings.length > 64) {
    __builtin_trap();
  }
  if (parts.size() > 8) parts.resize(8);
  const auto samples = renderParts(parts, playbackRate, 0, 4096);
  for (const std::int16_t s : samples) {
    if (s > toneAmplitude || s < -toneAmplitude) __builtin_trap();
  }
  return 0;
}
