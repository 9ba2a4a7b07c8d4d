// The shuffle on fixed random sources, and on the console's own generator.
#include "game/shuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/world.h"

namespace game {
namespace {

std::vector<int> codes(const Text& text) {
  std::vector<int> result;
  for (char c : text) result.push_back(static_cast<unsigned char>(c));
  return result;
}

std::vector<int> ascending(int from, int to) {
  std::vector<int> result;
  for (int k = from; k <= to; ++k) result.push_back(k);
  return result;
}

TEST(Shuffle, FixedSources) {
  constexpr float justBelowOne = 0.99999994F;  // 1 - 2^-24
  struct Case {
    const char* what;
    int n;
    std::vector<float> draws;  // repeated when the shuffle wants more
    std::vector<int> expected;
  };
  std::vector<int> rotated = ascending(2, 66);
  rotated.push_back(1);
  const Case cases[] = {
      {"always 0 takes the first of the pool each time", 66, {0.0F}, rotated},
      {"always just below 1 takes the last each time", 66, {justBelowOne}, ascending(1, 66)},
      {"a single book", 1, {0.5F}, {1}},
      // i = 3: j = 2 takes 2, 3 fills the hole; i = 2: j = 2 takes 3; i = 1 takes 1.
      {"worked by hand", 3, {0.5F, 0.5F, 0.0F}, {1, 3, 2}},
      // i = 4: j = 1 takes 1, 4 moves to the front; i = 3: j = 3 takes 3;
      // i = 2: j = 1 takes 4; i = 1 takes 2.
      {"worked by hand, the hole refilled", 4, {0.1F, 0.9F, 0.2F, 0.7F}, {2, 4, 3, 1}},
  };
  for (const Case& c : cases) {
    std::size_t drawn = 0;
    const Text result =
        shuffleBooks([&] { return c.draws[std::min(drawn++, c.draws.size() - 1)]; }, c.n);
    EXPECT_EQ(codes(result), c.expected) << c.what;
    EXPECT_EQ(drawn, static_cast<std::size_t>(c.n)) << c.what << ": one number per step";
  }
}

TEST(Shuffle, TheFirstNumberDrawnFillsTheLastPosition) {
  // 0 first, for i = 66: book 1 goes last and 66 takes its place in the pool;
  // then just below 1 for every other step leaves the pool's order as it is.
  bool first = true;
  const Text result =
      shuffleBooks([&] { return std::exchange(first, false) ? 0.0F : 0.99999994F; }, 66);
  std::vector<int> expected = ascending(1, 66);
  expected.front() = 66;
  expected.back() = 1;
  EXPECT_EQ(codes(result), expected);
}

TEST(Shuffle, EveryResultIsAPermutation) {
  fakes::World w;
  for (double seed : {0.0, 1.0, 12345.67, 86399.95}) {
    w.console.seedRandom(seed);
    std::vector<int> got = codes(shuffleBooks(w.console, 66));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, ascending(1, 66)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace game
