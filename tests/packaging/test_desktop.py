"""The game started as a desktop menu starts it: the desktop entry's command
line in a real xterm of 80x24 (the size a terminal opened from a menu
usually has) on a virtual X server (Xvfb).

xterm runs a small wrapper that notes xterm's pseudo-terminal and runs the
command under script(1), which keeps a copy of everything the game writes to
the terminal and passes xterm's size changes on to the game. The terminal's
size is read from xterm's pseudo-terminal (as stty does) and its screen from
the copy, through pyte at that size. With xterm's allowWindowOps on, the game
asks xterm to become 80x25 and comes up on the instructions screen; with it
off, xterm stays 80x24 and the game shows its too-small notice."""

import configparser
import fcntl
import os
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import pyte

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DESKTOP_ENTRY = os.path.join(SOURCE, "packaging", "quarndellix.desktop")


def game_binary():
    bin_dir = os.environ.get("QUARNDELLIX_BIN_DIR")
    if not bin_dir:
        raise RuntimeError("QUARNDELLIX_BIN_DIR is not set: point it at the build directory")
    path = os.path.join(bin_dir, "src", "quarndellix")
    if not os.access(path, os.X_OK):
        raise RuntimeError("no game at %s: build it first" % path)
    return path


def desktop_command():
    """The entry's Exec line as argv, with the built game for the installed
    one; Terminal=true says it runs in a terminal emulator."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(DESKTOP_ENTRY)
    desktop = entry["Desktop Entry"]
    if desktop.get("Terminal") != "true":
        raise AssertionError("the desktop entry does not ask for a terminal")
    argv = shlex.split(desktop["Exec"])
    # Field codes (%f, %u...) stand for files the menu passes: none here.
    argv = [arg for arg in argv if not (len(arg) == 2 and arg[0] == "%")]
    if argv[0] != "quarndellix":
        raise AssertionError("Exec starts %r, not the game" % argv[0])
    return [game_binary()] + argv[1:]


def terminal_size(tty_path):
    """(rows, columns) of a terminal, as `stty size` reads them."""
    fd = os.open(tty_path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        rows, columns, _, _ = struct.unpack(
            "HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))
    finally:
        os.close(fd)
    return rows, columns


def screen_text(typescript_path, rows, columns):
    """The lines a terminal of that size shows after the bytes written so far."""
    screen = pyte.Screen(columns, rows)
    stream = pyte.ByteStream(screen)
    with open(typescript_path, "rb") as f:
        stream.feed(f.read())
    return [line.rstrip() for line in screen.display]


def living_parents():
    """{pid: parent pid} of every process that has not ended."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry, "rb") as f:
                    stat = f.read()
            except OSError:
                continue
            fields = stat[stat.rindex(b")") + 2:].split()
            if fields[0] not in (b"Z", b"X"):
                parents[int(entry)] = int(fields[1])
    return parents


def process_tree(root):
    """root and the processes below it, whatever session they are in."""
    parents = living_parents()
    tree = [root]
    for pid in tree:
        tree += [child for child, parent in parents.items() if parent == pid]
    return tree


def wait_gone(pids, seconds=10):
    """Waits until none of pids is running; then kills what is left."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        left = set(pids) & set(living_parents())
        if not left:
            return
        time.sleep(0.05)
    for pid in left:
        os.kill(pid, signal.SIGKILL)
    raise AssertionError("still running %d s after SIGTERM: %s" % (seconds, sorted(left)))


class VirtualDisplay:
    """An Xvfb server on a display number it picks itself."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


class DesktopStartTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for program in ("Xvfb", "xterm", "script"):
            if shutil.which(program) is None:
                raise RuntimeError("%s is not installed (scripts/setup-deps test)" % program)
        cls.command = desktop_command()
        cls.xvfb = VirtualDisplay().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.__exit__(None, None, None)

    def start_in_xterm(self, allow_window_ops):
        """Starts xterm at 80x24 with the entry's command; returns the folder
        where the wrapper leaves the tty's name and the typescript."""
        work = tempfile.mkdtemp(prefix="quarndellix-desktop-")
        self.addCleanup(shutil.rmtree, work, True)
        wrapper = os.path.join(work, "wrapper")
        with open(wrapper, "w") as f:
            # xterm's first size, noted before the game can change it;
            # the name of its terminal last, as the sign that all is noted.
            f.write("#!/bin/sh\n"
                    "cd %s || exit 1\n"
                    "stty size > first-size\n"
                    "tty > tty.new && mv tty.new tty\n"
                    "exec script --quiet --flush --return --command %s typescript\n" % (
                        shlex.quote(work), shlex.quote(shlex.join(self.command))))
        os.chmod(wrapper, 0o755)
        env = dict(os.environ, DISPLAY=self.xvfb.display, SHELL="/bin/sh", LANG="C.UTF-8",
                   LC_ALL="C.UTF-8")
        xterm = subprocess.Popen(
            ["xterm", "-geometry", "80x24",
             "-xrm", "XTerm*allowWindowOps: %s" % ("true" if allow_window_ops else "false"),
             "-e", wrapper],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

        def stop():
            # xterm's own group would miss script and the game: each runs in
            # a session of its own. So every process under xterm, by its id.
            tree = process_tree(xterm.pid)
            for pid in tree:
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            xterm.wait(timeout=10)
            wait_gone(tree)
        self.addCleanup(stop)
        tty_file = os.path.join(work, "tty")
        deadline = time.monotonic() + 20
        while not os.path.exists(tty_file):
            if xterm.poll() is not None:
                self.fail("xterm ended with status %d before the game started" % xterm.returncode)
            if time.monotonic() > deadline:
                self.fail("xterm did not start the wrapper")
            time.sleep(0.05)
        with open(tty_file) as f:
            tty = f.read().strip()
        with open(os.path.join(work, "first-size")) as f:
            first_size = tuple(int(n) for n in f.read().split())
        return tty, os.path.join(work, "typescript"), first_size

    def wait_for(self, tty, typescript, seeing, seconds=15):
        """Polls the terminal's size and screen until seeing(rows, columns,
        lines) holds or time runs out; returns the last ones read."""
        deadline = time.monotonic() + seconds
        while True:
            rows, columns = terminal_size(tty)
            lines = screen_text(typescript, rows, columns) if os.path.exists(typescript) else []
            if seeing(rows, columns, lines) or time.monotonic() > deadline:
                return rows, columns, lines
            time.sleep(0.1)

    def test_with_window_ops_the_game_grows_xterm_to_80x25_and_shows_the_instructions(self):
        tty, typescript, first_size = self.start_in_xterm(allow_window_ops=True)
        self.assertEqual(first_size, (24, 80), "xterm did not start at 80x24")

        def instructions(rows, columns, lines):
            text = "\n".join(lines)
            return (rows, columns) == (25, 80) and "When ready, press" in text
        rows, columns, lines = self.wait_for(tty, typescript, instructions)
        text = "\n".join(lines)
        self.assertEqual((columns, rows), (80, 25), "xterm is %dx%d:\n%s" % (columns, rows, text))
        self.assertIn("QUARNDELLIX", lines[0], text)
        self.assertIn("When ready, press <O>ption change, <R>eview or <G>ame.", text)
        self.assertNotIn("Please make the window", text)

    def test_without_window_ops_xterm_stays_80x24_and_the_game_shows_the_notice(self):
        tty, typescript, first_size = self.start_in_xterm(allow_window_ops=False)
        self.assertEqual(first_size, (24, 80), "xterm did not start at 80x24")

        def notice(rows, columns, lines):
            return "It is %d x %d now." % (columns, rows) in "\n".join(lines)
        rows, columns, lines = self.wait_for(tty, typescript, notice)
        # A request the terminal refused leaves it as it was, for good.
        time.sleep(1.0)
        rows, columns, lines = self.wait_for(tty, typescript, notice, seconds=0)
        text = "\n".join(lines)
        self.assertEqual((columns, rows), (80, 24), text)
        self.assertEqual(lines[:4], [
            "Please make the window at least 80 x 25.", "It is 80 x 24 now.",
            "To get 25 rows, make the window taller or, in tmux, turn its status line off.",
            "Press ESC to leave."], text)
        self.assertNotIn("When ready, press", text)


if __name__ == "__main__":
    unittest.main()
