// Terminal input bytes to keys and mouse reports.
//
// The decoder owns no file descriptor and no clock: bytes and the time they
// arrived go in, key texts and mouse events come out, so every case is
// testable without a terminal. A key text is one character, or character 0
// followed by the PC scan code of a special key. Mouse reports carry the
// terminal cell (1-based column and row) the terminal gave.
//
// Timing: a lone ESC becomes key 27 once 40 ms have passed with nothing after
// it. Once a sequence has begun (ESC [, ESC O, a UTF-8 lead byte), the rest
// may take up to 500 ms to arrive, so that a sequence split across reads on a
// slow link never turns into ESC and letters; an unfinished sequence still
// short of its end after that is dropped whole, and one too long for any key,
// skipped as its bytes come, stops being skipped. Those times run out only
// at a look that finds the terminal with nothing more (advance): bytes found
// waiting (feedWaiting) continue what is held, however long it was held.
// Whatever may take the next byte as its own counts as held (holding), so
// that the caller always looks again by holdDeadline and the next key acts.
//
// Control strings (OSC, DCS, APC, PM, SOS: a terminal's replies to queries,
// often to another program's, come late) go whole, whatever their length,
// up to their terminator, and are given up, as a begun sequence is, after
// 500 ms of quiet. An ESC that starts nothing the decoder reads is key 27,
// and the byte after it is read anew.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text/text.h"

namespace console {

struct MouseEvent {
  enum class Action { Press, Release, Motion, Wheel };
  int column = 1;  // terminal cell, 1-based
  int row = 1;
  Action action = Action::Motion;
  // 0 left, 1 middle, 2 right; -1 for a release that does not say which, or
  // motion with no button held. For Wheel: 3 away from the user, 4 towards.
  int button = -1;
  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

struct InputEvent {
  std::optional<Text> key;
  std::optional<MouseEvent> mouse;
  // The key is a control character that the terminal sent as a code (the
  // kitty keyboard protocol, xterm's modifyOtherKeys): the terminal driver
  // never saw it, so it raised no signal for it.
  bool controlSentCoded = false;
};

class KeyDecoder {
 public:
  static constexpr double loneEscapeSeconds = 0.040;
  static constexpr double sequenceSeconds = 0.500;
  // An LF or NUL this soon after a CR is the second byte of the same Enter.
  static constexpr double enterPairSeconds = 0.005;

  // Bytes found waiting at time `now` (seconds, any steady origin), come at
  // any moment since the last look: what is held takes them before its time
  // can run out. No bytes: the same as advance(now).
  void feedWaiting(std::string_view bytes, double now);
  // A look at time `now` that found nothing: what has been held past its
  // time is given up (a lone ESC becomes a key, an unfinished sequence goes).
  void advance(double now);
  // The next decoded event, in arrival order, taken.
  std::optional<InputEvent> next();
  // Whether a decoded event waits to be taken; the oldest of them, which
  // the caller may look at or move from before it takes it with pop().
  bool pending() const { return head_ < events_.size(); }
  InputEvent& front() { return events_[head_]; }
  void pop();
  // Whether bytes of an unfinished sequence are held back, or the rest of
  // an overlong one is being skipped: the next bytes may be taken as theirs.
  bool holding() const;
  // When the held bytes will be given up (as ESC, or dropped) if nothing
  // more arrives; meaningful only while holding().
  double holdDeadline() const;

 private:
  // A control string (OSC, DCS, APC, PM, SOS) under way, dropped as it comes.
  enum class ControlString { None, Osc, Other };

  void decode(double now);
  std::size_t dropStringBytes(std::string_view bytes);

  std::string buffer_;             // bytes not yet decoded
  double lastArrival_ = 0.0;       // when the newest held byte arrived
  bool skippingSequence_ = false;  // inside an overlong sequence, dropping to its end
  ControlString string_ = ControlString::None;
  double carriageReturnAt_ = -1.0;  // when the last byte, a CR, arrived; -1 otherwise
  // Decoded, oldest first, from head_ on: a vector that keeps its room
  // once emptied, so that a flood of keys allocates nothing per key.
  std::vector<InputEvent> events_;
  std::size_t head_ = 0;
};

}  // namespace console
