// The terminal modes the program changes, written once: the DEC private
// modes by number, the program's setting of each, and how every one of them
// is put back. Presenting, the end of the program and the terminal's signal
// path all take their bytes from here.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace console {

// DEC private modes, switched with CSI ? n h (set) and CSI ? n l (reset).
enum class DecMode {
  CursorVisible = 25,
  MouseButtons = 1000,    // report presses and releases
  MouseAnyMotion = 1003,  // and every motion, buttons held or not
  MouseSgr = 1006,        // in the SGR encoding: any column, which button was released
};

// Colours and other attributes back to the terminal's own.
inline constexpr std::string_view resetAttributes = "\x1b[0m";

// The sequence that sets (on) or resets (off) a mode.
inline std::string modeSequence(DecMode mode, bool set) {
  return "\x1b[?" + std::to_string(static_cast<int>(mode)) + (set ? "h" : "l");
}

// A mode as the program switches it; `programSetting` is the value it
// switches it to (the cursor is hidden, the mouse modes are set), and the
// other value is the terminal's own.
struct ModeSwitch {
  DecMode mode;
  bool programSetting;
};

// Mouse reporting, in the order it is switched on; it goes off in reverse.
inline constexpr std::array mouseReporting = {
    ModeSwitch{DecMode::MouseButtons, true},
    ModeSwitch{DecMode::MouseAnyMotion, true},
    ModeSwitch{DecMode::MouseSgr, true},
};

// Every mode the program may change, in the order it may change them.
inline constexpr std::array programModes = {
    ModeSwitch{DecMode::CursorVisible, false},
    mouseReporting[0],
    mouseReporting[1],
    mouseReporting[2],
};

// The modes switched to the program's settings, in order.
inline std::string switchOn(std::span<const ModeSwitch> modes) {
  std::string bytes;
  for (const ModeSwitch& m : modes) bytes += modeSequence(m.mode, m.programSetting);
  return bytes;
}

// The modes put back to the terminal's own settings, in reverse order.
inline std::string switchOff(std::span<const ModeSwitch> modes) {
  std::string bytes;
  for (std::size_t i = modes.size(); i > 0; --i) {
    bytes += modeSequence(modes[i - 1].mode, !modes[i - 1].programSetting);
  }
  return bytes;
}

// Everything the program may have changed, put back: what the end of the
// program and the signal path write before the terminal's own modes return.
inline std::string terminalReset() {
  return std::string(resetAttributes) + switchOff(programModes);
}

}  // namespace console
