// Whole games on the screen model with fakes, and the bytes the terminal is
// sent for one pick. Input comes from a scripted player that answers as soon
// as the game asks; the manual clock only moves by the console's idle waits.
#include <benchmark/benchmark.h>

#include "support/game_rig.h"

namespace {

using fakes::GameRig;
using fakes::RigOptions;

// Picks every book correctly, with a wrong pick before each of the first
// `wrongPicks` books; answers the game-over prompt with ESC. By keys: arrows
// to the book and SPACE; by mouse: a move over the book, then a click.
void scriptPlayer(GameRig& rig, int wrongPicks, bool byMouse) {
  game::GameState& g = rig.w.state;
  rig.w.quietSeconds = 0;
  rig.player = [&rig, &g, wrongPicks, byMouse, wrongDone = 0]() mutable -> std::string {
    if (g.booksToGo == 0) return fakes::keys::escape;
    int target = rig.slotOf(g.nextBook);
    if (wrongDone < wrongPicks && g.nextBook > wrongDone) {
      ++wrongDone;
      target = target == g.lastSlot ? target - 1 : target + 1;
    }
    if (byMouse && rig.pickByPointer(target)) return "";
    return rig.keysToPick(target);
  };
}

void BM_WholeGame66RightAnd20Wrong(benchmark::State& state) {
  const bool byMouse = state.range(0) != 0;
  std::int64_t errors = 0;
  std::int64_t writes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GameRig rig(RigOptions{game::GameMode::Beginner, true, false});
    rig.w.console.seedRandom(1234.5);
    scriptPlayer(rig, 20, byMouse);
    state.ResumeTiming();
    rig.newGame();
    auto choice = rig.play();  // not const: benchmark 1.8 deprecates DoNotOptimize(const&)
    benchmark::DoNotOptimize(choice);
    state.PauseTiming();
    errors = rig.w.state.errorCount;
    writes = rig.w.terminal.writes;
    if (!choice || rig.w.state.booksToGo != 0) state.SkipWithError("the game did not finish");
    state.ResumeTiming();
  }
  state.counters["wrong picks"] = static_cast<double>(errors);
  state.counters["terminal writes"] = static_cast<double>(writes);
}
BENCHMARK(BM_WholeGame66RightAnd20Wrong)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("byMouse")
    ->Unit(benchmark::kMillisecond);

// Bytes written for one correct pick by SPACE, measured from the first present
// after the key to the next idle present; the cursor is already on the book.
void BM_BytesForOneCorrectPick(benchmark::State& state) {
  const bool inFirstSlot = state.range(0) != 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    GameRig rig(RigOptions{game::GameMode::Beginner, true, false});
    rig.w.quietSeconds = 0;
    // Genesis in slot 4, or in slot 30 so the front book moves into its cell.
    rig.newGame(inFirstSlot
                    ? fakes::orderWith({})
                    : fakes::orderWith({5,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 1}));
    std::string moves = fakes::keys::up;  // up at slot 4 stays put
    if (!inFirstSlot) {
      moves = fakes::keys::right;  // slot 22
      for (int i = 0; i < 8; ++i) moves += fakes::keys::down;
    }
    std::size_t before = 0;
    rig.then(moves).inspect([&] { before = rig.w.terminal.output.size(); });
    rig.then(" ").inspect([&] { bytes = rig.w.terminal.output.size() - before; });
    rig.play();
    if (rig.w.state.nextBook != 2) state.SkipWithError("the pick was not made");
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BytesForOneCorrectPick)->Arg(1)->Arg(0)->ArgName("firstSlot");

}  // namespace

BENCHMARK_MAIN();
