"""The console inside tmux, a second real terminal emulator: tmux reads the
program's output into its own screen, which capture-pane gives back (its
colours re-encoded by tmux, then read with the harness's screen reader), and
tmux's send-keys types keys the way tmux encodes them for its panes. Each
reading takes the pane and its cursor in one tmux command, and a test reads
until both show the whole state it checks: tmux may be halfway through the
program's output."""

import os
import shutil
import subprocess
import time
import unittest

import pyte

import harness
import keys


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class InTmux(unittest.TestCase):
    def setUp(self):
        self.socket = "quarndellix-test-%d-%d" % (os.getpid(), id(self))
        self.env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
        self.server_pid = None

    def tearDown(self):
        subprocess.run(self.tmux("kill-server"), env=self.env, stderr=subprocess.DEVNULL)
        # The server outlives its client's answer for a moment: gone only
        # once /proc says so (or shows it dead, awaiting its reaper). It may
        # go between the open and the read, which then finds no process.
        deadline = time.monotonic() + 10
        while self.server_pid and time.monotonic() < deadline:
            try:
                with open("/proc/%d/stat" % self.server_pid, "rb") as f:
                    stat = f.read()
            except (FileNotFoundError, ProcessLookupError):
                return
            if stat[stat.rindex(b")") + 2:][:1] in (b"Z", b"X"):
                return
            time.sleep(0.02)
        if self.server_pid:
            self.fail("the tmux server %d did not end" % self.server_pid)

    def tmux(self, *args):
        return ["tmux", "-u", "-L", self.socket, "-f", "/dev/null"] + list(args)

    def start(self, scene):
        command = "env LC_ALL=C.UTF-8 %s %s" % (harness.binary("console_probe"), scene)
        subprocess.run(self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "t", command),
                       env=self.env, check=True)
        self.server_pid = int(subprocess.run(
            self.tmux("display", "-p", "-t", "t", "#{pid}"), env=self.env, check=True,
            capture_output=True).stdout)

    def pane(self):
        """The pane as tmux holds it, in a screen reader of 80x25, and its
        cursor (row, column, shown), both from one command."""
        out = subprocess.run(
            self.tmux("capture-pane", "-t", "t", "-p", "-e", ";",
                      "display", "-p", "-t", "t", "#{cursor_y} #{cursor_x} #{cursor_flag}"),
            env=self.env, check=True, capture_output=True).stdout
        lines = out.rstrip(b"\n").split(b"\n")
        y, x, shown = (int(n) for n in lines[-1].split())
        screen = harness._Screen(80, 25)
        stream = pyte.ByteStream(screen)
        # Each line's attributes carry on from the end of the line before.
        for i, line in enumerate(lines[:-1][:25]):
            stream.feed(b"\x1b[%dH" % (i + 1) + line)
        return screen, (y + 1, x + 1, shown == 1)

    def expect(self, check, what):
        """Reads the pane until check(screen, cursor) runs through without
        an AssertionError."""
        end = time.monotonic() + 5
        while True:
            screen, cursor = self.pane()
            try:
                check(screen, cursor)
                return
            except AssertionError as error:
                if time.monotonic() > end:
                    self.fail("timed out waiting for %s: %s; pane:\n%s\ncursor %r" % (
                        what, error, "\n".join(screen.display), cursor))
            time.sleep(0.02)

    def test_colours_and_glyphs(self):
        self.start("colours")

        def colours_scene(screen, cursor):
            def cell(row, col):
                char = screen.buffer[row - 1][col - 1]
                return char.data, harness._pc_colour(char.fg), harness._pc_colour(char.bg)

            for fg in range(16):
                self.assertEqual(cell(1, 1 + fg * 5)[:2], ("F", fg), "foreground %d" % fg)
            for bg in range(8):
                self.assertEqual(cell(2, 1 + bg * 5), ("B", 15, bg), "background %d" % bg)
            self.assertEqual(cell(3, 1)[0], "\u25ba")
            self.assertEqual(screen.display[3].rstrip(), "é ½ ╔═╗ ░▒▓ █")
            self.assertFalse(cursor[2], "the cursor is hidden")
        self.expect(colours_scene, "the colours scene")

    def test_keys_as_tmux_sends_them(self):
        cases = [
            ("Up", keys.special("Up")),
            ("Down", keys.special("Down")),
            ("Left", keys.special("Left")),
            ("Right", keys.special("Right")),
            ("Home", keys.special("Home")),
            ("End", keys.special("End")),
            ("PPage", keys.special("PageUp")),
            ("NPage", keys.special("PageDown")),
            ("IC", keys.special("Insert")),
            ("DC", keys.special("Delete")),
            ("F1", keys.special("F1")),
            ("F4", keys.special("F1", 3)),
            ("F5", keys.special("F1", 4)),
            ("F10", keys.special("F10")),
            ("F11", keys.special("F11")),
            ("F12", keys.special("F12")),
            ("C-Up", keys.special("CtrlUp")),
            ("M-Left", keys.special("AltLeft")),
            ("BTab", keys.special("BackTab")),
            ("BSpace", [keys.CHAR["backspace"]]),
            ("Enter", [keys.CHAR["enter"]]),
            ("Tab", [keys.CHAR["tab"]]),
            ("Space", [keys.CHAR["space"]]),
            ("Escape", [keys.CHAR["escape"]]),
            ("é", [130]),
        ]
        self.start("keys")
        self.expect(lambda screen, cursor: self.assertFalse(cursor[2]), "the keys scene")
        for count, (name, codes) in enumerate(cases, start=1):
            subprocess.run(self.tmux("send-keys", "-t", "t", name), env=self.env, check=True)
            line = "key %s #%d" % (" ".join(str(c) for c in codes), count)
            self.expect(lambda screen, cursor: self.assertEqual(screen.display[21].rstrip(), line),
                        "%s to give %s" % (name, line))


if __name__ == "__main__":
    unittest.main()
