#!/usr/bin/env python3
"""How often the real game wakes while it waits for a key, screen by screen:
the instructions, the mode screen (started with /O), the review list, the
board, the quit prompt and the game-over prompt. Each screen gets a game of
its own in a pseudo-terminal, brought there by keys and then left alone; a
full-screen editor (vim, or less where vim is missing) idles the same way in
the same run as the reference.

Wake-ups are the voluntary context switches of /proc/PID/task/*/status,
counted thread by thread over the span, a thread that ends in it included
(bench/support/proc_usage.py): each is a wait of a thread that something
ended. Preemptions (the non-voluntary switches: a running thread
made to give way) are shown beside them, not counted as wake-ups; CPU is utime + stime
of /proc/PID/stat. Targets: 0 wake-ups a second on a screen without a
clock, at most 1 a second on a screen with one (the board, and the quit
prompt beside the running clock). A screen over its target is reported as
such; the script exits 0 all the same, as it only reports.

QUARNDELLIX_IDLE_SECONDS sets the seconds per screen (default 20).

Then the board after a tune, through a private sound server, PulseAudio
(tests/e2e/pulse_server.py) and PipeWire (tests/e2e/pipewire_server.py),
each in turn: a wrong pick, and from the end of its tune (0.12 s after the
pick) 10 s counted, against the board without a tune under the same server,
the clock's floor (10), in pairs. Target: at most 4 wake-ups over the floor
in the median of the pairs (14 in 10 s), the 1-s stand-by included.
QUARNDELLIX_IDLE_BASELINE names another build of the game (its binary) to
measure beside it in the same pairs, as the figure before a change."""

import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import pipewire_server  # noqa: E402
import pulse_server  # noqa: E402
from proc_usage import idle, ratio, reference_editor  # noqa: E402
from pty_session import GAME, PtySession  # noqa: E402
from screen_player import ScreenPlayer  # noqa: E402

SECONDS = float(os.environ.get("QUARNDELLIX_IDLE_SECONDS", "20"))
SETTLE = 0.5  # quiet before the count starts, so that drawing is over
MENU_PROMPT = "When ready, press <O>ption change, <R>eview or <G>ame."
MODE_PROMPT = "Select new mode <E>xpert, <I>ntermediate, <B>eginner, or <RETURN>:"
QUIT_PROMPT = "Quitting already? (Y/N):"
GAME_OVER = "GAME OVER"


def on_instructions(s):
    return s.row_text(23).rstrip() == MENU_PROMPT


def on_mode_screen(s):
    return s.row_text(24).rstrip() == MODE_PROMPT


def on_review(s):
    return any("Press any key to begin game." in s.row_text(r) for r in range(1, 26))


def on_board(s):
    return s.row_text(22)[9:13] == "TIME"


def on_quit_prompt(s):
    return s.row_text(20)[9:].startswith(QUIT_PROMPT)


def on_game_over(s):
    return s.row_text(20)[9:18] == GAME_OVER


def to_board(s):
    s.wait_for(on_instructions)
    s.send("g")
    s.wait_for(on_board)


def to_quit_prompt(s):
    to_board(s)
    s.send("\x1b")
    s.wait_for(on_quit_prompt)


def to_game_over(s):
    to_board(s)
    ScreenPlayer(s).play(timeout=5.0)
    s.wait_for(on_game_over)


def to_review(s):
    s.wait_for(on_instructions)
    s.send("r")
    s.wait_for(on_review)


# name, arguments, the keys that bring the game there, whether a clock runs
SCREENS = [
    ("instructions", [], lambda s: s.wait_for(on_instructions), False),
    ("mode screen (/O)", ["/O"], lambda s: s.wait_for(on_mode_screen), False),
    ("review list", [], to_review, False),
    ("board", [], to_board, True),
    ("quit prompt", [], to_quit_prompt, True),
    ("game-over prompt", [], to_game_over, False),
]


def measure(argv, bring_there, seconds=SECONDS, env=None, settle=SETTLE):
    """The program of argv brought to a screen by bring_there and left
    there for seconds: idle()'s wake-ups a second, CPU %, wake-ups counted
    and preemptions counted."""
    session = PtySession(argv, env=env)
    try:
        bring_there(session)
        session.wait_for(lambda _: True, settle=settle)
        return idle(session, seconds)
    finally:
        session.process.kill()
        session.finish()


AFTER_TUNE_SECONDS = 10.0
TUNE_PLAYED = 0.12  # s from the pick: the first error tune lasts 110 ms, heard a few ms late
SOUND_PAIRS = 3
SOUND_TARGET = 4  # wake-ups over the floor in AFTER_TUNE_SECONDS
BASELINE = os.environ.get("QUARNDELLIX_IDLE_BASELINE")


def to_board_after_a_tune(s):
    """The board, and a wrong pick: the book under the cursor, or the one
    below it when that is the next book."""
    to_board(s)
    player = ScreenPlayer(s)
    player.step_off_the_next_book()
    s.send(" ")
    s.wait_for(lambda _: player.whole() and player.errors() == 1)


def after_a_tune_through(name, server_class, missing):
    """The board after a tune against the board alone, both through one
    server, for the game and the baseline when there is one."""
    reason = missing()
    if reason:
        print(f"  board after a tune through {name}: not measured, {reason}")
        return
    games = [("game", GAME)] + ([("baseline", BASELINE)] if BASELINE else [])
    pairs = {label: [] for label, _ in games}
    with server_class() as server:
        for _ in range(SOUND_PAIRS):
            for label, game in games:
                _, _, floor, _ = measure([game], to_board, AFTER_TUNE_SECONDS, server.env())
                _, _, tune, _ = measure([game], to_board_after_a_tune, AFTER_TUNE_SECONDS,
                                        server.env(), settle=TUNE_PLAYED)
                pairs[label].append((tune, floor))
    for label, _ in games:
        over = statistics.median(t - f for t, f in pairs[label])
        verdict = "within target" if over <= SOUND_TARGET else "over target"
        print(f"  board after a tune through {name}, {label}: wake-ups in "
              f"{AFTER_TUNE_SECONDS:g} s " + ", ".join(f"{t} against {f}" for t, f in pairs[label])
              + f" (the board without a tune, the clock's floor); median {over:+g} over the floor"
              f" (target <= +{SOUND_TARGET}): {verdict}")


def after_a_tune():
    """The board after a tune through each server; the exit status."""
    after_a_tune_through("PulseAudio", pulse_server.PulseServer, pulse_server.missing)
    after_a_tune_through("PipeWire", pipewire_server.PipeWireServer, pipewire_server.missing)
    return 0


def main():
    name, argv = reference_editor()
    print(f"idle {SECONDS:g} s per screen; reference: {name} idling in a pseudo-terminal "
          "in this run; CPU from clock ticks of "
          f"{1000 / os.sysconf('SC_CLK_TCK'):.0f} ms")
    ref_wakeups, ref_cpu, ref_count, ref_preempted = measure(
        argv, lambda s: s.wait_for(lambda s: any(line.strip() for line in s.screen.display),
                                   timeout=5.0))
    row = "  {:18} {:>11} {:>7} {:>8} {:>10} {:>7} {:>8}  {}"
    print(row.format("", "wake-ups/s", "in all", f"x {name}", "preempted", "CPU %", f"x {name}",
                     "target"))
    print(row.format(name, f"{ref_wakeups:.2f}", ref_count, "", ref_preempted, f"{ref_cpu:.2f}",
                     "", ""))
    over = []
    for screen, arguments, bring_there, clock in SCREENS:
        try:
            wakeups, cpu, count, preempted = measure([GAME, *arguments], bring_there)
        except TimeoutError as error:
            print(f"  {screen:18} skipped: not reached in time ({error})")
            continue
        target = 1.0 if clock else 0.0
        if wakeups > target:
            over.append(screen)
        verdict = "over target" if wakeups > target else "within target"
        print(row.format(screen, f"{wakeups:.2f}", count, ratio(wakeups, ref_wakeups), preempted,
                         f"{cpu:.2f}", ratio(cpu, ref_cpu),
                         f"{'<= 1/s (a clock runs)' if clock else '0/s'}: {verdict}"))
    zero = [what for what, value in (("wake-ups", ref_wakeups), ("CPU", ref_cpu)) if value == 0]
    if zero:
        print(f"  (n/a: {name}'s {' and '.join(zero)} measured 0, so there is no ratio)")
    print("idle wake-ups: " + ("every screen within target" if not over
                                else "over target on " + ", ".join(over)))
    return after_a_tune()


if __name__ == "__main__":
    sys.exit(main())
