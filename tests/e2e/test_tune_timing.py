"""The error tunes as a real sound server hears them: the sound probe plays
them into a private PulseAudio server, natively and through ALSA's default
device (ALSA's pulse plugin), whose null sink is recorded, and every tone's
length, frequency and the rests between tones and tunes are measured against
the tick rules (a part of k ticks lasts k * 2048/1193182 s; part boundaries
fall at whole samples from the running tick total since the epoch), to
within 2 samples. The same cases run through a private PipeWire in
test_tune_timing_pipewire.py."""

import functools
import os
import subprocess
import time
import unittest

import harness
import pulse_server
from pulse_server import tick_samples

# (frequency in Hz, tone ticks, rest ticks) of each note.
TUNES = {
    "MB o4 L64 C<GE-C": [(1047, 15, 1), (784, 15, 1), (622, 15, 1), (523, 15, 1)],
    "MB o3 L48 C<GE-C": [(523, 21, 3), (392, 21, 3), (311, 21, 3), (262, 21, 3)],
    "MB o2 L32 C<GC": [(262, 31, 4), (196, 31, 4), (131, 31, 4)],
    "MB o1 L16 C<C4": [(131, 64, 9), (65, 262, 37)],
}
FIRST, SECOND, THIRD, LAST = TUNES

SAMPLES = 2      # how far a measured boundary may lie from the rules
HERTZ = 1.0      # how far a measured frequency may lie from the note's
RAMP = 96        # the longest ramp at the end of the program: 2 ms
# How much later a tune may start when it opens the device again, in s:
# far less than any wait of the player's own (the 500 ms guard, the 3 s
# stand-by), and far more than a busy machine's scheduling adds to the 2 ms
# an open takes; how quickly it starts is for the benchmarks to measure.
REOPEN = 0.1
LATE = 0.005     # how much later than asked a step may start and still count, in s
TRIES = 5        # runs of a case whose steps all came later than that

REASON = pulse_server.missing()


def ticks_of(notes):
    return sum(tone + rest for _, tone, rest in notes)


def step_starts(lines):
    """The probe's "<microseconds> <step>" lines after its device line, up
    to its "done": (start in seconds, step text) of each step, in order."""
    starts = []
    for line in lines[1:]:
        if line == "done":
            break
        at, step = line.split(" ", 1)
        starts.append((int(at) / 1e6, step))
    return starts


class Probe:
    """The sound probe on a device of the kind named ("pulse", "alsa",
    "guarded": see sound_probe.cpp) running a script of steps under the server."""

    def __init__(self, server, kind, *steps):
        self.process = subprocess.Popen(
            [harness.binary("sound_probe"), kind] + list(steps), env=server.env(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def release(self):
        """Ends the "hold" step the probe is in."""
        self.process.stdin.write(b"\n")
        self.process.stdin.flush()

    def kill(self):
        """Ends the probe by its process id, if it is still running."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()

    def finish(self, timeout=30):
        """Waits for the end; the device line, the steps' start times in
        seconds by step text (a list, as a step may come more than once) and
        what the probe wrote to standard error."""
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise
        lines = out.decode().splitlines()
        starts = {}
        for at, step in step_starts(lines):
            starts.setdefault(step, []).append(at)
        return lines[0] if lines else "", starts, err.decode()


def again_once(test):
    """A case run again, once, where the server may drop a quantum (RUNS 2)."""
    @functools.wraps(test)
    def run(self):
        self.checkAgainOnce(lambda: test(self))
    return run


class TuneTimingCases:
    """The cases, for a server that SERVER() makes and the probe's device
    KIND; each class below that runs them is also a TestCase. RUNS is how
    many runs a case may take: 2 through PipeWire, whose daemons, without
    real-time scheduling (a normal user's without rtkit), may miss a
    quantum on a busy machine, leaving a hole in the recording that is the
    server's, not the game's: a fault of the game's fails both runs."""
    KIND = "alsa"
    RUNS = 1

    def checkAgainOnce(self, check, *args, replay=None):
        """check(*args), and once more, with args anew from replay() when
        given, if it fails and RUNS allows."""
        for run in range(1, self.RUNS + 1):
            try:
                return check(*args)
            except AssertionError as fault:
                if run == self.RUNS:
                    raise
                print("\n  %s: %s; run again" % (self.id().rsplit(".", 1)[-1],
                                                 str(fault).splitlines()[0][:200]))
                if replay is not None:
                    args = (replay(),) + args[1:]

    @staticmethod
    def SERVER():
        return pulse_server.PulseServer()

    @classmethod
    def setUpClass(cls):
        cls.server = cls.SERVER().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def device_line(self):
        return "device %s 48000" % self.KIND

    def play(self, *steps):
        """Runs the probe while recording; the tones heard and the step times."""
        recording = self.server.record()
        probe = Probe(self.server, self.KIND, *steps)
        try:
            device, starts, err = probe.finish()
        finally:
            probe.kill()
            samples = recording.stop()
        self.assertEqual(device, self.device_line(), "the probe did not reach the server")
        self.assertEqual(err, "", "the probe wrote to standard error")
        return pulse_server.tones(samples), samples, starts

    def assertTonesFollowRules(self, heard, notes, epoch, first_tick=0, what=""):
        """heard: the measured tones of notes, which begin first_tick ticks
        into an epoch that started at sample epoch."""
        expected = pulse_server.expected_tones(notes, first_tick)
        self.assertEqual(len(heard), len(expected), "%s: %r" % (what, heard))
        for k, (tone, (hz, start, end)) in enumerate(zip(heard, expected)):
            case = "%s note %d (%d Hz, samples %d-%d of the epoch): heard %r" % (
                what, k + 1, hz, start, end, tone)
            self.assertLessEqual(abs(tone.start - epoch - start), SAMPLES, case)
            self.assertLessEqual(abs(tone.end - epoch - end), SAMPLES, case)
            self.assertLessEqual(abs(tone.hz - hz), HERTZ, case)
            self.assertGreaterEqual(tone.peak, 8000, case)

    @again_once
    def test_each_error_tune_tone_by_tone_and_a_tune_queued_behind_another(self):
        steps = []
        for tune in TUNES:
            steps += ["play:" + tune, "sleep:800"]
        # Twice in quick succession: the second waits behind the first.
        steps += ["play:" + LAST, "play:" + LAST, "sleep:1500"]
        heard, _, _ = self.play(*steps)
        at = 0
        for tune, notes in TUNES.items():
            own = heard[at:at + len(notes)]
            self.assertTonesFollowRules(own, notes, own[0].start if own else 0, what=tune)
            at += len(notes)
        pair = heard[at:]
        self.assertEqual(len(pair), 4, pair)
        epoch = pair[0].start
        self.assertTonesFollowRules(pair[:2], TUNES[LAST], epoch, what="first of two")
        self.assertTonesFollowRules(pair[2:], TUNES[LAST], epoch, ticks_of(TUNES[LAST]),
                                    what="second of two")
        print("\n  tones of the error tunes: " + ", ".join(
            "%d Hz %d samples" % (round(t.hz), t.end - t.start) for t in heard[:at]))

    def test_a_pick_in_the_last_notes_follows_on_the_next_sample(self):
        # The first tune lasts 110 ms; from about 70 ms on it is written out
        # and only its tail waits in the device's buffer.
        notes = TUNES[FIRST]
        rest = tick_samples(ticks_of(notes)) - tick_samples(ticks_of(notes) - 1)
        for delay in (50, 75, 90, 100, 105):
            with self.subTest(delay_ms=delay):
                # A busy machine may wake the probe late, past the first
                # tune's end, where a new epoch is right: that run is not
                # the case in hand and is made again.
                for _ in range(TRIES):
                    heard, _, starts = self.play("play:" + FIRST, "sleep:%d" % delay,
                                                 "play:" + SECOND, "sleep:400")
                    late = starts["play:" + SECOND][0] - starts["play:" + FIRST][0] - delay / 1e3
                    if late <= LATE:
                        break
                    print("\n  second pick %d ms in came %.1f ms late: run again" % (delay, late * 1e3))
                else:
                    self.fail("%d ms: the second pick came %.1f ms late in each of %d runs"
                              % (delay, late * 1e3, TRIES))
                self.checkAgainOnce(self.assertPickFollows, heard, delay, rest, replay=lambda: (
                    self.play("play:" + FIRST, "sleep:%d" % delay, "play:" + SECOND,
                              "sleep:400")[0]))

    def assertPickFollows(self, heard, delay, rest):
        """heard: the first tune and the second, picked delay ms into it."""
        notes = TUNES[FIRST]
        self.assertEqual(len(heard), 8, heard)
        epoch = heard[0].start
        self.assertTonesFollowRules(heard[:4], notes, epoch, what="first tune")
        self.assertTonesFollowRules(heard[4:], TUNES[SECOND], epoch, ticks_of(notes),
                                    what="second tune %d ms after the first" % delay)
        gap = heard[4].start - heard[3].end
        self.assertLessEqual(abs(gap - rest), SAMPLES,
                             "%d ms: %d samples between the tunes" % (delay, gap))
        print("\n  second pick %d ms in: %d samples between the tunes (the rest is %d)"
              % (delay, gap, rest))

    @again_once
    def test_the_end_of_the_program_ramps_the_tone_down(self):
        heard, samples, starts = self.play("play:" + LAST, "sleep:300", "cut", "sleep:300")
        self.assertEqual(len(heard), 2, heard)
        self.assertTonesFollowRules(heard[:1], TUNES[LAST][:1], heard[0].start, what=LAST)
        cut = heard[1]
        full = tick_samples(64 + 9 + 262) - tick_samples(64 + 9)
        self.assertLess(cut.end - cut.start, full - 48 * 50, "the tone was not cut")
        self.assertLessEqual(abs(cut.hz - 65), HERTZ, cut)
        # The ramp: from the last sample at full level down to zero.
        top = max(i for i in range(cut.start, cut.end) if abs(samples[i]) >= 8000)
        length = cut.end - top
        self.assertLessEqual(length, RAMP, "a ramp of %d samples" % length)
        self.assertGreater(length, 8, "a step, not a ramp: %d samples" % length)
        for i in range(top, cut.end):
            line = 8231 * (cut.end - i) / length
            self.assertLessEqual(abs(samples[i]), line + 2,
                                 "sample %d of the ramp above the line" % (i - top))
        for i in range(cut.end, min(len(samples), cut.end + 4800)):
            self.assertEqual(samples[i], 0, "sound %d samples after the ramp" % (i - cut.end))
        # The end of the program waits for it, within its limit.
        waited = starts["sleep:300"][1] - starts["cut"][0]
        self.assertLess(waited, 0.25, "the end waited %.0f ms" % (waited * 1000))
        # Heard after the cut: at least this much (the rest is the latency
        # from the pick to the first sound, which this cannot see).
        after = (cut.end - heard[0].start) / 48000 - (starts["cut"][0] -
                                                      starts["play:" + LAST][0])
        print("\n  cut: ramp of %d samples, end waited %.1f ms, heard %.1f ms + latency "
              "after the cut" % (length, waited * 1000, after * 1000))

    @again_once
    def test_a_quiet_player_lets_go_of_the_server_and_the_next_tune_starts_at_once(self):
        probe = Probe(self.server, self.KIND, "hold", "play:" + FIRST, "hold", "play:" + SECOND,
                      "sleep:500", "play:" + SECOND, "sleep:400")
        recording = self.server.record()
        try:
            time.sleep(0.5)
            start_from = threads(probe.process.pid)
            time.sleep(1.5)  # before the first tune
            start_to = threads(probe.process.pid)
            probe.release()
            time.sleep(0.7)
            while_open = threads(probe.process.pid)
            time.sleep(3.3)  # past the 3 s after the tune
            quiet_from = threads(probe.process.pid)
            time.sleep(2.5)
            quiet_to = threads(probe.process.pid)
            probe.release()
            device, starts, err = probe.finish()
        finally:
            probe.kill()
            samples = recording.stop()
        self.assertEqual(device, self.device_line())
        self.assertEqual(err, "")
        for what, before, after in (("before the first tune", start_from, start_to),
                                    ("after the tune", quiet_from, quiet_to)):
            self.assertLess(len(before), len(while_open),
                            "%s the sound library's thread is there: %r" % (what, before))
            self.assertEqual(set(after), set(before), what)
            woken = {t: after[t][1] - before[t][1] for t in before}
            self.assertEqual(sum(woken.values()), 0,
                             "%s threads woke while nothing sounded: %r" % (what, woken))

        heard = pulse_server.tones(samples)
        self.assertEqual(len(heard), 12, heard)
        self.assertTonesFollowRules(heard[:4], TUNES[FIRST], heard[0].start, what="before")
        reopened, kept = heard[4:8], heard[8:]
        self.assertTonesFollowRules(reopened, TUNES[SECOND], reopened[0].start, what="reopened")
        self.assertTonesFollowRules(kept, TUNES[SECOND], kept[0].start, what="kept open")
        # From pick to sound, the tune that opened the device again against
        # the one after it, which found it open. Opening takes about 2 ms;
        # the server itself now and then starts a stream some 9 ms late, and
        # a busy machine later still.
        picks = starts["play:" + SECOND]
        later = (picks[1] - picks[0]) - (kept[0].start - reopened[0].start) / 48000
        self.assertLess(abs(later), REOPEN,
                        "after standing by, the tune started %.1f ms later" % (later * 1000))
        print("\n  standing by: %d threads before the first tune, %d while it sounded, %d "
              "after; none woke in 1.5 s and 2.5 s; the next tune started %.1f ms later "
              "than one on the open device"
              % (len(start_from), len(while_open), len(quiet_from), later * 1000))


@unittest.skipIf(REASON, REASON or "")
class ThroughPulseAudioNatively(TuneTimingCases, unittest.TestCase):
    KIND = "pulse"


@unittest.skipIf(REASON, REASON or "")
class ThroughPulseAudioByAlsa(TuneTimingCases, unittest.TestCase):
    KIND = "alsa"


def threads(pid):
    """The threads of a process: {thread id: (name, voluntary context switches)}."""
    found = {}
    for task in os.listdir("/proc/%d/task" % pid):
        base = "/proc/%d/task/%s/" % (pid, task)
        try:
            with open(base + "comm") as f:
                name = f.read().strip()
            with open(base + "status") as f:
                switches = next(int(line.split()[1]) for line in f
                                if line.startswith("voluntary_ctxt_switches"))
        except (OSError, StopIteration):
            continue
        found[task] = (name, switches)
    return found


if __name__ == "__main__":
    unittest.main()
