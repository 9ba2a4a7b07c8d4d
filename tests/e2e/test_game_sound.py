"""The real game's sound as a player meets it, in a pseudo-terminal: what a
sound library writes to standard error never reaches the board; a stop
(Ctrl-Z) in the middle of a tune does not silence the tunes after fg, as a
device that stalls would; every sound thread, the sound library's own
included, leaves the signals to the main thread; and a process that cannot
make a thread plays on in silence instead of aborting at the first wrong
pick."""

import os
import shutil
import signal
import tempfile
import termios
import unittest

import harness
from proc_status import thread_fields
import pulse_server
from screen_player import ScreenPlayer
from test_screens_flow import on_instructions
from test_sound_stalls import links_alsa
from test_tune_timing import HERTZ, SECOND, TUNES

PICK_LIMIT = 10.0  # s for a pick to be counted, on a machine under load
STOPPED = 1.5      # s the game stays stopped: three times the guard's limit


def wrong_picks(session, player, errors):
    """Moves and picks as the player plans (wrong picks of Genesis first)
    until errors are counted, each move waited for until it has settled."""
    while player.errors() < errors:
        session.send(player.move())
        session.wait_for(player.settled, timeout=PICK_LIMIT)


def board_text(session):
    """The screen's rows, the running time (row 21, under TIME) left out."""
    rows = [session.row_text(r) for r in range(1, 26)]
    rows[20] = " " * 18 + rows[20][18:]
    return rows


class GameSound(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="quarndellix-game-sound-")
        self.addCleanup(shutil.rmtree, self.directory)

    def start(self, argv=None, env=None):
        s = harness.Session(argv or [harness.binary("quarndellix")], env=env)
        self.addCleanup(s.close)
        s.wait_for(on_instructions)
        s.send("g")
        player = ScreenPlayer(s, {1: 3})  # three wrong picks before Genesis
        s.wait_for(player.on_board)
        return s, player

    def quit(self, s):
        s.send(harness.ESC)
        s.wait_for("Quitting already? (Y/N): ", timeout=PICK_LIMIT)
        s.send("y")
        self.assertEqual(s.wait_exit(PICK_LIMIT), 0, s.dump())

    @unittest.skipUnless(links_alsa(), "the game is built without ALSA")
    def test_what_a_library_writes_to_standard_error_never_reaches_the_board(self):
        # A library that writes to fd 2 while the game holds the terminal:
        # ALSA's file plugin, told to write the tune's samples there (about
        # 10 kB of them). No sound server answers, so ALSA it is.
        asoundrc = os.path.join(self.directory, "asoundrc")
        with open(asoundrc, "w") as f:
            f.write('pcm.!default { type file; slave.pcm "null"; file 2; format "raw" }\n')
        s, player = self.start(env={
            "ALSA_CONFIG_PATH": "/usr/share/alsa/alsa.conf:" + asoundrc,
            "PULSE_SERVER": "unix:" + os.path.join(self.directory, "no-server")})
        wrong_picks(s, player, 1)
        s.pump(0.5)  # the tune has been written out
        shown = board_text(s)
        # The game repaints every cell after a resize: anything else on the
        # screen now would go.
        s.resize(26, 80)
        s.pump(0.3)
        s.resize(25, 80)
        s.wait_for(player.on_board)
        s.pump(0.3)
        repainted = board_text(s)
        for row, (before, after) in enumerate(zip(shown, repainted), 1):
            self.assertEqual(before, after, "row %d had more than the game drew" % row)
        self.quit(s)

    @unittest.skipIf(pulse_server.missing(), pulse_server.missing() or "")
    def test_a_stop_in_the_middle_of_a_tune_is_not_a_stall(self):
        with pulse_server.PulseServer() as server:
            s, player = self.start(env=server.env({}))
            recording = server.record()
            try:
                wrong_picks(s, player, 1)  # the first error tune, 110 ms
                s.send(harness.CTRL_Z)
                s.wait_for(lambda s: s.cursor()[2], timeout=PICK_LIMIT)  # the terminal given back
                s.wait_stopped()
                s.pump(STOPPED)
                s.kill(signal.SIGCONT)
                # Raw mode again (keys sent before would be echoed over the
                # board), and the board repainted.
                s.wait_for(lambda s: not s.termios_flags()[3] & termios.ECHO and
                           player.on_board(s) and not s.cursor()[2], timeout=PICK_LIMIT)
                s.pump(0.3)
                wrong_picks(s, player, 2)  # the second, heard at once after fg
                s.pump(0.6)
            finally:
                samples = recording.stop()
            self.quit(s)
        heard = pulse_server.tones(samples)
        second = [(hz, tone) for hz, tone, _ in TUNES[SECOND]]
        self.assertGreaterEqual(len(heard), len(second), heard)
        for tone, (hz, ticks) in zip(heard[-len(second):], second):
            self.assertLessEqual(abs(tone.hz - hz), HERTZ, "after fg: %r" % heard)
            self.assertLessEqual(abs(tone.end - tone.start - pulse_server.tick_samples(ticks)), 2,
                                 "after fg: %r" % heard)

    @unittest.skipIf(pulse_server.missing(), pulse_server.missing() or "")
    def test_every_sound_thread_leaves_the_signals_to_the_main_thread(self):
        # Through a server: the playback thread, the device's, and the
        # thread libpulse starts for its main loop, while the stream is open.
        with pulse_server.PulseServer() as server:
            s, player = self.start(env=server.env({}))
            wrong_picks(s, player, 1)

            def masks():
                return {pid: (fields["Name"].strip(), int(fields["SigBlk"], 16))
                        for pid, fields in thread_fields(s.pid).items()}

            # The device opens on its thread as the tune starts; its stream
            # stays open for a second after it.
            s.wait_for(lambda _: len(masks()) >= 4, timeout=PICK_LIMIT)
            threads = masks()
            self.quit(s)
        main = threads.pop(s.pid)
        for sig in (signal.SIGWINCH, signal.SIGCONT, signal.SIGTSTP, signal.SIGINT,
                    signal.SIGTERM, signal.SIGHUP):
            bit = 1 << (sig - 1)
            self.assertFalse(main[1] & bit, "%s blocked on the main thread" % sig.name)
            for name, blocked in threads.values():
                self.assertTrue(blocked & bit, "%s not blocked on %s" % (sig.name, name))

    def test_a_thread_that_cannot_be_made_leaves_the_game_silent(self):
        # 16 MB of address space: the game runs, but a thread's stack does
        # not fit. std::thread's exception used to end the game (status 134).
        argv = ["/bin/sh", "-c", 'ulimit -v 16384 && exec "$0"', harness.binary("quarndellix")]
        s, player = self.start(argv=argv)
        wrong_picks(s, player, 3)
        self.quit(s)


if __name__ == "__main__":
    unittest.main()
