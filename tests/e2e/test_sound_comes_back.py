"""Sound that comes back: the game's own tune player (the sound probe's
"guarded" mode: the device behind its guard) into a private sound server,
recorded at its null sink, where a device given up for stalling or failing,
or missing, is made again at the first tune once the backoff of 5 s has
run out. Through PulseAudio and through PipeWire (pipewire_server.py): with
the server killed mid-game and started again; with the server stalled
(SIGSTOP) and let go on; and with the server started only after the game,
under Debian's own ALSA configuration, which picks its pulse plugin only if
a server answers at the first read. Through PulseAudio also a null sink that
rewinds, as the module does by default, where a write may sit in the server
for longer than the guard's limit. Each time the tune played after the
backoff is heard whole and the probe writes nothing to standard error: tone
by tone by the tick rules; through the rewinding sink, which may drop the
first milliseconds of a stream from its monitor, each note at its pitch and
within 5 ms of its length."""

import os
import unittest

import pipewire_server
import pulse_server
import test_tune_timing
from pulse_server import tick_samples
from test_tune_timing import FIRST, HERTZ, LAST, TUNES, Probe, again_once, step_starts

BACKOFF_MS = 5000  # the guard's; the tests wait 200 ms more
LENGTH_SLACK = 240  # samples, 5 ms: what the rewinding sink may take from a note
PROMPT = 0.1  # s: a pick without a server holds the program up no more than this


class GuardedProbe(Probe):
    """The probe in its guarded mode, its steps read as it reaches them."""

    def __init__(self, server, *steps):
        super().__init__(server, "guarded", *steps)
        self.lines = []

    def wait_for_step(self, step, count=1):
        """Reads the probe's lines until step has begun count times."""
        while sum(1 for line in self.lines if line.split(" ", 1)[-1] == step) < count:
            line = self.process.stdout.readline().decode()
            if not line:
                raise AssertionError("the probe ended before %s: %r" % (step, self.lines))
            self.lines.append(line.rstrip("\n"))

    def finish(self, timeout=60):
        out, err = self.process.communicate(timeout=timeout)
        self.lines += out.decode().splitlines()
        return self.lines, err.decode()


class StockAlsa:
    """A server's environment but with Debian's own ALSA configuration (its
    conf.d, 99-pulse.conf among them), on a sound card that is not there."""

    def __init__(self, server):
        self.server = server
        self.asoundrc = os.path.join(server.directory, "no-card.asoundrc")
        with open(self.asoundrc, "w") as f:
            f.write("defaults.pcm.card 77\ndefaults.ctl.card 77\n")

    def env(self):
        env = self.server.env()
        env["ALSA_CONFIG_PATH"] = "/usr/share/alsa/alsa.conf:" + self.asoundrc
        return env


class SoundComesBackCases:
    """The cases, for a server that SERVER() makes; each class below that
    runs them is also a TestCase. RUNS as in test_tune_timing.py."""
    assertTonesFollowRules = test_tune_timing.TuneTimingCases.assertTonesFollowRules
    checkAgainOnce = test_tune_timing.TuneTimingCases.checkAgainOnce
    RUNS = 1

    def run_probe(self, probe, middle=lambda probe: None):
        """Runs the probe to its end, with middle(probe) on the way; its
        lines, which must begin with the guarded device's."""
        try:
            middle(probe)
            lines, err = probe.finish()
        finally:
            probe.kill()
        self.assertEqual(lines[0], "device guarded", lines)
        self.assertEqual(lines[-1], "done", lines)
        self.assertEqual(err, "", "the probe wrote to standard error")
        return lines

    def assertLastTuneHeard(self, heard, what, exact=True):
        """The last two tones heard are the last error tune's: by the tick
        rules, or (exact False) each at its pitch and about its length."""
        self.assertGreaterEqual(len(heard), 2, "%s: %r" % (what, heard))
        last = heard[-2:]
        if exact:
            self.assertTonesFollowRules(last, TUNES[LAST], last[0].start, what=what)
            return
        for tone, (hz, tone_ticks, _) in zip(last, TUNES[LAST]):
            self.assertLessEqual(abs(tone.hz - hz), HERTZ, "%s: %r" % (what, tone))
            self.assertLessEqual(abs(tone.end - tone.start - tick_samples(tone_ticks)),
                                 LENGTH_SLACK, "%s: %r" % (what, tone))

    def assertPicksPrompt(self, lines):
        """Each pick held the probe up no more than PROMPT."""
        starts = step_starts(lines)
        for i, (_, step) in enumerate(starts):
            if step.startswith("play:") and i + 1 < len(starts):
                self.assertLess(starts[i + 1][0] - starts[i][0], PROMPT, starts)

    @again_once
    def test_sound_comes_back_once_a_killed_server_is_back(self):
        steps = ["play:" + FIRST, "sleep:400", "hold",         # the server killed here
                 "play:" + FIRST, "sleep:400", "hold",         # and started again here
                 "sleep:%d" % (BACKOFF_MS + 200), "play:" + LAST, "sleep:1000"]
        with self.SERVER() as server:
            recordings = []

            def kill_and_restart(probe):
                probe.wait_for_step("hold")
                server.kill()
                probe.release()
                probe.wait_for_step("hold", 2)
                server.start()
                recordings.append(server.record())
                probe.release()

            try:
                lines = self.run_probe(GuardedProbe(server, *steps), kill_and_restart)
            finally:
                samples = recordings[0].stop() if recordings else []
        # Heard once the server is back: the tune after the backoff alone.
        heard = pulse_server.tones(samples)
        self.assertEqual(len(heard), 2, heard)
        self.assertLastTuneHeard(heard, "the tune after the backoff")
        self.assertPicksPrompt(lines)

    @again_once
    def test_sound_comes_back_once_a_stalled_server_goes_on(self):
        steps = ["play:" + FIRST, "sleep:400", "hold",         # the server stalls here
                 "play:" + FIRST, "sleep:400", "play:" + FIRST, "sleep:400", "hold",
                 "sleep:%d" % (BACKOFF_MS + 200), "play:" + LAST, "sleep:1000"]
        with self.SERVER() as server:
            recordings = []

            def stall_and_go_on(probe):
                probe.wait_for_step("hold")
                server.stall()
                probe.release()
                probe.wait_for_step("hold", 2)
                server.stall(False)
                recordings.append(server.record())
                probe.release()

            try:
                lines = self.run_probe(GuardedProbe(server, *steps), stall_and_go_on)
            finally:
                samples = recordings[0].stop() if recordings else []
        self.assertLastTuneHeard(pulse_server.tones(samples), "the tune after the backoff")
        self.assertPicksPrompt(lines)

    @again_once
    def test_sound_comes_back_once_a_server_starts_after_the_game(self):
        steps = ["play:" + FIRST, "sleep:400", "hold",         # the server starts here
                 "sleep:%d" % (BACKOFF_MS + 200), "play:" + LAST, "sleep:1000"]
        server = self.SERVER()
        recordings = []
        try:
            probe = GuardedProbe(StockAlsa(server), *steps)

            def start_late(probe):
                probe.wait_for_step("hold")
                server.start()
                recordings.append(server.record())
                probe.release()

            lines = self.run_probe(probe, start_late)
        finally:
            samples = recordings[0].stop() if recordings else []
            server.__exit__(None, None, None)
        heard = pulse_server.tones(samples)
        self.assertEqual(len(heard), 2, heard)
        self.assertLastTuneHeard(heard, "the tune after the server started")
        self.assertPicksPrompt(lines)


REASON = pulse_server.missing()
PIPEWIRE_REASON = pipewire_server.missing()


@unittest.skipIf(REASON, REASON or "")
class ThroughPulseAudio(SoundComesBackCases, unittest.TestCase):
    @staticmethod
    def SERVER():
        return pulse_server.PulseServer()

    def test_sound_comes_back_through_a_sink_that_rewinds(self):
        picks = 8  # a wrong pick every 0.4 s, where the first stalls came
        steps = []
        for _ in range(picks):
            steps += ["play:" + FIRST, "sleep:400"]
        steps += ["sleep:%d" % (BACKOFF_MS + 200), "play:" + LAST, "sleep:1000"]
        with pulse_server.PulseServer(rewinds=True) as server:
            recording = server.record()
            try:
                self.run_probe(GuardedProbe(server, *steps))
            finally:
                samples = recording.stop()
        heard = pulse_server.tones(samples)
        self.assertLastTuneHeard(heard, "the tune after the backoff", exact=False)
        print("\n  rewinding sink: %d of the %d tones of the %d picks heard, then the tune "
              "after the backoff whole" % (len(heard) - 2, 4 * picks, picks))


@unittest.skipIf(PIPEWIRE_REASON, PIPEWIRE_REASON or "")
class ThroughPipeWire(SoundComesBackCases, unittest.TestCase):
    RUNS = 2

    @staticmethod
    def SERVER():
        return pipewire_server.PipeWireServer()


if __name__ == "__main__":
    unittest.main()
