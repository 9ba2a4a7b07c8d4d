#!/usr/bin/env python3
"""Peak memory of a whole game: the real binary in a pseudo-terminal, from
the start through a game played by a player that reads the screen (with a
few wrong picks, so that the tunes play), to ESC at the game-over prompt.
The figure is the game's peak resident set size (VmHWM of /proc/<pid>/status)
read at the game-over prompt. The rusage of the ended child is no use here:
Linux carries ru_maxrss across exec, so it would report the Python process
the child was forked from. Target: under 8 MiB."""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "support"), os.path.join(HERE, "..", "tests", "e2e")]

from proc_usage import kib_in  # noqa: E402
from pty_session import GAME, PtySession  # noqa: E402
from report import listed, report  # noqa: E402
from screen_player import ScreenPlayer  # noqa: E402

RUNS = 3
TARGET_MIB = 8.0


def one_game():
    session = PtySession([GAME])
    player = ScreenPlayer(session, wrong_picks={1: 2, 20: 1, 40: 1, 65: 1})
    session.wait_for(lambda s: "<G>ame." in s.row_text(23), timeout=5.0)
    session.send("g")
    session.wait_for(player.on_board, timeout=5.0)
    started = time.perf_counter()
    player.play(timeout=10.0)
    played = time.perf_counter() - started
    peak_kib = kib_in(session.process.pid, "status", "VmHWM")
    session.quit_with_esc()
    return peak_kib / 1024.0, played


def main():
    results = [one_game() for _ in range(RUNS)]
    peak = max(mib for mib, _ in results)
    return report(f"peak resident memory of a whole game, {RUNS} games: max {peak:.2f} MiB, "
                  f"runs {listed(mib for mib, _ in results)} MiB", peak, TARGET_MIB, "MiB",
                  [f"games took {listed((seconds for _, seconds in results), 1)} s"])


if __name__ == "__main__":
    sys.exit(main())
