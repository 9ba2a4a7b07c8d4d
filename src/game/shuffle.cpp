// The random order of a new board: a text whose character codes are the book
// numbers, filled from its last position to its first.
#include "game/shuffle.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "console/console.h"
#include "console/text/text.h"

namespace game {

console::Text shuffleBooks(console::Console& console, int n) {
  return shuffleBooks([&console] { return console.randomFraction(); }, n);
}

console::Text shuffleBooks(const std::function<float()>& randomFraction, int n) {
  n = std::clamp(n, 0, 255);
  console::Text result = console::blanks(n);
  console::Text pool;
  for (int k = 1; k <= n; ++k) pool += console::chr(k);
  for (int i = n; i >= 1; --i) {
    const double r = randomFraction();
    // The product in double precision, so a single-precision r just below 1
    // still gives j = i and never i + 1. The clamp only guards a source that
    // breaks its 0 <= r < 1 promise.
    const int j = std::clamp(console::wholePart(i * r) + 1, 1, i);
    const auto at = [](int position) { return static_cast<std::size_t>(position - 1); };
    result[at(i)] = pool[at(j)];
    pool[at(j)] = pool[at(i)];
  }
  return result;
}

}  // namespace game
