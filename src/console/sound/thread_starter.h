// How the sound layer starts its threads: the playback thread and each
// device's. The program's starter sets up around the body what a thread of
// its needs (its signal mask, its signal stack); the tests' may note where
// it ran. Like std::thread's constructor, a starter throws std::system_error
// when no thread can be made, and the sound layer then goes on silent.
#pragma once

#include <functional>
#include <thread>

namespace sound {

using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// A plain std::thread running body.
inline std::thread plainThread(std::function<void()> body) {
  return std::thread(std::move(body));
}

}  // namespace sound
