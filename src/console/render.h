// Presenting the screen model: the bytes that bring a terminal showing one
// frame to showing the next. A pure function; the back end writes the result
// in one call.
#pragma once

#include <string>

#include "console/screen.h"

namespace console {

struct RenderSettings {
  bool utf8 = true;         // glyphs as UTF-8, else ASCII stand-ins
  bool clearBeyond = false; // also clear the terminal outside the 80x25 area
};

// last == nullptr means the terminal's contents are unknown: paint everything.
std::string renderFrame(const Screen* last, const Screen& next, const RenderSettings& settings);

}  // namespace console
