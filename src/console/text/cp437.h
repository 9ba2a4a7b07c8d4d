// Code page 437: the character set of every text the program writes and of
// every key character it returns. Maps each of the 256 codes to its Unicode
// glyph (the graphic glyphs for codes 1-31 and 127, as the PC screen showed
// them) and to a readable ASCII stand-in for terminals without UTF-8, and
// maps Unicode input back to a code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace console {

// The bytes that show a glyph: every glyph of the code page is in the Basic
// Multilingual Plane, so its UTF-8 takes three bytes at most. There is room
// for four, so that the renderer copies a glyph as one word.
struct GlyphBytes {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
};

// The glyph the PC screen shows for a code; code 0 shows as a blank.
char32_t cp437Glyph(std::uint8_t code);
// The glyph as UTF-8 bytes (1 to 3 of them).
GlyphBytes cp437Utf8(std::uint8_t code);
// A printable ASCII character that reads like the glyph ('>' for the cursor
// mark, '+' for box corners, 'e' for an accented e).
char cp437AsciiStandIn(std::uint8_t code);
// The code whose glyph is this code point, for typed characters. Codes 1-31
// and 127 are never returned: as keys they would read as control keys (the
// note glyph of code 13 would be Enter).
std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint);

}  // namespace console
