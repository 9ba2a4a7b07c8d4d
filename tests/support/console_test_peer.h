// What the tests look at inside the console: the screen model, as the game
// has drawn it whether or not it has been presented yet. Console names
// TestPeer a friend; nothing else does.
#pragma once

#include "console/console.h"
#include "console/screen/screen.h"

namespace console {

struct TestPeer {
  static const Screen& screen(const Console& console) { return console.screen_; }
};

}  // namespace console
