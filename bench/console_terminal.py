#!/usr/bin/env python3
"""The real game on a pseudo-terminal, measured from outside: idle CPU and
wake-ups on the instructions screen, and the time from an arrow key written
to the terminal to the board showing the cursor mark on its new slot.

The reference, measured the same way in the same run: cat reading the
pseudo-terminal, whose idle costs nothing and whose line discipline echoes
a key straight back (the pty's own echo, the floor of any answer).
Targets: idle CPU under 1% of one core over 10 s; key-to-answer median
under 2 ms. Prints the figures beside the reference's; exits 1 when a
target is missed."""

import os
import select
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from proc_usage import idle, ratio  # noqa: E402
from pty_session import GAME, PtySession  # noqa: E402
from screen_player import DOWN, UP, ScreenPlayer  # noqa: E402

IDLE_SECONDS = 10.0
KEYS = 300
GAP = 0.02  # between keys, read meanwhile: the program settles back into its wait
MENU_PROMPT = "When ready, press <O>ption change, <R>eview or <G>ame."


def on_instructions(s):
    return s.row_text(23).rstrip() == MENU_PROMPT


def pause(session, seconds):
    deadline = time.perf_counter() + seconds
    while (left := deadline - time.perf_counter()) > 0:
        session.read_some(left)


def board_latencies(session):
    """Seconds from writing an arrow key to the arrival of the output that
    shows the cursor mark on the next slot (the clock's own output, which
    may come first, does not end the wait). DOWN and UP alternate."""
    player = ScreenPlayer(session)
    session.wait_for(lambda s: player.cursor_slot() != 0)
    samples = []
    for n in range(KEYS):
        pause(session, GAP)
        start_slot = player.cursor_slot()
        key, want = (DOWN, start_slot + 1) if n % 2 == 0 else (UP, start_slot - 1)
        started = time.perf_counter()
        session.send(key)
        deadline = started + 1.0
        while player.cursor_slot() != want:
            if time.perf_counter() > deadline:
                raise RuntimeError(f"the cursor did not move on key {n + 1}")
            session.read_some(0.1)
        samples.append(session.last_read_at - started)
    return samples


def echo_latencies(session):
    """Seconds from writing a key to its echo arriving, cat reading the
    pseudo-terminal in canonical mode: the kernel answers, not cat."""
    samples = []
    for n in range(KEYS):
        pause(session, GAP)
        started = time.perf_counter()
        session.send(b"k")
        ready, _, _ = select.select([session.master], [], [], 1.0)
        if not ready:
            raise RuntimeError(f"no echo of key {n + 1}")
        samples.append(time.perf_counter() - started)
        session.read_some(0)
    return samples


def summary(samples):
    ordered = sorted(samples)
    return (statistics.median(ordered) * 1000.0, ordered[int(len(ordered) * 0.9) - 1] * 1000.0,
            ordered[-1] * 1000.0)


def main():
    reference = PtySession(["cat"])
    try:
        pause(reference, 0.5)
        ref_wakeups, ref_cpu, _, _ = idle(reference, IDLE_SECONDS)
        ref_median, ref_p90, ref_max = summary(echo_latencies(reference))
    finally:
        reference.process.kill()
        reference.finish()

    game = PtySession([GAME])
    try:
        game.wait_for(on_instructions, timeout=5.0, settle=0.5)
        wakeups, cpu, _, _ = idle(game, IDLE_SECONDS)
        game.send("g")
        game.wait_for(lambda s: s.row_text(22)[9:13] == "TIME", timeout=5.0, settle=0.5)
        median, p90, worst = summary(board_latencies(game))
    finally:
        game.process.kill()
        game.finish()

    print(f"idle on the instructions over {IDLE_SECONDS:.0f} s: CPU {cpu:.2f}% of one core "
          f"(cat {ref_cpu:.2f}%, ratio {ratio(cpu, ref_cpu)}), {wakeups:.2f} wake-ups/s "
          f"(cat {ref_wakeups:.2f}/s, ratio {ratio(wakeups, ref_wakeups)}) (target CPU < 1%)")
    print(f"arrow key to the cursor moved on the board, {KEYS} keys: median {median:.3f} ms "
          f"(the pty's echo {ref_median:.3f} ms, ratio {ratio(median, ref_median)}), "
          f"90th percentile {p90:.3f} ms (echo {ref_p90:.3f} ms, ratio {ratio(p90, ref_p90)}), "
          f"max {worst:.3f} ms (echo {ref_max:.3f} ms) (target median < 2 ms)")
    return 0 if cpu < 1.0 and median < 2.0 else 1


if __name__ == "__main__":
    sys.exit(main())
