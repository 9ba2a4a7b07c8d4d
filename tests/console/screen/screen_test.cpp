// The console's screen model: the fit rule, the pending wrap, line ends,
// scrolling with row 25 fixed, tabTo, the cursor readers and the clamping of
// calls outside their domain. Rows and columns are 1-based.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/fake_platform.h"
#include "support/world.h"

namespace console {
namespace {

using Rig = fakes::World;

// Every row numbered, so that a scroll shows: "r3" on row 3, and so on.
void numberRows(Console& console) {
  // Rows are reached by locate and not by line ends, since a line end on row 24 or 25 would scroll
  // away the numbers already written. The text is at most three characters, so no row ends at the
  // pending wrap.
  for (int r = 1; r <= screenRows; ++r) {
    console.locate(r, 1);
    console.printText("r" + std::to_string(r));
  }
}

// One call sequence on a fresh console, with the cursor and the cells it must leave. The model's
// cursor and the reported one are held apart because they differ at the pending wrap: 7,81 in the
// model is reported as 8,1.
struct WriteCase {
  const char* name;
  std::function<void(Console&)> act;
  // Expected cursor as the model holds it (column 81 = pending wrap), and as
  // cursorRow/cursorColumn report it.
  int modelRow, modelColumn, reportedRow, reportedColumn;
  // Only as many columns as the text is long are compared, so a trailing blank is part of the
  // check: "next " also proves that nothing was written in column 5.
  std::vector<std::pair<int, std::string>> rows;      // row -> text from column 1
  // For text that starts further right, or that needs the cell before it checked as well.
  std::vector<std::tuple<int, int, std::string>> at;  // row, column -> text there
};

// An item of length n fits at column c when c + n - 1 is at most 80; otherwise the whole item
// starts on the next row. One that ends exactly in column 80 leaves the cursor at 81, and the move
// to the next row waits for the next character or line end.
TEST(ScreenModel, WritesByTheFitRuleAndThePendingWrap) {
  const std::string ten = "0123456789";
  const std::vector<WriteCase> cases = {
      {"printNumber 0 at 21,21",
       [](Console& c) {
         // Zero is written as " 0 " in columns 21-23, which leaves the cursor at 24. The expected
         // text starts at column 20 to show that the cells on both sides stay blank.
         c.locate(21, 21);
         c.printNumber(0);
       },
       21,
       24,
       21,
       24,
       {},
       {{21, 20, "  0  "}}},
      {"printNumber negative",
       [](Console& c) {
         // The minus sign takes the place of the leading blank: "-5 " fills columns 1-3.
         c.locate(3, 1);
         c.printNumber(-5);
       },
       3,
       4,
       3,
       4,
       {{3, "-5  "}},
       {}},
      {"10 characters at column 75 move to the next row",
       [&](Console& c) {
         // 75 + 10 - 1 is 84, past 80, so nothing is split: row 7 stays blank and all ten
         // characters go to row 8.
         c.locate(7, 75);
         c.printText(ten);
       },
       8,
       11,
       8,
       11,
       {{7, std::string(80, ' ')}, {8, ten + " "}},
       {}},
      {"10 characters at column 71 end at the pending wrap",
       [&](Console& c) {
         // 71 + 10 - 1 is 80, an exact fit. Row 8 must still be blank, because the wrap is only
         // reported and not yet carried out.
         c.locate(7, 71);
         c.printText(ten);
       },
       7,
       81,
       8,
       1,
       {{8, std::string(80, ' ')}},
       {{7, 71, ten}}},
      {"pending wrap on row 24 reports row 24",
       [&](Console& c) {
         // Going on from here would scroll rows 1-24 and land on row 24 again, so the reported row
         // is 24 and not 25.
         c.locate(24, 71);
         c.printText(ten);
       },
       24,
       81,
       24,
       1,
       {},
       {{24, 71, ten}}},
      {"pending wrap on row 25 reports row 24",
       [&](Console& c) {
         // Row 25 does not scroll, and writing past it goes on in row 24, so the reported position
         // is 24,1 here too.
         c.locate(25, 71);
         c.printText(ten);
       },
       25,
       81,
       24,
       1,
       {},
       {{25, 71, ten}}},
      {"a character at the pending wrap goes to the next row",
       [&](Console& c) {
         c.locate(7, 71);
         c.printText(ten);
         c.printText("X");
       },
       8,
       2,
       8,
       2,
       {{8, "X "}},
       {{7, 71, ten}}},
      {"printLine of 80 characters leaves no empty row",
       [](Console& c) {
         // The text fills row 5 and leaves the wrap pending; the line end then uses up that wrap
         // instead of adding a second one, so "next" lands on row 6 and not on row 7.
         c.locate(5, 1);
         c.printLine(std::string(80, '#'));
         c.printText("next");
       },
       6,
       5,
       6,
       5,
       {{5, std::string(80, '#')}, {6, "next "}},
       {}},
      {"an item longer than 80 at column 1 runs on",
       [](Console& c) {
         // No row could hold 85 characters, but column 1 already offers a full row, so the item
         // starts there: 80 on row 2 and 5 on row 3.
         c.locate(2, 1);
         c.printText(std::string(85, 'y'));
       },
       3,
       6,
       3,
       6,
       {{2, std::string(80, 'y')}, {3, "yyyyy "}},
       {}},
      {"an item longer than 80 at column 2 starts on the next row",
       [](Console& c) {
         // The same item one column further right fails the fit rule, so it first moves to row 3,
         // leaving row 2 blank, and only then runs on into row 4.
         c.locate(2, 2);
         c.printText(std::string(85, 'y'));
       },
       4,
       6,
       4,
       6,
       {{2, std::string(80, ' ')}, {3, std::string(80, 'y')}, {4, "yyyyy "}},
       {}},
      {"the empty text writes nothing, even at the pending wrap",
       [&](Console& c) {
         // The cursor must stay at 81: an empty item may not set off the wrap that a character
         // would.
         c.locate(7, 71);
         c.printText(ten);
         c.printText("");
       },
       7,
       81,
       8,
       1,
       {},
       {}},
      {"printLine of the empty text is a line end",
       [](Console& c) {
         c.locate(9, 40);
         c.printLine("");
       },
       10,
       1,
       10,
       1,
       {},
       {}},
      {"printNumber fits with its trailing blank",
       [](Console& c) {
         c.locate(4, 77);
         c.printNumber(100);  // " 100 " is 5 long: 77 + 5 - 1 > 80
       },
       5,
       6,
       5,
       6,
       {{5, " 100  "}},
       {}},
      {"printNumber that fits exactly ends at the pending wrap",
       [](Console& c) {
         // 76 + 5 - 1 is 80, one column less than the case before, so the number stays on row 4
         // and its trailing blank takes column 80.
         c.locate(4, 76);
         c.printNumber(100);
       },
       4,
       81,
       5,
       1,
       {},
       {{4, 76, " 100 "}}},
  };
  for (const WriteCase& c : cases) {
    Rig rig;
    c.act(rig.console);
    const Screen& s = rig.screen();
    EXPECT_EQ(s.cursorRow, c.modelRow) << c.name;
    EXPECT_EQ(s.cursorColumn, c.modelColumn) << c.name;
    EXPECT_EQ(rig.console.cursorRow(), c.reportedRow) << c.name;
    EXPECT_EQ(rig.console.cursorColumn(), c.reportedColumn) << c.name;
    for (const auto& [row, text] : c.rows) {
      EXPECT_EQ(rig.rowText(row, 1, static_cast<int>(text.size())), text)
          << c.name << ", row " << row;
    }
    for (const auto& [row, column, text] : c.at) {
      EXPECT_EQ(rig.rowText(row, column, static_cast<int>(text.size())), text)
          << c.name << ", row " << row << " column " << column;
    }
  }
}

// A scroll is seen by the row numbers: after one, row 1 shows "r2", while row 25 must still show
// "r25".
TEST(ScreenModel, ScrollsRows1To24AndKeepsRow25) {
  struct Case {
    const char* name;
    std::function<void(Console&)> act;
    int scrolledBy;
    int cursorRow, cursorColumn;
  };
  const std::vector<Case> cases = {
      {"line end on row 24",
       [](Console& c) {
         c.locate(24, 10);
         c.printLine("end");
       },
       1, 24, 1},
      {"line end on row 25",
       [](Console& c) {
         c.locate(25, 10);
         c.printLine("");
       },
       1, 24, 1},
      {"text run past row 24",
       [](Console& c) {
         // 170 characters fill row 24 twice and leave 10 over. Two scrolls bring in the rows for
         // the second 80 and the last 10, so the cursor ends at column 11.
         c.locate(24, 1);
         c.printText(std::string(170, 'z'));
       },
       2, 24, 11},
      {"a character after the pending wrap on row 25",
       [](Console& c) {
         // The "a" in column 80 only leaves the wrap pending, with no scroll; the "b" sets it off,
         // scrolls once and is written at 24,1.
         c.locate(25, 80);
         c.printText("a");
         c.printText("b");
       },
       1, 24, 2},
      {"tabTo back from row 24",
       [](Console& c) {
         // Column 10 lies behind the cursor, so the tab first ends the line, and on row 24 that
         // scrolls.
         c.locate(24, 50);
         c.tabTo(10);
       },
       1, 24, 10},
  };
  for (const Case& c : cases) {
    Rig rig;
    numberRows(rig.console);
    rig.console.setColour(7, 3);
    c.act(rig.console);
    // Rows that held rows 2-23 (row 24 itself may have been written on).
    for (int r = 1; r <= 23 - c.scrolledBy; ++r) {
      // Padding and cutting to three characters makes "r2" and "r10" comparable at the same width:
      // "r2 " and "r10". The blank keeps a wanted "r2" from matching a row that shows "r20".
      EXPECT_EQ(rig.rowText(r, 1, 3), ("r" + std::to_string(r + c.scrolledBy) + "  ").substr(0, 3))
          << c.name << ", row " << r;
    }
    EXPECT_EQ(rig.rowText(25, 1, 3), "r25") << c.name;
    EXPECT_EQ(rig.screen().cursorRow, c.cursorRow) << c.name;
    EXPECT_EQ(rig.screen().cursorColumn, c.cursorColumn) << c.name;
  }
  // The row that comes in is blank in the current colours.
  Rig rig;
  numberRows(rig.console);
  // Changed only after the rows were numbered, so background 3 on row 24 can come only from the
  // scroll, not from the earlier printing.
  rig.console.setColour(7, 3);
  rig.console.locate(24, 1);
  rig.console.printLine("");
  for (int column = 1; column <= screenColumns; ++column) {
    EXPECT_EQ(rig.screen().at(24, column), (Cell{' ', 7, 3})) << "column " << column;
  }
}

// Targets below 1 count as 1, and those above 80 wrap round by 80: 81 gives 1, 85 gives 5 and 160
// gives 80. A target left of the cursor is reached on the next row, and the columns passed over on
// the end row are overwritten with blanks.
TEST(ScreenModel, TabsToAColumn) {
  struct Case {
    int startColumn;  // 81 for the pending wrap
    int n;
    int endRow, endColumn;
    int blanksFrom, blanksTo;  // columns written with blanks on the end row (0: none)
  };
  const std::vector<Case> cases = {
      {25, 43, 10, 43, 25, 42}, {43, 43, 10, 43, 0, 0},  {50, 43, 11, 43, 1, 42},
      {1, 0, 10, 1, 0, 0},      {5, -5, 11, 1, 0, 0},    {1, 81, 10, 1, 0, 0},
      {1, 85, 10, 5, 1, 4},     {1, 160, 10, 80, 1, 79}, {81, 10, 11, 10, 1, 9},
      {79, 80, 10, 80, 79, 79},
  };
  for (const Case& c : cases) {
    Rig rig;
    // Both rows are filled with a visible character, so blanks written by the tab stand out from
    // cells it left alone.
    for (int r = 10; r <= 11; ++r) {
      rig.console.locate(r, 1);
      rig.console.printText(std::string(80, 'x'));
    }
    // locate clamps to column 80, so the pending wrap is reached by printing one more "x" there.
    // It matches the row's filling, which keeps the expected text the same.
    rig.console.locate(10, c.startColumn == 81 ? 80 : c.startColumn);
    if (c.startColumn == 81) rig.console.printText("x");
    rig.console.tabTo(c.n);
    const std::string name =
        "tabTo(" + std::to_string(c.n) + ") from column " + std::to_string(c.startColumn);
    EXPECT_EQ(rig.screen().cursorRow, c.endRow) << name;
    EXPECT_EQ(rig.screen().cursorColumn, c.endColumn) << name;
    std::string expected(80, 'x');
    if (c.blanksFrom > 0) {
      expected.replace(static_cast<std::size_t>(c.blanksFrom - 1),
                       static_cast<std::size_t>(c.blanksTo - c.blanksFrom + 1),
                       static_cast<std::size_t>(c.blanksTo - c.blanksFrom + 1), ' ');
    }
    EXPECT_EQ(rig.rowText(c.endRow), expected) << name;
  }
}

TEST(ScreenModel, ClearsInTheCurrentColoursAndKeepsCursorVisibility) {
  for (int shown : {0, 1}) {
    Rig rig;
    rig.console.locate(9, 9, shown);
    rig.console.printText("something");
    rig.console.setColour(7, 1);
    rig.console.clearScreen();
    const Screen& s = rig.screen();
    // ASSERT ends the test at the first wrong cell, which spares a failure message for up to 2000
    // cells.
    for (const Cell& cell : s.cells) ASSERT_EQ(cell, (Cell{' ', 7, 1})) << "shown " << shown;
    EXPECT_EQ(s.cursorRow, 1);
    EXPECT_EQ(s.cursorColumn, 1);
    EXPECT_EQ(s.cursorShown, shown == 1);
  }
}

// Out-of-domain calls are clamped to the nearest value in the domain.
TEST(ScreenModel, ClampsCallsOutsideTheirDomain) {
  struct Case {
    const char* name;
    std::function<void(Console&)> act;
    int row, column;
    bool shown;
    // Reading back a printed character shows the colours that setColour left in force as well as
    // the place where locate put the cursor.
    Cell written;  // what printText("A") writes afterwards
  };
  const std::vector<Case> cases = {
      {"row and column below 1", [](Console& c) { c.locate(0, -3); }, 1, 1, false, Cell{'A', 7, 0}},
      {"row and column too large", [](Console& c) { c.locate(99, 81); }, 25, 80, false,
       Cell{'A', 7, 0}},
      {"omitted arguments keep their values",
       [](Console& c) {
         // The later calls each give one argument: the column becomes 9 with row 5 kept, then the
         // row becomes 7 with column 9 kept, and the cursor stays shown throughout.
         c.locate(5, 6, 1);
         c.locate({}, 9);
         c.locate(7);
       },
       7, 9, true, Cell{'A', 7, 0}},
      {"any non-zero visibility shows", [](Console& c) { c.locate({}, {}, 5); }, 1, 1, true,
       Cell{'A', 7, 0}},
      {"colours too large", [](Console& c) { c.setColour(16, 8); }, 1, 1, false, Cell{'A', 15, 7}},
      {"colours negative", [](Console& c) { c.setColour(-1, -9); }, 1, 1, false, Cell{'A', 0, 0}},
      {"foreground alone keeps the background",
       [](Console& c) {
         c.setColour(7, 3);
         c.setColour(15);
         c.setColour(7);
       },
       1, 1, false, Cell{'A', 7, 3}},
      {"background alone keeps the foreground",
       [](Console& c) {
         c.setColour(12, 0);
         c.setColour({}, 2);
       },
       1, 1, false, Cell{'A', 12, 2}},
  };
  for (const Case& c : cases) {
    Rig rig;
    c.act(rig.console);
    const Screen& s = rig.screen();
    EXPECT_EQ(s.cursorRow, c.row) << c.name;
    EXPECT_EQ(s.cursorColumn, c.column) << c.name;
    EXPECT_EQ(s.cursorShown, c.shown) << c.name;
    // Printed after the cursor checks, since it moves the cursor. At 25,80 it only leaves the wrap
    // pending, so the "A" is still in place when its cell is read.
    rig.console.printText("A");
    EXPECT_EQ(s.at(c.row, c.column), c.written) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Random numbers, the clock and the command line.

TEST(RandomNumbers, RunThroughAll2To24StatesBeforeRepeating) {
  Rig rig;
  rig.console.seedRandom(12345.0);
  // 16777216 draws without a repeat, all of them multiples of 2^-24 in [0, 1), must have met every
  // state once, as there are no more such values.
  constexpr std::uint32_t period = 1U << 24;
  std::vector<std::uint8_t> seen(period, 0);
  const float first = rig.console.randomFraction();
  // The first fault found, checked after the loop (a check per call would
  // make this test slow).
  std::string fault;
  float r = first;
  for (std::uint32_t i = 0; i < period && fault.empty(); ++i) {
    // The first value was drawn before the loop and is checked at i = 0, so the loop makes one
    // draw fewer than the period and the call after it is the one that must repeat the first.
    if (i > 0) r = rig.console.randomFraction();
    // Multiplying by a power of two is exact in a float, so a fractional part here comes from the
    // value and not from rounding.
    const float scaled = r * 16777216.0F;
    const auto k = static_cast<std::uint32_t>(scaled);
    if (!(r >= 0.0F && r < 1.0F)) {
      fault = "out of [0, 1) at call " + std::to_string(i);
    } else if (static_cast<float>(k) != scaled) {
      fault = "not a multiple of 2^-24 at call " + std::to_string(i);
    } else if (seen[k] != 0) {
      fault = "state " + std::to_string(k) + " came round again at call " + std::to_string(i);
    } else {
      seen[k] = 1;
    }
  }
  EXPECT_EQ(fault, "");
  EXPECT_EQ(rig.console.randomFraction(), first) << "the cycle is 2^24 long";
}

TEST(RandomNumbers, SeedsGiveTheirOwnRepeatableSequences) {
  // Readings of clockSeconds as start-up takes them, and some odd ones.
  const std::vector<double> seeds = {0.0,      0.05, 1.0,     36000.0, 36000.05, 43200.5,
                                     86399.95, -1.0, 123.456, 0.5,     2.0,      1e9};
  std::vector<std::vector<float>> sequences;
  for (double seed : seeds) {
    Rig rig;
    rig.console.seedRandom(seed);
    std::vector<float> values;
    for (int i = 0; i < 4; ++i) values.push_back(rig.console.randomFraction());
    Rig again;
    again.console.seedRandom(seed);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(again.console.randomFraction(), values[static_cast<std::size_t>(i)])
          << "seed " << seed;
    }
    sequences.push_back(values);
  }
  for (std::size_t a = 0; a < seeds.size(); ++a) {
    for (std::size_t b = a + 1; b < seeds.size(); ++b) {
      // Whole sequences of four are compared, so two seeds may share a single value without
      // failing; the 12 seeds make 66 pairs.
      EXPECT_NE(sequences[a], sequences[b]) << "seeds " << seeds[a] << " and " << seeds[b];
    }
  }
}

TEST(Clock, AnchorsTheTimeOfDayToTheSteadyClockAndWrapsAtMidnight) {
  struct Case {
    const char* name;
    double timeOfDayAtStart;
    double elapsed;
    float expected;
  };
  const std::vector<Case> cases = {
      {"at start", 36000.0, 0.0, 36000.0F},
      {"a twentieth later", 36000.0, 0.05, 36000.05F},
      {"an hour later", 36000.0, 3600.0, 39600.0F},
      {"across midnight", 86399.5, 1.0, 0.5F},
      {"a day later", 100.0, 86400.0, 100.0F},
      // Rounds to 86400 as a single-precision real: midnight is 0, never 86400.
      {"a thousandth before midnight", 86399.999, 0.0, 0.0F},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.clock.timeOfDayAtStart = c.timeOfDayAtStart;
    // The rig's own console was built before the time of day was set, so a second one is made here
    // to take its start from the case.
    Console console(rig.terminal, rig.clock, {});
    // Setting the wall clock after start changes nothing.
    rig.clock.timeOfDayAtStart = 5.0;
    rig.clock.advance(c.elapsed);
    // The tolerance covers single precision, whose steps are about 0.004 near 36000 and 0.008 near
    // 86400. It does not wrap round, so a result of 86400 would fail against 0.
    EXPECT_NEAR(console.clockSeconds(), c.expected, 0.01) << c.name;
  }
}

// Arguments are joined with one blank, blanks at the front are dropped, and those inside or at the
// end are kept: "/o  x  " keeps its last two. Letters a-z become capitals, the byte 0x82 stays as
// it is, and the text is cut at 32767 characters.
TEST(CommandLine, JoinsTrimsAndUpperCasesTheArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{""}, ""},
      {{"   /b /i"}, "/B /I"},
      {{"/b", "/i"}, "/B /I"},
      {{"  ", "/e"}, "/E"},
      {{"/o  x  "}, "/O  X  "},
      {{"\x82z", "1-"}, "\x82Z 1-"},
      {{std::string(40000, 'q')}, std::string(32767, 'Q')},
  };
  for (const Case& c : cases) {
    fakes::ManualClock clock;
    fakes::FakeTerminal terminal(clock);
    Console console(terminal, clock, c.arguments);
    std::string shown;
    // Cut to 20 characters each, so that a failure in the 40000-character case stays readable; the
    // brackets make empty and blank arguments visible.
    for (const auto& a : c.arguments) shown += "[" + a.substr(0, 20) + "]";
    EXPECT_EQ(console.commandLineText(), c.expected) << shown;
  }
}

}  // namespace
}  // namespace console
