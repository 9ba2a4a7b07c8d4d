// What tunes sound like by themselves: their parts as a player reads them,
// how long they last, and the generator run over them from sample 0, as the
// players' output is checked against.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "console/sound/sound_output.h"
#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"

namespace sound {

// The parts of tunes read one after another, the settings carried from one
// to the next, as a player reads them.
inline std::vector<TunePart> partsOf(std::initializer_list<std::string_view> tunes) {
  TuneSettings settings;
  std::vector<TunePart> parts;
  for (const std::string_view tune : tunes) readTune(tune, settings, parts);
  return parts;
}

// The samples that ticks last, as a count or an index of rendered samples:
// a test renders seconds of sound, which a 32-bit size_t holds many times.
inline std::size_t samplesFor(std::uint64_t ticks, unsigned rate) {
  return static_cast<std::size_t>(ticksToSamples(ticks, rate));
}

// Samples from the first part's start to the last part's end.
inline std::size_t totalSamples(const std::vector<TunePart>& parts, unsigned rate) {
  std::uint64_t ticks = 0;
  for (const TunePart& part : parts) ticks += static_cast<std::uint64_t>(part.ticks);
  return samplesFor(ticks, rate);
}

// The samples firstSample to firstSample + count of parts played from sample
// 0, rendered in blocks of blockSize samples; silence after the last part.
inline std::vector<std::int16_t> renderParts(const std::vector<TunePart>& parts, unsigned rate,
                                             std::uint64_t firstSample, std::size_t count,
                                             std::size_t blockSize = playbackPeriodFrames) {
  PartList source(parts);
  Synth synth(rate);
  std::vector<std::int16_t> block(std::max<std::size_t>(1, blockSize));
  std::vector<std::int16_t> result;
  result.reserve(count);
  std::uint64_t at = 0;
  while (result.size() < count) {
    const std::size_t filled = synth.render(block, source);
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(filled), block.end(), std::int16_t{0});
    for (std::size_t i = 0; i < block.size() && result.size() < count; ++i) {
      if (at + i >= firstSample) result.push_back(block[i]);
    }
    at += block.size();
  }
  return result;
}

}  // namespace sound
