// Terminal input bytes to keys and mouse reports.
//
// The decoder owns no file descriptor and no clock: bytes and the time they
// arrived go in, key texts and mouse events come out, so every case is
// testable without a terminal. A key text is one character, or character 0
// followed by the PC scan code of a special key.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/text.h"

namespace console {

struct MouseEvent {
  enum class Action { Press, Release, Motion, Wheel };
  int column = 1;  // terminal cell, 1-based
  int row = 1;
  Action action = Action::Motion;
  // 0 left, 1 middle, 2 right; -1 for a release that does not say which.
  int button = -1;
  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

struct InputEvent {
  std::optional<Text> key;
  std::optional<MouseEvent> mouse;
};

class KeyDecoder {
 public:
  // Bytes that arrived at time `now` (seconds, any steady origin).
  void feed(std::string_view bytes, double now);
  // Lets time pass with no new bytes: a lone ESC held long enough becomes a key.
  void advance(double now);
  // The next decoded event, in arrival order.
  std::optional<InputEvent> next();
  // Whether bytes of an unfinished sequence are held back.
  bool holding() const;

 private:
  void decode(double now, bool timedOut);

  std::string buffer_;           // bytes not yet decoded
  double heldSince_ = 0.0;       // arrival of the oldest held byte
  std::deque<InputEvent> events_;
};

}  // namespace console
