// libFuzzer target for the key decoder. The input is read as a series of
// reads: a byte giving the read's length (0-31), a byte giving the time
// since the previous read in milliseconds, then the read's bytes. Traps on
// a malformed key text, a mouse report outside the screen, or bytes still
// held after a second of quiet.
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
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), take), now);
    at += take;
    check(decoder);
  }
  decoder.advance(now + 1.0);
  check(decoder);
  if (decoder.holding()) __builtin_trap();
  return 0;
}
