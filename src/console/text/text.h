// Texts and numbers as the whole program uses them.
//
// A Text is a string of 8-bit characters in code page 437, 0 to 32767
// characters long; positions count from 1. The operations below are total:
// arguments outside their domain (a position below 1, a negative count, a
// code outside 0-255) are clamped to the nearest sensible value, so a faulty
// call never reads or writes outside a text and never changes a text's length
// where the rule says it must not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

using Text = std::string;

inline constexpr int maxTextLength = 32767;

// The substring of s from position p, n characters long (or to its end).
Text mid(std::string_view s, int p, int n);
Text mid(std::string_view s, int p);
// The first or last n characters of s; n beyond the length gives all of s.
Text left(std::string_view s, int n);
Text right(std::string_view s, int n);
// n copies of the character with code c, or of the first character of t.
Text copies(int n, int code);
Text copies(int n, std::string_view t);
Text blanks(int n);
// The one-character text with code c (0-255).
Text chr(int code);
// The code of the first character of s, 0 for an empty s.
int codeOf(std::string_view s);
// The 1-based position of t in s at or after position p, 0 when absent.
int position(std::string_view s, std::string_view t, int p = 1);
// Overwrites characters of s from position p with t, at most n of them when
// n is not negative; the length of s never changes.
void replaceInPlace(Text& s, int p, std::string_view t, int n = -1);

// A blank or "-", then the decimal digits: 5 gives " 5", -3 gives "-3".
Text numberText(int n);

// A real converted to a 16-bit integer: nearest, ties to even (2.5 gives 2).
// Values beyond the 16-bit range saturate.
std::int16_t toInteger(double x);
// The whole part of a real, rounded towards minus infinity (-0.5 gives -1).
std::int16_t wholePart(double x);

}  // namespace console
