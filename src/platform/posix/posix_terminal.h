// The console's terminal on POSIX: the controlling terminal on standard
// input and output in raw mode.
//
// PosixTerminal owns the terminal modes for the life of the program. Every
// way out puts them back: endProgram (through restore), return from main
// (the destructor), exit() (an atexit hook), std::terminate, and every
// catchable signal whose default action ends the process (the faults
// included), after which the program dies by the same signal; input that is
// gone (the terminal hung up, with or without a SIGHUP) ends it as SIGHUP
// would. SIGTSTP puts the terminal back and stops; SIGCONT takes raw mode
// again, keeping what was typed, and asks for a repaint, as SIGWINCH does.
// Ctrl-C, Ctrl-\ and Ctrl-Z from a terminal that sends them as codes (the
// kitty keyboard protocol, xterm's modifyOtherKeys), which the terminal
// driver cannot see, raise their signals here as the driver would.
// SIGHUP, SIGINT, SIGQUIT and SIGTSTP, when the program starts with them
// ignored, stay ignored; with SIGHUP ignored, input that is gone ends it
// with status 1. The signals
// it handles are unblocked on the thread that makes it: the main thread,
// before any other starts, so that every later thread inherits that.
// Only one PosixTerminal may exist at a time.
#pragma once

#include <string>
#include <string_view>

#include "console/screen/terminal.h"

namespace platform {

class PosixTerminal final : public console::Terminal {
 public:
  // When standard input or output is not a terminal, writes one line to
  // standard error and ends the process with status 1, changing nothing.
  PosixTerminal();
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void write(std::string_view bytes) override;
  void setEndPosition(std::string_view bytes) override;
  std::string read(int waitMilliseconds) override;
  console::TerminalSize size() override;
  bool utf8() const override { return utf8_; }
  bool canReportMouse() const override { return canReportMouse_; }
  console::TerminalQuirks quirks() const override { return quirks_; }
  bool takeAsDriverKey(char control) override;
  bool takeRepaintRequest() override;
  void restore() override;
  [[noreturn]] void exitProcess(int status) override;

 private:
  bool utf8_ = false;
  bool canReportMouse_ = false;
  console::TerminalQuirks quirks_;
  console::TerminalSize size_;
};

}  // namespace platform
