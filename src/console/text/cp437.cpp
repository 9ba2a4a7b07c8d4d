// The code page 437 tables: glyphs, their UTF-8 forms and ASCII stand-ins.
#include "console/text/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace console {

namespace {

constexpr std::array<char32_t, 32> lowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by code minus 128: code 130 is entry 2, U+00E9.
constexpr std::array<char32_t, 128> highGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Stand-ins, by code: 0-31, then 127, then 128-255.
constexpr std::string_view lowStandIns = " oo*****#o#mfdd*><|!PS-|^v><L-^v";
constexpr char deleteStandIn = '^';
constexpr std::string_view highStandIns =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--//!<>"
    "###|++++++|+++++++++-++++++++-+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><||/~o..vn2# ";

// Handles code points up to U+FFFF, which covers what cp437Glyph returns. Bytes beyond length stay
// zero.
GlyphBytes encodeUtf8(char32_t c) {
  GlyphBytes out;
  auto put = [&out](unsigned byte) { out.bytes[out.length++] = static_cast<char>(byte); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    // Two bytes, the upper five bits first: U+00E9 gives C3 A9.
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else {
    // Three bytes of 4, 6 and 6 bits: U+2563 gives E2 95 A3.
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return out;
}

// The codes by glyph, for reading typed characters: 2 kB, made at the first
// use.
using GlyphIndex = std::array<std::pair<char32_t, std::uint8_t>, 256>;

const GlyphIndex& byGlyph() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const GlyphIndex index = [] {
    GlyphIndex made;
    for (int code = 0; code < 256; ++code) {
      const auto c = static_cast<std::uint8_t>(code);
      made[c] = {cp437Glyph(c), c};
    }
    // Pairs sort by glyph, then by code, so codes that share a glyph stand together in rising
    // order. cp437FromUnicode's binary search depends on this.
    std::sort(made.begin(), made.end());
    return made;
  }();
  return index;
}

}  // namespace

char32_t cp437Glyph(std::uint8_t code) {
  if (code < 32) return lowGlyphs[code];
  // Tested before the plain ASCII range, which would otherwise return 127 as the control character
  // DEL.
  if (code == 127) return 0x2302;
  if (code < 128) return code;
  return highGlyphs[code - 128U];
}

GlyphBytes cp437Utf8(std::uint8_t code) {
  return encodeUtf8(cp437Glyph(code));
}

char cp437AsciiStandIn(std::uint8_t code) {
  static_assert(lowStandIns.size() == 32 && highStandIns.size() == 128);
  if (code < 32) return lowStandIns[code];
  if (code == 127) return deleteStandIn;
  if (code < 128) return static_cast<char>(code);
  return highStandIns[code - 128U];
}

std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint) {
  const GlyphIndex& index = byGlyph();
  // Code 0 is the smallest second member, so the search lands on the first entry of this glyph, or
  // on the next larger glyph when there is none.
  auto it =
      std::lower_bound(index.begin(), index.end(), std::pair<char32_t, std::uint8_t>{codePoint, 0});
  // One glyph can have several codes, so a refused code does not end the search. A blank finds
  // code 0 first, passes over it and returns 32; U+266A has only code 13 and gives nothing.
  for (; it != index.end() && it->first == codePoint; ++it) {
    const std::uint8_t code = it->second;
    if (code >= 32 && code != 127) return code;
  }
  return std::nullopt;
}

}  // namespace console
