"""The tune timing cases of test_tune_timing.py through a private PipeWire
(pipewire_server.py), as the game plays on a stock Debian desktop: natively,
through pipewire-pulse, to the sample.

Not through ALSA: both ALSA plugins into PipeWire (its own, and ALSA's pulse
plugin into pipewire-pulse) hold back the part of a period that ends a run
until more follows, so the shortest tune loses its last 1.5 ms there; the
game takes that way only when no PulseAudio-protocol server answers."""

import unittest

import pipewire_server
from test_tune_timing import TuneTimingCases

REASON = pipewire_server.missing()


@unittest.skipIf(REASON, REASON or "")
class ThroughPipeWireNatively(TuneTimingCases, unittest.TestCase):
    KIND = "pulse"
    RUNS = 2

    @staticmethod
    def SERVER():
        return pipewire_server.PipeWireServer()


if __name__ == "__main__":
    unittest.main()
