// Reading tunes in the music macro language: the player's settings and the
// parts (tones and silences) that a tune's notes become.
//
// Works in the notation's own units: frequencies in whole Hz, durations in
// ticks of 2048 periods of the 1193182 Hz timer clock (about 1.7164 ms).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sound {

// One piece of a note: a tone, or a silence when frequency is 0.
struct TunePart {
  int frequency = 0;  // Hz; 0 for a silence
  int ticks = 0;      // at least 1

  bool isTone() const { return frequency > 0; }
  friend bool operator==(const TunePart&, const TunePart&) = default;
};

// The settings a tune changes for itself and for every later tune.
struct TuneSettings {
  int tempo = 120;          // quarter notes per minute, read as 32 to 255
  int octave = 4;           // 0 to 6
  int length = 4;           // default note length: 4 a quarter, 64 a sixty-fourth
  bool background = false;  // whether playing returns before the notes have sounded

  friend bool operator==(const TuneSettings&, const TuneSettings&) = default;
};

// Bounds that every part obeys, whatever text it was read from.
inline constexpr int lowestTuneFrequency = 62;     // a flat C in octave 0
inline constexpr int highestTuneFrequency = 7902;  // B in octave 6
inline constexpr int slowestTempo = 32;
inline constexpr int fastestTempo = 255;
inline constexpr int longestTunePartTicks = 3937;  // a whole note's tone at the slowest tempo

// Reads a tune from left to right, changing settings as its commands say and
// appending the parts of its notes to parts.
//
// The commands are "MB", "O" n, "L" n, "<" and the notes "A" to "G", each
// with an optional "-" (flat) and length. Blanks and tabs are skipped
// everywhere, inside numbers too; lower case counts as upper case. Text
// outside that is a fault of the caller, read like this: a character that
// starts no command is skipped (digits and other commands' letters among
// them); "M" takes the character after it, and only "B" has an effect; "O" or
// "L" without a number does nothing; numbers are clamped to their range
// (octave 0-6, lengths 1-64); a flat is always one semitone lower, so "F-" is
// E and "C-" is B of the octave below.
void readTune(std::string_view tune, TuneSettings& settings, std::vector<TunePart>& parts);

// The frequency in Hz of a semitone (0 = C to 11 = B) in an octave from -1 to 6.
int pitchFrequency(int semitone, int octave);

// A stretch of v units in ticks: v + v / 2, rounded down.
constexpr int unitsToTicks(int units) {
  return units + units / 2;
}

}  // namespace sound
