// The audio context as Web Audio's sink needs it, so that the sink is built
// and tested natively: the page's bridge functions in the browser
// (web_tune_player.cpp), a fake in the tests.
//
// Times are seconds on the context's clock; rates in samples per second.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

class AudioPort {
 public:
  virtual ~AudioPort() = default;

  // The context's sample rate; 0 when there is none yet (it comes with the
  // first key or click) or it is closed.
  virtual int rate() const = 0;
  // Whether the context runs, so that its clock moves.
  virtual bool running() const = 0;
  // Where the context's clock is (its currentTime), as of the page's
  // current task: it stands still until the program yields, so that a tune
  // found still sounding is started where it ends.
  virtual double time() const = 0;
  // Asks a context that is not running to start, and does not wait for it.
  virtual void start() = 0;
  // Plays samples at rate from when.
  virtual void schedule(std::span<const std::int16_t> samples, int rate, double when) = 0;
  // Stops everything scheduled at once, and lets the context rest.
  virtual void silence() = 0;
  // Gives the page its thread for milliseconds.
  virtual void sleep(int milliseconds) = 0;
};

}  // namespace platform
