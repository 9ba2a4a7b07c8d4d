// Presenting: bytes and CPU time of the diffing renderer, alone and side by
// side with ncurses on the same recorded sequences of screens.
//
// Two sequences. The game's: the screen model as a real game leaves it at
// each present, recorded from a scripted game on fakes (a player placing
// every book by the arrow keys, a key at a time at a person's pace so that
// the clock ticks between keys, a wrong pick now and then for the hints, the
// game-over prompt). The made-up one, drawn through the console's own
// operations: an instructions screen on blue, a board of 66 names in four
// columns, then a stretch of play (the cursor mark moving, the clock
// ticking, books moving into the ordered list, the score rewritten), a
// game-over prompt and back. Both sides write each frame to a temporary
// file, so that both pay for a write. ncurses is set up at its best: the
// colours most cells of the sequence have are its pair 0 (its default
// colours, which it can erase with), and while the cursor is hidden it is
// told to leave it where it falls (leaveok); it is handed only the cells that
// changed, found before its timing starts, so that the harness's comparison
// of frames is not charged to it. Counters: bytes per run of the
// sequence after its first frame, and for the one-cell case bytes per frame.
// After the table, each sequence's renderer figures as a ratio to ncurses'.
#include <benchmark/benchmark.h>
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/screen/render.h"
#include "console/text/cp437.h"
#include "layout/board_layout.h"
#include "support/console_test_peer.h"
#include "support/fake_platform.h"
#include "support/game_rig.h"

namespace {

using console::Console;
using console::Screen;

std::vector<Screen> recordMadeUpSequence() {
  fakes::ManualClock clock;
  fakes::FakeTerminal terminal(clock);
  Console c(terminal, clock, {});
  std::vector<Screen> frames;
  auto snap = [&] { frames.push_back(console::TestPeer::screen(c)); };
  std::mt19937 random(3);

  std::vector<std::string> names;
  for (int book = 1; book <= layout::bookCount; ++book) {
    std::string name = "Book";
    const auto extra = 1 + random() % 10;
    for (unsigned k = 0; k < extra; ++k) name += static_cast<char>('a' + random() % 26);
    names.push_back(name.substr(0, 14));
  }
  auto slotRow = [](int slot) { return layout::slotPlace(slot).row; };
  auto slotColumn = [](int slot) { return layout::slotPlace(slot).cellColumn; };

  // Instructions screen.
  c.setColour(7, 1);
  c.clearScreen();
  for (int line = 0; line < 18; ++line) {
    c.printLine("  Some words of the instructions, line " + std::to_string(line + 1) +
                ", and a little more text to fill it.");
  }
  c.setColour(15, 1);
  c.printText("Press G to begin, O for options, R for the review: ");
  c.locate({}, {}, 1);
  snap();

  // The board.
  c.locate({}, {}, 0);
  c.setColour(7, 0);
  c.clearScreen();
  for (int slot = 1; slot <= layout::bookCount; ++slot) {
    c.locate(slotRow(slot), layout::slotPlace(slot).nameColumn);
    c.printText(names[static_cast<std::size_t>(slot - 1)]);
  }
  c.locate(21, 1);
  c.printText("Time: 0:00");
  c.locate(22, 1);
  c.printText("Books to go: 66    Errors: 0    Correct: 100%");
  snap();

  // Play.
  int cursor = 1;
  int placed = 0;
  for (int frame = 0; frame < 400; ++frame) {
    c.setColour(7, 0);
    c.locate(slotRow(cursor), slotColumn(cursor) + 3);
    c.printText(" ");
    const int moves[] = {1, -1, layout::gridRows, -layout::gridRows};
    cursor += moves[random() % 4];
    if (cursor < 1) cursor += layout::bookCount;
    if (cursor > layout::bookCount) cursor -= layout::bookCount;
    c.setColour(15, 0);
    c.locate(slotRow(cursor), slotColumn(cursor) + 3);
    c.printText(console::chr(16));
    if (frame % 6 == 0) {
      c.setColour(7, 0);
      c.locate(21, 7);
      c.printText(std::to_string(frame / 60) + ":" + std::to_string(frame % 60 / 10) +
                  std::to_string(frame % 10));
    }
    if (frame % 9 == 0 && placed < 60) {
      ++placed;
      c.setColour(7, 0);
      c.locate(slotRow(placed), slotColumn(placed));
      c.printText(console::numberText(placed) + " " + names[static_cast<std::size_t>(placed)] +
                  console::blanks(6));
      c.locate(22, 14);
      c.printNumber(layout::bookCount - placed);
    }
    if (frame % 23 == 0) {
      c.setColour(15, 0);
      c.locate(20, 10);
      c.printText("That book comes later: number " + std::to_string(frame % 39 + 1));
    } else if (frame % 23 == 3) {
      c.setColour(7, 0);
      c.locate(20, 10);
      c.printText(console::blanks(45));
    }
    snap();
  }

  // Game over, and back to the instructions.
  c.setColour(15, 0);
  c.locate(20, 10);
  c.printText("Well done! O for options, L for a new list, ESC to leave: ");
  c.locate({}, {}, 1);
  snap();
  c.setColour(7, 1);
  c.clearScreen();
  for (int line = 0; line < 18; ++line)
    c.printLine("  The instructions again, line " + std::to_string(line));
  snap();
  return frames;
}

// The keys of a string of keys, one each: every key starts with ESC except
// SPACE.
std::vector<std::string> splitKeys(const std::string& bytes) {
  std::vector<std::string> keys;
  for (char byte : bytes) {
    if (keys.empty() || byte == '\x1b' || byte == ' ') keys.emplace_back();
    keys.back() += byte;
  }
  return keys;
}

// A whole game on fakes, the screen model taken at every idle read that
// follows a present (a wait for input after output was written).
std::vector<Screen> recordGameSequence() {
  fakes::GameRig rig;
  rig.w.console.seedRandom(1234.5);
  game::GameState& g = rig.w.state;
  rig.w.quietSeconds = 0.4;  // a key each 0.4 s of the game's clock
  rig.player = [&rig, &g, picks = 0]() mutable -> std::string {
    if (g.booksToGo == 0) return fakes::keys::escape;  // the game-over prompt
    int target = rig.slotOf(g.nextBook);
    if (++picks % 8 == 0) target = target == g.lastSlot ? target - 1 : target + 1;
    for (std::string& key : splitKeys(rig.keysToPick(target))) rig.then(std::move(key));
    return "";
  };
  std::vector<Screen> frames;
  int writesSeen = 0;
  auto answer = rig.w.terminal.onIdleRead;
  rig.w.terminal.onIdleRead = [&] {
    if (rig.w.terminal.writes != writesSeen) {
      writesSeen = rig.w.terminal.writes;
      frames.push_back(rig.w.screen());
    }
    answer();
  };
  rig.newGame();
  if (!rig.play() || g.booksToGo != 0) std::abort();  // the game must finish
  return frames;
}

using Sequence = const std::vector<Screen>& (*)();

const std::vector<Screen>& madeUpSequence() {
  static const std::vector<Screen> frames = recordMadeUpSequence();
  return frames;
}

const std::vector<Screen>& gameSequence() {
  static const std::vector<Screen> frames = recordGameSequence();
  return frames;
}

// The colours most cells of a sequence have, over all its frames.
std::pair<int, int> commonColours(const std::vector<Screen>& frames) {
  std::map<std::pair<int, int>, long> cells;
  for (const Screen& frame : frames) {
    for (const console::Cell& cell : frame.cells) ++cells[{cell.foreground, cell.background}];
  }
  return std::max_element(cells.begin(), cells.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

FILE* scratchFile() {
  FILE* f = std::tmpfile();
  if (!f) std::abort();
  return f;
}

void BM_RenderSequence(benchmark::State& state, Sequence sequence) {
  const auto& frames = sequence();
  FILE* out = scratchFile();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    console::TerminalState terminal;
    console::RenderSettings settings;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::string chunk =
          console::renderFrame(i == 0 ? nullptr : &frames[i - 1], frames[i], settings, terminal);
      if (i > 0) bytes += chunk.size();
      if (::write(fileno(out), chunk.data(), chunk.size()) < 0) std::abort();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_after_first_frame"] = static_cast<double>(bytes);
  state.counters["frames"] = static_cast<double>(frames.size());
  std::fclose(out);
}
BENCHMARK_CAPTURE(BM_RenderSequence, game, gameSequence)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderSequence, madeUp, madeUpSequence)->Unit(benchmark::kMillisecond);

// A cell for ncurses to draw: its place, glyph and colour pair.
struct CellChange {
  int row;
  int column;
  wchar_t glyph;
  short pair;
};

// What ncurses is given for each frame: the cells that differ from the frame
// before (every cell of the first), found before the timing starts, so that
// ncurses' time is its own and not the harness's comparison.
std::vector<std::vector<CellChange>> cellChanges(const std::vector<Screen>& frames,
                                                 const auto& pairOf) {
  std::vector<std::vector<CellChange>> changes(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    for (int r = 1; r <= console::screenRows; ++r) {
      for (int col = 1; col <= console::screenColumns; ++col) {
        const console::Cell& cell = frames[i].at(r, col);
        if (i > 0 && frames[i - 1].at(r, col) == cell) continue;
        changes[i].push_back({r, col, static_cast<wchar_t>(console::cp437Glyph(cell.character)),
                              pairOf(cell.foreground, cell.background)});
      }
    }
  }
  return changes;
}

// ncurses, fed the cells that changed from one frame to the next, as a
// program drawing with it would: the sequence's common colours as pair 0,
// every other pair of colours a pair of its own.
void BM_NcursesSequence(benchmark::State& state, Sequence sequence) {
  const auto& frames = sequence();
  const auto [commonForeground, commonBackground] = commonColours(frames);
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("LINES", "25", 1);
  ::setenv("COLUMNS", "80", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  constexpr std::array<short, 8> ansiOf = {0, 4, 2, 6, 1, 5, 3, 7};
  auto ansiForeground = [&](int fg) {
    return static_cast<short>(ansiOf[static_cast<std::size_t>(fg & 7)] + (fg & 8));
  };
  auto pairOf = [&](int fg, int bg) {
    return fg == commonForeground && bg == commonBackground ? short{0}
                                                            : static_cast<short>(1 + fg * 8 + bg);
  };
  const std::vector<std::vector<CellChange>> changes = cellChanges(frames, pairOf);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Setting ncurses up and down is not part of presenting.
    state.PauseTiming();
    FILE* out = scratchFile();
    FILE* in = std::fopen("/dev/null", "r");
    SCREEN* screen = newterm(nullptr, out, in);
    set_term(screen);
    start_color();
    assume_default_colors(ansiForeground(commonForeground),
                          ansiOf[static_cast<std::size_t>(commonBackground)]);
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        if (pairOf(fg, bg) != 0) {
          init_pair(pairOf(fg, bg), ansiForeground(fg), ansiOf[static_cast<std::size_t>(bg)]);
        }
      }
    }
    std::size_t afterFirst = 0;
    state.ResumeTiming();
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Screen& next = frames[i];
      for (const CellChange& change : changes[i]) {
        const wchar_t glyph[2] = {change.glyph, 0};
        cchar_t cc;
        setcchar(&cc, glyph, A_NORMAL, change.pair, nullptr);
        mvadd_wch(change.row - 1, change.column - 1, &cc);
      }
      curs_set(next.cursorShown ? 1 : 0);
      leaveok(stdscr, next.cursorShown ? FALSE : TRUE);
      if (next.cursorShown) {
        move(next.cursorRow - 1, std::min(next.cursorColumn, console::screenColumns) - 1);
      }
      refresh();
      std::fflush(out);
      if (i == 0) afterFirst = static_cast<std::size_t>(::lseek(fileno(out), 0, SEEK_CUR));
    }
    bytes = static_cast<std::size_t>(::lseek(fileno(out), 0, SEEK_CUR)) - afterFirst;
    state.PauseTiming();
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
    state.ResumeTiming();
  }
  state.counters["bytes_after_first_frame"] = static_cast<double>(bytes);
  state.counters["frames"] = static_cast<double>(frames.size());
}
BENCHMARK_CAPTURE(BM_NcursesSequence, game, gameSequence)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NcursesSequence, madeUp, madeUpSequence)->Unit(benchmark::kMillisecond);

// One changed cell on an otherwise unchanged screen, hidden cursor as in a
// game: the bytes of that present. Each iteration presents the same two
// changes from the same start, the cell to 'X' and to the cursor mark
// (character 16, three bytes in UTF-8); bytes per present is their mean.
void BM_OneCellChange(benchmark::State& state) {
  Screen last;
  for (auto& cell : last.cells) cell = console::Cell{'.', 7, 0};
  std::array<Screen, 2> next = {last, last};
  next[0].at(12, 40) = console::Cell{'X', 15, 0};
  next[1].at(12, 40) = console::Cell{16, 15, 0};
  console::RenderSettings settings;
  std::array<std::size_t, 2> bytes{};
  for (auto _ : state) {
    for (std::size_t k = 0; k < next.size(); ++k) {
      console::TerminalState terminal{10, 10, 7, 0};
      const std::string out = console::renderFrame(&last, next[k], settings, terminal);
      bytes[k] = out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["bytes_per_present"] = static_cast<double>(bytes[0] + bytes[1]) / 2.0;
  state.counters["bytes_to_X"] = static_cast<double>(bytes[0]);
  state.counters["bytes_to_mark"] = static_cast<double>(bytes[1]);
}
BENCHMARK(BM_OneCellChange);

void BM_FullPaint(benchmark::State& state) {
  const Screen& board = madeUpSequence()[1];
  console::RenderSettings settings;
  std::size_t bytes = 0;
  for (auto _ : state) {
    console::TerminalState unknown;
    const std::string out = console::renderFrame(nullptr, board, settings, unknown);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullPaint);

// Whether a run has no figures (it failed or was skipped). Google Benchmark
// 1.8 replaced Run::error_occurred with Run::skipped; this takes either.
template <typename Run>
bool skipped(const Run& run) {
  if constexpr (requires { run.skipped; }) {
    return run.skipped != decltype(run.skipped){};
  } else {
    return run.error_occurred;
  }
}

// The console's report, then each sequence's renderer figures as a ratio to
// ncurses' on the same frames in this run (CPU time and bytes).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours on a terminal only, and no table of counters, as by default.
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || skipped(run)) continue;
      const auto bytes = run.counters.find("bytes_after_first_frame");
      if (bytes == run.counters.end()) continue;
      figures_[run.benchmark_name()] = {run.GetAdjustedCPUTime(), bytes->second.value};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios() const {
    for (const char* sequence : {"game", "madeUp"}) {
      const auto ours = figures_.find(std::string("BM_RenderSequence/") + sequence);
      const auto theirs = figures_.find(std::string("BM_NcursesSequence/") + sequence);
      if (ours == figures_.end() || theirs == figures_.end()) continue;
      const auto [ourTime, ourBytes] = ours->second;
      const auto [theirTime, theirBytes] = theirs->second;
      std::printf(
          "%s frames, renderer vs ncurses: CPU %.3f ms vs %.3f ms (%.2fx), bytes %.0f vs %.0f "
          "(%.2fx)\n",
          sequence, ourTime, theirTime, ourTime / theirTime, ourBytes, theirBytes,
          ourBytes / theirBytes);
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> figures_;  // CPU ms, bytes
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::fflush(nullptr);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
