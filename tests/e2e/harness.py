"""Runs a real program in a pseudo-terminal and reads its screen back through
pyte, a terminal emulator we did not write.

Rows and columns are 1-based, as on the program's screen. Colours come back
as PC colour numbers: foreground 0-15, background 0-7 (black, blue, green,
cyan, red, magenta, brown, light grey; 8-15 the bright ones), or None for the
terminal's default colour.

The program runs in a process group of its own that is the terminal's
foreground group, under a small watcher process in the same session, as under
an interactive shell: so Ctrl-Z really stops it (the kernel ignores stop
signals for a group with no parent in its session) and signals typed on the
terminal reach only the program.

A frame reaches the terminal in as many pieces as the pseudo-terminal cuts it
into, so a test waits for the whole state it checks (expect), never for the
first sign of it. QUARNDELLIX_E2E_SPLIT=<seed> shows what a test would see
when it does not: between the program and the emulator, every chunk read is
cut in two at a place drawn from a generator seeded with <seed>, and its tail
reaches the emulator 50-200 ms later, nothing more being read meanwhile, as
through a slow relay.
"""

import errno
import fcntl
import os
import pty
import random
import resource
import select
import signal
import struct
import termios
import time
from collections import namedtuple

import pyte
from wcwidth import wcwidth

Cell = namedtuple("Cell", "char fg bg")

# Keys as a terminal sends them (normal cursor mode).
UP = b"\x1b[A"
DOWN = b"\x1b[B"
RIGHT = b"\x1b[C"
LEFT = b"\x1b[D"
HOME = b"\x1b[H"
END = b"\x1b[F"
PGUP = b"\x1b[5~"
PGDN = b"\x1b[6~"
INS = b"\x1b[2~"
DEL = b"\x1b[3~"
ESC = b"\x1b"
ENTER = b"\r"
TAB = b"\t"
BACKSPACE = b"\x7f"
SPACE = b" "
CTRL_C = b"\x03"
CTRL_Z = b"\x1a"
F1, F2, F3, F4 = b"\x1bOP", b"\x1bOQ", b"\x1bOR", b"\x1bOS"
F5 = b"\x1b[15~"
F6, F7, F8, F9, F10 = (b"\x1b[%d~" % n for n in (17, 18, 19, 20, 21))
F11 = b"\x1b[23~"
F12 = b"\x1b[24~"
# The application-mode cursor keys, as xterm sends them after smkx.
UP_APP, DOWN_APP, RIGHT_APP, LEFT_APP = b"\x1bOA", b"\x1bOB", b"\x1bOC", b"\x1bOD"


# The seed of the frame-splitting relay, or "" for none.
SPLIT = os.environ.get("QUARNDELLIX_E2E_SPLIT", "")
SPLIT_DELAY = (0.05, 0.2)  # s, the tail's delay
_sessions_started = 0


def mouse_sgr(button, col, row, press=True, motion=False):
    """An SGR (1006) mouse report: button 0 left, 1 middle, 2 right, 3 none
    (for motion), 64/65 wheel; 1-based cell."""
    code = button + (32 if motion else 0)
    return b"\x1b[<%d;%d;%d%s" % (code, col, row, b"M" if press else b"m")


def mouse_x10(button, col, row):
    """A legacy X10 mouse report; button 3 is a release."""
    return b"\x1b[M" + bytes([32 + button, 32 + col, 32 + row])


def binary(name):
    """The path of a built program: the game ("quarndellix") or a probe."""
    bin_dir = os.environ.get("QUARNDELLIX_BIN_DIR")
    if not bin_dir:
        raise RuntimeError("QUARNDELLIX_BIN_DIR is not set: point it at the build directory")
    if name == "quarndellix":
        path = os.path.join(bin_dir, "src", "quarndellix")
    else:
        path = os.path.join(bin_dir, "probes", name)
    if not os.access(path, os.X_OK):
        raise RuntimeError("not built: " + path)
    return path


# pyte's colour names, in PC order.
_PC_ORDER = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]
_AIXTERM_FG = {90 + i: name for i, name in enumerate(
    ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"])}
_AIXTERM_BG = {code + 10: name for code, name in _AIXTERM_FG.items()}


class _Screen(pyte.Screen):
    """pyte's screen, except that the bright colours 90-97 and 100-107 are
    colours of their own (pyte turns them into bold, which then sticks), and
    CAN and SUB outside a sequence do nothing, as in xterm, VTE and tmux
    (pyte draws them as characters)."""

    def draw(self, data):
        super().draw(data.replace("\x18", "").replace("\x1a", ""))

    def select_graphic_rendition(self, *attrs):
        pending = []
        for attr in attrs:
            if attr in _AIXTERM_FG or attr in _AIXTERM_BG:
                if pending:
                    super().select_graphic_rendition(*pending)
                    pending = []
                key = "fg" if attr in _AIXTERM_FG else "bg"
                name = (_AIXTERM_FG if key == "fg" else _AIXTERM_BG)[attr]
                self.cursor.attrs = self.cursor.attrs._replace(**{key: "bright" + name})
            else:
                pending.append(attr)
        if pending or not attrs:
            super().select_graphic_rendition(*pending)


class _LinuxConsoleScreen(_Screen):
    """The same, with the Linux console's rule for the bright colours:
    90-97 set a colour and the console's intensity bit, which 30-37 leave
    as it is and only 22 (or a reset) clears, so that a normal colour
    written after a bright one shows bright. pyte knows no such bit."""

    _intense = False

    def select_graphic_rendition(self, *attrs):
        for attr in attrs or (0,):
            super().select_graphic_rendition(attr)
            if attr == 22:
                self._intense = False
                fg = self.cursor.attrs.fg
                if fg.startswith("bright"):
                    self.cursor.attrs = self.cursor.attrs._replace(fg=fg[len("bright"):])
            elif attr == 0:
                self._intense = False
            elif attr in _AIXTERM_FG:
                self._intense = True
            elif 30 <= attr <= 37 and self._intense:
                fg = self.cursor.attrs.fg
                self.cursor.attrs = self.cursor.attrs._replace(fg="bright" + fg)


def _pc_colour(name):
    if name == "default":
        return None
    bright = name.startswith("bright")
    base = name[len("bright"):] if bright else name
    if base not in _PC_ORDER:
        return name  # a colour outside the PC palette: shown as pyte names it
    return _PC_ORDER.index(base) + (8 if bright else 0)


def _watch(pid_pipe, argv, env, rows, cols, ignored, blocked):
    """The watcher, in the child of pty.fork: starts the program in its own
    foreground process group, with the signals `ignored` ignored and those
    `blocked` blocked, then ends as the program ends."""
    try:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        # Death by SIGQUIT or SIGABRT leaves no core file in the test tree.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        child = os.fork()
        if child == 0:
            os.setpgid(0, 0)
            signal.signal(signal.SIGTTOU, signal.SIG_IGN)
            os.tcsetpgrp(0, os.getpid())
            signal.signal(signal.SIGTTOU, signal.SIG_DFL)
            for sig in ignored:
                signal.signal(sig, signal.SIG_IGN)
            signal.pthread_sigmask(signal.SIG_BLOCK, blocked)
            os.execve(argv[0], argv, env)
        os.write(pid_pipe, str(child).encode() + b"\n")
        os.close(pid_pipe)
        while True:
            _, status = os.waitpid(child, os.WUNTRACED)
            if os.WIFSTOPPED(status):
                continue
            break
        if os.WIFSIGNALED(status):
            sig = os.WTERMSIG(status)
            signal.signal(sig, signal.SIG_DFL)
            os.kill(os.getpid(), sig)
        os._exit(os.WEXITSTATUS(status))
    except BaseException:  # nothing of the test runner may go on in this process
        os._exit(127)


class Session:
    """A program running in a pseudo-terminal of rows x cols."""

    def __init__(self, argv, rows=25, cols=80, env=None, ignored=(), blocked=(),
                 linux_console=False):
        """argv: the program's path and arguments. env: variables to set over
        the defaults (TERM=xterm-256color, LC_ALL=C.UTF-8); a value of None
        removes that variable. ignored, blocked: signals the program starts
        with ignored, or blocked, as a parent may leave them. linux_console:
        the screen takes the colours as the Linux console does (TERM=linux)."""
        full_env = dict(os.environ)
        full_env.update({"TERM": "linux" if linux_console else "xterm-256color",
                         "LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"})
        for key, value in (env or {}).items():
            if value is None:
                full_env.pop(key, None)
            else:
                full_env[key] = value
        self.rows, self.cols = rows, cols
        self.screen = (_LinuxConsoleScreen if linux_console else _Screen)(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw_output = b""
        self._status = None
        self._output_ended = False
        self._late = None  # (when, bytes): the tail of a split chunk
        global _sessions_started
        _sessions_started += 1
        # One generator a session, so that its cuts do not depend on the
        # tests that ran before it.
        self._splitter = random.Random("%s/%d" % (SPLIT, _sessions_started)) if SPLIT else None
        read_end, write_end = os.pipe()
        self._watcher, self.fd = pty.fork()
        if self._watcher == 0:
            os.close(read_end)
            _watch(write_end, [str(a) for a in argv], full_env, rows, cols, ignored, blocked)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pid_pipe:
            line = pid_pipe.readline()
        if not line:
            raise RuntimeError("the program did not start: %r" % (argv,))
        self.pid = int(line)

    # -- input and output ----------------------------------------------------

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        os.write(self.fd, data)

    def _feed(self, data):
        self.raw_output += data
        self.stream.feed(data)

    def _split(self, data):
        """Feeds the head of a chunk now and keeps its tail for later. Half
        the cuts fall in the last 16 bytes, where a frame puts the cursor."""
        rng = self._splitter
        if len(data) < 2:
            cut = 0
        elif rng.random() < 0.5:
            cut = rng.randint(max(1, len(data) - 16), len(data) - 1)
        else:
            cut = rng.randint(1, len(data) - 1)
        self._feed(data[:cut])
        self._late = (time.monotonic() + rng.uniform(*SPLIT_DELAY), data[cut:])

    def _read_once(self, timeout):
        """Takes in what the program wrote, waiting up to timeout seconds
        for it; whether anything reached the screen."""
        if self._late:
            when, tail = self._late
            wait = when - time.monotonic()
            if wait > timeout:
                time.sleep(max(timeout, 0))
                return False
            time.sleep(max(wait, 0))
            self._late = None
            self._feed(tail)
            return True
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError as error:
            if error.errno == errno.EIO:  # every slave end closed
                self._output_ended = True
                time.sleep(min(timeout, 0.01))
                return False
            raise
        if not data:
            return False
        if self._splitter:
            self._split(data)
        else:
            self._feed(data)
        return True

    def pump(self, duration):
        """Reads output for this many seconds."""
        end = time.monotonic() + duration
        while True:
            left = end - time.monotonic()
            if left <= 0:
                break
            self._read_once(left)

    def wait_for(self, predicate_or_text, timeout=5.0):
        """Reads output until predicate(session) holds or the text is on the
        screen; fails with a dump of the screen after timeout seconds. What
        is checked afterwards must be part of the condition: see expect."""
        if callable(predicate_or_text):
            check = predicate_or_text
            what = getattr(predicate_or_text, "__name__", "condition")
        else:
            check = lambda s: predicate_or_text in s.text()
            what = repr(predicate_or_text)
        end = time.monotonic() + timeout
        while True:
            if check(self):
                return
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, self.dump()))
            self._read_once(min(left, 0.05))

    def expect(self, check, timeout=5.0):
        """Reads output until check(session) runs through without an
        AssertionError, that is until every assertion in it holds on one
        screen; after timeout seconds, fails with the last assertion's
        message and the screen. A LookupError or ValueError counts as a
        failed assertion: a screen being rewritten may not parse. (No
        subTest inside check: it records a failure instead of raising it.)"""
        end = time.monotonic() + timeout
        while True:
            try:
                check(self)
                return
            except (AssertionError, LookupError, ValueError) as error:
                failure = error
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError("%s\nscreen:\n%s" % (failure, self.dump())) from None
            self._read_once(min(left, 0.05))

    # -- the screen -----------------------------------------------------------

    def row_text(self, row):
        """Row `row` (1-based) as a string of cols characters, as pyte's
        display renders it (the cell after a wide character left out), one
        row only: the tests read the board slot by slot many times a frame."""
        line = self.screen.buffer[row - 1]
        chars, after_wide = [], False
        for x in range(self.cols):
            if after_wide:
                after_wide = False
                continue
            char = line[x].data
            after_wide = wcwidth(char[0]) == 2
            chars.append(char)
        return "".join(chars).ljust(self.cols)[: self.cols]

    def text(self):
        return "\n".join(self.row_text(r) for r in range(1, self.rows + 1))

    def cell(self, row, col):
        char = self.screen.buffer[row - 1][col - 1]
        return Cell(char.data, _pc_colour(char.fg), _pc_colour(char.bg))

    def cursor(self):
        """(row, col, visible), 1-based; col is at most cols."""
        c = self.screen.cursor
        return (c.y + 1, min(c.x + 1, self.cols), not c.hidden)

    def mode_set(self, private_mode):
        """Whether a DEC private mode (like 1000 for mouse reporting) is on."""
        return (private_mode << 5) in self.screen.mode

    def dump(self):
        r, c, visible = self.cursor()
        lines = ["%2d|%s|" % (i, self.row_text(i)) for i in range(1, self.rows + 1)]
        lines.append("cursor %d,%d %s" % (r, c, "shown" if visible else "hidden"))
        return "\n".join(lines)

    def termios_flags(self):
        """The terminal's modes as the program left them (iflag, oflag, cflag,
        lflag), read from the master side."""
        attrs = termios.tcgetattr(self.fd)
        return attrs[0], attrs[1], attrs[2], attrs[3]

    # -- the process ----------------------------------------------------------

    def resize(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.screen.resize(rows, cols)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def kill(self, sig):
        """Sends a signal to the program."""
        os.kill(self.pid, sig)

    def wait_stopped(self, timeout=5.0):
        """Waits until the program is stopped (by a stop signal), not only
        about to stop: a SIGCONT sent before the stop itself would be lost."""
        end = time.monotonic() + timeout
        while True:
            with open("/proc/%d/stat" % self.pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            if state == "T":
                return
            if time.monotonic() > end:
                raise AssertionError("the program did not stop; screen:\n" + self.dump())
            self._read_once(0.02)

    def _poll_exit(self):
        if self._status is None:
            pid, status = os.waitpid(self._watcher, os.WNOHANG)
            if pid:
                self._status = -os.WTERMSIG(status) if os.WIFSIGNALED(status) else \
                    os.WEXITSTATUS(status)
        return self._status

    def wait_exit(self, timeout=5.0):
        """The program's exit status, negative for death by a signal."""
        end = time.monotonic() + timeout
        while self._poll_exit() is None:
            if time.monotonic() > end:
                raise AssertionError("the program did not end; screen:\n" + self.dump())
            self._read_once(0.02)
        # Then the rest of its output, up to the end of it.
        while not self._output_ended or self._late:
            if time.monotonic() > end + 5.0:
                raise AssertionError("the output did not end; screen:\n" + self.dump())
            self._read_once(0.05)
        return self._status

    def close(self):
        if self._poll_exit() is None:
            for pid in (self.pid, self._watcher):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            try:
                os.waitpid(self._watcher, 0)
            except ChildProcessError:
                pass
        try:
            os.close(self.fd)
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
