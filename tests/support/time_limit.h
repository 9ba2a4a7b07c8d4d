// Runs a test body under a time limit, so that a fault in the player's
// waiting hangs nothing: past the limit the test program ends with a message.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace fakes {

inline void withinTimeLimit(const char* what, std::chrono::seconds limit,
                            const std::function<void()>& body) {
  std::promise<void> finished;
  auto done = finished.get_future();
  std::thread runner([&] {
    body();
    finished.set_value();
  });
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "%s: still waiting after %lld s\n", what,
                 static_cast<long long>(limit.count()));
    std::abort();
  }
  runner.join();
}

// Whether a future becomes ready within a limit.
template <typename T>
bool readyWithin(std::future<T>& future, std::chrono::milliseconds limit) {
  return future.wait_for(limit) == std::future_status::ready;
}

}  // namespace fakes
