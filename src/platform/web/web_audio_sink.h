// Web Audio in the page, as the web tune player's output.
#pragma once

#include "platform/web/web_tune_player.h"

namespace platform {

class WebAudioSink final : public AudioSink {
 public:
  unsigned open() override;
  double now() override;
  void schedule(std::span<const std::int16_t> samples, unsigned rate, double when) override;
  void silence() override;
  void sleep(double seconds) override;
};

}  // namespace platform
