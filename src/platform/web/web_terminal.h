// The terminal in the browser page: an xterm-class emulator (xterm.js) of
// 80 columns by 25 rows that takes the program's bytes unchanged and gives
// back the bytes of keys and of mouse reports, as a terminal does.
#pragma once

#include <string>
#include <string_view>

#include "console/screen/terminal.h"
#include "console/time_source.h"

namespace platform {

class WebTerminal final : public console::Terminal {
 public:
  void write(std::string_view bytes) override;
  // Hands the browser its thread while waiting, so that a wait costs nothing;
  // a wait untilInput sets no timer at all.
  std::string read(int waitMilliseconds) override;
  console::TerminalSize size() override { return {}; }
  // The page's emulator speaks UTF-8 and reports the mouse in every mode the
  // console switches on (1000, 1003, 1006).
  bool utf8() const override { return true; }
  bool canReportMouse() const override { return true; }
  // The page never loses what the emulator shows.
  bool takeRepaintRequest() override { return false; }
  // Presenting has already switched its modes back; the emulator keeps no
  // other state of ours.
  void restore() override {}
  // Ends the program; the page then says so below the final screen.
  [[noreturn]] void exitProcess(int status) override;
};

class WebClock final : public console::TimeSource {
 public:
  double monotonicSeconds() override;
  double localSecondsSinceMidnight() override;
};

}  // namespace platform
