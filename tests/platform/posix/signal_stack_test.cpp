// The alternate signal stack: set up for the thread that asks, and for no
// other; asking twice keeps the first.
#include "platform/posix/signal_stack.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

namespace platform {
namespace {

stack_t currentStack() {
  stack_t now{};
  ::sigaltstack(nullptr, &now);
  return now;
}

TEST(SignalStack, EachThreadThatAsksGetsOneOfItsOwn) {
  stack_t first{};
  stack_t second{};
  stack_t again{};
  stack_t neighbour{};
  std::thread([&] {
    setUpAlternateStack();
    first = currentStack();
    setUpAlternateStack();
    again = currentStack();
    std::thread([&] { neighbour = currentStack(); }).join();
  }).join();
  std::thread([&] {
    setUpAlternateStack();
    second = currentStack();
  }).join();

  EXPECT_EQ(first.ss_flags & SS_DISABLE, 0);
  EXPECT_GE(first.ss_size, std::size_t{64} * 1024);
  EXPECT_EQ(again.ss_sp, first.ss_sp) << "a second call made another stack";
  // Under the address sanitizer every thread has one of the sanitizer's.
  EXPECT_TRUE((neighbour.ss_flags & SS_DISABLE) != 0 || neighbour.ss_sp != first.ss_sp)
      << "a thread that did not ask has the asking thread's";
  EXPECT_EQ(second.ss_flags & SS_DISABLE, 0);
}

}  // namespace
}  // namespace platform
