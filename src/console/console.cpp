// The console's screen model, time of day, random numbers and command line.
// Input and the end of the program are in console_input.cpp.
#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console_backend.h"
#include "console/screen/screen.h"
#include "console/screen/terminal.h"
#include "console/text/text.h"
#include "console/time_source.h"

namespace console {

namespace {

// A full-period linear congruential step modulo 2^24 (Hull-Dobell: the
// increment is odd and the multiplier is 1 modulo 4), so every one of the
// 16,777,216 states comes round once per cycle.
constexpr std::uint32_t randomMask = 0xFFFFFF;
constexpr std::uint32_t randomMultiplier = 0xC64E6D;
constexpr std::uint32_t randomIncrement = 0x3039;

int clampTo(int value, int lo, int hi) {
  return std::clamp(value, lo, hi);
}

}  // namespace

Console::Console(Terminal& terminal, TimeSource& time, std::vector<std::string> arguments)
    : terminal_(terminal),
      time_(time),
      arguments_(std::move(arguments)),
      backend_(std::make_unique<Backend>(terminal)),
      startMonotonic_(time.monotonicSeconds()),
      startTimeOfDay_(time.localSecondsSinceMidnight()) {}

Console::~Console() = default;

void Console::locate(Omittable row, Omittable column, Omittable cursorShown) {
  if (row) screen_.cursorRow = clampTo(*row, 1, screenRows);
  if (column) screen_.cursorColumn = clampTo(*column, 1, screenColumns);
  if (cursorShown) screen_.cursorShown = *cursorShown != 0;
}

void Console::setColour(Omittable foreground, Omittable background) {
  if (foreground) foreground_ = static_cast<std::uint8_t>(clampTo(*foreground, 0, 15));
  if (background) background_ = static_cast<std::uint8_t>(clampTo(*background, 0, 7));
}

void Console::clearScreen() {
  screen_.cells.fill(Cell{' ', foreground_, background_});
  screen_.cursorRow = 1;
  screen_.cursorColumn = 1;
  backend_->presenter.screenCleared();
}

void Console::printText(std::string_view text) {
  fit(text.size());
  for (const char c : text) writeCharacter(static_cast<std::uint8_t>(c));
}

void Console::printLine(std::string_view text) {
  printText(text);
  lineEnd();
}

void Console::printNumber(int n) {
  printText(numberText(n) + " ");
}

void Console::tabTo(int n) {
  const int target = n < 1 ? 1 : (n > screenColumns ? ((n - 1) % screenColumns) + 1 : n);
  if (screen_.cursorColumn > target) {
    lineEnd();
  }
  while (screen_.cursorColumn < target) writeCharacter(' ');
}

int Console::cursorRow() const {
  if (screen_.cursorColumn == pendingWrapColumn) {
    return screen_.cursorRow >= screenRows - 1 ? screenRows - 1 : screen_.cursorRow + 1;
  }
  return screen_.cursorRow;
}

int Console::cursorColumn() const {
  return screen_.cursorColumn == pendingWrapColumn ? 1 : screen_.cursorColumn;
}

void Console::writeCharacter(std::uint8_t character) {
  if (screen_.cursorColumn == pendingWrapColumn) lineEnd();
  screen_.at(screen_.cursorRow, screen_.cursorColumn) = Cell{character, foreground_, background_};
  ++screen_.cursorColumn;
}

// Rows 1-24 scroll; row 25 lies outside the scrolling region.
void Console::lineEnd() {
  if (screen_.cursorRow >= screenRows - 1) {
    scrollUp();
    screen_.cursorRow = screenRows - 1;
  } else {
    ++screen_.cursorRow;
  }
  screen_.cursorColumn = 1;
}

void Console::scrollUp() {
  auto rowStart = [this](int row) {
    return screen_.cells.begin() + static_cast<std::ptrdiff_t>((row - 1) * screenColumns);
  };
  std::copy(rowStart(2), rowStart(screenRows), rowStart(1));
  std::fill(rowStart(screenRows - 1), rowStart(screenRows), Cell{' ', foreground_, background_});
}

// An item that would run past column 80 starts on the next row, unless it
// already starts in column 1.
void Console::fit(std::size_t length) {
  const auto column = static_cast<std::size_t>(screen_.cursorColumn);
  if (length > 0 && column > 1 && column + length - 1 > screenColumns) lineEnd();
}

// The time of day, in seconds since midnight, at a moment of the steady clock.
double Console::timeOfDay(double monotonic) const {
  return std::fmod(startTimeOfDay_ + (monotonic - startMonotonic_), secondsPerDay);
}

float Console::clockSeconds() {
  const auto seconds = static_cast<float>(timeOfDay(time_.monotonicSeconds()));
  // The last moments before midnight round up to 86400 in single precision.
  return seconds < secondsPerDay ? seconds : 0.0F;
}

// A reading is taken to lie within half a day of the present, on either side
// of midnight.
double Console::momentOfReading(double reading, double now) const {
  double ahead = std::fmod(reading - timeOfDay(now), secondsPerDay);
  if (ahead >= secondsPerDay / 2) ahead -= secondsPerDay;
  if (ahead < -secondsPerDay / 2) ahead += secondsPerDay;
  return now + ahead;
}

// The reading is kept as it is until the wait needs it, so that a pass
// that finds input waiting reads no clock for it: a paste is many such
// passes. A second reading in the same pass is rare, and both are turned
// into moments then.
void Console::wakeAtClock(double reading) {
  if (!wakeAtReading_ && !wakeAt_) {
    wakeAtReading_ = reading;
    return;
  }
  const double now = time_.monotonicSeconds();
  double at = momentOfReading(reading, now);
  if (wakeAtReading_) at = std::min(at, momentOfReading(*wakeAtReading_, now));
  if (wakeAt_) at = std::min(at, *wakeAt_);
  wakeAt_ = at;
  wakeAtReading_.reset();
}

void Console::wakeNow() {
  wakeAt_ = time_.monotonicSeconds();
}

void Console::seedRandom(double x) {
  // The bits of the single-precision value, copied rather than bit_cast,
  // which the libc++ of emscripten's LLVM 13 lacks.
  const auto single = static_cast<float>(x);
  std::uint32_t bits = 0;
  static_assert(sizeof bits == sizeof single);
  std::memcpy(&bits, &single, sizeof bits);
  randomState_ = (bits ^ (bits >> 24)) & randomMask;
}

float Console::randomFraction() {
  randomState_ = (randomMultiplier * randomState_ + randomIncrement) & randomMask;
  return static_cast<float>(randomState_) / 16777216.0F;
}

Text Console::commandLineText() const {
  Text text;
  for (std::size_t i = 0; i < arguments_.size(); ++i) {
    if (i > 0) text += ' ';
    text += arguments_[i];
  }
  const std::size_t first = text.find_first_not_of(' ');
  text.erase(0, first == Text::npos ? text.size() : first);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (text.size() > static_cast<std::size_t>(maxTextLength)) text.resize(maxTextLength);
  return text;
}

void Console::registerEndAction(std::function<void()> action) {
  endActions_.push_back(std::move(action));
}

}  // namespace console
