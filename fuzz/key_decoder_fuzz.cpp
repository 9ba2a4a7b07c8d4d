// libFuzzer target for the key decoder, driven as the console drives it.
// The input is read as a series of looks at the terminal: a byte giving how
// many bytes the look found (0-31; 0 is a look that found nothing, as when
// a wait runs out), a byte giving the time since the previous look in
// milliseconds, then the bytes found. Traps on a malformed key text, a
// mouse report outside the screen, a key taken by what the decoder says it
// does not hold (the console would wait for input with no limit, and that
// key would be lost), or bytes still held after a second of quiet.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/input/key_decoder.h"

namespace {

void check(console::KeyDecoder& decoder) {
  while (auto event = decoder.next()) {
    if (event->key.has_value() == event->mouse.has_value()) __builtin_trap();
    if (event->key) {
      const console::Text& key = *event->key;
      const bool single = key.size() == 1 && key[0] != '\0';
      const bool scanCode = key.size() == 2 && key[0] == '\0' && key[1] != '\0';
      if (!single && !scanCode) __builtin_trap();
    } else if (event->mouse->column < 1 || event->mouse->row < 1) {
      __builtin_trap();
    }
  }
}

// With nothing held, a letter typed next is that letter, at once.
void checkNextKeyActs(const console::KeyDecoder& decoder, double now) {
  if (decoder.holding()) return;
  console::KeyDecoder copy = decoder;
  while (copy.next()) {
  }
  copy.feedWaiting("g", now);
  const auto event = copy.next();
  if (!event || event->key != console::Text("g") || copy.holding()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console::KeyDecoder decoder;
  double now = 0.0;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::size_t length = data[at] % 32U;
    now += data[at + 1] / 1000.0;
    at += 2;
    const std::size_t take = length < size - at ? length : size - at;
    decoder.feedWaiting(std::string_view(reinterpret_cast<const char*>(data + at), take), now);
    at += take;
    checkNextKeyActs(decoder, now);
    check(decoder);
  }
  decoder.feedWaiting({}, now + 1.0);
  check(decoder);
  if (decoder.holding()) __builtin_trap();
  return 0;
}
