// Reading tunes: the error tunes note by note, the settings that carry over,
// spelling variants, and text outside the notation the player understands.
#include "console/sound/tune_parser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace sound {
namespace {

std::string describe(const std::vector<TunePart>& parts) {
  std::ostringstream out;
  for (const TunePart& p : parts) out << "(" << p.frequency << " Hz, " << p.ticks << " ticks) ";
  return out.str();
}

// The settings go in and come back changed, so passing one object through several tunes tests what
// carries over, and a fresh one isolates a tune. The parts hold this tune's alone.
std::vector<TunePart> read(std::string_view tune, TuneSettings& settings) {
  std::vector<TunePart> parts;
  readTune(tune, settings, parts);
  return parts;
}

// The thirteen notes of the four error tunes as they must sound.
TEST(TuneReading, ErrorTunesNoteByNote) {
  // One note gives two parts, its tone and the silence after it: the loop below turns {1047, 15,
  // 1} into {1047, 15} and {0, 1}, where frequency 0 marks silence.
  struct Note {
    int frequency, toneTicks, silenceTicks;
  };
  struct Case {
    const char* tune;
    std::vector<Note> notes;
  };
  // The < lowers the octave for all notes after it, not just the next: in the first tune C sounds
  // in octave 4 at 1047 Hz, then G, E- and C in octave 3 at 784, 622 and 523. The digit in C4 is a
  // length for that note alone, hence 262 ticks under L16.
  const Case cases[] = {
      {"MB o4 L64 C<GE-C", {{1047, 15, 1}, {784, 15, 1}, {622, 15, 1}, {523, 15, 1}}},
      {"MB o3 L48 C<GE-C", {{523, 21, 3}, {392, 21, 3}, {311, 21, 3}, {262, 21, 3}}},
      {"MB o2 L32 C<GC", {{262, 31, 4}, {196, 31, 4}, {131, 31, 4}}},
      {"MB o1 L16 C<C4", {{131, 64, 9}, {65, 262, 37}}},
  };
  // One player's settings, as the game reads the tunes one after another.
  TuneSettings settings;
  for (const Case& c : cases) {
    std::vector<TunePart> expected;
    for (const Note& n : c.notes) {
      expected.push_back({n.frequency, n.toneTicks});
      expected.push_back({0, n.silenceTicks});
    }
    const auto got = read(c.tune, settings);
    EXPECT_EQ(got, expected) << c.tune << "\n got:      " << describe(got)
                             << "\n expected: " << describe(expected);
    EXPECT_TRUE(settings.background) << c.tune;
  }
}

TEST(TuneReading, SettingsCarryOverToLaterTunes) {
  TuneSettings settings;
  EXPECT_EQ(settings, (TuneSettings{120, 4, 4, false}));
  // This leaves octave 0, because < changes the setting, and length 16, because the 4 in C4 does
  // not. The bare C read next therefore sounds at 65 Hz for 64 ticks.
  read("MB o1 L16 C<C4", settings);
  EXPECT_EQ(settings, (TuneSettings{120, 0, 16, true}));
  // A tune that sets nothing plays with what the last one left.
  EXPECT_EQ(read("C", settings), (std::vector<TunePart>{{65, 64}, {0, 9}}));
  // The first error tune sets octave and length itself.
  EXPECT_EQ(read("MB o4 L64 C", settings), (std::vector<TunePart>{{1047, 15}, {0, 1}}));
}

TEST(TuneReading, LowerCaseWithBlanksBetweenAllCharactersReadsTheSame) {
  for (const std::string original : {"MB o4 L64 C<GE-C", "MB o1 L16 C<C4"}) {
    std::string spread;
    for (const char c : original) {
      // A separator is due at sizes 1, 3, 5 and so on, so the remainder is 1 or 3 by turns and
      // tabs alternate with spaces. Blanks also land inside numbers and before flats: L64 becomes
      // l 6 4 and must still read as 64.
      if (!spread.empty()) spread += (spread.size() % 4 == 1) ? '\t' : ' ';
      spread += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    TuneSettings plainSettings, spreadSettings;
    const auto plain = read(original, plainSettings);
    const auto got = read(spread, spreadSettings);
    EXPECT_EQ(got, plain) << "'" << spread << "'\n got: " << describe(got);
    EXPECT_EQ(spreadSettings, plainSettings) << "'" << spread << "'";
  }
}

// Text outside the notation: skipped where not understood, numbers clamped.
// Each case starts from the initial settings (octave 4, length 4).
TEST(TuneReading, TextOutsideTheNotation) {
  // Parts and settings are checked apart, since an O with a huge number yields no part yet moves
  // the octave, while C0 yields a long note and leaves the length at 4.
  struct Case {
    const char* tune;
    std::vector<TunePart> parts;
    TuneSettings after;
  };
  const std::vector<TunePart> quarterC4 = {{1047, 262}, {0, 37}};
  const TuneSettings initial;
  // Octaves clamp to 0 to 6 and lengths to 1 to 64, even from more digits than an int can hold. A
  // flat on C crosses into the octave below, so O0 C- gives 62 Hz while the setting stays 0. MC
  // yields no note because the C is taken with the M, and > does not raise the octave.
  const Case cases[] = {
      {"", {}, initial},
      {"O9 C", {{4186, 262}, {0, 37}}, {120, 6, 4, false}},
      {"O99999999999999999999999", {}, {120, 6, 4, false}},
      {"O C", quarterC4, initial},
      {"L0 C", {{1047, 1050}, {0, 150}}, {120, 4, 1, false}},
      {"L99 C", {{1047, 15}, {0, 1}}, {120, 4, 64, false}},
      {"L C", quarterC4, initial},
      {"C0", {{1047, 1050}, {0, 150}}, initial},
      {"C65", {{1047, 15}, {0, 1}}, initial},
      {"C-", {{988, 262}, {0, 37}}, initial},
      {"O0 C-", {{62, 262}, {0, 37}}, {120, 0, 4, false}},
      {"F-", {{1319, 262}, {0, 37}}, initial},
      {"E-64", {{1245, 15}, {0, 1}}, initial},
      {"O0 <<C", {{65, 262}, {0, 37}}, {120, 0, 4, false}},
      {"T200 C", quarterC4, initial},
      {"MF C", quarterC4, initial},
      {"MC", {}, initial},
      {"M", {}, initial},
      {">C#.!\n?", quarterC4, initial},
      {"P4 N12 V9", {}, initial},
      {"-4", {}, initial},
  };
  for (const Case& c : cases) {
    TuneSettings settings;
    const auto got = read(c.tune, settings);
    EXPECT_EQ(got, c.parts) << "'" << c.tune << "'\n got:      " << describe(got)
                            << "\n expected: " << describe(c.parts);
    EXPECT_EQ(settings, c.after) << "'" << c.tune << "': octave " << settings.octave << ", length "
                                 << settings.length;
  }
}

TEST(TuneReading, PitchesRoundHalvesUp) {
  struct Case {
    int semitone, octave, hz;
  };
  // Semitone 0 is C and 11 is B. The settings stop at octave 0, but C- there needs octave -1,
  // semitone 11, for its 62 Hz.
  const Case cases[] = {{0, 6, 4186}, {0, 4, 1047}, {0, 0, 65},  {11, 6, 7902},
                        {11, -1, 62}, {3, 3, 622},  {3, 2, 311}, {7, 1, 196}};
  for (const Case& c : cases) {
    EXPECT_EQ(pitchFrequency(c.semitone, c.octave), c.hz)
        << "semitone " << c.semitone << " octave " << c.octave;
  }
}

// Arbitrary text never yields a part outside the sane bounds, and the
// settings stay in their ranges. Covers in CI what fuzz/tune_fuzz.cpp explores.
TEST(TuneReading, ArbitraryTextStaysInBounds) {
  std::mt19937 random(20261222);
  const std::string alphabet = "MBOLABCDEFGmbolabcdefg<>-0123456789 \t#+.TNPXS";
  std::uniform_int_distribution<int> lengthOf(0, 120);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::bernoulli_distribution raw(0.1);
  // One object serves all rounds, so a text also meets whatever octave and length earlier ones
  // left.
  TuneSettings settings;
  for (int round = 0; round < 3000; ++round) {
    std::string tune;
    for (int i = lengthOf(random); i > 0; --i) {
      tune += raw(random) ? static_cast<char>(anyByte(random)) : alphabet[pick(random)];
    }
    std::vector<TunePart> parts;
    readTune(tune, settings, parts);
    for (const TunePart& p : parts) {
      const bool frequencyOk = p.frequency == 0 || (p.frequency >= lowestTuneFrequency &&
                                                    p.frequency <= highestTuneFrequency);
      ASSERT_TRUE(frequencyOk && p.ticks >= 1 && p.ticks <= longestTunePartTicks)
          << "'" << tune << "' gave " << p.frequency << " Hz for " << p.ticks << " ticks";
    }
    // A note takes at least one character and gives two parts, so a lone C reaches this bound
    // exactly; an empty text must give none.
    ASSERT_LE(parts.size(), 2 * tune.size()) << "'" << tune << "'";
    ASSERT_TRUE(settings.octave >= 0 && settings.octave <= 6 && settings.length >= 1 &&
                settings.length <= 64)
        << "'" << tune << "': octave " << settings.octave << ", length " << settings.length;
  }
}

}  // namespace
}  // namespace sound
