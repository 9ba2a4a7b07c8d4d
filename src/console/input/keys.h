// The keys as the console gives them (Console::pollKey, KeyDecoder): a
// character key is a text of that one character; a special key is
// character 0 followed by its PC scan code. This is the one list of those
// codes: the decoder, the game's input and the tests (tests/e2e/keys.py
// reads this file) all take them from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console::keys {

// Character keys the program answers to.
inline constexpr char escape = '\x1b';
inline constexpr char enter = '\r';
inline constexpr char space = ' ';
inline constexpr char backspace = '\b';
inline constexpr char tab = '\t';

// PC scan codes of the special keys. The function keys run on from their
// first code: F1 to F10 are 59-68, with Shift 84-93, with Ctrl 94-103, with
// Alt 104-113.
enum ScanCode : std::uint8_t {
  CtrlTwo = 3,  // Ctrl-2, which terminals send as Ctrl-@ (a NUL byte)
  BackTab = 15,
  F1 = 59,
  F10 = 68,
  Home = 71,
  Up = 72,
  PageUp = 73,
  Left = 75,
  Right = 77,
  End = 79,
  Down = 80,
  PageDown = 81,
  Insert = 82,
  Delete = 83,
  ShiftF1 = 84,
  CtrlF1 = 94,
  AltF1 = 104,
  CtrlLeft = 115,
  CtrlRight = 116,
  CtrlEnd = 117,
  CtrlPageDown = 118,
  CtrlHome = 119,
  CtrlPageUp = 132,
  F11 = 133,
  F12 = 134,
  ShiftF11 = 135,
  ShiftF12 = 136,
  CtrlF11 = 137,
  CtrlF12 = 138,
  AltF11 = 139,
  AltF12 = 140,
  CtrlUp = 141,
  CtrlBegin = 143,
  CtrlDown = 145,
  CtrlInsert = 146,
  CtrlDelete = 147,
  AltHome = 151,
  AltUp = 152,
  AltPageUp = 153,
  AltLeft = 155,
  AltRight = 157,
  AltEnd = 159,
  AltDown = 160,
  AltPageDown = 161,
  AltInsert = 162,
  AltDelete = 163,
};

// The key text of a special key.
inline std::string special(std::uint8_t scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

// Whether the key is exactly this one character.
constexpr bool isKey(std::string_view key, char character) {
  return key.size() == 1 && key.front() == character;
}

// Whether the key is a special key (character 0 and a scan code).
constexpr bool isSpecial(std::string_view key) {
  return !key.empty() && key.front() == '\0';
}

// The scan code of a special key, 0 for any other key.
constexpr std::uint8_t scanCodeOf(std::string_view key) {
  return isSpecial(key) && key.size() > 1 ? static_cast<std::uint8_t>(key[1]) : std::uint8_t{0};
}

}  // namespace console::keys
