// The four error tunes rendered to WAV files and measured by sox, a program
// we did not write: length, peak level, DC offset and the pitch of each note.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "support/recording_output.h"
#include "support/render_parts.h"

namespace sound {
namespace {

using fakes::writeWav;

constexpr unsigned rate = 48000;
constexpr double tickSeconds = 2048.0 / 1193182.0;

// What sox prints (stderr folded in), or "" when it could not be run.
std::string run(const std::string& command) {
  std::string output;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  ::pclose(pipe);
  return output;
}

// The "name: value" or "name  value" lines of sox's stat and stats
// effects, by name without blanks; a name sox did not print reads as NaN.
class Figures {
 public:
  explicit Figures(const std::string& report);
  double operator[](const std::string& name) const {
    const auto found = values_.find(name);
    return found == values_.end() ? std::nan("") : found->second;
  }

 private:
  std::map<std::string, double> values_;
};

Figures::Figures(const std::string& report) {
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    std::string name, value;
    if (colon != std::string::npos) {
      name = line.substr(0, colon);
      value = line.substr(colon + 1);
    } else {
      const auto gap = line.find("  ");
      if (gap == std::string::npos) continue;
      name = line.substr(0, gap);
      value = line.substr(gap);
    }
    std::string squeezed;
    for (const char c : name) {
      if (c != ' ') squeezed += c;
    }
    try {
      values_[squeezed] = std::stod(value);
    } catch (const std::exception&) {
    }
  }
}

class SoundMeasuredBySox : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("quarndellix-tunes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    ASSERT_NE(run("sox --version").find("SoX"), std::string::npos)
        << "sox is missing: scripts/setup-deps installs it";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::filesystem::path directory_;
};

TEST_F(SoundMeasuredBySox, ErrorTunesLengthLevelAndPitch) {
  struct Note {
    int hz, toneTicks, silenceTicks;
  };
  struct Case {
    const char* tune;
    double milliseconds;  // as the tunes are documented: about 110, 165, 180 and 639 ms
    std::vector<Note> notes;
  };
  const Case cases[] = {
      {"MB o4 L64 C<GE-C", 110, {{1047, 15, 1}, {784, 15, 1}, {622, 15, 1}, {523, 15, 1}}},
      {"MB o3 L48 C<GE-C", 165, {{523, 21, 3}, {392, 21, 3}, {311, 21, 3}, {262, 21, 3}}},
      {"MB o2 L32 C<GC", 180, {{262, 31, 4}, {196, 31, 4}, {131, 31, 4}}},
      {"MB o1 L16 C<C4", 639, {{131, 64, 9}, {65, 262, 37}}},
  };
  for (const Case& c : cases) {
    TuneSettings settings;
    std::vector<TunePart> parts;
    readTune(c.tune, settings, parts);
    std::uint64_t ticks = 0;
    for (const Note& n : c.notes) ticks += static_cast<std::uint64_t>(n.toneTicks + n.silenceTicks);
    const std::size_t samples = samplesFor(ticks, rate);
    const std::string wav = (directory_ / "tune.wav").string();
    ASSERT_TRUE(writeWav(wav, renderParts(parts, rate, 0, samples), rate)) << wav;

    const Figures stat(run("sox " + wav + " -n stat"));
    EXPECT_EQ(stat["Samplesread"], static_cast<double>(samples)) << c.tune;
    EXPECT_NEAR(stat["Length(seconds)"] * 1000, c.milliseconds, 1.0) << c.tune;

    const Figures stats(run("sox " + wav + " -n stats"));
    EXPECT_NEAR(stats["PklevdB"], -12.0, 0.1) << c.tune;
    EXPECT_LT(std::fabs(stats["DCoffset"]), 0.005) << c.tune;

    // Each note's pitch, measured inside its tone away from the fades. A
    // square wave crosses zero at its harmonics too; low-passed, it is near
    // a sine, whose rough frequency (zero crossings) is the pitch.
    double at = 0;
    for (const Note& n : c.notes) {
      const double start = at + 0.002, length = n.toneTicks * tickSeconds - 0.004;
      const double cutoff = 1.5 * n.hz;
      std::ostringstream command;
      command << "sox " << wav << " -n trim " << start << " " << length << " lowpass " << cutoff
              << " lowpass " << cutoff << " stat";
      const double measured = Figures(run(command.str()))["Roughfrequency"];
      // One zero crossing more or less, and sox's rounding.
      EXPECT_NEAR(measured, n.hz, 1.0 / length + 1) << c.tune << ": " << command.str();
      at += (n.toneTicks + n.silenceTicks) * tickSeconds;
    }
  }
}

}  // namespace
}  // namespace sound
