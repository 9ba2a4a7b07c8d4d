#!/usr/bin/env python3
"""The real game on a pseudo-terminal, measured from outside: idle CPU and
wake-ups on the instructions screen, and the time from an arrow key written
to the terminal to the first byte of the board's answer, and to the whole
answer (the cursor mark on its new slot).

The reference, in the same run: cat in raw mode without echo, a program
that wakes for the key, reads it and writes it back, which is the least any
program answering a key does. Its idle is measured the same way. Keys go to
the two in turn, one to cat and one to the game, so that both meet the same
load on the machine; a key that comes while the game's clock writes its
figure is left out of the game's samples (the clock's bytes would be taken
for the answer), and the count of those is shown. Where two processors or
more may be used, cat and the game run on the same one and this script on
another, so that neither program is woken on a processor the other is
spared: on an idle machine where each is woken counts for more than either
program's own work.

Targets: idle CPU under 1% of one core over 10 s; the median from key to
first byte at most 1.1 times cat's; the median from key to the whole answer
under 2 ms. Prints the figures beside the reference's; exits 1 when a target
is missed."""

import os
import select
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from board_layout import slot_row  # noqa: E402
from proc_usage import idle, ratio  # noqa: E402
from pty_session import GAME, PtySession  # noqa: E402
from screen_player import DOWN, UP, ScreenPlayer  # noqa: E402

IDLE_SECONDS = 10.0
KEYS = 300
GAP = 0.02  # before each key, both read meanwhile: each program settles back into its wait
FIRST_BYTE_TARGET = 1.1  # times cat's median
ANSWER_TARGET_MS = 2.0
MENU_PROMPT = "When ready, press <O>ption change, <R>eview or <G>ame."
RAW_CAT = ["/bin/sh", "-c", "stty raw -echo && exec cat"]


def processors():
    """The processor for this script and the one for the programs measured
    (the same one where only one may be used)."""
    allowed = sorted(os.sched_getaffinity(0))
    return allowed[0], allowed[-1] if len(allowed) > 1 else allowed[0]


def on_instructions(s):
    return s.row_text(23).rstrip() == MENU_PROMPT


def pause(sessions, seconds):
    """Reads whatever the sessions write for `seconds`."""
    deadline = time.perf_counter() + seconds
    by_fd = {s.master: s for s in sessions}
    while (left := deadline - time.perf_counter()) > 0:
        ready, _, _ = select.select(list(by_fd), [], [], left)
        for fd in ready:
            by_fd[fd].read_some(0)


def answer_times(session, key, answered):
    """Writes the key; the seconds until the answer's first byte can be
    read, and until the read after which answered() holds."""
    started = time.perf_counter()
    session.send(key)
    ready, _, _ = select.select([session.master], [], [], 1.0)
    first = time.perf_counter() - started
    if not ready:
        raise RuntimeError("no answer to a key within 1 s")
    session.read_some(0)
    while not answered():
        if time.perf_counter() - started > 1.0:
            raise RuntimeError("the answer to a key was not whole within 1 s")
        session.read_some(0.1)
    return first, session.last_read_at - started


def latencies(reference, game):
    """Keys to cat and to the game in turn: the first-byte and whole-answer
    seconds of each, and how many of the game's were left out because the
    clock wrote meanwhile. DOWN and UP alternate on the board."""
    player = ScreenPlayer(game)
    game.wait_for(lambda s: player.cursor_slot() != 0)
    cat_samples, game_samples, clock_overlaps = [], [], 0
    for n in range(KEYS):
        key = DOWN if n % 2 == 0 else UP
        pause([reference, game], GAP)
        cat_samples.append(answer_times(reference, key, lambda: True))
        pause([reference, game], GAP)
        start_slot = player.cursor_slot()
        want = start_slot + 1 if key == DOWN else start_slot - 1
        before = list(game.screen.display)
        times = answer_times(game, key, lambda: player.cursor_slot() == want)
        changed = {row for row, (old, new) in enumerate(zip(before, game.screen.display), 1)
                   if old != new}
        if changed <= {slot_row(start_slot), slot_row(want)}:
            game_samples.append(times)
        else:
            clock_overlaps += 1
    return cat_samples, game_samples, clock_overlaps


def summary(samples):
    """Median, 90th percentile and maximum in ms."""
    ordered = sorted(samples)
    return (statistics.median(ordered) * 1000.0, ordered[int(len(ordered) * 0.9) - 1] * 1000.0,
            ordered[-1] * 1000.0)


def described(what, figures, reference):
    (median, p90, worst), (ref_median, ref_p90, ref_worst) = figures, reference
    return (f"{what}: median {median:.3f} ms (cat {ref_median:.3f} ms, ratio "
            f"{median / ref_median:.2f}x), 90th percentile {p90:.3f} ms (cat {ref_p90:.3f} ms, "
            f"ratio {p90 / ref_p90:.2f}x), max {worst:.3f} ms (cat {ref_worst:.3f} ms)")


def main():
    mine, theirs = processors()
    os.sched_setaffinity(0, {mine})
    pinned = ["taskset", "--cpu-list", str(theirs)]
    reference = PtySession(pinned + RAW_CAT)
    game = PtySession(pinned + [GAME])
    try:
        pause([reference], 0.5)
        ref_wakeups, ref_cpu, _, _ = idle(reference, IDLE_SECONDS)
        game.wait_for(on_instructions, timeout=5.0, settle=0.5)
        wakeups, cpu, _, _ = idle(game, IDLE_SECONDS)
        game.send("g")
        game.wait_for(lambda s: s.row_text(22)[9:13] == "TIME", timeout=5.0, settle=0.5)
        cat_samples, game_samples, clock_overlaps = latencies(reference, game)
    finally:
        for session in (reference, game):
            session.process.kill()
            session.finish()

    first = summary(first for first, _ in game_samples)
    cat_first = summary(first for first, _ in cat_samples)
    whole = summary(whole for _, whole in game_samples)
    print(f"idle on the instructions over {IDLE_SECONDS:.0f} s: CPU {cpu:.2f}% of one core "
          f"(cat {ref_cpu:.2f}%, ratio {ratio(cpu, ref_cpu)}), {wakeups:.2f} wake-ups/s "
          f"(cat {ref_wakeups:.2f}/s, ratio {ratio(wakeups, ref_wakeups)}) (target CPU < 1%)")
    print(f"{KEYS} arrow keys each to cat in raw mode and to the game on the board, in turn, "
          f"both on processor {theirs}, this script on {mine}; "
          f"{clock_overlaps} of the game's left out as the clock wrote meanwhile")
    print(described("key to the first byte of the answer", first, cat_first) +
          f" (target median <= {FIRST_BYTE_TARGET:g}x cat's)")
    print(described("key to the cursor moved", whole, cat_first) +
          f" (target median < {ANSWER_TARGET_MS:g} ms)")
    met = (cpu < 1.0 and first[0] <= FIRST_BYTE_TARGET * cat_first[0]
           and whole[0] < ANSWER_TARGET_MS)
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
