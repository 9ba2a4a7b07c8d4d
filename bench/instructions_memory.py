#!/usr/bin/env python3
"""Private dirty memory of the real game waiting on the instructions
screen: the pages that are its own and written, which no other process
shares and the kernel cannot drop (Private_Dirty of /proc/PID/smaps_rollup).
The reference, measured the same way in the same run: bsdgames' robots
waiting for its first move, a small full-screen terminal game.

The file system is synced first: a binary written moments ago (a fresh
link) has its pages dirty in the page cache until they are written back,
and its mapped text would count as dirty memory of its own. Where robots
cannot be read (it is set-group-id, so only root may read its memory
map), a plain copy of it runs instead.

Target: at most 1.5 times robots'. Prints the figures of each run, where
the game's dirty pages are, and exits 1 when the target is missed."""

import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))

from proc_usage import kib_in  # noqa: E402
from pty_session import GAME, PtySession  # noqa: E402

RUNS = 3
TARGET_RATIO = 1.5
SETTLE = 0.5  # quiet before the reading, so that drawing is over
MENU_PROMPT = "When ready, press <O>ption change, <R>eview or <G>ame."


def dirty_by_mapping(pid):
    """{mapping: kB} of the private dirty pages, a mapping named by its
    file's name, [heap], [stack] or "anonymous"."""
    found, name = {}, None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and not fields[0].endswith(":"):
                name = os.path.basename(fields[5]) if len(fields) > 5 else "anonymous"
            elif fields[0] == "Private_Dirty:" and int(fields[1]):
                found[name] = found.get(name, 0) + int(fields[1])
    return found


def measured(argv, shown):
    """Private dirty kB of the program once its screen is shown, and where
    those pages are."""
    session = PtySession(argv)
    try:
        session.wait_for(shown, timeout=5.0, settle=SETTLE)
        pid = session.process.pid
        return kib_in(pid, "smaps_rollup", "Private_Dirty"), dirty_by_mapping(pid)
    finally:
        session.process.kill()
        session.finish()


def robots_command(folder):
    """robots as it is installed, or a plain copy of it in `folder` where
    this user may not read the memory of a set-group-id program."""
    robots = shutil.which("robots", path=os.environ.get("PATH", "") + ":/usr/games")
    if robots is None:
        return None
    if os.geteuid() != 0 and os.stat(robots).st_mode & 0o6000:
        copy = os.path.join(folder, "robots")
        shutil.copy(robots, copy)
        return copy
    return robots


def main():
    with tempfile.TemporaryDirectory() as folder:
        robots = robots_command(folder)
        if robots is None:
            print("robots (Debian's bsdgames) is not installed: no reference, no figure")
            return 1
        os.sync()
        game_runs, robots_runs = [], []
        for _ in range(RUNS):
            game_runs.append(measured([GAME], lambda s: s.row_text(23).rstrip() == MENU_PROMPT))
            robots_runs.append(measured(
                [robots], lambda s: any(line.strip() for line in s.screen.display)))
    game = statistics.median(kib for kib, _ in game_runs)
    reference = statistics.median(kib for kib, _ in robots_runs)
    ratio = game / reference
    print(f"private dirty memory on the instructions, {RUNS} runs: median {game:.0f} kB, runs "
          f"{', '.join(str(kib) for kib, _ in game_runs)} kB; robots waiting for its first "
          f"move: median {reference:.0f} kB, runs "
          f"{', '.join(str(kib) for kib, _ in robots_runs)} kB; ratio {ratio:.2f}x "
          f"(target <= {TARGET_RATIO:g}x)")
    for what, (_, where) in (("game", game_runs[-1]), ("robots", robots_runs[-1])):
        ordered = sorted(where.items(), key=lambda item: -item[1])
        print(f"  {what}'s dirty pages: " + ", ".join(f"{name} {kib} kB" for name, kib in ordered))
    return 0 if ratio <= TARGET_RATIO else 1


if __name__ == "__main__":
    sys.exit(main())
