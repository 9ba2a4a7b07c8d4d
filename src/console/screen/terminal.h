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

// What particular terminals need of the program besides the usual, as the
// platform recognises them.
struct TerminalQuirks {
  // Konsole 22.12 takes xterm's request to grow (CSI 8 ; rows ; columns t)
  // as a change of its line count alone: the terminal says 25 rows while
  // its window shows 24, the top one out of sight. Where false, the
  // request is not sent and a small terminal gets the notice at once.
  bool growsOnRequest = true;
  // mlterm 3.9 hides the pointer while keys are typed, and when the pointer
  // moves again it stops asking for the motion events that any-motion
  // reporting needs, until the next key: one motion report after each key,
  // then none. Where true, any-motion reporting is switched on again after
  // the first motion report after a key, which makes it ask for them anew.
  bool motionStopsAfterKeys = false;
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
  virtual TerminalQuirks quirks() const { return {}; }
  // A control character that the terminal sent as a code, which the
  // terminal driver therefore did not see (InputEvent::controlSentCoded):
  // where the driver would have taken it as its interrupt, quit or suspend
  // character, does what the driver would (raises that signal) and says
  // so; the key then goes, as the driver would not pass it on.
  virtual bool takeAsDriverKey(char /*control*/) { return false; }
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
