// The console: the one service through which the game reaches the text
// screen, the keyboard, the time of day, random numbers, the command line and
// the end of the program.
//
// Screen operations change the screen model (screen.h) only; the presenter
// (presenter.h) shows the model on the terminal when the program asks for
// input and none is waiting (pollKey) and when it ends, writing only what
// changed. The presenter and the key decoder, which holds the input not yet
// taken, stand behind the console (console_backend.h), out of its users'
// sight. Rows and columns count from 1.
//
// Input is taken one event a pass, in the order the terminal sent it: each
// pollKey gives the oldest key, or applies the oldest mouse report to the
// pointer and gives no key. A press reported away from where the pointer
// was last reported takes two passes: the pointer's arrival, then the press. With nothing queued,
// pollKey waits on the terminal until input comes, a signal needs handling, or the next moment
// something is due (a held ESC, the presenter's size request, the moment the
// caller named with wakeAtClock).
// Calls outside an operation's domain are clamped (rows to 1-25, columns to
// 1-80, colours to their ranges); nothing is ever written outside the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen.h"
#include "console/screen/terminal.h"
#include "console/text/text.h"
#include "console/time_source.h"

namespace console {

using Omittable = std::optional<int>;

// The day of clockSeconds, which runs from 0 to just under this.
inline constexpr double secondsPerDay = 86400.0;

// The pointer as the terminal last reported it.
struct PointerState {
  int column = 1;  // terminal cell, 1-based
  int row = 1;
  // A bit per button held, or pressed in this pass and not yet taken.
  std::uint16_t buttons = 0;
  std::uint32_t moves = 0;    // how many reports have moved the pointer so far
  std::uint16_t pressed = 0;  // a bit per button pressed in this pass, not yet taken
};

class Console {
 public:
  Console(Terminal& terminal, TimeSource& time, std::vector<std::string> arguments);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console();

  // Screen and keyboard.
  void locate(Omittable row = {}, Omittable column = {}, Omittable cursorShown = {});
  void setColour(Omittable foreground = {}, Omittable background = {});
  void clearScreen();
  void printText(std::string_view text);
  void printLine(std::string_view text);
  void printNumber(int n);
  void tabTo(int n);
  int cursorRow() const;
  int cursorColumn() const;
  // One pass of input: the oldest pending key ("", one character, or
  // character 0 and a scan code), or "" when the oldest event was a mouse
  // report, now applied to the pointer, or when the wait ended with nothing.
  // While the too-small notice stands in for the screen, input is dropped,
  // but ESC ends the program (in light grey on black).
  Text pollKey();
  // The caller needs its next pass when clockSeconds() reaches `reading`:
  // the next pollKey waits no longer. Good for that one pollKey.
  void wakeAtClock(double reading);
  // The caller needs its next pass at once: the next pollKey does not wait.
  void wakeNow();

  // Time and randomness.
  float clockSeconds();
  void seedRandom(double x);
  float randomFraction();

  // Program.
  Text commandLineText() const;
  void registerEndAction(std::function<void()> action);
  [[noreturn]] void endProgram();

  // The mouse as the terminal reports it (used by the mouse driver).
  bool mouseAvailable() const;
  // The pointer after the reports taken so far, with the presses of this
  // pass until they are taken.
  PointerState pointer() const;
  // Takes the presses of this pass: pointer() reports them no more, so that
  // each press is seen once.
  void takePresses();
  // Whether the terminal should report the mouse; applied at the next present.
  void setMouseReporting(bool on);

  // Shows the screen model on the terminal now.
  void present();

 private:
  friend struct TestPeer;  // the tests' access (tests/support/console_test_peer.h)

  void writeCharacter(std::uint8_t character);
  void lineEnd();
  void fit(std::size_t length);
  void scrollUp();
  void pumpInput(int waitMilliseconds);
  int inputWaitMilliseconds() const;
  double timeOfDay(double monotonic) const;
  double momentOfReading(double reading, double now) const;

  struct Backend;

  Terminal& terminal_;
  TimeSource& time_;
  std::vector<std::string> arguments_;

  Screen screen_;
  std::uint8_t foreground_ = lightGrey;
  std::uint8_t background_ = black;

  std::unique_ptr<Backend> backend_;  // the presenter, the key decoder, the decoded input

  // Input.
  PointerState pointer_;
  std::uint16_t latchedPresses_ = 0;  // pressed by the report of this pass
  bool keySinceMotion_ = false;       // a key taken since the last motion report
  // The caller's next need: a moment of the steady clock, in seconds, or a
  // reading of clockSeconds not yet turned into one.
  std::optional<double> wakeAt_;
  std::optional<double> wakeAtReading_;

  // Time and randomness.
  double startMonotonic_ = 0.0;
  double startTimeOfDay_ = 0.0;
  std::uint32_t randomState_ = 0;

  std::vector<std::function<void()>> endActions_;
};

}  // namespace console
