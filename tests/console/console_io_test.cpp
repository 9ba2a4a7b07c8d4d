// The console's terminal side on a fake terminal and a manual clock:
// presenting (what the terminal shows, in one write, only when something
// changed), pollKey (keys once each, the idle wait, a lone ESC), the
// too-small notice, repaints, mouse reporting and the end of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen/presenter.h"
#include "console/text/cp437.h"
#include "support/fake_platform.h"
#include "support/mini_terminal.h"
#include "support/terminal_input.h"
#include "support/world.h"

namespace console {
namespace {

using Rig = fakes::ShownWorld;

// Widens text with blanks to the full screen width, because shownRow is compared as a whole row
// and not just its visible part. resize also cuts, so an expected text longer than screenColumns
// would lose its end unnoticed.
std::string padded(std::string text) {
  text.resize(screenColumns, ' ');
  return text;
}

TEST(Presenting, ShowsTheModelInOneWriteAndOnlyWhenItChanged) {
  Rig rig;
  rig.console.clearScreen();
  rig.console.locate(3, 5);
  rig.console.printText("hello");
  EXPECT_EQ(rig.terminal.writes, 0) << "nothing reaches the terminal before a present";
  // No present is called here: the write count going from 0 to 1 shows that pollKey presents the
  // changed screen itself.
  rig.console.pollKey();
  EXPECT_EQ(rig.terminal.writes, 1);
  rig.catchUp();
  EXPECT_EQ(rig.shownRow(3), padded("    hello"));
  EXPECT_EQ(rig.shownRow(4), padded(""));
  EXPECT_TRUE(rig.shown.faults.empty()) << rig.shown.faults.front();

  rig.console.pollKey();
  rig.console.pollKey();
  EXPECT_EQ(rig.terminal.writes, 1) << "an unchanged screen writes nothing";

  // Taken so that only the bytes of the second write are counted. The limit of 20 leaves room for
  // a cursor move and the one changed letter, but not for an 80-column row written anew.
  const std::size_t before = rig.terminal.output.size();
  rig.console.locate(3, 5);
  rig.console.printText("J");
  rig.console.pollKey();
  EXPECT_EQ(rig.terminal.writes, 2);
  EXPECT_LT(rig.terminal.output.size() - before, 20U) << "one cell";
  rig.catchUp();
  EXPECT_EQ(rig.shownRow(3), padded("    Jello"));
}

TEST(Presenting, RepaintsEverythingOnRequest) {
  Rig rig;
  rig.console.locate(10, 10);
  rig.console.printText("kept");
  rig.console.present();
  rig.catchUp();
  // The terminal lost its contents (a stop, a resize).
  rig.shown = fakes::MiniTerminal(25, 80);
  // The model has not changed since the last present, so without this request nothing would be
  // written and the fresh mini terminal would stay blank.
  rig.terminal.repaintRequested = true;
  rig.console.present();
  rig.catchUp();
  EXPECT_EQ(rig.shownRow(10), padded("         kept"));
  EXPECT_EQ(rig.shownRow(1), padded(""));
}

TEST(Presenting, ClearsTheTerminalBeyondTheScreenAfterClearScreen) {
  Rig rig;
  // Five rows and twenty columns more than the 25 by 80 screen, which gives the test cells that
  // the console's model does not cover.
  rig.terminal.terminalSize = {30, 100};
  rig.shown = fakes::MiniTerminal(30, 100);
  rig.console.present();
  rig.catchUp();
  // Row 26 lies just under the screen and column 90 to the right of it. The text goes straight
  // into the mini terminal, so the console has no record of it.
  rig.shown.run("\x1b[26;1Hjunk\x1b[5;90Hjunk");  // something else wrote there
  rig.console.present();
  rig.catchUp();
  EXPECT_EQ(rig.shown.at(26, 1).glyph, U'j') << "only a cleared screen clears beyond it";
  rig.console.clearScreen();
  rig.console.present();
  rig.catchUp();
  EXPECT_EQ(rig.shown.at(26, 1).glyph, U' ');
  EXPECT_EQ(rig.shown.at(5, 90).glyph, U' ');
}

TEST(Presenting, WritesAsciiStandInsWithoutUtf8) {
  Rig rig;
  rig.terminal.utf8Locale = false;
  // Two code page 437 characters outside ASCII's printable range: 16 is a right-pointing triangle,
  // shown as ">", and C9 a double-line corner, shown as "+".
  rig.console.printText(chr(16) + "\xc9");
  rig.console.present();
  rig.catchUp();
  EXPECT_EQ(rig.shownRow(1).substr(0, 2), ">+");
  // The cast is needed where char is signed: a byte of 128 or more would be negative there and
  // pass the comparison.
  for (char c : rig.terminal.output) EXPECT_LT(static_cast<unsigned char>(c), 128U);
}

TEST(Polling, ReturnsEachKeyOnceAndWaitsForInputWhenIdle) {
  Rig rig;
  EXPECT_EQ(rig.console.pollKey(), "");
  EXPECT_EQ(rig.terminal.lastReadWait, Terminal::untilInput) << "nothing is due: no time limit";

  // ESC [ D is the left arrow. It arrives as a two-character key, a zero byte and then "K"; the
  // expected string needs its length of 2, since otherwise it would end at the zero byte and be
  // empty.
  rig.terminal.type("\x1b[D");
  EXPECT_EQ(rig.console.pollKey(), std::string("\0K", 2));
  EXPECT_EQ(rig.console.pollKey(), "");

  // Both letters are typed at once, so the poll that returns "a" leaves "b" pending for the next
  // one.
  rig.terminal.type("ab");
  EXPECT_EQ(rig.console.pollKey(), "a");
  const int reads = rig.terminal.reads;
  EXPECT_EQ(rig.console.pollKey(), "b");
  EXPECT_EQ(rig.terminal.reads, reads) << "a pending key is returned without a read";
  EXPECT_LE(rig.terminal.longestReadWait, 10);
}

TEST(Polling, DeliversALoneEscapeOnceItHasBeenQuietFor40Ms) {
  Rig rig;
  rig.terminal.type("\x1b");
  const double start = rig.clock.now;
  Text key;
  // An ESC may be the start of a longer sequence, so early polls return nothing. The bound of 100
  // passes makes a key that never comes a failed expectation instead of an endless loop.
  for (int i = 0; i < 100 && key.empty(); ++i) key = rig.console.pollKey();
  EXPECT_EQ(key, "\x1b");
  EXPECT_NEAR(rig.clock.now - start, 0.040, 0.0015) << "idle reads advance the manual clock";
  EXPECT_EQ(rig.console.pollKey(), "");
}

// A control character that the terminal sent as a code (the kitty keyboard
// protocol, xterm's modifyOtherKeys) never passed the terminal driver: it is
// offered to the driver's part of the platform, and goes when that takes it
// (Ctrl-C raising SIGINT there). The same byte as such came past the driver.
TEST(Polling, ControlCharactersSentAsCodesGoToTheDriversPartFirst) {
  for (const bool takes : {true, false}) {
    Rig rig;
    rig.terminal.driverTakesKeys = takes;
    rig.terminal.type("\x1b[99;5u\x03x");
    EXPECT_EQ(rig.console.pollKey(), takes ? "" : "\x03") << takes;
    EXPECT_EQ(rig.console.pollKey(), "\x03") << takes << ": the byte";
    EXPECT_EQ(rig.console.pollKey(), "x") << takes;
    EXPECT_EQ(rig.terminal.driverKeys, std::vector<char>{'\x03'}) << takes;
  }
}

TEST(Polling, AnEscapeSequenceSplitAcrossReadsIsOneKey) {
  Rig rig;
  // The pieces join to ESC [ 1;5 B, which is Ctrl with the down arrow, delivered as a zero byte
  // and 0x91. If the wait for a lone ESC ended the sequence too early, the first key would be
  // "\x1b" instead.
  rig.terminal.type("\x1b");
  rig.terminal.type("[");
  rig.terminal.type("1;5");
  rig.terminal.type("B");
  Text key;
  for (int i = 0; i < 10 && key.empty(); ++i) key = rig.console.pollKey();
  EXPECT_EQ(key, std::string("\0\x91", 2));
  EXPECT_EQ(rig.console.pollKey(), "");
}

TEST(TooSmall, ShowsANoticeDiscardsKeysAndRepaintsWhenLargeEnough) {
  Rig rig;
  rig.console.present();  // started large enough: the terminal then shrinks
  rig.console.locate(2, 1);
  rig.console.printText("the screen");
  // The size is given as rows, then columns: one row short of the 25 needed is enough to bring up
  // the notice.
  rig.terminal.terminalSize = {24, 80};
  rig.terminal.type("x");
  EXPECT_EQ(rig.console.pollKey(), "");
  EXPECT_NE(rig.terminal.output.find("at least 80 x 25"), std::string::npos);
  EXPECT_EQ(rig.terminal.output.find("the screen"), std::string::npos);
  const int writes = rig.terminal.writes;
  rig.terminal.type("y");
  EXPECT_EQ(rig.console.pollKey(), "");
  EXPECT_EQ(rig.terminal.writes, writes) << "the notice is written once per size";

  rig.terminal.terminalSize = {25, 80};
  rig.shown = fakes::MiniTerminal(25, 80);
  // Marks the output so far as already run, so that catchUp feeds the new mini terminal just what
  // is written from here on. Row 2 can then come only from the repaint, not from older output.
  rig.ran = rig.terminal.output.size();
  EXPECT_EQ(rig.console.pollKey(), "") << "keys typed under the notice are gone";
  rig.catchUp();
  EXPECT_EQ(rig.shownRow(2), padded("the screen"));
  rig.terminal.type("z");
  EXPECT_EQ(rig.console.pollKey(), "z");
}

// A terminal found small at the start is asked once to become 80x25; the
// notice waits for the answer, and keys typed meanwhile are not for the
// screen.
// Under the notice a click is no more for the hidden screen than a key is,
// and a stop or a resize at the same small size draws the notice again
// (the shell, or the terminal, may have written over it).
TEST(TooSmall, ClicksUnderTheNoticeAreDroppedAndTheNoticeComesBackAfterARepaint) {
  Rig rig;
  rig.console.present();
  rig.terminal.terminalSize = {24, 80};
  rig.console.present();
  const std::size_t notices = rig.terminal.output.size();
  rig.terminal.type(fakes::clickAt(10, 5));
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(rig.console.pollKey(), "");
  EXPECT_EQ(rig.console.pointer().pressed, 0) << "a click under the notice";

  rig.terminal.repaintRequested = true;
  rig.console.present();
  EXPECT_NE(rig.terminal.output.find("at least 80 x 25", notices), std::string::npos)
      << "the notice again after a repaint";

  rig.terminal.terminalSize = {25, 80};
  rig.console.present();
  EXPECT_EQ(rig.console.pointer().pressed, 0) << "the click never reaches the screen";
}

TEST(TooSmall, AStartInASmallTerminalAsksForTheFullSizeOnce) {
  const std::string request = "\x1b[8;25;80t";
  struct Case {
    const char* name;
    bool resizedInTime;
  };
  for (const Case& test : {Case{"the terminal resizes", true}, Case{"it stays small", false}}) {
    Rig rig;
    // The test moves the clock by hand. If idle reads moved it as well, the polls could use up
    // part of the wait for the terminal's answer.
    rig.terminal.idleReadsAdvanceClock = false;
    rig.terminal.terminalSize = {24, 80};
    rig.console.locate(2, 1);
    rig.console.printText("the screen");
    rig.terminal.type("x");
    EXPECT_EQ(rig.console.pollKey(), "") << test.name << ": typed before the screen shows";
    // Compares the whole output, so neither the notice nor any of the screen's text may have been
    // written alongside the request.
    EXPECT_EQ(rig.terminal.output, request) << test.name;

    // Half the waiting time passes before the first present and a full one before the second, 1.5
    // times in all. A terminal that resizes does so within the limit; one that stays small is well
    // past it.
    rig.clock.advance(Presenter::sizeRequestSeconds / 2);
    if (test.resizedInTime) rig.terminal.terminalSize = {25, 80};
    rig.console.present();
    rig.clock.advance(Presenter::sizeRequestSeconds);
    rig.console.present();
    rig.catchUp();
    const bool noticed = rig.terminal.output.find("at least 80 x 25") != std::string::npos;
    EXPECT_EQ(noticed, !test.resizedInTime) << test.name;
    EXPECT_EQ(rig.shownRow(2) == padded("the screen"), test.resizedInTime) << test.name;

    // Never asked again: a player who shrinks the window is not fought.
    rig.terminal.terminalSize = {20, 70};
    rig.console.present();
    // The first request fills the start of the output, as checked above, so the search begins
    // right behind it and finds only a second one.
    EXPECT_EQ(rig.terminal.output.find(request, request.size()), std::string::npos) << test.name;
    EXPECT_NE(rig.terminal.output.find("It is 70 x 20"), std::string::npos) << test.name;
  }
}

// Where the terminal takes the request as a change of its line count alone
// (Konsole), none is sent: the notice comes at once, and ESC leaves.
TEST(TooSmall, ATerminalThatDoesNotGrowOnRequestGetsTheNoticeAtOnce) {
  Rig rig;
  rig.terminal.idleReadsAdvanceClock = false;
  rig.terminal.terminalQuirks.growsOnRequest = false;
  rig.terminal.terminalSize = {24, 80};
  rig.console.present();
  EXPECT_FALSE(fakes::askedToResize(rig.terminal.output));
  EXPECT_NE(rig.terminal.output.find("Please make the window at least 80 x 25."),
            std::string::npos);
}

// The request names a size no smaller than the terminal's in either
// direction, so that a terminal larger one way is not narrowed the other.
TEST(TooSmall, TheSizeRequestAsksToGrowAndNeverToShrink) {
  struct Case {
    TerminalSize size;
    const char* request;
  };
  const Case cases[] = {
      {{24, 80}, "\x1b[8;25;80t"},
      {{24, 120}, "\x1b[8;25;120t"},
      {{30, 79}, "\x1b[8;30;80t"},
      {{4, 20}, "\x1b[8;25;80t"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.terminal.idleReadsAdvanceClock = false;
    rig.terminal.terminalSize = c.size;
    rig.console.present();
    EXPECT_EQ(rig.terminal.output, c.request) << c.size.columns << "x" << c.size.rows;
  }
}

// The terminal of that size shows these lines from row 1, the rest blank.
void expectShownLines(const Rig& rig, TerminalSize size, const std::vector<std::string>& lines,
                      const std::string& context) {
  for (int row = 1; row <= size.rows; ++row) {
    const std::size_t line = static_cast<std::size_t>(row) - 1;
    std::string expected = line < lines.size() ? lines[line] : "";
    expected.resize(static_cast<std::size_t>(size.columns), ' ');
    EXPECT_EQ(rig.shownRow(row), expected) << context << " row " << row;
  }
}

// The notice as a terminal of each size shows it: wrapped to its width,
// nothing past its last column or row (no wrap, no scroll), and when rows
// are short the least needed paragraphs left out first.
TEST(TooSmall, TheNoticeFitsTheTerminalItIsShownIn) {
  struct Case {
    TerminalSize size;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{24, 80},
       {"Please make the window at least 80 x 25.", "It is 80 x 24 now.",
        "To get 25 rows, make the window taller or, in tmux, turn its status line off.",
        "Press ESC to leave."}},
      {{20, 40},
       {"Please make the window at least 80 x 25.", "It is 40 x 20 now.",
        "To get 25 rows, make the window taller", "or, in tmux, turn its status line off.",
        "Press ESC to leave."}},
      {{9, 20},
       {"Please make the", "window at least", "80 x 25.", "It is 20 x 9 now.",
        "To get 25 rows, make", "the window taller", "or, in tmux, turn", "its status line off.",
        "Press ESC to leave."}},
      {{5, 20},
       {"Please make the", "window at least", "80 x 25.", "It is 20 x 5 now.",
        "Press ESC to leave."}},
      {{4, 20}, {"Please make the", "window at least", "80 x 25.", "Press ESC to leave."}},
      {{30, 79},
       {"Please make the window at least 80 x 25.", "It is 79 x 30 now.", "Press ESC to leave."}},
  };
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows);
    Rig rig;
    rig.console.present();  // started large enough: the notice comes at once
    rig.terminal.terminalSize = c.size;
    rig.shown = fakes::MiniTerminal(c.size.rows, c.size.columns);
    rig.ran = rig.terminal.output.size();
    rig.console.present();
    rig.catchUp();
    EXPECT_TRUE(rig.shown.faults.empty()) << size << ": " << rig.shown.faults.front();
    expectShownLines(rig, c.size, c.lines, size);
  }
}

// ESC, and only ESC, leaves from under the notice: the program ends with
// status 0, the notice left in place and the cursor below it.
TEST(TooSmall, EscapeUnderTheNoticeEndsTheProgram) {
  Rig rig;
  rig.console.present();
  rig.terminal.terminalSize = {24, 80};
  rig.shown = fakes::MiniTerminal(24, 80);
  rig.ran = rig.terminal.output.size();
  rig.terminal.type("x");
  rig.terminal.type(fakes::keys::up);
  rig.terminal.type("\r");
  for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(rig.console.pollKey(), "");
  rig.terminal.type("\x1b");
  try {
    for (int pass = 0; pass < 10; ++pass) rig.console.pollKey();
    ADD_FAILURE() << "ESC under the notice did not end the program";
  } catch (const fakes::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
  EXPECT_EQ(rig.terminal.restores, 1);
  rig.catchUp();
  EXPECT_EQ(rig.shownRow(1).rfind("Please make the window at least 80 x 25.", 0), 0U);
  EXPECT_EQ(rig.shownRow(4).rfind("Press ESC to leave.", 0), 0U);
  EXPECT_EQ(rig.shown.row(), 5);
  EXPECT_EQ(rig.shown.column(), 1);
  EXPECT_TRUE(rig.shown.cursorShown());
  EXPECT_TRUE(rig.shown.faults.empty()) << rig.shown.faults.front();
}

// A program that ends at its first present, as after the help screen: in a
// terminal too small for that screen, never a blank terminal. With 80
// columns the rows that fit, above a row left for the shell; with fewer,
// the notice for the size that screen needs, without its ESC line. Either
// way no request to grow, since nothing more is to come.
TEST(TooSmall, AnEndAtTheFirstPresentShowsWhatFits) {
  struct Case {
    TerminalSize size;
    std::vector<std::string> lines;  // from row 1; the rest blank
    int endRow;                      // where the cursor is left, in column 1
  };
  const auto help = [](int rows) {
    std::vector<std::string> lines;
    for (int row = 1; row <= rows; ++row) lines.push_back("help row " + std::to_string(row));
    return lines;
  };
  const Case cases[] = {
      {{22, 80}, help(21), 22},
      {{21, 80}, help(20), 21},
      {{10, 100}, help(9), 10},
      {{22, 79}, {"Please make the window at least 80 x 22.", "It is 79 x 22 now."}, 3},
      {{12, 40},
       {"Please make the window at least 80 x 22.", "It is 40 x 12 now.",
        "To get 22 rows, make the window taller", "or, in tmux, turn its status line off."},
       5},
  };
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows);
    Rig rig;
    rig.terminal.terminalSize = c.size;
    rig.shown = fakes::MiniTerminal(c.size.rows, c.size.columns);
    rig.console.setColour(7, 1);
    rig.console.clearScreen();
    for (const std::string& line : help(21)) rig.console.printLine(line);
    try {
      rig.console.endProgram();
    } catch (const fakes::ProgramEnded& ended) {
      EXPECT_EQ(ended.status, 0) << size;
    }
    rig.catchUp();
    EXPECT_FALSE(fakes::askedToResize(rig.terminal.output)) << size << ": a size request";
    EXPECT_TRUE(rig.shown.faults.empty()) << size << ": " << rig.shown.faults.front();
    expectShownLines(rig, c.size, c.lines, size);
    EXPECT_EQ(rig.shown.row(), c.endRow) << size;
    EXPECT_EQ(rig.shown.column(), 1) << size;
    EXPECT_TRUE(rig.shown.cursorShown()) << size;
  }
}

TEST(MouseReporting, SwitchesOnAndOffInOrderAtThePresent) {
  struct Case {
    bool canReport;
    const char* on;
    const char* off;
  };
  // The modes are switched off in the reverse order of switching on. A terminal that cannot report
  // expects empty strings: setMouseReporting may still be called, but must put nothing in the
  // output.
  for (const Case& c :
       {Case{true, "\x1b[?1000h\x1b[?1003h\x1b[?1006h", "\x1b[?1006l\x1b[?1003l\x1b[?1000l"},
        Case{false, "", ""}}) {
    Rig rig;
    rig.terminal.mouseReporting = c.canReport;
    EXPECT_EQ(rig.console.mouseAvailable(), c.canReport);
    rig.console.present();
    std::size_t from = rig.terminal.output.size();
    rig.console.setMouseReporting(true);
    EXPECT_EQ(rig.terminal.output.size(), from) << "nothing before the present";
    rig.console.present();
    EXPECT_EQ(rig.since(from), c.on) << "can report " << c.canReport;
    from = rig.terminal.output.size();
    rig.console.present();
    EXPECT_EQ(rig.since(from), "");
    rig.console.setMouseReporting(false);
    rig.console.present();
    EXPECT_EQ(rig.since(from), c.off) << "can report " << c.canReport;
  }
}

// mlterm stops asking for motion events at the first motion after a key:
// there, and only there, that report switches any-motion reporting on again.
TEST(MouseReporting, AnyMotionIsSwitchedOnAgainAfterTheFirstMotionAfterAKey) {
  const std::string anyMotion = "\x1b[?1003h";
  for (const bool stops : {true, false}) {
    Rig rig;
    rig.terminal.terminalQuirks.motionStopsAfterKeys = stops;
    rig.console.setMouseReporting(true);
    rig.console.present();
    const auto renewals = [&](const std::string& typed) {
      const std::size_t from = rig.terminal.output.size();
      rig.terminal.type(typed);
      rig.console.pollKey();
      rig.console.present();
      return rig.since(from).find(anyMotion) != std::string::npos;
    };
    EXPECT_FALSE(renewals(fakes::pointerAt(10, 5))) << stops << ": a motion with no key before";
    EXPECT_FALSE(renewals("x")) << stops << ": the key";
    EXPECT_EQ(renewals(fakes::pointerAt(11, 5)), stops) << stops << ": the motion after it";
    EXPECT_FALSE(renewals(fakes::pointerAt(12, 5))) << stops << ": the next motion";
    EXPECT_FALSE(renewals(fakes::clickAt(12, 5))) << stops << ": a click";
  }
}

TEST(MouseReporting, SwitchesOnAgainAfterARepaintRequest) {
  Rig rig;
  rig.console.setMouseReporting(true);
  rig.console.present();
  rig.terminal.repaintRequested = true;
  const std::size_t from = rig.terminal.output.size();
  rig.console.present();
  // rfind with position 0 tests for a prefix: the three modes must open the repaint's output.
  // Reporting was already on, so the request alone causes them to be sent again.
  EXPECT_EQ(rig.since(from).rfind("\x1b[?1000h\x1b[?1003h\x1b[?1006h", 0), 0U);
}

TEST(MouseReporting, ReportsNeverBecomeKeysAndPressesAreLatched) {
  Rig rig;
  rig.terminal.type("\x1b[<35;30;7M\x1b[<0;30;7M\x1b[<0;30;7m");
  EXPECT_EQ(rig.console.pollKey(), "") << "the motion";
  EXPECT_EQ(rig.console.pointer().buttons, 0);
  EXPECT_EQ(rig.console.pollKey(), "");
  PointerState p = rig.console.pointer();
  EXPECT_EQ(p.column, 30);
  EXPECT_EQ(p.row, 7);
  EXPECT_EQ(p.buttons, 1) << "the press is seen though its release came in the same read";
  EXPECT_EQ(p.pressed, 1);
  EXPECT_EQ(rig.console.pointer().pressed, 1) << "reading the pointer takes nothing";
  rig.console.takePresses();
  p = rig.console.pointer();
  EXPECT_EQ(p.pressed, 0) << "a press is taken once";
  EXPECT_EQ(p.buttons, 1) << "the button is still down until its release is taken";
  EXPECT_EQ(rig.console.pollKey(), "");
  p = rig.console.pointer();
  EXPECT_EQ(p.buttons, 0) << "the release, in the next pass";
  EXPECT_EQ(p.pressed, 0);
}

TEST(EndProgram, WhileAFrameIsWrittenASignalParksTheCursorBelowBothFrames) {
  struct Case {
    const char* name;
    int fromRow, toRow;  // the last row with text before and after
  };
  const std::vector<Case> cases = {
      {"longer", 23, 24},
      {"shorter", 24, 23},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.console.locate(c.fromRow, 1);
    rig.console.printText("before");
    rig.console.present();
    EXPECT_EQ(rig.terminal.endPosition, "\x1b[" + std::to_string(c.fromRow) + "H\r\n") << c.name;
    rig.console.clearScreen();
    rig.console.locate(c.toRow, 1);
    rig.console.printText("after");
    rig.console.present();
    EXPECT_EQ(rig.terminal.endPositionAtWrites.back(), "\x1b[24H\r\n") << c.name;
    EXPECT_EQ(rig.terminal.endPosition, "\x1b[" + std::to_string(c.toRow) + "H\r\n") << c.name;
  }
}

TEST(EndProgram, RunsEndActionsThenLeavesTheTerminalInOrder) {
  struct Case {
    const char* name;
    int textRow;  // 0: blank screen
    bool mouse;
    std::string parking;
  };
  // After text, the cursor goes to the last row used and then takes a line end, so later output
  // starts below it. With a blank screen it goes to the top left corner instead.
  const std::vector<Case> cases = {
      {"text down to row 3", 3, false, "\x1b[3H\r\n"},
      {"text on row 25", 25, true, "\x1b[25H\r\n"},
      {"blank screen", 0, false, "\x1b[H"},
  };
  for (const Case& c : cases) {
    Rig rig;
    std::vector<int> order;
    rig.console.registerEndAction([&] { order.push_back(1); });
    rig.console.registerEndAction([&] {
      order.push_back(2);
      EXPECT_EQ(rig.terminal.restores, 0) << "end actions run before the terminal is restored";
    });
    if (c.textRow > 0) {
      rig.console.locate(c.textRow, 4);
      rig.console.printText("last words");
    }
    rig.console.setMouseReporting(c.mouse);
    rig.console.present();
    const std::size_t from = rig.terminal.output.size();
    // endProgram does not come back to its caller. Here the end arrives as a ProgramEnded
    // exception, which lets the test go on and look at what was written.
    try {
      rig.console.endProgram();
      ADD_FAILURE() << c.name << ": endProgram returned";
    } catch (const fakes::ProgramEnded& ended) {
      EXPECT_EQ(ended.status, 0) << c.name;
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2})) << c.name;
    EXPECT_EQ(rig.terminal.restores, 1) << c.name;
    const std::string tail = rig.since(from);
    // Built as one unbroken string, so the order is checked too: colours reset, mouse modes off if
    // they were on, cursor parked, cursor shown. Anything written between these steps would make
    // the search fail.
    std::string expected = "\x1b[0m";
    if (c.mouse) expected += "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
    expected += c.parking + "\x1b[?25h";
    EXPECT_NE(tail.find(expected), std::string::npos) << c.name;
    rig.catchUp();
    if (c.textRow > 0) {
      // Printing began at column 4, hence the three blanks before the words.
      EXPECT_EQ(rig.shownRow(c.textRow), padded("   last words")) << c.name << ": screen kept";
    }
  }
}

}  // namespace
}  // namespace console
