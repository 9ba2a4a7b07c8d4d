"""The terminal handed back in order: at the end, on signals, on a stop and
continue; the refusal to run without a terminal; the too-small notice."""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import time
import unittest

import harness
from harness import Session
from test_screens_flow import GameRun, on_board, on_instructions


def probe(scene, **kwargs):
    return Session([harness.binary("console_probe"), scene], **kwargs)


def without_clock(s):
    """Rows 1 to 24, the clock's figures at the start of row 21 blanked: it
    may step between two readings."""
    rows = [s.row_text(row) for row in range(1, 25)]
    rows[20] = " " * 18 + rows[20][18:]
    return rows


def wait_drawn(s, text):
    s.wait_for(lambda s: text in s.text() and s.screen.cursor.hidden)


class Restored:
    def assert_restored(self, s):
        lflag = s.termios_flags()[3]
        self.assertTrue(lflag & termios.ECHO, "echo back on")
        self.assertTrue(lflag & termios.ICANON, "line editing back on")
        self.assertTrue(s.cursor()[2], "cursor shown")
        for mode in (1000, 1003, 1006):
            self.assertFalse(s.mode_set(mode), "mouse reporting %d off" % mode)


class TerminalBack(Restored, unittest.TestCase):

    def test_end_program_keeps_the_screen_and_parks_the_cursor_below_it(self):
        with probe("end") as s:
            wait_drawn(s, "third row")
            s.send("q")
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(s.row_text(1).rstrip(), "first row")
            self.assertEqual(s.row_text(3).rstrip(), "         third row")
            self.assertEqual(s.cursor(), (4, 1, True))
            self.assert_restored(s)

    def test_end_program_switches_mouse_reporting_off(self):
        with probe("mouse") as s:
            s.wait_for(lambda s: s.mode_set(1000))
            s.send("q")
            self.assertEqual(s.wait_exit(), 0)
            self.assert_restored(s)

    def test_signals_restore_the_terminal_then_end_the_program_by_the_signal(self):
        def sent(number):
            return lambda s: s.kill(number)

        # Every signal whose default action ends a process, the faults among
        # them, sent from outside.
        cases = [(signal.Signals(n).name, sent(n), -n) for n in (
            signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
            signal.SIGALRM, signal.SIGPIPE, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
            signal.SIGXFSZ, signal.SIGPWR, signal.SIGSTKFLT, signal.SIGTRAP, signal.SIGSYS,
            signal.SIGIO, signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL)]
        cases.append(("SIGRTMIN", sent(signal.SIGRTMIN), -signal.SIGRTMIN))
        cases.append(("Ctrl-C typed", lambda s: s.send(harness.CTRL_C), -signal.SIGINT))
        for name, deliver, status in cases:
            with self.subTest(name):
                s = GameRun(self).session
                s.wait_for(on_instructions)
                s.send(b"g")
                s.wait_for(lambda s: on_board(s) and s.mode_set(1003) and s.screen.cursor.hidden)
                board = without_clock(s)
                deliver(s)
                self.assertEqual(s.wait_exit(), status)
                self.assert_restored(s)
                attributes = s.screen.cursor.attrs
                self.assertEqual((attributes.fg, attributes.bg), ("default", "default"),
                                 "colours back to the terminal's own")
                # The board stays as it stood, the cursor below its text.
                self.assertEqual(without_clock(s), board)
                self.assertEqual(s.cursor(), (25, 1, True))

    def test_a_hang_up_without_sighup_ends_the_program_as_sighup(self):
        # The program's own session, without the terminal as its controlling
        # one: closing the other end sends it no SIGHUP, its reads fail.
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
        program = subprocess.Popen([harness.binary("console_probe"), "keys"], stdin=slave,
                                   stdout=slave, stderr=slave, start_new_session=True, env=env)
        os.close(slave)
        try:
            select.select([master], [], [], 5.0)
            os.read(master, 65536)
        finally:
            os.close(master)
        self.assertEqual(program.wait(timeout=5), -signal.SIGHUP)

    def test_a_terminal_that_reads_nothing_does_not_hold_off_a_signal(self):
        with probe("keys") as s:
            s.wait_for(lambda s: s.screen.cursor.hidden)
            # Keys whose answers fill the terminal's output, which nobody reads.
            os.set_blocking(s.fd, False)
            end = time.monotonic() + 1.0
            while time.monotonic() < end:
                try:
                    os.write(s.fd, b"a" * 512)
                except BlockingIOError:
                    time.sleep(0.01)
            s.kill(signal.SIGTERM)
            end = time.monotonic() + 3.0
            while s._poll_exit() is None and time.monotonic() < end:
                time.sleep(0.02)
            self.assertEqual(s._poll_exit(), -signal.SIGTERM, "still running, blocked on output")
            os.set_blocking(s.fd, True)
            self.assertTrue(s.termios_flags()[3] & termios.ECHO, "echo back on")

    def test_an_uncaught_exception_restores_the_terminal_before_the_end(self):
        with probe("mouse") as s:
            s.wait_for(lambda s: s.mode_set(1000) and s.screen.cursor.hidden)
            s.send("!")
            self.assertEqual(s.wait_exit(), -signal.SIGABRT)
            self.assert_restored(s)

    def test_stop_gives_the_terminal_back_and_continue_repaints(self):
        with probe("colours") as s:
            wait_drawn(s, "mark")
            s.send(harness.CTRL_Z)
            s.wait_for(lambda s: s.cursor()[2] and s.termios_flags()[3] & termios.ECHO)
            s.send(b"typed while stopped")
            s.wait_for("typed while stopped")
            s.wait_stopped()
            s.kill(signal.SIGCONT)
            s.wait_for(lambda s: "typed while stopped" not in s.text() and
                       s.row_text(1)[:7] == "F0   F1" and
                       s.row_text(3).startswith("\u25ba mark") and s.screen.cursor.hidden)
            # What was typed while stopped and nobody read it is kept, as
            # input typed around a continue must be.
            s.send(b"z")
            s.wait_for(lambda s: s.row_text(22).rstrip() == "key 122 #%d" % (len("typed while stopped") + 1))
            self.assertFalse(s.termios_flags()[3] & termios.ECHO, "raw mode again")

    def test_keys_typed_around_a_continue_are_kept(self):
        with probe("keys") as s:
            s.wait_for(lambda s: s.screen.cursor.hidden)
            for _ in range(30):
                s.send(b"a")
                s.kill(signal.SIGCONT)
            s.wait_for("key 97 #30")


class InheritedSignals(Restored, unittest.TestCase):
    """The signal state a parent leaves the game: the harness's watcher
    stays in the session and puts the game in a foreground process group of
    its own, as a shell with job control does, so that a stop signal is not
    discarded as it would be for an orphaned group."""

    def start_game(self, **session):
        run = GameRun(self, **session)
        s = run.session
        s.wait_for(on_instructions)
        s.send(b"g")
        s.wait_for(lambda s: on_board(s) and s.mode_set(1003) and s.screen.cursor.hidden)
        return run

    def test_signals_from_the_terminal_ignored_by_the_parent_stay_ignored(self):
        cases = [
            ("Ctrl-Z", signal.SIGTSTP, lambda s: s.send(harness.CTRL_Z)),
            ("Ctrl-C", signal.SIGINT, lambda s: s.send(harness.CTRL_C)),
            ("Ctrl-\\", signal.SIGQUIT, lambda s: s.send(b"\x1c")),
            ("SIGHUP", signal.SIGHUP, lambda s: s.kill(signal.SIGHUP)),
        ]
        for name, ignored, deliver in cases:
            with self.subTest(name):
                run = self.start_game(ignored=[ignored])
                s = run.session
                deliver(s)
                # The game goes on reading keys, in its own modes.
                s.send(harness.ESC)
                s.wait_for("Quitting already? (Y/N):")
                self.assertFalse(s.termios_flags()[3] & termios.ECHO, "still in raw mode")
                self.assertTrue(s.mode_set(1003), "still reporting the mouse")
                s.send(b"Y")
                run.expect_exit_0()
                self.assert_restored(s)

    def test_with_sighup_ignored_a_hang_up_ends_the_game_with_status_1(self):
        # As under nohup: the game in a session of its own on a pseudo-
        # terminal, which is its controlling terminal (its hang-up then also
        # sends SIGHUP) or not (then only the reads fail).
        for controlling in (True, False):
            with self.subTest(controlling=controlling):
                master, slave = os.openpty()
                fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

                def set_up():
                    signal.signal(signal.SIGHUP, signal.SIG_IGN)
                    if controlling:
                        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
                env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
                game = subprocess.Popen([harness.binary("quarndellix")], stdin=slave,
                                        stdout=slave, stderr=subprocess.DEVNULL,
                                        start_new_session=True, preexec_fn=set_up, env=env)
                os.close(slave)
                try:
                    output = b""
                    end = time.monotonic() + 5.0
                    while b"<G>ame." not in output and time.monotonic() < end:
                        if select.select([master], [], [], 0.1)[0]:
                            output += os.read(master, 65536)
                    self.assertIn(b"<G>ame.", output, "the instructions")
                finally:
                    os.close(master)
                try:
                    self.assertEqual(game.wait(timeout=5), 1)
                finally:
                    if game.poll() is None:
                        game.kill()
                        game.wait()

    def test_signals_blocked_by_the_parent_are_taken(self):
        blocked = [signal.SIGHUP, signal.SIGINT, signal.SIGTERM, signal.SIGTSTP, signal.SIGWINCH]

        def ended_by(deliver, status):
            def check(run):
                deliver(run.session)
                self.assertEqual(run.session.wait_exit(), status)
                self.assert_restored(run.session)
            return check

        def stops_and_continues(run):
            s = run.session
            s.send(harness.CTRL_Z)
            s.wait_for(lambda s: s.cursor()[2] and s.termios_flags()[3] & termios.ECHO)
            s.wait_stopped()
            s.kill(signal.SIGCONT)
            s.wait_for(lambda s: on_board(s) and s.screen.cursor.hidden and
                       not s.termios_flags()[3] & termios.ECHO)

        def resized(run):
            s = run.session
            s.resize(24, 80)
            s.wait_for("It is 80 x 24 now.")

        cases = [
            ("Ctrl-C", ended_by(lambda s: s.send(harness.CTRL_C), -signal.SIGINT)),
            ("SIGTERM", ended_by(lambda s: s.kill(signal.SIGTERM), -signal.SIGTERM)),
            ("SIGHUP", ended_by(lambda s: s.kill(signal.SIGHUP), -signal.SIGHUP)),
            ("Ctrl-Z", stops_and_continues),
            ("resize", resized),
        ]
        for name, check in cases:
            with self.subTest(name):
                check(self.start_game(blocked=blocked))


class NotATerminal(unittest.TestCase):
    def test_refuses_with_one_line_and_status_1(self):
        master, slave = os.openpty()
        try:
            before = termios.tcgetattr(slave)
            cases = [
                ("no terminal at all", subprocess.DEVNULL, subprocess.PIPE),
                ("output to a pipe", slave, subprocess.PIPE),
            ]
            for name, stdin, stdout in cases:
                with self.subTest(name):
                    done = subprocess.run([harness.binary("console_probe"), "keys"], stdin=stdin,
                                          stdout=stdout, stderr=subprocess.PIPE, timeout=10)
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stdout, b"")
                    lines = done.stderr.decode().splitlines()
                    self.assertEqual(len(lines), 1, done.stderr)
                    self.assertIn("80x25", lines[0])
                    self.assertIn("terminal", lines[0])
            self.assertEqual(termios.tcgetattr(slave), before, "the terminal was not touched")
        finally:
            os.close(master)
            os.close(slave)


class TooSmall(Restored, unittest.TestCase):
    def test_notice_discards_keys_and_the_screen_comes_back_when_large_enough(self):
        with probe("colours", rows=20, cols=60) as s:
            s.wait_for(lambda s: [s.row_text(r).rstrip() for r in range(1, 6)] == [
                "Please make the window at least 80 x 25.", "It is 60 x 20 now.",
                "To get 25 rows, make the window taller or, in tmux, turn its",
                "status line off.", "Press ESC to leave."])
            s.send(b"a")
            s.pump(0.2)
            s.resize(25, 80)

            def screen_back(s):
                self.assertTrue(s.row_text(3).startswith("\u25ba mark"))
                self.assertTrue(s.row_text(4).startswith("\u00e9 \u00bd"))
                self.assertTrue(s.screen.cursor.hidden)
                self.assertNotIn("at least", s.text())
                self.assertEqual(s.row_text(22).strip(), "", "the key typed under the notice is gone")
            s.expect(screen_back)
            s.send(b"b")
            s.wait_for("key 98 #1")

    def test_the_size_request_asks_to_grow_and_never_to_shrink(self):
        for rows, cols, request in ((24, 120, b"\x1b[8;25;120t"), (30, 79, b"\x1b[8;30;80t")):
            with self.subTest(size="%dx%d" % (cols, rows)):
                run = GameRun(self, rows=rows, cols=cols)
                s = run.session
                s.wait_for("It is %d x %d now." % (cols, rows))
                self.assertEqual(re.findall(rb"\x1b\[8;[0-9;]*t", s.raw_output), [request])

    def test_esc_leaves_from_the_notice_which_fits_the_terminal(self):
        cases = [
            (24, 80, ["Please make the window at least 80 x 25.", "It is 80 x 24 now.",
                      "To get 25 rows, make the window taller or, in tmux, turn its status "
                      "line off.", "Press ESC to leave."]),
            (4, 20, ["Please make the", "window at least", "80 x 25.", "Press ESC to leave."]),
        ]
        for rows, cols, lines in cases:
            with self.subTest(size="%dx%d" % (cols, rows)):
                run = GameRun(self, rows=rows, cols=cols)
                s = run.session
                s.wait_for(lambda s: [s.row_text(r).rstrip() for r in range(1, rows + 1)] ==
                           lines + [""] * (rows - len(lines)))
                s.send(b"x")
                s.send(harness.ESC)
                run.expect_exit_0()
                self.assert_restored(s)
                self.assertIn("Press ESC to leave.", s.text())
                self.assertEqual(s.cursor()[:2], (min(len(lines) + 1, rows), 1))

    def test_shrinking_shows_the_notice(self):
        with probe("colours") as s:
            wait_drawn(s, "mark")
            s.resize(24, 80)
            s.wait_for("It is 80 x 24 now.")
            s.resize(25, 80)
            s.wait_for(lambda s: s.row_text(3).startswith("\u25ba mark") and
                       "at least" not in s.text())


if __name__ == "__main__":
    unittest.main()
