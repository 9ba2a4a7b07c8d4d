// Keys and mouse reports that come in one read: the console takes them one
// a pass, in the order the terminal sent them, so that every pass sees what
// it would have seen had each come in a read of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/input/keys.h"
#include "support/terminal_input.h"
#include "support/world.h"

namespace console {
namespace {

namespace input = fakes::keys;

// What a pass gave: its key, or the pointer after it.
std::string passText(const Text& key, const PointerState& p) {
  if (!key.empty()) {
    return keys::isSpecial(key) ? "key scan" + std::to_string(keys::scanCodeOf(key))
                                : "key '" + key + "'";
  }
  return "pointer " + std::to_string(p.column) + "," + std::to_string(p.row) + " moves " +
         std::to_string(p.moves) + " buttons " + std::to_string(p.buttons) + " pressed " +
         std::to_string(p.pressed);
}

// So many passes; the events typed all in one read, or each in a read of
// its own just before a pass.
std::vector<std::string> passes(const std::vector<std::string>& events, bool oneRead,
                                std::size_t count) {
  fakes::World w;
  std::string all;
  for (const std::string& event : events) all += event;
  if (oneRead) w.terminal.type(all);
  std::vector<std::string> seen;
  for (std::size_t pass = 0; pass < count; ++pass) {
    if (!oneRead && pass < events.size()) w.terminal.type(events[pass]);
    const Text key = w.console.pollKey();
    seen.push_back(passText(key, w.console.pointer()));
  }
  return seen;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

TEST(InputOrder, OneReadIsTakenAsTheEventsOneByOne) {
  struct Case {
    const char* name;
    std::vector<std::string> events;
    // A line a pass: one a report or key, one more for a press away from
    // the pointer, and one once all are taken.
    std::vector<std::string> expected;
  };
  const std::vector<Case> table = {
      {"a click, then an arrow",
       {fakes::pointerAt(30, 7), fakes::pressAt(30, 7), fakes::releaseAt(30, 7), input::down},
       {"pointer 30,7 moves 1 buttons 0 pressed 0", "pointer 30,7 moves 1 buttons 1 pressed 1",
        "pointer 30,7 moves 1 buttons 0 pressed 0", "key scan80",
        "pointer 30,7 moves 1 buttons 0 pressed 0"}},
      {"two clicks",
       {fakes::pointerAt(30, 7), fakes::pressAt(30, 7), fakes::releaseAt(30, 7),
        fakes::pressAt(30, 7), fakes::releaseAt(30, 7)},
       {"pointer 30,7 moves 1 buttons 0 pressed 0", "pointer 30,7 moves 1 buttons 1 pressed 1",
        "pointer 30,7 moves 1 buttons 0 pressed 0", "pointer 30,7 moves 1 buttons 1 pressed 1",
        "pointer 30,7 moves 1 buttons 0 pressed 0", "pointer 30,7 moves 1 buttons 0 pressed 0"}},
      {"press, release further on, press",
       {fakes::pointerAt(30, 7), fakes::pressAt(30, 7), fakes::releaseAt(31, 7),
        fakes::pressAt(31, 7)},
       {"pointer 30,7 moves 1 buttons 0 pressed 0", "pointer 30,7 moves 1 buttons 1 pressed 1",
        "pointer 31,7 moves 2 buttons 0 pressed 0", "pointer 31,7 moves 2 buttons 1 pressed 1",
        "pointer 31,7 moves 2 buttons 1 pressed 0"}},
      // The pointer was over a press's cell before the press, whether the
      // terminal said so or not: a pass sees it arrive, the next the press.
      {"a press with no motion before it",
       {fakes::pressAt(30, 7), fakes::releaseAt(30, 7)},
       {"pointer 30,7 moves 1 buttons 0 pressed 0", "pointer 30,7 moves 1 buttons 1 pressed 1",
        "pointer 30,7 moves 1 buttons 0 pressed 0", "pointer 30,7 moves 1 buttons 0 pressed 0"}},
      // mlterm 3.9, recorded: after a key it reports one motion and no more,
      // so the click on a book comes where no motion went.
      {"mlterm: a click away from the last motion",
       {"\x1b[<35;60;15M", "\x1b[<0;24;12M\x1b[<0;24;12m"},
       {"pointer 60,15 moves 1 buttons 0 pressed 0", "pointer 24,12 moves 2 buttons 0 pressed 0",
        "pointer 24,12 moves 2 buttons 1 pressed 1", "pointer 24,12 moves 2 buttons 0 pressed 0",
        "pointer 24,12 moves 2 buttons 0 pressed 0"}},
      {"motion, then a click",
       {fakes::pointerAt(40, 9), fakes::pressAt(40, 9), fakes::releaseAt(40, 9)},
       {"pointer 40,9 moves 1 buttons 0 pressed 0", "pointer 40,9 moves 1 buttons 1 pressed 1",
        "pointer 40,9 moves 1 buttons 0 pressed 0", "pointer 40,9 moves 1 buttons 0 pressed 0"}},
      {"motion, then SPACE",
       {fakes::pointerAt(40, 9), " "},
       {"pointer 40,9 moves 1 buttons 0 pressed 0", "key ' '",
        "pointer 40,9 moves 1 buttons 0 pressed 0"}},
      {"a key between two reports",
       {fakes::pointerAt(40, 9), "x", fakes::pointerAt(41, 9)},
       {"pointer 40,9 moves 1 buttons 0 pressed 0", "key 'x'",
        "pointer 41,9 moves 2 buttons 0 pressed 0", "pointer 41,9 moves 2 buttons 0 pressed 0"}},
  };
  for (const Case& c : table) {
    const std::vector<std::string> oneByOne = passes(c.events, false, c.expected.size());
    EXPECT_EQ(joined(oneByOne), joined(c.expected)) << c.name << ", each in a read of its own";
    EXPECT_EQ(joined(passes(c.events, true, c.expected.size())), joined(oneByOne))
        << c.name << ", all in one read";
  }
}

// A pass that took no report reports no press: a loop that reads only keys
// leaves none behind for a later reader of the pointer.
TEST(InputOrder, APressIsReportedOnlyInThePassThatTookIt) {
  fakes::World w;
  w.terminal.type(fakes::pointerAt(30, 7) + fakes::pressAt(30, 7) + "n");
  EXPECT_EQ(w.console.pollKey(), "") << "the motion's pass";
  EXPECT_EQ(w.console.pollKey(), "") << "the press's pass";
  EXPECT_EQ(w.console.pollKey(), "n");
  const PointerState p = w.console.pointer();
  EXPECT_EQ(p.pressed, 0) << "the press was the pass before";
  EXPECT_EQ(p.buttons, 1) << "the button is still held";
}

}  // namespace
}  // namespace console
