// The clocks as the console reaches them: the small interface the platform
// implements for the time. The real ones live in platform/posix/
// (system_clock.*) and, in the browser, platform/web/ (web_terminal.*);
// tests give a manual clock.
#pragma once

namespace console {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Seconds on a clock that never jumps (steady).
  virtual double monotonicSeconds() = 0;
  // The local time of day in seconds since midnight, read once at start.
  virtual double localSecondsSinceMidnight() = 0;
};

}  // namespace console
