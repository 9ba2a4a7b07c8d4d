// Reading tunes: the scanner over the text and the note arithmetic.
#include "console/sound/tune_parser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace sound {

namespace {

// Octave 6, C to B.
constexpr std::array<int, 12> octaveSixHz = {4186, 4435, 4699, 4978, 5274, 5588,
                                             5920, 6272, 6645, 7040, 7459, 7902};

// Semitones of the letters A to G above C.
constexpr std::array<int, 7> letterSemitone = {9, 11, 0, 2, 4, 5, 7};

// Numbers stop growing here; every range we clamp to is far below it.
constexpr int numberCeiling = 100000;

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // The next character that is not a blank or tab, in upper case; 0 at the end.
  char peek() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    if (at_ == text_.size()) return 0;
    const char c = text_[at_];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  void skip() { ++at_; }
  bool atEnd() { return peek() == 0; }

  // A run of digits (blanks between them skipped), when one comes next.
  std::optional<int> number() {
    if (!isDigit(peek())) return std::nullopt;
    int value = 0;
    for (char c = peek(); isDigit(c); c = peek()) {
      value = std::min(numberCeiling, value * 10 + (c - '0'));
      skip();
    }
    return value;
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  std::size_t at_ = 0;
};

void appendNote(int semitone, int octave, int length, const TuneSettings& settings,
                std::vector<TunePart>& parts) {
  const int units = 96000 / (std::clamp(settings.tempo, slowestTempo, fastestTempo) * length);
  const int toneUnits = std::max(1, 7 * units / 8);
  const int silenceUnits = units / 8;
  parts.push_back({pitchFrequency(semitone, octave), unitsToTicks(toneUnits)});
  if (silenceUnits > 0) parts.push_back({0, unitsToTicks(silenceUnits)});
}

}  // namespace

int pitchFrequency(int semitone, int octave) {
  const int hz = octaveSixHz[static_cast<std::size_t>(std::clamp(semitone, 0, 11))];
  const int shift = 6 - std::clamp(octave, -1, 6);
  if (shift == 0) return hz;
  // Divided by 2^shift, a half rounding up.
  return (hz + (1 << (shift - 1))) >> shift;
}

void readTune(std::string_view tune, TuneSettings& settings, std::vector<TunePart>& parts) {
  Scanner in(tune);
  while (!in.atEnd()) {
    const char command = in.peek();
    in.skip();
    switch (command) {
      case 'M':
        if (in.peek() == 'B') settings.background = true;
        if (!in.atEnd()) in.skip();
        break;
      case 'O':
        if (const auto n = in.number()) settings.octave = std::clamp(*n, 0, 6);
        break;
      case 'L':
        if (const auto n = in.number()) settings.length = std::clamp(*n, 1, 64);
        break;
      case '<':
        settings.octave = std::max(0, settings.octave - 1);
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        int semitone = letterSemitone[static_cast<std::size_t>(command - 'A')];
        int octave = settings.octave;
        if (in.peek() == '-') {
          in.skip();
          if (--semitone < 0) {
            semitone = 11;
            --octave;
          }
        }
        int length = settings.length;
        if (const auto n = in.number()) length = std::clamp(*n, 1, 64);
        appendNote(semitone, octave, length, settings, parts);
        break;
      }
      default:
        break;  // not understood: skipped
    }
  }
}

}  // namespace sound
