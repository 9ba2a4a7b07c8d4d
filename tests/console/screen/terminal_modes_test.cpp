// The terminal modes the program changes: every one that the program's own
// output switches to the program's setting is put back, both by the normal
// end of the program and by the bytes the signal path writes.
#include "console/screen/terminal_modes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/console.h"
#include "support/fake_platform.h"

namespace console {
namespace {

// The last setting each DEC private mode was given in these bytes (true for
// set), in the order the bytes give them.
std::map<int, bool> lastSettings(const std::string& bytes) {
  std::map<int, bool> settings;
  const std::string introducer = "\x1b[?";
  for (std::size_t at = bytes.find(introducer); at != std::string::npos;
       at = bytes.find(introducer, at + 1)) {
    std::size_t end = at + introducer.size();
    int mode = 0;
    for (; end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9'; ++end) {
      mode = mode * 10 + (bytes[end] - '0');
    }
    if (end < bytes.size() && (bytes[end] == 'h' || bytes[end] == 'l')) {
      settings[mode] = bytes[end] == 'h';
    }
  }
  return settings;
}

// A game's output up to the moment it ends: the cursor hidden, the mouse reported.
std::string outputOfAPlayingProgram(fakes::FakeTerminal& terminal, Console& console) {
  console.locate({}, {}, 0);
  console.setMouseReporting(true);
  console.present();
  return terminal.output;
}

TEST(TerminalModes, EveryModeSwitchedOnIsPutBackByTheEndAndTheSignalPath) {
  for (const ModeSwitch& m : programModes) {
    const int mode = static_cast<int>(m.mode);
    fakes::ManualClock clock;
    fakes::FakeTerminal terminal(clock);
    Console console(terminal, clock, {});
    const std::string playing = outputOfAPlayingProgram(terminal, console);
    ASSERT_EQ(lastSettings(playing).count(mode), 1u) << "mode " << mode << " is never switched";
    EXPECT_EQ(lastSettings(playing)[mode], m.programSetting) << "mode " << mode;

    EXPECT_THROW(console.endProgram(), fakes::ProgramEnded);
    EXPECT_EQ(lastSettings(terminal.output)[mode], !m.programSetting)
        << "mode " << mode << " after the normal end";
    EXPECT_EQ(lastSettings(playing + terminalReset())[mode], !m.programSetting)
        << "mode " << mode << " after the signal path's reset";
  }
}

}  // namespace
}  // namespace console
