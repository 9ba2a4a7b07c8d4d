// An audio context for the Web Audio sink's port, as the page's is seen
// from the program: a sample rate (0 before there is a context), a clock
// that moves only while the context runs (by the test, or by a sleep, which
// takes no real time), and what was asked of it, in order.
//
// Times are seconds on the context's clock.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/web/audio/audio_port.h"

namespace fakes {

class FakeAudioContext final : public platform::AudioPort {
 public:
  struct Scheduled {
    std::vector<std::int16_t> samples;
    int rate = 0;
    double when = 0.0;
  };

  int rate() const override { return sampleRate; }
  bool running() const override { return isRunning; }
  // What the clock says, then moves it on by drift (an audio thread that
  // goes on while the program looks).
  double time() const override {
    const double now = seconds;
    if (isRunning) seconds += drift;
    return now;
  }
  void start() override {
    asked.emplace_back("start");
    if (startsAtOnce && sampleRate > 0) isRunning = true;
  }
  void schedule(std::span<const std::int16_t> samples, int at, double when) override {
    asked.emplace_back("schedule");
    scheduled.push_back({{samples.begin(), samples.end()}, at, when});
  }
  void silence() override {
    asked.emplace_back("silence");
    isRunning = false;
  }
  void sleep(int milliseconds) override {
    ++sleeps;
    if (isRunning) seconds += milliseconds / 1000.0;
  }

  // Moves the clock on, if the context runs.
  void advance(double by) {
    if (isRunning) seconds += by;
  }

  int sampleRate = 48000;
  bool isRunning = true;
  bool startsAtOnce = true;  // a start that never comes leaves it at rest
  mutable double seconds = 0.0;
  double drift = 0.0;
  std::vector<std::string> asked;  // "start", "schedule", "silence"
  std::vector<Scheduled> scheduled;
  int sleeps = 0;
};

}  // namespace fakes
