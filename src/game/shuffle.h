// The random order of a new board.
#pragma once

#include <functional>

#include "console/text/text.h"

namespace console {
class Console;
}

namespace game {

// A text of n characters whose codes are 1 to n, each once, in random order;
// draws exactly n numbers from randomFraction.
console::Text shuffleBooks(console::Console& console, int n);
// The same with the random numbers (0 <= r < 1) taken from the given source.
console::Text shuffleBooks(const std::function<float()>& randomFraction, int n);

}  // namespace game
