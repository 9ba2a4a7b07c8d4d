// Texts the screen tests look for on more than one screen, and where.
#pragma once

namespace screens::testing {

// The prompts of the start menu (row 23) and of the mode screen (row 24).
inline constexpr const char* menuPrompt = "When ready, press <O>ption change, <R>eview or <G>ame.";
inline constexpr const char* modePrompt =
    "Select new mode <E>xpert, <I>ntermediate, <B>eginner, or <RETURN>:";

// A text expected on the screen, from a row and column on.
struct TextAt {
  int row;
  int column;
  const char* text;
};

}  // namespace screens::testing
