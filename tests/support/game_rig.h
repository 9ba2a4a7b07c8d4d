// A game on the scripted world of support/world.h, set up as a new game is
// (shuffled or given order, board drawn), with a scripted player that types
// its input once the script before it is done. Slots and screen positions
// as on the board; input as a terminal sends it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/play.h"
#include "game/selection.h"
#include "game/shuffle.h"
#include "screens/start_up.h"
#include "support/terminal_input.h"
#include "support/world.h"

namespace fakes {

// The given books first, then every other book in ascending order.
inline console::Text orderWith(const std::vector<int>& first) {
  console::Text order;
  std::vector<bool> used(game::bookCount + 1, false);
  for (int book : first) {
    order += console::chr(book);
    used[static_cast<std::size_t>(book)] = true;
  }
  for (int book = 1; book <= game::bookCount; ++book) {
    if (!used[static_cast<std::size_t>(book)]) order += console::chr(book);
  }
  return order;
}

struct RigOptions {
  game::GameMode mode = game::GameMode::Beginner;
  bool mouse = true;
  bool blackAndWhite = false;
};

class GameRig {
 public:
  explicit GameRig(RigOptions options = {}) {
    game::GameState& g = w.state;
    screens::setColourScheme(g, options.blackAndWhite);
    g.gameMode = options.mode;
    w.terminal.mouseReporting = options.mouse;
    // Seed 0 leaves the random numbers as the console starts them.
    screens::setUpGame(g, w.io, 0.0);
    // Tunes named by their place, so that a test can tell which one played.
    for (int k = 0; k <= 3; ++k) g.errorTunes(k) = "tune " + std::to_string(k);
    w.player = [this]() -> std::string { return w.stepsLeft() == 0 && player ? player() : ""; };
  }

  // What a new game does before play: the order (shuffled when empty), the
  // counters, and the board drawn.
  void newGame(const console::Text& order = {}) {
    game::setUpBoard(w.state, w.io,
                     order.empty() ? game::shuffleBooks(w.console, game::bookCount) : order);
  }

  // Queues input, typed as one chunk after the game has been quiet a while.
  GameRig& then(std::string bytes) {
    w.then(std::move(bytes));
    return *this;
  }
  // Queues a look at the game, taken when the input before it has been dealt
  // with and the game waits for more.
  GameRig& inspect(std::function<void()> look) {
    w.inspect(std::move(look));
    return *this;
  }

  // Runs playGame until it returns, or until the script and the player have
  // nothing more to type (then nothing is returned).
  std::optional<game::GameOverChoice> play() {
    std::optional<game::GameOverChoice> choice;
    w.run([&] { choice = game::playGame(w.state, w.io); });
    return choice;
  }

  // Runs waitForSelection alone: true when the player picked, false when the
  // script ran out first.
  bool select() {
    return w.run([&] { game::waitForSelection(w.state, w.io); });
  }

  // The slot of the unplaced area that shows a book, 0 when none does.
  int slotOf(int book) const {
    const game::GameState& g = w.state;
    for (int s = g.firstUnplacedSlot; s <= g.lastSlot; ++s) {
      if (game::bookAt(g, s) == book) return s;
    }
    return 0;
  }

  // Arrow keys that take the cursor from its slot to another.
  std::string arrowsTo(int slot) const { return arrowsBetween(w.state.cursorSlot, slot); }
  // The keys that pick the book at a slot: F1 first while a hint shows (it
  // takes the hint down), then the arrows there and SPACE.
  std::string keysToPick(int slot) const {
    return (w.state.hintShowing ? keys::f1 : "") + arrowsTo(slot) + " ";
  }
  // Queues a pick by the pointer, a move over the slot's name and a click,
  // when that takes the cursor there: false, and nothing queued, when the
  // slot is where the pointer last moved the cursor and the cursor has left.
  bool pickByPointer(int slot) {
    const game::GameState& g = w.state;
    if (slot != g.cursorSlot && slot == g.lastMouseSlot) return false;
    const auto [column, row] = nameCell(slot);
    then(pointerAt(column, row)).then(clickAt(column, row));
    return true;
  }

  // The terminal cell over a slot's name.
  static std::pair<int, int> nameCell(int slot) {
    const layout::SlotPlace place = layout::slotPlace(slot);
    return {place.nameColumn, place.row};
  }

  // The 20 screen columns of a slot's cell.
  std::string cellText(int slot) const {
    const layout::SlotPlace place = layout::slotPlace(slot);
    return w.rowText(place.row, place.cellColumn, 20);
  }

  World w;
  // Asked for more input when the script is empty; it may return one chunk
  // or queue several with then(). Nothing typed ends the run.
  std::function<std::string()> player;
};

}  // namespace fakes
