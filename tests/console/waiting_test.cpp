// How long pollKey lets the terminal wait when nothing is queued, on the
// manual clock; idle reads here let no time pass.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/world.h"

namespace console {
namespace {

// Held bytes are given up only after a read that finds nothing more: a
// program busy past the ESC's wait still takes the rest of the arrow.
TEST(Waiting, ABusyProgramReadsOnceMoreBeforeGivingUpAHold) {
  fakes::World w;
  w.terminal.idleReadsAdvanceClock = false;
  w.terminal.type("\x1b");
  w.terminal.type("[B");
  EXPECT_EQ(w.console.pollKey(), "");
  w.clock.advance(0.2);  // busy drawing
  EXPECT_EQ(w.console.pollKey(), std::string("\0P", 2));
  EXPECT_EQ(w.terminal.lastReadWait, 0) << "the hold's time is up: the read does not wait";
}

}  // namespace
}  // namespace console
