"""The terminal handed back in order: at the end, on signals, on a stop and
continue; the refusal to run without a terminal; the too-small notice."""

import os
import signal
import subprocess
import termios
import unittest

import harness
from harness import Session


def probe(scene, **kwargs):
    return Session([harness.binary("console_probe"), scene], **kwargs)


def wait_drawn(s, text):
    s.wait_for(lambda s: text in s.text() and s.screen.cursor.hidden)


class TerminalBack(unittest.TestCase):
    def assert_restored(self, s):
        lflag = s.termios_flags()[3]
        self.assertTrue(lflag & termios.ECHO, "echo back on")
        self.assertTrue(lflag & termios.ICANON, "line editing back on")
        self.assertTrue(s.cursor()[2], "cursor shown")
        for mode in (1000, 1003, 1006):
            self.assertFalse(s.mode_set(mode), "mouse reporting %d off" % mode)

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
        cases = [
            ("SIGTERM", lambda s: s.kill(signal.SIGTERM), -signal.SIGTERM),
            ("SIGHUP", lambda s: s.kill(signal.SIGHUP), -signal.SIGHUP),
            ("SIGQUIT", lambda s: s.kill(signal.SIGQUIT), -signal.SIGQUIT),
            ("Ctrl-C typed", lambda s: s.send(harness.CTRL_C), -signal.SIGINT),
        ]
        for name, deliver, status in cases:
            with self.subTest(name), probe("mouse") as s:
                s.wait_for(lambda s: s.mode_set(1000) and s.screen.cursor.hidden)
                deliver(s)
                self.assertEqual(s.wait_exit(), status)
                self.assert_restored(s)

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
            s.kill(signal.SIGCONT)
            s.wait_for(lambda s: "typed while stopped" not in s.text() and
                       s.row_text(3).startswith("\u25ba mark") and s.screen.cursor.hidden)
            self.assertEqual(s.row_text(1)[:7], "F0   F1")
            s.send(b"z")
            s.wait_for("key 122 #1")
            self.assertFalse(s.termios_flags()[3] & termios.ECHO, "raw mode again")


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


class TooSmall(unittest.TestCase):
    def test_notice_discards_keys_and_the_screen_comes_back_when_large_enough(self):
        with probe("colours", rows=20, cols=60) as s:
            s.wait_for("at least 80 x 25")
            self.assertIn("60 x 20", s.text())
            s.send(b"a")
            s.pump(0.2)
            s.resize(25, 80)
            s.wait_for(lambda s: s.row_text(3).startswith("\u25ba mark"))
            self.assertNotIn("at least", s.text())
            self.assertEqual(s.row_text(22).strip(), "", "the key typed under the notice is gone")
            s.send(b"b")
            s.wait_for("key 98 #1")

    def test_shrinking_shows_the_notice(self):
        with probe("colours") as s:
            wait_drawn(s, "mark")
            s.resize(24, 80)
            s.wait_for("at least 80 x 25")
            s.resize(25, 80)
            s.wait_for(lambda s: s.row_text(3).startswith("\u25ba mark"))


if __name__ == "__main__":
    unittest.main()
