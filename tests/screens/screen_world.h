// The fixture of the screen tests: the whole program's services on fakes, as
// in support/world.h, on a terminal that asks a script for the next keys
// whenever the program waits for input and none is left, so that a test can
// look at each screen before it answers it. Screen rows and columns count
// from 1.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_platform.h"
#include "support/terminal_input.h"
#include "support/world.h"

namespace screens::testing {

// The prompts of the start menu (row 23) and of the mode screen (row 24).
inline constexpr const char* menuPrompt = "When ready, press <O>ption change, <R>eview or <G>ame.";
inline constexpr const char* modePrompt =
    "Select new mode <E>xpert, <I>ntermediate, <B>eginner, or <RETURN>:";

// Text of a screen row without its trailing blanks.
inline std::string trimmedRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Thrown when the program waits for a key that the script does not give, so
// that a screen that never returns fails its test instead of hanging it.
struct InputExhausted {};

class ScriptedTerminal : public fakes::FakeTerminal {
 public:
  using fakes::FakeTerminal::FakeTerminal;

  // Called when the program reads and no input is left; may type().
  std::function<void()> whenIdle;
  // Reads in a row with nothing to give before InputExhausted is thrown.
  // Generous, since a lone ESC takes some idle reads to be decided.
  int idleReadLimit = 2000;

  std::string read(int waitMilliseconds) override {
    if (chunks.empty() && whenIdle) whenIdle();
    if (!chunks.empty()) {
      idleReads_ = 0;
    } else if (++idleReads_ > idleReadLimit) {
      throw InputExhausted{};
    }
    return fakes::FakeTerminal::read(waitMilliseconds);
  }

 private:
  int idleReads_ = 0;
};

// One answer of a script: an optional look at the screen, then keys.
struct Step {
  std::string keys;
  std::function<void()> check;
};

struct ScreenWorld : fakes::BasicWorld<ScriptedTerminal> {
  explicit ScreenWorld(std::vector<std::string> arguments = {}) : BasicWorld(std::move(arguments)) {
    terminal.whenIdle = [this] { answer(); };
  }

  // Gives these answers, in order, one each time the program waits for a key.
  void script(std::vector<Step> steps) {
    for (Step& step : steps) steps_.push_back(std::move(step));
  }
  // Called before the script when the program waits; returns the keys to
  // type, or "" to leave the answer to the script.
  std::function<std::string()> player;

  // Runs the program's code until it ends the program; the exit status, or
  // -1 (a test failure) when the code returned instead.
  int runUntilEnd(const std::function<void()>& code) {
    try {
      code();
    } catch (const fakes::ProgramEnded& ended) {
      return ended.status;
    } catch (const InputExhausted&) {
      ADD_FAILURE() << "the program waited for a key the script did not give";
      return -1;
    }
    ADD_FAILURE() << "the program went on instead of ending";
    return -1;
  }

  // The colours selected now, read by clearing the screen with them: call it
  // last.
  std::pair<int, int> selectedColours() {
    console.clearScreen();
    return {cell(1, 1).foreground, cell(1, 1).background};
  }

 private:
  // A lone ESC becomes a key only once no byte has followed it for a while,
  // so nothing more is typed until then.
  static constexpr double escSettleSeconds = 0.2;

  void answer() {
    if (clock.now - escTypedAt_ < escSettleSeconds) return;
    if (player) {
      std::string keys = player();
      if (!keys.empty()) {
        type(keys);
        return;
      }
    }
    if (steps_.empty()) return;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (step.check) step.check();
    if (!step.keys.empty()) type(step.keys);
  }
  void type(const std::string& keys) {
    terminal.type(keys);
    if (keys.back() == '\x1b') escTypedAt_ = clock.now;
  }

  std::deque<Step> steps_;
  double escTypedAt_ = -1e9;
};

}  // namespace screens::testing
