// The passes beside the running clock (the board, the quit prompt) wait no
// longer than until the clock's next rewrite, a second on from the last, and
// the clock still steps each second. Idle reads here let the whole wait pass
// on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/selection.h"
#include "support/game_rig.h"

namespace game {
namespace {

using fakes::GameRig;

struct IdleRead {
  int wait;           // milliseconds asked of the terminal
  std::string clock;  // the clock as it stands during the wait
  friend bool operator==(const IdleRead&, const IdleRead&) = default;
  friend std::ostream& operator<<(std::ostream& out, const IdleRead& r) {
    return out << "{" << r.wait << " ms, clock '" << r.clock << "'}";
  }
};

TEST(ClockWait, EachWaitEndsAtTheClocksNextRewrite) {
  struct Case {
    const char* name;
    std::string typed;  // before the first pass
    std::vector<IdleRead> expected;
  };
  const std::vector<Case> table = {
      {"the board", "", {{700, "  00"}, {1000, "  01"}, {1000, "  02"}, {1000, "  03"}}},
      // The ESC's own 40 ms first, then the prompt beside the clock.
      {"the quit prompt", "\x1b", {{40, "  00"}, {660, "  00"}, {1000, "  01"}, {1000, "  02"}}},
  };
  for (const Case& c : table) {
    GameRig rig;
    rig.newGame(fakes::orderWith({}));
    rig.w.clock.advance(0.3);  // the board drawn 0.3 s ago
    rig.w.terminal.longestIdleSeconds = 60.0;
    if (!c.typed.empty()) rig.w.terminal.type(c.typed);
    std::vector<IdleRead> reads;
    rig.w.terminal.onIdleRead = [&] {
      reads.push_back({rig.w.terminal.lastReadWait, rig.w.rowText(21, 9, 4)});
      if (reads.size() == c.expected.size()) throw fakes::InputRanOut{};
    };
    EXPECT_FALSE(rig.select()) << c.name;
    EXPECT_EQ(reads, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace game
