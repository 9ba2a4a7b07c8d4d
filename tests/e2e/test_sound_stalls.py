"""The real game with ALSA's default device routed where it stalls: through
ALSA's file plugin into a FIFO whose reader stops after 20 KB, into a FIFO
that nobody opens, and with ALSA's configuration itself a FIFO nobody
writes. Each time the instructions screen comes at once, every wrong pick is
counted, the clock runs, ESC and Y end the program with status 0 and nothing
on standard error."""

import os
import select
import shutil
import tempfile
import threading
import time
import unittest

import harness
from harness import ESC
from screen_player import ScreenPlayer
from test_screens_flow import on_instructions

STOP_AFTER = 20 * 1024   # bytes the stalling reader takes before it stops
WRONG_PICKS = 16         # more than the 13 the old game counted
SCREEN_LIMIT = 5.0       # s; the game used to draw nothing at all
PICK_LIMIT = 10.0        # s for each pick to be counted, on a machine under load


def links_alsa():
    """Whether the game was built with the ALSA output, which loads the
    library by its name at the first tune."""
    try:
        with open(harness.binary("quarndellix"), "rb") as f:
            return b"libasound.so.2" in f.read()
    except (OSError, RuntimeError):
        return False


class StallingReader(threading.Thread):
    """Reads a FIFO until it has STOP_AFTER bytes, then keeps it open and
    reads no more until stopped."""

    def __init__(self, path):
        super().__init__(daemon=True)
        # Open without waiting for a writer, so that the writer's open succeeds.
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.taken = 0
        self.stopping = threading.Event()

    def run(self):
        while self.taken < STOP_AFTER and not self.stopping.is_set():
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    self.taken += len(os.read(self.fd, STOP_AFTER - self.taken))
                except BlockingIOError:
                    pass
        self.stopping.wait()

    def stop(self):
        self.stopping.set()
        self.join()
        os.close(self.fd)


class Game:
    """The game under ALSA_CONFIG_PATH=config_path, its standard error kept apart."""

    def __init__(self, test, config_path):
        handle, self.stderr_path = tempfile.mkstemp(prefix="quarndellix-stderr-")
        os.close(handle)
        test.addCleanup(os.unlink, self.stderr_path)
        argv = ["/bin/sh", "-c", 'exec "$0" 2>"$QUARNDELLIX_STDERR"',
                harness.binary("quarndellix")]
        self.session = harness.Session(argv, env={"QUARNDELLIX_STDERR": self.stderr_path,
                                                  "ALSA_CONFIG_PATH": config_path})
        test.addCleanup(self.session.close)

    def stderr(self):
        with open(self.stderr_path, "rb") as stream:
            return stream.read()


@unittest.skipUnless(links_alsa(), "the game is built without ALSA")
class SoundStalls(unittest.TestCase):
    def fifo_and_config(self, name):
        """A new FIFO, and an ALSA configuration whose default device writes
        into it through the file plugin. Each case has its own, so that no
        game of an earlier case can be at the other end."""
        fifo = os.path.join(self.directory, name)
        os.mkfifo(fifo)
        asoundrc = fifo + ".asoundrc"
        with open(asoundrc, "w") as f:
            f.write('pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n'
                    % fifo)
        return fifo, "/usr/share/alsa/alsa.conf:" + asoundrc

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="quarndellix-stalls-")
        self.addCleanup(shutil.rmtree, self.directory)

    def play_wrong_picks(self, config_path):
        """The game under ALSA_CONFIG_PATH=config_path: its screen, wrong
        picks until WRONG_PICKS are counted, then ESC and Y."""
        run = Game(self, config_path)
        s = run.session
        started = time.monotonic()
        s.wait_for(on_instructions, timeout=SCREEN_LIMIT)
        shown = time.monotonic() - started
        s.send("g")
        player = ScreenPlayer(s, {book: 1 for book in range(1, WRONG_PICKS + 1)})
        s.wait_for(player.on_board, timeout=SCREEN_LIMIT)
        slowest = 0.0
        while player.errors() < WRONG_PICKS:
            sent = time.monotonic()
            s.send(player.move())
            s.wait_for(player.settled, timeout=PICK_LIMIT)
            slowest = max(slowest, time.monotonic() - sent)
        # The elapsed time stands in row 21 under TIME, before the books to go.
        clock = s.row_text(21)[:18]
        s.wait_for(lambda screen: screen.row_text(21)[:18] != clock, timeout=PICK_LIMIT)
        s.send(ESC)
        s.wait_for("Quitting already? (Y/N): ", timeout=PICK_LIMIT)
        s.send("y")
        self.assertEqual(s.wait_exit(PICK_LIMIT), 0, s.dump())
        self.assertEqual(run.stderr(), b"")
        return shown, slowest

    def test_the_game_goes_on_past_a_sound_device_that_stalls(self):
        cases = [
            # (what, reader of the FIFO, the configuration is the FIFO itself)
            ("a reader that stops after 20 KB", True, False),
            ("a FIFO nobody opens", False, False),
            ("the configuration a FIFO nobody writes", False, True),
        ]
        for n, (what, reading, config_is_fifo) in enumerate(cases):
            with self.subTest(what):
                fifo, config = self.fifo_and_config("fifo%d" % n)
                reader = StallingReader(fifo) if reading else None
                if reader:
                    reader.start()
                try:
                    shown, slowest = self.play_wrong_picks(fifo if config_is_fifo else config)
                finally:
                    if reader:
                        reader.stop()
                if reader:
                    # The tunes did reach the device before it stalled.
                    self.assertEqual(reader.taken, STOP_AFTER, what)
                print("\n  %s: instructions after %.0f ms, slowest pick counted after %.0f ms"
                      % (what, shown * 1000, slowest * 1000))


if __name__ == "__main__":
    unittest.main()
