// A whole program's services on fakes: the console on a fake terminal and a
// manual clock, the mouse driver over it, a tune player that records, and
// the game state. The world answers the program's waits for input from a
// script, so that a test can look at each screen before it answers it.
// Screen rows and columns count from 1.
#pragma once

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/screen/screen.h"
#include "console/sound/tune_player.h"
#include "console/text/text.h"
#include "game/game_state.h"
#include "game/services.h"
#include "mouse/mouse_driver.h"
#include "support/console_test_peer.h"
#include "support/fake_platform.h"
#include "support/mini_terminal.h"

namespace fakes {

class RecordingTunePlayer : public sound::TunePlayer {
 public:
  void playTune(std::string_view tune) override { tunes.emplace_back(tune); }
  std::function<void()> endAction() override {
    return [this] { tunes.emplace_back(silenced); };
  }
  // Recorded where the end action ran.
  static constexpr std::string_view silenced = "(silenced)";
  std::vector<std::string> tunes;
};

// Thrown when the program waits for input that neither the script nor the
// player gives, so that a run that would wait for ever ends instead.
struct InputRanOut {};

// One answer of a script: a look at the program (optional), taken when it
// waits for input, then the keys typed (none for a look alone).
struct Step {
  std::string keys;
  std::function<void()> look;
};

// How a run of the program's code ended: the program ended (with its exit
// status), the code returned, or the input ran out first.
struct RunEnd {
  enum class Way { ProgramEnded, Returned, InputRanOut };
  Way way;
  int status = 0;

  friend bool operator==(const RunEnd& end, int status) {
    return end.way == Way::ProgramEnded && end.status == status;
  }
  friend std::ostream& operator<<(std::ostream& out, const RunEnd& end) {
    switch (end.way) {
      case Way::ProgramEnded:
        return out << "the program ended with status " << end.status;
      case Way::Returned:
        return out << "the program went on instead of ending";
      case Way::InputRanOut:
        return out << "the program waited for a key the script did not give";
    }
    return out;
  }
};

class World {
 public:
  explicit World(std::vector<std::string> arguments = {})
      : terminal(clock), console(terminal, clock, std::move(arguments)), mouse(console) {
    terminal.onIdleRead = [this] { answer(); };
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  std::string rowText(int row, int column = 1, int length = console::screenColumns) const {
    return fakes::rowText(console::TestPeer::screen(console), row, column, length);
  }
  const console::Cell& cell(int row, int column) const {
    return console::TestPeer::screen(console).at(row, column);
  }
  const console::Screen& screen() const { return console::TestPeer::screen(console); }

  // The colours selected now, read by clearing the screen with them: call it
  // last.
  std::pair<int, int> selectedColours() {
    console.clearScreen();
    return {cell(1, 1).foreground, cell(1, 1).background};
  }

  // --- Answering the program's waits ---------------------------------------
  //
  // Once the world has a script or a player, or runs code with run(), it
  // answers: whenever the program waits for input and has read none for
  // quietSeconds, the player is asked for keys first; when it gives none,
  // the next steps of the script are taken (their looks, then the keys of
  // the first that has some). When neither gives anything, InputRanOut ends
  // the run. A world that is not answering is a plain fake terminal.

  // Queues steps, answered in order.
  World& script(std::vector<Step> steps) {
    for (Step& step : steps) steps_.push_back(std::move(step));
    answering_ = true;
    return *this;
  }
  // Queues keys, typed as one chunk.
  World& then(std::string keys) { return script({Step{std::move(keys), {}}}); }
  // Queues a look, taken when the input before it has been dealt with.
  World& inspect(std::function<void()> look) { return script({Step{{}, std::move(look)}}); }
  std::size_t stepsLeft() const { return steps_.size(); }

  // Asked before the script; returns the keys to type, or "" to leave the
  // answer to the script. It may queue steps itself.
  std::function<std::string()> player;
  // How long the program must have read no input before it is answered:
  // longer than a lone ESC takes to be read as a key.
  double quietSeconds = 0.06;

  // Runs code with the world answering: false when the input ran out first.
  template <typename Code>
  bool run(Code&& code) {
    answering_ = true;
    try {
      std::forward<Code>(code)();
      return true;
    } catch (const InputRanOut&) {
      return false;
    }
  }
  // Runs the program's code, which should end the program.
  template <typename Code>
  [[nodiscard]] RunEnd runUntilEnd(Code&& code) {
    RunEnd end{RunEnd::Way::Returned};
    const bool answered = run([&] {
      try {
        std::forward<Code>(code)();
      } catch (const ProgramEnded& ended) {
        end = {RunEnd::Way::ProgramEnded, ended.status};
      }
    });
    if (!answered) end = {RunEnd::Way::InputRanOut};
    return end;
  }

  ManualClock clock;
  FakeTerminal terminal;
  console::Console console;
  mouse::MouseDriver mouse;
  RecordingTunePlayer tunes;
  game::Services io{console, mouse, tunes};
  game::GameState state;

 private:
  void answer() {
    if (!answering_ && !player) return;
    if (clock.now - terminal.lastInputAt < quietSeconds) return;
    std::string keys = player ? player() : "";
    while (keys.empty() && !steps_.empty()) {
      Step step = std::move(steps_.front());
      steps_.pop_front();
      if (step.look) step.look();
      keys = std::move(step.keys);
    }
    if (keys.empty()) throw InputRanOut{};
    terminal.type(keys);
  }

  std::deque<Step> steps_;
  bool answering_ = false;
};

// A world whose terminal output is also run through the small terminal
// interpreter, to see what a real terminal would show.
struct ShownWorld : World {
  using World::World;

  // Runs the output written since the last call through the interpreter.
  void catchUp() {
    shown.run(std::string_view(terminal.output).substr(ran));
    ran = terminal.output.size();
  }
  std::string shownRow(int row) const { return shown.text(row); }
  // The output written from a position on.
  std::string since(std::size_t from) const { return terminal.output.substr(from); }

  MiniTerminal shown{console::screenRows, console::screenColumns};
  std::size_t ran = 0;  // how much of the output the interpreter has seen
};

}  // namespace fakes
