// The mouse driver over scripted terminal mouse reports: detection, pixel
// positions, the vertical range, and mouseSlot's slots and press detection.
#include "mouse/mouse_driver.h"

#include <gtest/gtest.h>

#include "support/game_rig.h"

namespace mouse {
namespace {

// The button count detectMouse gives where the terminal reports the mouse. mouseSlot takes it as
// the sign that a mouse is in use; with 0, 1 or -1 it returns 0 and does nothing else.
constexpr std::int16_t inUse = 3;

// A driver found and reset, with the game's vertical range.
struct Driver {
  Driver() {
    EXPECT_EQ(w.mouse.detectMouse(), 3);
    // Pixel 144 is row 19, one row below the last row of slots at 136, so a pointer lower on the
    // screen is held at a place outside the slots.
    w.mouse.setVerticalRange(0, 144);
  }
  // The terminal sends a report; the console reads it when asked for a key.
  void report(const std::string& bytes) {
    w.terminal.type(bytes);
    w.console.pollKey();
  }
  std::int16_t slot(std::int16_t& newlyPressed) { return w.mouse.mouseSlot(inUse, newlyPressed); }

  fakes::World w;
};

TEST(MouseDetection, ButtonCountOnlyWhereTheTerminalReportsTheMouse) {
  for (bool reports : {true, false}) {
    fakes::World w;
    w.terminal.mouseReporting = reports;
    EXPECT_EQ(w.mouse.detectMouse(), reports ? 3 : 0) << "terminal reports: " << reports;
  }
}

// The slots lie in four columns of 18, starting at 1, 19, 37 and 55. Across, the pixel itself is
// held against the column's edges: the first runs from 16 to 144, so 12 and 148 miss it. Down, the
// results are those of y / 8 + 1 with halves to even: 4 gives 1.5 and slot 2, 12 gives 2.5 and
// slot 2 again, 20 gives 3.5 and slot 4.
TEST(MouseSlot, PixelsToSlots) {
  struct Case {
    std::int16_t x, y;
    std::int16_t slot;
  };
  const Case cases[] = {
      {16, 0, 1},   {8, 0, 0},     {0, 0, 0},      {144, 136, 18}, {152, 0, 0},
      {176, 0, 19}, {168, 0, 0},   {312, 0, 0},    {336, 0, 37},   {304, 0, 19},
      {632, 0, 0},  {624, 0, 55},  {624, 136, 72}, {496, 0, 55},   {512, 136, 72},
      {16, 144, 0}, {512, 144, 0}, {16, 4, 2},     {16, 12, 2},    {16, 20, 4},
      {20, 0, 1},   {12, 0, 0},    {4, 0, 0},      {148, 0, 0},    {140, 0, 1},
  };
  for (const Case& c : cases) {
    Driver d;
    d.w.mouse.setPointerPosition(c.x, c.y);
    std::int16_t newlyPressed = -1;
    EXPECT_EQ(d.slot(newlyPressed), c.slot) << "pixel (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(newlyPressed, 0) << "pixel (" << c.x << ", " << c.y << ")";
  }
}

// Cell 63, 15 is pixel 496, 112: the fourth column of slots, row 15, so slot 54 + 15 = 69. Row 25
// would be pixel 192 but is held to 144, where there is no slot.
TEST(MouseSlot, TerminalCellsArePixelsEightApart) {
  struct Case {
    int column, row;
    std::int16_t slot;
  };
  const Case cases[] = {
      {3, 1, 1},    {2, 1, 0},    {19, 18, 18}, {20, 1, 0},  {21, 1, 0},
      {22, 1, 0},   {23, 1, 19},  {39, 2, 20},  {40, 2, 0},  {43, 1, 37},
      {63, 15, 69}, {79, 18, 72}, {80, 1, 0},   {10, 19, 0}, {10, 25, 0},
  };
  for (const Case& c : cases) {
    Driver d;
    d.report(fakes::pointerAt(c.column, c.row));
    std::int16_t x = 0, y = 0, buttons = 0;
    d.w.mouse.readPointer(x, y, buttons);
    EXPECT_EQ(x, (c.column - 1) * 8) << c.column << ", " << c.row;
    EXPECT_EQ(y, (std::min(c.row, 19) - 1) * 8) << c.column << ", " << c.row << ": held to row 19";
    std::int16_t newlyPressed = 0;
    EXPECT_EQ(d.slot(newlyPressed), c.slot) << c.column << ", " << c.row;
  }
}

// A set position replaces the reported one until the next report, and a poll that finds none
// leaves it alone. The report at 11, 3 then wins, as pixel 10 * 8, 2 * 8.
TEST(MouseDriver, SetPositionHoldsUntilThePlayerMovesTheMouse) {
  Driver d;
  d.report(fakes::pointerAt(10, 3));
  d.w.mouse.setPointerPosition(512, 136);
  std::int16_t x = 0, y = 0, buttons = 0;
  d.w.mouse.readPointer(x, y, buttons);
  EXPECT_EQ(x, 512);
  EXPECT_EQ(y, 136);
  d.w.console.pollKey();  // no report
  d.w.mouse.readPointer(x, y, buttons);
  EXPECT_EQ(x, 512);
  d.report(fakes::pointerAt(11, 3));
  d.w.mouse.readPointer(x, y, buttons);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 16);
}

TEST(MouseDriver, VerticalRangeLimitsTheSetPositionToo) {
  Driver d;
  d.w.mouse.setPointerPosition(40, 190);
  std::int16_t x = 0, y = 0, buttons = 0;
  d.w.mouse.readPointer(x, y, buttons);
  EXPECT_EQ(y, 144);
  // The lower end of the range holds as well: row 1 is pixel 0, which is raised to 16.
  d.w.mouse.setVerticalRange(16, 64);
  d.report(fakes::pointerAt(3, 1));
  d.w.mouse.readPointer(x, y, buttons);
  EXPECT_EQ(y, 16);
}

// One driver goes through all the steps, so each starts from the button state the one before left,
// and their order matters. A press is told once: a held button gives 0, and so does the right
// button added while the left is down. Columns 25 and 26 are both in slot 20, so the moves leave
// the slot as it is.
TEST(MouseSlot, PressDetectionOverSeveralCalls) {
  Driver d;
  const int column = 25, row = 2;  // slot 20
  struct Step {
    const char* what;
    std::string report;  // empty: nothing new from the terminal
    std::int16_t newlyPressed;
  };
  // A step is one pass: one pollKey, which takes the oldest report waiting.
  const Step steps[] = {
      {"moved there", fakes::pointerAt(column, row), 0},
      {"pressed", fakes::pressAt(column, row), 1},
      {"held", "", 0},
      {"held and moved", "\x1b[<32;26;2M", 0},
      {"released", fakes::releaseAt(26, row), 0},
      {"up", "", 0},
      {"pressed again", fakes::pressAt(26, row), 1},
      {"right button added while left held", "\x1b[<2;26;2M", 0},
      {"both released: the left first", fakes::releaseAt(26, row) + "\x1b[<2;26;2m", 0},
      {"then the right, in the next pass", "", 0},
      {"a quick click, press and release in one read", fakes::clickAt(26, row), 1},
      {"its release, and a second click in one read behind it", fakes::clickAt(26, row), 0},
      {"the second press, in its own pass", "", 1},
      {"its release", "", 0},
      {"after the click", "", 0},
      {"right button alone", "\x1b[<2;26;2M", 4},
      {"right released", "\x1b[<2;26;2m", 0},
      {"wheel is not a button", "\x1b[<64;26;2M", 0},
      {"after the wheel", "", 0},
  };
  for (const Step& step : steps) {
    // An empty step types nothing but still polls, which gives a report left waiting by an earlier
    // step a pass of its own.
    if (!step.report.empty()) d.w.terminal.type(step.report);
    d.w.console.pollKey();
    std::int16_t newlyPressed = -1;
    EXPECT_EQ(d.slot(newlyPressed), 20) << step.what;
    EXPECT_EQ(newlyPressed, step.newlyPressed) << step.what;
  }
}

// With the pointer where it was, the slot can come from the cache, but the buttons must still be
// read: the second press counts as new only because the release between was seen.
TEST(MouseSlot, UnmovedCallsStillTrackTheButtons) {
  Driver d;
  d.report(fakes::pointerAt(25, 2));
  std::int16_t newlyPressed = 0;
  ASSERT_EQ(d.slot(newlyPressed), 20);
  d.report(fakes::pressAt(25, 2));
  EXPECT_EQ(d.slot(newlyPressed), 20) << "the cached slot";
  EXPECT_EQ(newlyPressed, 1);
  d.report(fakes::releaseAt(25, 2));
  EXPECT_EQ(d.slot(newlyPressed), 20);
  EXPECT_EQ(newlyPressed, 0);
  d.report(fakes::pressAt(25, 2));
  EXPECT_EQ(d.slot(newlyPressed), 20);
  EXPECT_EQ(newlyPressed, 1) << "the release was seen by an unmoved call";
}

// Reading the console's pointer is a query: a read between two passes,
// or a set position in the pass of a press, takes no press from the driver.
TEST(MouseSlot, ReadingThePointerTakesNoPress) {
  Driver d;
  d.report(fakes::pointerAt(25, 2));
  std::int16_t newlyPressed = 0;
  ASSERT_EQ(d.slot(newlyPressed), 20);
  for (int click = 1; click <= 2; ++click) {
    d.report(fakes::pressAt(25, 2));
    EXPECT_EQ(d.w.console.pointer().pressed, 1) << "click " << click;
    d.w.mouse.setPointerPosition(200, 8);
    EXPECT_EQ(d.slot(newlyPressed), 20) << "click " << click;
    EXPECT_EQ(newlyPressed, 1) << "click " << click;
    EXPECT_EQ(d.w.console.pointer().pressed, 0) << "click " << click << ": taken by the driver";
    d.report(fakes::releaseAt(25, 2));
    // Gives the release a pass of its own, so that the second click starts from a button the
    // driver has seen up.
    d.slot(newlyPressed);
  }
}

TEST(MouseSlot, NotInUseTouchesNothing) {
  for (std::int16_t buttons : {std::int16_t{0}, std::int16_t{1}, std::int16_t{-1}}) {
    Driver d;
    d.report(fakes::pointerAt(25, 2));
    d.report(fakes::pressAt(25, 2));
    std::int16_t newlyPressed = 77;
    EXPECT_EQ(d.w.mouse.mouseSlot(buttons, newlyPressed), 0) << buttons << " buttons";
    EXPECT_EQ(newlyPressed, 77) << buttons << " buttons";
    // The press was neither read nor remembered: the first call in use sees it.
    EXPECT_EQ(d.slot(newlyPressed), 20) << buttons << " buttons";
    EXPECT_EQ(newlyPressed, 1) << buttons << " buttons";
  }
}

// Before the first call the cache stands for pixel 0, 0 and slot 0. Its position has to follow
// each move: if it stayed at the corner, coming back there would look unmoved and give slot 1.
TEST(MouseSlot, FirstCallComparesWithTheTopLeftCorner) {
  Driver d;
  d.w.mouse.setPointerPosition(0, 0);
  std::int16_t newlyPressed = 0;
  EXPECT_EQ(d.slot(newlyPressed), 0);
  d.w.mouse.setPointerPosition(16, 0);
  EXPECT_EQ(d.slot(newlyPressed), 1);
  d.w.mouse.setPointerPosition(0, 0);
  EXPECT_EQ(d.slot(newlyPressed), 0) << "the cache follows the position";
}

// Whether the terminal was last told to report the mouse, after a present.
bool reporting(fakes::World& w) {
  // The switch goes out with a present, so without this the output could still end with the state
  // before the last show or hide.
  w.console.present();
  const std::size_t at = w.terminal.output.rfind("\x1b[?1003");
  // The sequence searched for is seven characters long, so at + 7 is the letter behind it: h turns
  // reporting on, l turns it off. If none was ever sent, the answer is false.
  return at != std::string::npos && w.terminal.output[at + 7] == 'h';
}

// Hides are counted, so two of them need two shows. Shows beyond that are not saved up: after one
// too many, a single hide still hides.
TEST(MouseVisibility, ShowAndHideNest) {
  fakes::World w;
  w.mouse.detectMouse();
  struct Step {
    const char* what;
    void (MouseDriver::*call)();
    bool visible;
  };
  const Step steps[] = {
      {"hidden after the reset", nullptr, false},
      {"shown", &MouseDriver::showPointer, true},
      {"hidden once", &MouseDriver::hidePointer, false},
      {"hidden twice", &MouseDriver::hidePointer, false},
      {"one level undone", &MouseDriver::showPointer, false},
      {"both undone", &MouseDriver::showPointer, true},
      {"a show too many", &MouseDriver::showPointer, true},
      {"one hide hides", &MouseDriver::hidePointer, false},
  };
  for (const Step& step : steps) {
    if (step.call) (w.mouse.*step.call)();
    EXPECT_EQ(reporting(w), step.visible) << step.what;
  }
}

TEST(MouseVisibility, OneSwitchOnPerGameAndOffAtGameOver) {
  fakes::GameRig rig;
  // Counts a switch over the whole output so far, so that a needless repeat shows up, which a look
  // at the last one alone would miss.
  const auto switches = [&rig](const char* mode) {
    const std::string& out = rig.w.terminal.output;
    int n = 0;
    for (std::size_t at = out.find(mode); at != std::string::npos; at = out.find(mode, at + 1)) ++n;
    return n;
  };
  rig.newGame(fakes::orderWith({}));
  rig.w.console.present();
  EXPECT_EQ(switches("\x1b[?1003h"), 0) << "the board is drawn with the pointer hidden";
  // This check, the 66 key presses and the check after them are lined up here and run in that
  // order in play() below, so each count is the one at its point in the game.
  rig.inspect([&] { EXPECT_EQ(switches("\x1b[?1003h"), 1) << "shown when play starts"; });
  for (int book = 1; book <= 66; ++book) rig.then(" ");
  rig.inspect([&] {
    EXPECT_EQ(switches("\x1b[?1003h"), 1) << "cell writes never switch the terminal";
    EXPECT_EQ(switches("\x1b[?1003l"), 1) << "hidden for the game-over prompt";
  });
  EXPECT_FALSE(rig.play());
}

}  // namespace
}  // namespace mouse
