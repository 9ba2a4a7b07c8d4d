"""The game in a pseudo-terminal, read back through pyte, for the benchmark
scripts: they need the child's resource usage and exact timings, which they
take themselves. Rows and columns count from 1."""

import fcntl
import os
import select
import struct
import subprocess
import termios
import time

import pyte

BIN_DIR = os.environ.get("QUARNDELLIX_BIN_DIR", "build/release")
GAME = os.path.join(BIN_DIR, "src", "quarndellix")


class _Screen(pyte.Screen):
    """pyte's screen, passing over the SGR sequences with a private marker
    (such as vim's modifyOtherKeys switch, CSI > 4 ; 2 m), which pyte's
    parser hands on as a keyword its screen does not take."""

    def select_graphic_rendition(self, *attrs, private=False):
        if not private:
            super().select_graphic_rendition(*attrs)


class PtySession:
    def __init__(self, argv, rows=25, cols=80, env=None):
        """env: the child's environment (this process's when None), which
        gets the terminal's TERM and a UTF-8 locale on top."""
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.screen = _Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        env = dict(os.environ if env is None else env, TERM="xterm-256color", LANG="C.UTF-8",
                   LC_ALL="C.UTF-8")
        self.last_read_at = self.started = time.perf_counter()
        self.process = subprocess.Popen(
            argv, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, env=env,
            start_new_session=True)
        os.close(slave)

    def read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 1 << 16)
        except OSError:
            return False
        self.last_read_at = time.perf_counter()  # before the emulator's own work
        self.stream.feed(data)
        return bool(data)

    def wait_for(self, predicate, timeout=10.0, settle=0.0):
        """Reads until the predicate holds, then on until no output has come
        for `settle` seconds, so that a frame is not read half written."""
        deadline = time.perf_counter() + timeout
        while not predicate(self):
            left = deadline - time.perf_counter()
            if left <= 0:
                raise TimeoutError("the screen did not show what was awaited")
            self.read_some(min(left, 0.05))
        while settle > 0 and self.read_some(settle):
            pass

    def send(self, keys):
        os.write(self.master, keys.encode() if isinstance(keys, str) else keys)

    def row_text(self, row):
        return self.screen.display[row - 1]

    class _Cell:
        def __init__(self, char):
            self.char = char

    def cell(self, row, column):
        return self._Cell(self.screen.buffer[row - 1][column - 1].data)

    def cursor(self):
        c = self.screen.cursor
        return c.y + 1, c.x + 1, not c.hidden

    def quit_with_esc(self):
        """Sends ESC, which ends the game from the screen it waits on, and
        waits for the end; an exit status other than 0 is an error."""
        self.send("\x1b")
        status, _ = self.finish()
        if status != 0:
            raise RuntimeError(f"exit status {status}")

    def finish(self, timeout=5.0):
        """Waits for the child to end; its exit status and resource usage."""
        deadline = time.perf_counter() + timeout
        while True:
            pid, status, usage = os.wait4(self.process.pid, os.WNOHANG)
            if pid:
                self.process.returncode = os.waitstatus_to_exitcode(status)
                os.close(self.master)
                return self.process.returncode, usage
            if time.perf_counter() > deadline:
                self.process.kill()
            self.read_some(0.01)
