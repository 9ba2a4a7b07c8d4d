#!/usr/bin/env python3
"""A 10 MB paste into the real game on its board, on a pseudo-terminal: the
time from the first byte written to the game having taken the whole paste
and shown the screen it leaves, and the game's peak memory.

The paste is the books' names, lines of letters, digits and punctuation
with no blank (SPACE would pick a book), which the board takes as keys it
ignores, then one arrow key, whose cursor move on the screen says that
everything before it has been taken. The reference, in the same run: cat
in raw mode without echo, writing to /dev/null, which is the least any
program given a paste does; it has taken the paste once it has read every
byte (its rchar in /proc). The two run on the same processor and this
script on another, where two may be used; the paste is written to each in
turn, five times, and the medians are compared.

Target: the game's median at most 3 times cat's. Prints the figures and
exits 1 when the target is missed."""

import os
import select
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from board_layout import GRID_ROWS, NAME_OFFSET  # noqa: E402
from proc_usage import kib_in  # noqa: E402
from pty_session import GAME, PtySession  # noqa: E402
from report import listed, report  # noqa: E402
from screen_player import DOWN, LAST_SLOT, UP, ScreenPlayer, cell_text  # noqa: E402

PASTE_BYTES = 10 * 1000 * 1000
ROUNDS = 5
TARGET = 3.0  # times cat's median
RAW_CAT = ["/bin/sh", "-c", "stty raw -echo && exec cat >/dev/null"]
NAMES = ("Genesis Exodus Leviticus Numbers Deuteronomy Joshua Judges Ruth 1Samuel 2Samuel "
         "1Kings 2Kings 1Chronicles 2Chronicles Ezra Nehemiah Esther Job Psalms Proverbs "
         "Ecclesiastes SongofSolomon Isaiah Jeremiah Lamentations Ezekiel Daniel Hosea Joel "
         "Amos Obadiah Jonah Micah Nahum Habakkuk Zephaniah Haggai Zechariah Malachi").split()


def paste_text():
    """PASTE_BYTES of names, a comma after each and a line end every eight."""
    line = (",".join(NAMES[:8]) + ",\r\n").encode()
    rest = ",".join(NAMES[8:]).encode() + b"\r\n"
    unit = line + rest
    return (unit * (PASTE_BYTES // len(unit) + 1))[:PASTE_BYTES]


def processors():
    """The processor for this script and the one for the programs measured
    (the same one where only one may be used)."""
    allowed = sorted(os.sched_getaffinity(0))
    return allowed[0], allowed[-1] if len(allowed) > 1 else allowed[0]


def bytes_read(pid):
    with open(f"/proc/{pid}/io") as stream:
        for line in stream:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    raise RuntimeError("no rchar in /proc/%d/io" % pid)


def write_all(session, data, done):
    """Writes the data to the session's terminal as fast as it takes it,
    reading what the program writes meanwhile; then reads on until done()
    holds. The seconds from the first byte to done()."""
    started = time.perf_counter()
    view = memoryview(data)
    while view:
        writable, readable = [session.master], [session.master]
        readable, writable, _ = select.select(readable, writable, [], 5.0)
        if readable:
            session.read_some(0)
        if writable:
            view = view[os.write(session.master, view[:1 << 16]):]
        if not readable and not writable:
            raise RuntimeError("the program took nothing for 5 s")
    while not done():
        if time.perf_counter() - started > 60.0:
            raise RuntimeError("the paste was not taken within 60 s")
        session.read_some(0.001)
    return time.perf_counter() - started


def cat_round(cat, paste):
    pid = cat.process.pid
    target = bytes_read(pid) + len(paste)
    return write_all(cat, paste, lambda: bytes_read(pid) >= target)


def names(session):
    """The names the board shows, slot by slot."""
    return [cell_text(session, slot)[NAME_OFFSET:].strip() for slot in range(1, LAST_SLOT + 1)]


def game_round(game, player, paste):
    """The paste and an arrow that moves the cursor by one slot."""
    start = player.cursor_slot()
    want = start + 1 if start % GRID_ROWS != 0 else start - 1
    key = DOWN if want > start else UP
    return write_all(game, paste + key.encode(), lambda: player.cursor_slot() == want)


def main():
    mine, theirs = processors()
    os.sched_setaffinity(0, {mine})
    pinned = ["taskset", "--cpu-list", str(theirs)]
    paste = paste_text()
    cat = PtySession(pinned + RAW_CAT)
    game = PtySession(pinned + [GAME])
    try:
        time.sleep(0.5)
        game.wait_for(lambda s: "When ready, press" in s.row_text(23), timeout=5.0, settle=0.3)
        game.send("g")
        player = ScreenPlayer(game)
        game.wait_for(lambda s: s.row_text(22)[9:13] == "TIME", timeout=5.0, settle=0.5)
        board = names(game)
        before_kib = kib_in(game.process.pid, "status", "VmHWM")
        cat_seconds, game_seconds = [], []
        for _ in range(ROUNDS):
            cat_seconds.append(cat_round(cat, paste))
            game_seconds.append(game_round(game, player, paste))
        game.wait_for(lambda s: True, settle=0.3)
        after_kib = kib_in(game.process.pid, "status", "VmHWM")
        board_kept = names(game) == board
        game.send("\x1by")  # the quit prompt and its answer
        status, _ = game.finish()
        if status != 0:
            raise RuntimeError(f"exit status {status}")
    finally:
        for session in (cat, game):
            if session.process.poll() is None:
                session.process.kill()
                session.finish()
    if not board_kept:
        print("the board's names changed under the pastes")
        return 1
    median, cat_median = statistics.median(game_seconds), statistics.median(cat_seconds)
    return report(
        f"a {PASTE_BYTES / 1e6:g} MB paste on the board, {ROUNDS} rounds, both on processor "
        f"{theirs}, this script on {mine}: game {listed(game_seconds, 3)} s, median "
        f"{median:.3f} s; cat in raw mode {listed(cat_seconds, 3)} s, median {cat_median:.3f} s; "
        f"ratio {median / cat_median:.2f}x",
        median / cat_median, TARGET, "x",
        [f"the game's peak memory {before_kib} kB on the board, {after_kib} kB after the pastes"])


if __name__ == "__main__":
    sys.exit(main())
