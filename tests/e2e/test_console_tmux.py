"""The console inside tmux, a second real terminal emulator: tmux reads the
program's output into its own screen, which capture-pane gives back (its
colours re-encoded by tmux, then read with the harness's screen reader), and
tmux's send-keys types keys the way tmux encodes them for its panes."""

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

    def tearDown(self):
        subprocess.run(self.tmux("kill-server"), env=self.env, stderr=subprocess.DEVNULL)

    def tmux(self, *args):
        return ["tmux", "-u", "-L", self.socket, "-f", "/dev/null"] + list(args)

    def start(self, scene):
        command = "env LC_ALL=C.UTF-8 %s %s" % (harness.binary("console_probe"), scene)
        subprocess.run(self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "t", command),
                       env=self.env, check=True)

    def screen(self):
        """The pane as tmux holds it, in a screen reader of 80x25."""
        out = subprocess.run(self.tmux("capture-pane", "-t", "t", "-p", "-e"), env=self.env,
                             check=True, capture_output=True).stdout
        screen = harness._Screen(80, 25)
        stream = pyte.ByteStream(screen)
        # Each line's attributes carry on from the end of the line before.
        for i, line in enumerate(out.split(b"\n")[:25]):
            stream.feed(b"\x1b[%dH" % (i + 1) + line)
        return screen

    def cursor_hidden(self):
        out = subprocess.run(self.tmux("display", "-p", "-t", "t", "#{cursor_flag}"),
                             env=self.env, check=True, capture_output=True).stdout
        return out.strip() == b"0"

    def wait_for(self, predicate, what):
        end = time.monotonic() + 5
        while True:
            screen = self.screen()
            if predicate(screen):
                return screen
            if time.monotonic() > end:
                self.fail("timed out waiting for %s; pane:\n%s" % (what, "\n".join(screen.display)))
            time.sleep(0.02)

    def test_colours_and_glyphs(self):
        self.start("colours")
        screen = self.wait_for(lambda s: "mark" in s.display[2], "the colours scene")

        def cell(row, col):
            char = screen.buffer[row - 1][col - 1]
            return char.data, harness._pc_colour(char.fg), harness._pc_colour(char.bg)

        for fg in range(16):
            self.assertEqual(cell(1, 1 + fg * 5)[:2], ("F", fg), "foreground %d" % fg)
        for bg in range(8):
            self.assertEqual(cell(2, 1 + bg * 5), ("B", 15, bg), "background %d" % bg)
        self.assertEqual(cell(3, 1)[0], "\u25ba")
        self.assertEqual(screen.display[3].rstrip(), "é ½ ╔═╗ ░▒▓ █")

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
        self.wait_for(lambda s: self.cursor_hidden(), "the keys scene")
        for count, (name, codes) in enumerate(cases, start=1):
            subprocess.run(self.tmux("send-keys", "-t", "t", name), env=self.env, check=True)
            line = "key %s #%d" % (" ".join(str(c) for c in codes), count)
            self.wait_for(lambda s: s.display[21].startswith(line), "%s to give %s" % (name, line))


if __name__ == "__main__":
    unittest.main()
