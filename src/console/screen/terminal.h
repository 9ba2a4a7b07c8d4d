// The terminal as the console reaches it: the one small interface the
// platform implements for the screen and the keyboard. The real ones live in
// platform/posix/ (posix_terminal.*) and, in the browser, platform/web/
// (web_terminal.*); tests give fakes (scripted input bytes, recorded output).
#pragma once

#include <string>
#include <string_view>

namespace console {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Writes bytes to the terminal. The console calls it once per present.
  virtual void write(std::string_view bytes) = 0;
  // A wait with no time limit: until input arrives or a signal needs handling.
  static constexpr int untilInput = -1;

  // Every input byte that has arrived; when none are there yet, waits for the
  // first at most waitMilliseconds (0: return at once; untilInput: no limit).
  // May return nothing sooner: a signal that needs handling ends the wait.
  virtual std::string read(int waitMilliseconds) = 0;
  virtual TerminalSize size() = 0;
  // Whether glyphs may be written as UTF-8 (else as ASCII stand-ins).
  virtual bool utf8() const = 0;
  // Whether the terminal can report the mouse at all.
  virtual bool canReportMouse() const = 0;
  // True once after the terminal lost what it showed (resumed after a stop,
  // resized): the next present repaints everything.
  virtual bool takeRepaintRequest() = 0;
  // The bytes that leave the cursor at the start of the row below the text
  // shown, for an end by a signal before the next present (which the
  // terminal must be able to write without building anything). The normal
  // end writes its own.
  virtual void setEndPosition(std::string_view /*bytes*/) {}
  // Puts the terminal modes back as they were at start.
  virtual void restore() = 0;
  // Ends the process with this status; does not return.
  [[noreturn]] virtual void exitProcess(int status) = 0;
};

}  // namespace console
