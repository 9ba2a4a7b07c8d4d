// What a list of tune parts sounds like by itself: the generator run over a
// fixed list from sample 0, as the players' output is checked against.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/sound/sound_output.h"
#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"

namespace sound {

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
