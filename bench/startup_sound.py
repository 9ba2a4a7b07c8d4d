#!/usr/bin/env python3
"""Start-up with and without a sound server: from the start of the program
to the instructions screen fully shown (as in startup_to_instructions.py),
with ALSA's default device a private PulseAudio server (tests/e2e/
pulse_server.py) and with no sound device (a configuration of one line: a
default on a card that does not exist), the two interleaved, RUNS each.
Beside it, at the instructions screen, before any tune: the private memory
(Private_Clean + Private_Dirty of /proc/PID/smaps_rollup), the peak
resident set (VmHWM), the threads and the shared objects mapped. Target: a run with the server under 110 % of the
run without next to it, in the median of the pairs."""

import os
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "support"), os.path.join(HERE, "..", "tests", "e2e")]

import pulse_server  # noqa: E402
from pty_session import GAME, PtySession  # noqa: E402
from report import report  # noqa: E402
from startup_to_instructions import instructions_shown  # noqa: E402

RUNS = 20
TARGET_PERCENT = 110.0


def kib_fields(path, names):
    """The sum of the named kB fields of a /proc file."""
    total = 0
    with open(path) as f:
        for line in f:
            name, _, rest = line.partition(":")
            if name in names:
                total += int(rest.split()[0])
    return total


def shared_objects(pid):
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[-1] for line in f if ".so" in line.split()[-1]}


def one_run(env):
    """Milliseconds to the instructions screen, then at that screen the
    private KiB, the VmHWM KiB, the threads and the shared objects."""
    saved = dict(os.environ)
    os.environ.clear()
    os.environ.update(env)
    try:
        session = PtySession([GAME])
    finally:
        os.environ.clear()
        os.environ.update(saved)
    session.wait_for(instructions_shown, timeout=5.0)
    arrived = (session.last_read_at - session.started) * 1000.0
    pid = session.process.pid
    private = kib_fields(f"/proc/{pid}/smaps_rollup", {"Private_Clean", "Private_Dirty"})
    peak = kib_fields(f"/proc/{pid}/status", {"VmHWM"})
    threads = len(os.listdir(f"/proc/{pid}/task"))
    objects = shared_objects(pid)
    session.quit_with_esc()
    return arrived, private, peak, threads, objects


def summary(name, runs):
    times = sorted(r[0] for r in runs)
    return (f"{name}: median {statistics.median(times):.2f} ms (min {times[0]:.2f}, "
            f"max {times[-1]:.2f}), private {max(r[1] for r in runs) / 1024:.2f} MiB, "
            f"VmHWM {max(r[2] for r in runs) / 1024:.2f} MiB, "
            f"{max(r[3] for r in runs)} threads, {max(len(r[4]) for r in runs)} shared objects")


def main():
    reason = pulse_server.missing()
    if reason:
        print(f"start-up with a sound server: not measured, {reason}")
        return 0
    with tempfile.TemporaryDirectory(prefix="quarndellix-nodevice-") as directory, \
            pulse_server.PulseServer() as server:
        asoundrc = os.path.join(directory, "asoundrc")
        with open(asoundrc, "w") as f:
            f.write("pcm.!default { type hw; card 77 }\nctl.!default { type hw; card 77 }\n")
        # The same environment but for the device, so that nothing else
        # differs; the configuration is that one line, without the system's,
        # which would bring in the sound server's plugin.
        without = dict(server.env(), ALSA_CONFIG_PATH=asoundrc)
        ways = {"server": server.env(), "none": without}
        for _ in range(3):  # warms the page cache and the server
            for env in ways.values():
                one_run(env)
        runs = {name: [] for name in ways}
        for i in range(RUNS):
            order = ("server", "none") if i % 2 == 0 else ("none", "server")
            for name in order:
                runs[name].append(one_run(ways[name]))
    medians = {name: statistics.median(r[0] for r in runs[name]) for name in ways}
    # Each run against the other way's run next to it, so that a change in
    # the machine's load during the benchmark falls on both alike.
    percent = 100.0 * statistics.median(
        with_server[0] / without[0] for with_server, without in zip(runs["server"], runs["none"]))
    of_medians = 100.0 * medians["server"] / medians["none"]
    of_minima = 100.0 * min(r[0] for r in runs["server"]) / min(r[0] for r in runs["none"])
    extra = set().union(*(r[4] for r in runs["server"])) - set().union(
        *(r[4] for r in runs["none"]))
    return report(f"start to instructions with a sound server against none, {RUNS} runs each, "
                  f"interleaved: median of the paired runs {percent:.1f} %", percent,
                  TARGET_PERCENT, "%",
                  [f"of the medians {of_medians:.1f} %, of the minima {of_minima:.1f} %",
                   summary("with the server", runs["server"]),
                   summary("with no device", runs["none"]),
                   "shared objects only with the server: " +
                   (", ".join(sorted(os.path.basename(p) for p in extra)) or "none")])


if __name__ == "__main__":
    sys.exit(main())
