#!/usr/bin/env python3
"""From the start of the program to the instructions screen fully shown on
the terminal: the prompt on row 23, the cursor visible after it at column
55, the text above it in place. Each run starts the real binary in a
pseudo-terminal, reads its output through a terminal emulator and ends it
with ESC. The time is taken when the bytes that complete the screen arrive;
the emulator's own work on them (pyte, a few milliseconds of Python) is
reported apart. Target: under 20 ms."""

import os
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


def one_run():
    session = PtySession([GAME])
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


def main():
    one_run()  # warms the page cache
    runs = [one_run() for _ in range(RUNS)]
    times = sorted(arrived for arrived, _ in runs)
    emulated = statistics.median(e for _, e in runs)
    floor = statistics.median(floor_run() for _ in range(RUNS))
    median = statistics.median(times)
    p90 = times[int(len(times) * 0.9) - 1]
    return report(f"start to instructions shown, {RUNS} runs: median {median:.2f} ms, "
                  f"90th percentile {p90:.2f} ms, min {times[0]:.2f} ms, max {times[-1]:.2f} ms",
                  median, TARGET_MS, "ms",
                  [f"with the emulator's work: median {emulated:.2f} ms",
                   f"starting /bin/echo the same way: median {floor:.2f} ms"])


if __name__ == "__main__":
    sys.exit(main())
