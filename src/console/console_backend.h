// What stands behind the console: the presenter that shows the screen
// model on the terminal, and the key decoder, which also holds the input
// it has decoded that the console has not yet taken. Only the console's
// own files use it.
#pragma once

#include "console/console.h"
#include "console/input/key_decoder.h"
#include "console/screen/presenter.h"
#include "console/screen/terminal.h"

namespace console {

struct Console::Backend {
  explicit Backend(Terminal& terminal) : presenter(terminal) {}

  Presenter presenter;
  KeyDecoder decoder;
};

}  // namespace console
