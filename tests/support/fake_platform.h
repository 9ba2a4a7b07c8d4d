// Fakes of the console's platform: a manual clock and a terminal with
// scripted input and recorded output. Nothing here sleeps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen.h"
#include "console/screen/terminal.h"
#include "console/time_source.h"

namespace fakes {

// Thrown where the real terminal would end the process.
struct ProgramEnded {
  int status = 0;
};

// The text of a screen row from a column on, length characters long (cut
// at column 80).
inline std::string rowText(const console::Screen& screen, int row, int column = 1,
                           int length = console::screenColumns) {
  std::string text;
  for (int c = column; c < column + length && c <= console::screenColumns; ++c) {
    text += static_cast<char>(screen.at(row, c).character);
  }
  return text;
}

// A text without its trailing blanks.
inline std::string trimmedRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Whether the output holds a window operation 8 (CSI 8 ; rows ; columns t),
// the request to resize.
inline bool askedToResize(std::string_view output) {
  for (std::size_t at = output.find("\x1b[8;"); at != std::string_view::npos;
       at = output.find("\x1b[8;", at + 1)) {
    const std::size_t end = output.find_first_not_of("0123456789;", at + 4);
    if (end != std::string_view::npos && output[end] == 't') return true;
  }
  return false;
}

class ManualClock : public console::TimeSource {
 public:
  double monotonicSeconds() override { return now; }
  double localSecondsSinceMidnight() override { return timeOfDayAtStart; }
  void advance(double seconds) { now += seconds; }

  double now = 1000.0;
  double timeOfDayAtStart = 10 * 3600.0;  // 10:00:00
};

class FakeTerminal : public console::Terminal {
 public:
  explicit FakeTerminal(ManualClock& clock) : clock_(clock) {}

  // Input arrives one chunk per read, in order.
  void type(std::string_view bytes) { chunks.emplace_back(bytes); }

  void write(std::string_view bytes) override {
    output += bytes;
    ++writes;
    endPositionAtWrites.push_back(endPosition);
  }
  void setEndPosition(std::string_view bytes) override { endPosition = bytes; }
  std::string read(int waitMilliseconds) override {
    ++reads;
    lastReadWait = waitMilliseconds;
    if (waitMilliseconds > longestReadWait) longestReadWait = waitMilliseconds;
    if (waitMilliseconds == untilInput) ++unboundedReads;
    if (chunks.empty()) {
      // Stands in for the real wait, so that timeouts run out without
      // sleeping: the clock runs by the wait asked, or by longestIdleSeconds
      // when that is shorter or the wait has no limit, as if a signal had
      // ended it.
      if (idleReadsAdvanceClock) clock_.advance(idleSeconds(waitMilliseconds));
      if (onIdleRead) onIdleRead();
      return {};
    }
    std::string bytes = std::move(chunks.front());
    chunks.pop_front();
    lastInputAt = clock_.now;
    return bytes;
  }
  console::TerminalSize size() override { return terminalSize; }
  bool utf8() const override { return utf8Locale; }
  bool canReportMouse() const override { return mouseReporting; }
  console::TerminalQuirks quirks() const override { return terminalQuirks; }
  bool takeAsDriverKey(char control) override {
    driverKeys.push_back(control);
    return driverTakesKeys;
  }
  bool takeRepaintRequest() override { return std::exchange(repaintRequested, false); }
  void restore() override { ++restores; }
  [[noreturn]] void exitProcess(int status) override { throw ProgramEnded{status}; }

  std::deque<std::string> chunks;
  std::string output;
  int writes = 0;
  // The end position the signal path would park the cursor at, as it stood
  // during each write.
  std::string endPosition;
  std::vector<std::string> endPositionAtWrites;
  int restores = 0;
  // Reads so far, and the wait asked for on the last one (untilInput, -1,
  // for no limit) and the longest with a limit; the reads with no limit.
  int reads = 0;
  int lastReadWait = -1;
  int longestReadWait = 0;
  int unboundedReads = 0;
  // The most an idle read lets the clock run: the program's passes come as
  // often as they did while the console waited 10 ms at most, so the
  // scripted world answers at the same moments.
  double longestIdleSeconds = 0.010;
  // The clock's time at the last read that gave input.
  double lastInputAt = -1e9;
  bool idleReadsAdvanceClock = true;
  // Called on every read that finds no input, after the clock has advanced:
  // a scripted player may type its next move here, or throw to stop the run.
  std::function<void()> onIdleRead;
  bool utf8Locale = true;
  bool mouseReporting = true;
  bool repaintRequested = false;
  console::TerminalSize terminalSize{};
  console::TerminalQuirks terminalQuirks{};
  // The control characters offered to the terminal driver's part, and
  // whether it takes them (as the real one takes its interrupt character).
  std::vector<char> driverKeys;
  bool driverTakesKeys = false;

 private:
  double idleSeconds(int waitMilliseconds) const {
    if (waitMilliseconds == untilInput) return longestIdleSeconds;
    return std::min(waitMilliseconds / 1000.0, longestIdleSeconds);
  }

  ManualClock& clock_;
};

}  // namespace fakes
