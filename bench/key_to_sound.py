#!/usr/bin/env python3
"""From a key to the first sound a player hears: a wrong pick's SPACE sent
to the real game in a pseudo-terminal, to its tune's first non-silent frame
at the monitor of a private PulseAudio server's null sink (tests/e2e/
pulse_server.py), which the game reaches natively (aplay through ALSA's
pulse plugin). Three picks a game: the
first, which opens the device; one soon after that tune, with the device
still open; one after the stand-by, which opens it again. Beside them,
measured the same way in the same run: aplay of a WAV that starts with a
tone, through the same server, from its start to its first frame.

A frame is timed when parec hands over the chunk it comes in (parec asks
for 2 ms of latency), which bounds the time from above; a time taken back
by the frames after it in the chunk can fall before the key, as the sink
renders ahead. RUNS games and as many aplay runs, interleaved. Target:
under 5 ms from the key to the first sound with the device closed after
the stand-by, the usual case; the first pick of a game also loads the
sound libraries and their configuration, as aplay does. Each figure is
also given as a ratio to aplay's, pair by pair."""

import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "support"), os.path.join(HERE, "..", "tests", "e2e")]

import pulse_server  # noqa: E402
from pty_session import GAME, PtySession  # noqa: E402
from report import report  # noqa: E402
from screen_player import DOWN, UP, ScreenPlayer  # noqa: E402
from startup_to_instructions import instructions_shown  # noqa: E402

RUNS = 15
TARGET_MS = 5.0
RATE = pulse_server.RATE
STAND_BY = 1.5  # s after a tune: past the player's stand-by of 1 s


class Monitor:
    """parec on the sink's monitor, its chunks timed as they arrive."""

    def __init__(self, server):
        self.process = subprocess.Popen(
            ["parec", "--raw", "--format=s16le", "--channels=1", "--rate=%d" % RATE,
             "--latency-msec=2", "--device=%s.monitor" % pulse_server.SINK],
            env=server.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        self.changed = threading.Condition()
        self.armed_at = None   # the frame count from which a sound is looked for
        self.heard = None      # when the first sound since then arrived
        self.frames = 0
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        pending = b""
        while True:
            chunk = os.read(self.process.stdout.fileno(), 1 << 14)
            arrived = time.perf_counter()
            if not chunk:
                return
            pending += chunk
            whole = len(pending) // 2 * 2
            samples = struct.unpack("<%dh" % (whole // 2), pending[:whole])
            pending = pending[whole:]
            with self.changed:
                if self.armed_at is not None and self.heard is None:
                    for i, value in enumerate(samples):
                        if value != 0 and self.frames + i >= self.armed_at:
                            self.heard = arrived
                            self.changed.notify_all()
                            break
                self.frames += len(samples)

    def arm(self):
        """From now on, the next sound is looked for."""
        with self.changed:
            self.armed_at = self.frames
            self.heard = None

    def first_sound(self, timeout=5.0):
        """When the first sound since arm() was heard."""
        with self.changed:
            if not self.changed.wait_for(lambda: self.heard is not None, timeout):
                raise TimeoutError("no sound at the monitor")
            self.armed_at = None
            return self.heard

    def stop(self):
        self.process.terminate()
        self.process.wait(5)
        self.reader.join(5)


def tone_wav(path):
    """A WAV of 0.1 s of 1047 Hz square wave from its first frame."""
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        period = RATE / 1047
        f.writeframes(b"".join(struct.pack("<h", 8231 if (i % period) < period / 2 else -8231)
                               for i in range(RATE // 10)))


def aplay_run(server, monitor, path):
    monitor.arm()
    started = time.perf_counter()
    player = subprocess.Popen(["aplay", "-q", path], env=server.env(),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    heard = monitor.first_sound()
    player.wait(10)
    time.sleep(0.3)  # the tone has played out
    return (heard - started) * 1000.0


def wrong_pick(session, player, monitor):
    """Moves the cursor onto a book that is not the next (off a hint, when
    one stands there), sends SPACE and returns the ms to the first sound."""
    player.step_off_the_next_book(timeout=5.0)
    errors = player.errors()
    monitor.arm()
    sent = time.perf_counter()
    session.send(" ")
    heard = monitor.first_sound()
    session.wait_for(lambda s: player.whole() and player.errors() == errors + 1)
    return (heard - sent) * 1000.0


def move_off_the_hint(session, player):
    session.send(DOWN)
    session.wait_for(lambda s: player.whole() and player.cursor_slot() != 0)
    session.send(UP)
    session.wait_for(lambda s: player.whole() and player.cursor_slot() != 0)


def game_run(server, monitor):
    """The three picks of one game: (first, device open, after stand-by) in ms."""
    session = PtySession([GAME], env=server.env())
    try:
        session.wait_for(instructions_shown, timeout=5.0)
        session.send("g")
        player = ScreenPlayer(session)
        session.wait_for(player.on_board, timeout=5.0)
        first = wrong_pick(session, player, monitor)
        time.sleep(0.2)  # the first tune has played out; the device stays open for 1 s
        move_off_the_hint(session, player)
        kept_open = wrong_pick(session, player, monitor)
        time.sleep(STAND_BY)
        move_off_the_hint(session, player)
        reopened = wrong_pick(session, player, monitor)
        time.sleep(0.5)
    finally:
        session.process.kill()
        session.finish()
    return first, kept_open, reopened


def main():
    reason = pulse_server.missing()
    if not reason and not shutil.which("aplay"):
        reason = "aplay is missing (Debian package alsa-utils)"
    if reason:
        print(f"key to first sound: not measured, {reason}")
        return 0
    with tempfile.TemporaryDirectory(prefix="quarndellix-key-to-sound-") as directory, \
            pulse_server.PulseServer() as server:
        wav = os.path.join(directory, "tone.wav")
        tone_wav(wav)
        monitor = Monitor(server)
        try:
            game_run(server, monitor)  # warms the page cache and the server
            aplay_run(server, monitor, wav)
            games, aplays = [], []
            for _ in range(RUNS):
                games.append(game_run(server, monitor))
                aplays.append(aplay_run(server, monitor, wav))
        finally:
            monitor.stop()
    names = ("first pick (device closed)", "pick with the device open",
             "pick after the stand-by (device closed)")
    medians = [statistics.median(g[i] for g in games) for i in range(3)]
    ratios = [statistics.median(g[i] / a for g, a in zip(games, aplays)) for i in range(3)]
    aplay = statistics.median(aplays)
    return report(f"key to first sound through a sound server, {RUNS} games: after the "
                  f"stand-by, device closed, median {medians[2]:.2f} ms", medians[2],
                  TARGET_MS, "ms",
                  [f"{name}: median {m:.2f} ms, {r:.2f} x aplay"
                   for name, m, r in zip(names, medians, ratios)] +
                  [f"aplay of a WAV, start to first sound: median {aplay:.2f} ms"])


if __name__ == "__main__":
    sys.exit(main())
