#!/usr/bin/env python3
"""From the start of the program to the instructions screen fully shown on
the terminal: the prompt on row 23, the cursor visible after it at column
55, the text above it in place. Each run starts the real binary in a
pseudo-terminal, reads its output through a terminal emulator and ends it
with ESC. The time is taken when the bytes that complete the screen arrive;
the emulator's own work on them (pyte, a few milliseconds of Python) is
reported apart. Beside it, in the same run: bsdgames' robots from its start
to its first screen, read the same way, as the reference of a terminal game
(the figure as a ratio to it), and /bin/echo, the cost of starting any
program in a pseudo-terminal. QUARNDELLIX_STARTUP_BASELINE names another
build of the game (its binary) to measure beside it, run for run, as the
figure before a change. Target: under 20 ms."""

import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))

from pty_session import GAME, PtySession  # noqa: E402
from report import report  # noqa: E402

RUNS = 40
TARGET_MS = 20.0
PROMPT = "When ready, press <O>ption change, <R>eview or <G>ame."


def instructions_shown(session):
    return (session.row_text(23).startswith(PROMPT)
            and session.row_text(1).startswith(" " * 34 + "QUARNDELLIX")
            and session.row_text(21).strip() != ""
            and session.cursor() == (23, 55, True))


def one_run(game=GAME):
    session = PtySession([game])
    session.wait_for(instructions_shown, timeout=5.0)
    emulated = (time.perf_counter() - session.started) * 1000.0
    arrived = (session.last_read_at - session.started) * 1000.0
    session.quit_with_esc()
    return arrived, emulated


def floor_run():
    """The same measurement of a program that only prints a word: the cost
    of starting a process in a pseudo-terminal and reading it back."""
    session = PtySession(["/bin/echo", "QUARNDELLIX"])
    session.wait_for(lambda s: "QUARNDELLIX" in s.row_text(1), timeout=5.0)
    elapsed = (session.last_read_at - session.started) * 1000.0
    session.finish()
    return elapsed


def robots_run(robots):
    """robots from its start to its first screen, drawn whole (no output
    for 50 ms after the first text)."""
    session = PtySession([robots])
    session.wait_for(lambda s: any(line.strip() for line in s.screen.display), timeout=5.0,
                     settle=0.05)
    elapsed = (session.last_read_at - session.started) * 1000.0
    session.process.kill()
    session.finish()
    return elapsed


def main():
    robots = shutil.which("robots", path=os.environ.get("PATH", "") + ":/usr/games")
    baseline = os.environ.get("QUARNDELLIX_STARTUP_BASELINE")
    one_run()  # warms the page cache
    runs, robots_runs, baseline_runs = [], [], []
    for _ in range(RUNS):
        runs.append(one_run())
        if robots:
            robots_runs.append(robots_run(robots))
        if baseline:
            baseline_runs.append(one_run(baseline)[0])
    times = sorted(arrived for arrived, _ in runs)
    emulated = statistics.median(e for _, e in runs)
    floor = statistics.median(floor_run() for _ in range(RUNS))
    median = statistics.median(times)
    p90 = times[int(len(times) * 0.9) - 1]
    lines = [f"with the emulator's work: median {emulated:.2f} ms",
             f"starting /bin/echo the same way: median {floor:.2f} ms"]
    if robots_runs:
        reference = statistics.median(robots_runs)
        lines.append(f"robots to its first screen: median {reference:.2f} ms; the game "
                     f"{median / reference:.2f} x robots")
    else:
        lines.append("robots (Debian's bsdgames) is not installed: no reference")
    if baseline_runs:
        before = statistics.median(baseline_runs)
        lines.append(f"the baseline build: median {before:.2f} ms; the game {median / before:.2f} x"
                     + (f", the baseline {before / reference:.2f} x robots" if robots_runs else ""))
    return report(f"start to instructions shown, {RUNS} runs: median {median:.2f} ms, "
                  f"90th percentile {p90:.2f} ms, min {times[0]:.2f} ms, max {times[-1]:.2f} ms",
                  median, TARGET_MS, "ms", lines)


if __name__ == "__main__":
    sys.exit(main())
