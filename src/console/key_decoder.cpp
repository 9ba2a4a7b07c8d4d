// PROVISIONAL decoder: printable bytes, CR/LF, lone ESC and the four CSI
// arrows only. Being replaced by the full table-driven decoder.
#include "console/key_decoder.h"

namespace console {

void KeyDecoder::feed(std::string_view bytes, double now) {
  // Bytes that join a held ESC do not restart its wait, which runs from the feed that found the
  // buffer empty.
  if (buffer_.empty()) heldSince_ = now;
  buffer_ += bytes;
  decode(now, false);
}

// An ESC fed at 1.00 is still held at 1.03 and becomes a key at 1.06.
void KeyDecoder::advance(double now) { decode(now, now - heldSince_ >= 0.05); }

std::optional<InputEvent> KeyDecoder::next() {
  if (events_.empty()) return std::nullopt;
  InputEvent event = events_.front();
  events_.pop_front();
  return event;
}

bool KeyDecoder::holding() const { return !buffer_.empty(); }

void KeyDecoder::decode(double now, bool timedOut) {
  while (!buffer_.empty()) {
    const char c = buffer_[0];
    if (c == '\x1b') {
      if (buffer_.size() >= 3 && buffer_[1] == '[') {
        // Scan codes written as characters: 'H' is 72 (Up), 'P' 80 (Down), 'M' 77 (Right), 'K' 75
        // (Left).
        const char scan = buffer_[2] == 'A' ? 'H' : buffer_[2] == 'B' ? 'P' : buffer_[2] == 'C' ? 'M' : 'K';
        events_.push_back(InputEvent{Text{'\0', scan}, std::nullopt});
        buffer_.erase(0, 3);
        continue;
      }
      if (buffer_.size() == 1 && !timedOut) return;
      if (buffer_.size() == 2 && buffer_[1] == '[' && !timedOut) return;
      // Takes the ESC alone: when ESC [ times out, the next pass gives '[' as a key of its own.
      events_.push_back(InputEvent{Text(1, '\x1b'), std::nullopt});
      buffer_.erase(0, 1);
      continue;
    }
    events_.push_back(InputEvent{Text(1, c == '\n' ? '\r' : c), std::nullopt});
    buffer_.erase(0, 1);
  }
  heldSince_ = now;
}

}  // namespace console
