// The tune player without a thread, for an output that takes samples ahead
// of time and plays them on a clock of its own (Web Audio in a page): each
// tune is rendered whole through playback (playback.h) and written at once,
// so that a tune queued while another is heard follows it on the next sample
// and continues its epoch, as on the playback thread. The queue's rule (at
// most TuneQueue::capacity parts waiting behind the sounding one) is kept by
// sleeping on the output's clock until enough parts have begun; a clock that
// stands still (an output that has not started) is not waited for.
//
// Positions are in samples of the output's rate, counted as the generator
// renders them; times on the output's clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "console/sound/clock.h"
#include "console/sound/playback.h"
#include "console/sound/sound_output.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_player.h"

namespace sound {

class ScheduledTunePlayer final : public TunePlayer {
 public:
  // output: one whose writes never wait and that is failed while it has no
  // sound; clock: the one it plays by.
  ScheduledTunePlayer(std::unique_ptr<SoundOutput> output, Clock& clock);

  void playTune(std::string_view tune) override;
  // The end action: the output stops what it holds (drain), at once.
  std::function<void()> endAction() override;

 private:
  friend struct TestPeer;  // the tests' access (tests/support/sound_test_peer.h)

  // Parts written that have not begun to sound on the output's clock now.
  std::size_t waitingParts();
  // The sample being heard now.
  std::uint64_t heardNow();
  // When the sample at position is heard, rounded up.
  Clock::Time timeOf(std::uint64_t position) const;
  // Sleeps until the sample at position is heard, unless the clock stands still.
  void sleepUntilHeard(std::uint64_t position);

  std::unique_ptr<SoundOutput> output_;
  Clock& clock_;
  TuneSettings settings_;
  std::vector<TunePart> parts_;
  std::optional<Playback> playback_;  // at the output's rate, from tune to tune
  unsigned rate_ = 0;
  // A position and the time it was heard, from which the others follow.
  std::uint64_t originPosition_ = 0;
  Clock::Time originTime_{0};
  std::deque<std::uint64_t> starts_;  // of the parts that may not have begun yet
};

}  // namespace sound
