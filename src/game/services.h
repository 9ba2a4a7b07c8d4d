// The services through which every procedure of the game and the screens
// reaches the screen, the keyboard, the clock, the mouse and the sound. Only
// named here: a file that calls one includes its header.
#pragma once

namespace console {
class Console;
}
namespace mouse {
class MouseDriver;
}
namespace sound {
class TunePlayer;
}

namespace game {

struct Services {
  console::Console& console;
  mouse::MouseDriver& mouse;
  sound::TunePlayer& tunes;
};

}  // namespace game
