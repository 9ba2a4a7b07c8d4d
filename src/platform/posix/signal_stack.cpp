// One alternate stack a thread, through sigaltstack(2). The stack lives in a
// thread-local holder, which switches it off before freeing it when the
// thread ends, so that a signal never lands on freed memory.
#include "platform/posix/signal_stack.h"

#include <signal.h>

#include <cstddef>
#include <memory>

namespace platform {

namespace {

constexpr std::size_t stackSize = std::size_t{64} * 1024;

// The stack's memory is left as it comes, not zeroed (make_unique would zero
// it): a page of it is then the process's own only once a handler runs on
// it, instead of all 64 kB for each thread from its start.
class AlternateStack {
 public:
  AlternateStack() : memory_(new char[stackSize]) {
    stack_t alternate{};
    alternate.ss_sp = memory_.get();
    alternate.ss_size = stackSize;
    ::sigaltstack(&alternate, nullptr);
  }
  ~AlternateStack() {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
  }
  AlternateStack(const AlternateStack&) = delete;
  AlternateStack& operator=(const AlternateStack&) = delete;

 private:
  std::unique_ptr<char[]> memory_;
};

}  // namespace

void setUpAlternateStack() {
  thread_local const AlternateStack stack;
  (void)stack;
}

}  // namespace platform
