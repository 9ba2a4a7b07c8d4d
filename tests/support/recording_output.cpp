// The recording output and the WAV writer.
#include "support/recording_output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fakes {

// Samples from write() pile up in one vector, whose size serves as the position noted for drains,
// stand-bys and fresh starts. One mutex guards all the state that changes, and one condition
// variable serves both a writer held at the limit and the test threads waiting for progress, hence
// notify_all throughout. The functions at the end work without an output: one checks how a cut
// sound fades, the other stores samples as a WAV file.
RecordingOutput::RecordingOutput(unsigned rate, std::size_t periodFrames)
    : rate_(rate), periodFrames_(periodFrames) {}

void RecordingOutput::write(std::span<const std::int16_t> samples) {
  std::unique_lock lock(mutex_);
  // The whole write must fit, as it is never split: with 900 samples kept and a limit of 1000, a
  // write of 200 waits until the limit is at least 1100.
  const auto fits = [&] { return !limit_ || samples_.size() + samples.size() <= *limit_; };
  if (!fits()) {
    heldBack_ = true;
    // Wakes waitUntilHeldBack before this thread goes to sleep itself; the wait below releases the
    // mutex so that the limit can be changed.
    changed_.notify_all();
    changed_.wait(lock, fits);
    heldBack_ = false;
  }
  // Must come before the insert, so that the position noted is that of the new sound's first
  // sample. An empty write starts nothing.
  if (!sounding_ && !samples.empty()) freshStarts_.push_back(samples_.size());
  sounding_ = sounding_ || !samples.empty();
  samples_.insert(samples_.end(), samples.begin(), samples.end());
  changed_.notify_all();
}

void RecordingOutput::idle() {
  std::lock_guard lock(mutex_);
  ++idles_;
}

bool RecordingOutput::sounding() const {
  std::lock_guard lock(mutex_);
  return sounding_;
}

void RecordingOutput::drain() {
  std::lock_guard lock(mutex_);
  // Returns at once: the position is noted and the sound counts as over, so the next write with
  // samples is a fresh start.
  drains_.push_back(samples_.size());
  sounding_ = false;
}

void RecordingOutput::standBy() {
  {
    std::lock_guard lock(mutex_);
    standBys_.push_back(samples_.size());
    sounding_ = false;
  }
  changed_.notify_all();
}

void RecordingOutput::runDry() {
  std::lock_guard lock(mutex_);
  sounding_ = false;
}

void RecordingOutput::limitTo(std::uint64_t frames) {
  {
    std::lock_guard lock(mutex_);
    // The limit is a total since the output was made, not an allowance added to what is there.
    // Lowering it below the current total drops nothing, but holds the next write.
    limit_ = frames;
  }
  changed_.notify_all();
}

void RecordingOutput::removeLimit() {
  {
    std::lock_guard lock(mutex_);
    limit_.reset();
  }
  changed_.notify_all();
}

bool RecordingOutput::waitUntilRecorded(std::uint64_t frames, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Returns the condition's value when the wait ends, so it is true at once if enough is already
  // recorded.
  return changed_.wait_for(lock, limit, [&] { return samples_.size() >= frames; });
}

bool RecordingOutput::waitUntilHeldBack(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return heldBack_; });
}

// The field comes by reference so that it is read only once the lock is held; the copy returned is
// made before the lock is released.
template <typename T>
T RecordingOutput::copied(const T& field) const {
  std::lock_guard lock(mutex_);
  return field;
}

std::vector<std::int16_t> RecordingOutput::samples() const {
  return copied(samples_);
}
std::vector<std::uint64_t> RecordingOutput::drains() const {
  return copied(drains_);
}
std::vector<std::uint64_t> RecordingOutput::freshStarts() const {
  return copied(freshStarts_);
}
std::vector<std::uint64_t> RecordingOutput::standBys() const {
  return copied(standBys_);
}
int RecordingOutput::idles() const {
  return copied(idles_);
}

bool RecordingOutput::waitUntilStoodBy(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return standBys_.size() >= count; });
}

std::string rampFault(std::span<const std::int16_t> samples, std::size_t from,
                      std::size_t maxLength, int peak) {
  if (from >= samples.size()) return "no sound after the cut";
  // Zeros at the end are not part of the ramp; zeros between other samples are.
  std::size_t end = samples.size();
  while (end > from && samples[end - 1] == 0) --end;
  const std::size_t length = end - from;
  if (length > maxLength) {
    return "sounds for " + std::to_string(length) + " samples after the cut, more than " +
           std::to_string(maxLength);
  }
  // The largest of the first four samples stands for the starting level, since a wave may be near
  // zero at the cut itself. With a peak of 1000 it must reach 800.
  int start = 0;
  for (std::size_t i = from; i < std::min(end, from + 4); ++i) {
    start = std::max(start, std::abs(int{samples[i]}));
  }
  if (start < peak * 8 / 10) {
    return "the ramp starts at " + std::to_string(start) + ", a step down from " +
           std::to_string(peak);
  }
  for (std::size_t i = 0; i < length; ++i) {
    // With peak 1000 and length 100, the line is at 1000 for sample 0 and at 500 for sample 50;
    // the 1 added below leaves room for rounding.
    const double line = peak * static_cast<double>(length - i) / static_cast<double>(length);
    if (std::abs(int{samples[from + i]}) > line + 1) {
      return "sample " + std::to_string(i) + " of the ramp at " +
             std::to_string(samples[from + i]) + ", above the line at " + std::to_string(line);
    }
  }
  return "";
}

namespace {

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  // Lowest byte first: 236 in 4 bytes is EC 00 00 00.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

bool writeWav(const std::string& path, std::span<const std::int16_t> samples, unsigned rate) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string file;
  file.reserve(44 + dataBytes);
  file += "RIFF";
  // The size leaves out the 8 bytes up to its own end, so 36 of the 44 header bytes count: 100
  // samples give 200 data bytes and 236 here.
  putLittleEndian(file, 36 + dataBytes, 4);
  file += "WAVEfmt ";
  putLittleEndian(file, 16, 4);        // format chunk size
  putLittleEndian(file, 1, 2);         // PCM
  putLittleEndian(file, 1, 2);         // mono
  putLittleEndian(file, rate, 4);      // frames per second
  putLittleEndian(file, rate * 2, 4);  // bytes per second
  putLittleEndian(file, 2, 2);         // bytes per frame
  putLittleEndian(file, 16, 2);        // bits per sample
  file += "data";
  putLittleEndian(file, dataBytes, 4);
  for (const std::int16_t sample : samples) {
    putLittleEndian(file, static_cast<std::uint16_t>(sample), 2);
  }
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), stream) == file.size();
  // fclose comes first so that the stream is closed even after a short write; its result matters
  // too, as buffered bytes may fail to reach the file only then.
  return std::fclose(stream) == 0 && written;
}

}  // namespace fakes
