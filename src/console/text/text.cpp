// Text operations and number rules; see text.h for the contracts.
#include "console/text/text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace console {

namespace {

// A negative int cast straight to size_t would become a huge count.
std::size_t clampCount(int n) {
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::int16_t saturate(double x) {
  constexpr double lo = std::numeric_limits<std::int16_t>::min();
  constexpr double hi = std::numeric_limits<std::int16_t>::max();
  // NaN passes through clamp unchanged, and converting it to an integer is undefined, so it is
  // caught first.
  if (std::isnan(x)) return 0;
  return static_cast<std::int16_t>(std::clamp(x, lo, hi));
}

}  // namespace

Text mid(std::string_view s, int p, int n) {
  const std::size_t start = clampCount(p - 1);
  // substr throws when the start lies beyond the end. A count that is too long needs no check,
  // because substr cuts it at the end.
  if (start >= s.size()) return {};
  return Text(s.substr(start, clampCount(n)));
}

Text mid(std::string_view s, int p) {
  const std::size_t start = clampCount(p - 1);
  if (start >= s.size()) return {};
  return Text(s.substr(start));
}

Text left(std::string_view s, int n) {
  return Text(s.substr(0, clampCount(n)));
}

Text right(std::string_view s, int n) {
  // Without this limit the unsigned subtraction below would wrap for an n longer than s.
  const std::size_t count = std::min(clampCount(n), s.size());
  return Text(s.substr(s.size() - count));
}

Text copies(int n, int code) {
  return Text(std::min(clampCount(n), static_cast<std::size_t>(maxTextLength)),
              static_cast<char>(std::clamp(code, 0, 255)));
}

Text copies(int n, std::string_view t) {
  return copies(n, t.empty() ? ' ' : codeOf(t));
}

Text blanks(int n) {
  return copies(n, ' ');
}

Text chr(int code) {
  return copies(1, code);
}

int codeOf(std::string_view s) {
  // Goes through unsigned char because char may be signed: code 200 must come back as 200, not
  // -56.
  return s.empty() ? 0 : static_cast<unsigned char>(s.front());
}

int position(std::string_view s, std::string_view t, int p) {
  const std::size_t start = clampCount(p - 1);
  // The search starts at p but the result counts from the start of s: looking for "a" in "abcabc"
  // from 2 gives 4. An empty t is found at p itself.
  if (s.empty() || start >= s.size()) return 0;
  const std::size_t found = s.find(t, start);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

void replaceInPlace(Text& s, int p, std::string_view t, int n) {
  if (p < 1 || static_cast<std::size_t>(p) > s.size()) return;
  const std::size_t start = static_cast<std::size_t>(p) - 1;
  // Limited to what is left of s from p on: "xyz" written at 4 into "hello" gives "helxy".
  std::size_t count = std::min(t.size(), s.size() - start);
  if (n >= 0) count = std::min(count, static_cast<std::size_t>(n));
  std::copy_n(t.begin(), count, s.begin() + static_cast<std::ptrdiff_t>(start));
}

namespace {

// The sign position, then the digits.
Text withSign(bool negative, const std::string& digits) {
  Text text(1, negative ? '-' : ' ');
  text.append(digits);
  return text;
}

}  // namespace

Text numberText(int n) {
  // Where long is wider than int, even the lowest int can be negated without overflow.
  const long value = n;
  return withSign(value < 0, std::to_string(value < 0 ? -value : value));
}

std::int16_t toInteger(double x) {
  // nearbyint follows the current rounding mode; ties go to even in the default one, so 3.5 gives
  // 4.
  return saturate(std::nearbyint(x));
}

std::int16_t wholePart(double x) {
  // floor has to come before the cast, which alone would cut towards zero and turn -0.5 into 0.
  return saturate(std::floor(x));
}

}  // namespace console
