"""What a running process costs while it waits, read from /proc: its
wake-ups (voluntary context switches summed over every thread: each is a
wait that something ended), its preemptions (the others), its CPU time, and
a reference program to measure beside it in the same run."""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
from proc_status import context_switches  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of the whole process (every thread)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def idle(session, seconds):
    """Lets the session's program wait for `seconds`, reading whatever it
    writes meanwhile so that it never blocks on a full terminal; returns its
    wake-ups per second, CPU % of one core, the wake-ups counted and the
    preemptions counted."""
    pid = session.process.pid
    (woken, preempted), cpu = context_switches(pid), cpu_seconds(pid)
    started = time.perf_counter()
    deadline = started + seconds
    while (left := deadline - time.perf_counter()) > 0:
        session.read_some(left)
    elapsed = time.perf_counter() - started
    (woken_after, preempted_after), cpu_after = context_switches(pid), cpu_seconds(pid)
    woken, preempted, cpu = woken_after - woken, preempted_after - preempted, cpu_after - cpu
    return woken / elapsed, cpu / elapsed * 100.0, woken, preempted


def reference_editor():
    """A full-screen program idling as a reference: vim without settings,
    swap file or history when there is one, else less. Its name and argv."""
    if shutil.which("vim"):
        return "vim", ["vim", "-u", "NONE", "-i", "NONE", "-n", "-N"]
    return "less", ["less", "/etc/os-release"]


def ratio(value, reference):
    """The value as a multiple of the reference, for the reports: "n/a"
    when the reference is 0 and the value is not."""
    if reference == 0:
        return "n/a" if value else "1x"
    return f"{value / reference:.1f}x"
