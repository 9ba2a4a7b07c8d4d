// The key decoder under random input, bounded so that it runs with the
// tests: bytes drawn mostly from those that make up escape sequences, mouse
// reports and UTF-8, in random reads at random times, given to the decoder
// as the console gives them (feedWaiting, and looks that find nothing).
// Whatever comes in, the decoder must give only well-formed key texts and
// sane mouse reports, take a key as a key whenever it says it holds
// nothing, hold nothing once the line has been quiet, and not depend on how
// the bytes were split into reads. fuzz/key_decoder_fuzz.cpp drives the
// same checks without a bound.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/input/key_decoder.h"

namespace console {
namespace {

// A key text is one character other than NUL, or NUL and a non-zero scan
// code. Returns what is wrong, or "".
std::string malformed(const InputEvent& event) {
  if (event.key.has_value() == event.mouse.has_value()) return "not exactly one of key or mouse";
  if (event.key) {
    const Text& key = *event.key;
    if (key.size() == 1 && key[0] != '\0') return "";
    if (key.size() == 2 && key[0] == '\0' && key[1] != '\0') return "";
    return "key text of " + std::to_string(key.size()) + " characters";
  }
  const MouseEvent& m = *event.mouse;
  if (m.column < 1 || m.row < 1) return "mouse report outside the screen";
  if (m.button < -1 || m.button > 4) return "mouse button " + std::to_string(m.button);
  return "";
}

std::string randomInput(std::mt19937& random) {
  static const std::string alphabet =
      "\x1b\x1b\x1b[[[OOO<;;;0123456789~^$@ABCDFHMPQRSZabcdmu\r\n\t";
  std::string bytes;
  const auto length = random() % 64;
  for (unsigned i = 0; i < length; ++i) {
    const auto pick = random() % 10;
    if (pick < 7) {
      bytes += alphabet[random() % alphabet.size()];
    } else {
      bytes += static_cast<char>(random() % 256);
    }
  }
  return bytes;
}

std::string describeAll(KeyDecoder& decoder, std::string& fault) {
  std::string out;
  while (auto event = decoder.next()) {
    const std::string problem = malformed(*event);
    if (!problem.empty() && fault.empty()) fault = problem;
    if (event->key) {
      out += "k" + *event->key + "|";
    } else {
      const MouseEvent& m = *event->mouse;
      out += "m" + std::to_string(static_cast<int>(m.action)) + "," + std::to_string(m.button) +
             "," + std::to_string(m.column) + "," + std::to_string(m.row) + "|";
    }
  }
  return out;
}

// Whether a key typed next would act at once: the console waits without a
// limit when the decoder holds nothing, so nothing may take the key then.
bool nextKeyActs(const KeyDecoder& decoder, double now) {
  if (decoder.holding()) return true;
  KeyDecoder copy = decoder;
  while (copy.next()) {
  }
  copy.feedWaiting("g", now);
  const auto event = copy.next();
  return event && event->key == Text("g") && !copy.holding();
}

TEST(KeyDecoderRandom, GivesOnlyWellFormedEventsAndHoldsNothingAfterQuiet) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 1500; ++round) {
    KeyDecoder decoder;
    double now = 0.0;
    std::string fault;
    std::string all;
    for (int read = 0; read < 8; ++read) {
      const std::string bytes = randomInput(random);
      all += bytes;
      decoder.feedWaiting(bytes, now);
      if (!nextKeyActs(decoder, now) && fault.empty()) fault = "a key after a read is taken";
      now += static_cast<double>(random() % 700) / 1000.0;
      if (random() % 2 == 0) decoder.advance(now);
      if (!nextKeyActs(decoder, now) && fault.empty()) fault = "a key after a look is taken";
      describeAll(decoder, fault);
    }
    decoder.advance(now + 1.0);
    describeAll(decoder, fault);
    ASSERT_EQ(fault, "") << "round " << round << ", input of " << all.size() << " bytes";
    ASSERT_FALSE(decoder.holding()) << "round " << round;
  }
}

TEST(KeyDecoderRandom, DecodesTheSameHoweverTheBytesAreSplit) {
  std::mt19937 random(7);
  for (int round = 0; round < 1500; ++round) {
    std::string bytes;
    for (int k = 0; k < 4; ++k) bytes += randomInput(random);
    std::string fault;
    KeyDecoder whole;
    whole.feedWaiting(bytes, 0.0);
    whole.advance(10.0);
    const std::string expected = describeAll(whole, fault);

    KeyDecoder split;
    std::string got;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t length = std::min<std::size_t>(1 + random() % 7, bytes.size() - at);
      split.feedWaiting(std::string_view(bytes).substr(at, length), 0.0);
      got += describeAll(split, fault);
      at += length;
    }
    split.advance(10.0);
    got += describeAll(split, fault);
    ASSERT_EQ(got, expected) << "round " << round;
    ASSERT_EQ(fault, "") << "round " << round;
  }
}

}  // namespace
}  // namespace console
