// PROVISIONAL: a player that plays nothing, until the real one lands.
#include "console/console.h"
#include "console/tune_player.h"

namespace console {

namespace {
class SilentPlayer final : public TunePlayer {
 public:
  void playTune(std::string_view) override {}
};
}  // namespace

std::unique_ptr<TunePlayer> makeTunePlayer(Console&) { return std::make_unique<SilentPlayer>(); }

}  // namespace console
