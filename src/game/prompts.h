// What the game's prompts and menus share: the way they read a letter
// choice, and the way out of the program that every ending takes.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/console.h"
#include "console/screen/screen.h"

namespace game {

// The place, from 1, of a one-character key among the given capital letters,
// the key matched in either case; 0 for any other key.
constexpr int letterChoice(std::string_view capitals, std::string_view key) {
  if (key.size() != 1) {
    return 0;
  }
  char letter = key.front();
  if (letter >= 'a' && letter <= 'z') {
    letter = static_cast<char>(letter - 'a' + 'A');
  }
  const std::size_t at = capitals.find(letter);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Selects the system's normal colours, light grey on black, and ends the
// program, the screen left as it stands.
[[noreturn]] inline void endInNormalColours(console::Console& con) {
  con.setColour(console::lightGrey, console::black);
  con.endProgram();
}

}  // namespace game
