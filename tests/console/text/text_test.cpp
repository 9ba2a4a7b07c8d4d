// Text operations and number rules, from tables.
#include "console/text/text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace console {
namespace {

TEST(TextRules, Substrings) {
  // The rows call different functions, so each holds a result instead of arguments; the calls run
  // while the table is built, before the loop compares.
  struct Case {
    const char* what;
    Text got;
    Text expected;
  };
  // Positions count from 1. numberText(105) has four characters, a blank in the sign's place
  // first, so taking two from the right gives 05.
  const Case cases[] = {
      {"mid from 2 for 2", mid("abcdef", 2, 2), "bc"},
      {"mid beyond the end", mid("abc", 4, 2), ""},
      {"mid runs out", mid("abc", 2, 10), "bc"},
      {"mid rest", mid("abcdef", 4), "def"},
      {"mid position 0 clamps to 1", mid("abc", 0, 2), "ab"},
      {"mid negative count", mid("abc", 1, -1), ""},
      {"left 0", left("abc", 0), ""},
      {"left beyond", left("abc", 5), "abc"},
      {"right 2", right("abcdef", 2), "ef"},
      {"right beyond", right("abc", 5), "abc"},
      {"right of numberText 105", right(numberText(105), 2), "05"},
      {"copies", copies(3, '*'), "***"},
      {"copies of a text's first character", copies(2, "xyz"), "xx"},
      {"copies negative", copies(-2, '*'), ""},
      {"blanks", blanks(4), "    "},
      {"chr 16", chr(16), "\x10"},
      {"chr clamps", chr(300), "\xff"},
      {"join", Text("ab") + "cd", "abcd"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(TextRules, Positions) {
  // The table's string views own nothing, so this text has to outlive them.
  const Text flags = "0101";
  struct Case {
    std::string_view s, t;
    int p;
    int expected;
  };
  // Results count from 1, and 0 means not found. An empty t is found at p itself while p lies
  // within s: in abc, 3 gives 3 but 4 gives 0. A start of 0 searches from the beginning.
  const Case cases[] = {
      {flags, "1", 1, 2},    {flags, "1", 3, 4}, {flags, "1", 5, 0}, {"abc", "", 3, 3},
      {"abc", "", 4, 0},     {"", "", 1, 0},     {"", "a", 1, 0},    {"abcabc", "bc", 3, 5},
      {"abc", "abcd", 1, 0}, {"abc", "c", 0, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(position(c.s, c.t, c.p), c.expected)
        << "position of '" << c.t << "' in '" << c.s << "' from " << c.p;
  }
  EXPECT_EQ(codeOf("A"), 65);
  // A byte above 127 must come back as its unsigned value, not as the -1 a signed char would give.
  EXPECT_EQ(codeOf("\xff"), 255);
  EXPECT_EQ(codeOf(""), 0);
}

TEST(TextRules, ReplacementInPlaceNeverChangesTheLength) {
  struct Case {
    Text s;
    int p;
    Text t;
    int n;
    Text expected;
  };
  // A count of -1 takes all of t. What would run past the end is dropped: XYZ at 5 in abcdef gives
  // abcdXY. Position 0 changes nothing, whereas mid treats it as 1.
  const Case cases[] = {
      {"abcdef", 5, "XYZ", -1, "abcdXY"}, {"abcdef", 1, "XYZ", 2, "XYcdef"},
      {"abcdef", 2, "", -1, "abcdef"},    {"abc", 4, "X", -1, "abc"},
      {"abc", 0, "X", -1, "abc"},         {"  \x10 Genesis", 1, " 19", -1, " 19 Genesis"},
  };
  for (Case c : cases) {
    Text s = c.s;
    replaceInPlace(s, c.p, c.t, c.n);
    EXPECT_EQ(s, c.expected) << "'" << c.s << "' from " << c.p << " with '" << c.t << "'";
  }
}

TEST(NumberRules, NumberText) {
  EXPECT_EQ(numberText(5), " 5");
  EXPECT_EQ(numberText(-3), "-3");
  EXPECT_EQ(numberText(0), " 0");
  EXPECT_EQ(numberText(105), " 105");
  EXPECT_EQ(numberText(-32768), "-32768");
}

TEST(NumberRules, RoundingTiesToEvenAndWholePartDown) {
  struct Case {
    double x;
    int rounded;
    int whole;
  };
  // Ties go to the even neighbour: 12.5 to 12, 37.5 to 38. wholePart goes down, not towards zero,
  // so -0.5 gives -1. Both clamp to the signed 16-bit range and turn NaN into 0.
  const Case cases[] = {
      {12.5, 12, 12},      {37.5, 38, 37},         {0.5, 0, 0}, {1.5, 2, 1},    {2.5, 2, 2},
      {3.5, 4, 3},         {-0.5, 0, -1},          {2.9, 3, 2}, {-2.5, -2, -3}, {66.67, 67, 66},
      {1e9, 32767, 32767}, {-1e9, -32768, -32768}, {NAN, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toInteger(c.x), c.rounded) << "rounding " << c.x;
    EXPECT_EQ(wholePart(c.x), c.whole) << "whole part of " << c.x;
  }
}

}  // namespace
}  // namespace console
