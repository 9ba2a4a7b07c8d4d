"""What a running process costs while it waits, read from /proc: its
wake-ups (voluntary context switches: each is a wait that something ended),
its preemptions (the others), its CPU time, and a reference program to
measure beside it in the same run.

Switches are counted thread by thread, each from its first figure in the
span (0 for a thread started in it) to its last. The threads are read every
few milliseconds meanwhile, so that a thread that ends keeps what it did:
summing the threads alive at the start and at the end would take the
switches of an ended thread out of the count, and miss a thread that came
and went. What a thread does between its last reading and its end (a few
milliseconds at most) is all that is missed."""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
from proc_status import thread_switches  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
READ_EVERY = 0.005  # seconds between readings of the threads


class ThreadSwitches:
    """The context switches of a process since this was made, thread by
    thread, ended threads included; read() takes the threads' figures anew."""

    def __init__(self, pid):
        self.pid = pid
        self.first = thread_switches(pid)
        self.last = dict(self.first)

    def read(self):
        self.last.update(thread_switches(self.pid))

    def counted(self):
        """(voluntary, involuntary) since the start, over every thread seen."""
        voluntary = involuntary = 0
        for thread, (v, i) in self.last.items():
            v0, i0 = self.first.get(thread, (0, 0))
            voluntary, involuntary = voluntary + v - v0, involuntary + i - i0
        return voluntary, involuntary


def kib_in(pid, file, field):
    """The figure in kB of a field ("VmHWM", "Private_Dirty") of one of the
    process's files in /proc ("status", "smaps_rollup")."""
    with open(f"/proc/{pid}/{file}") as stream:
        for line in stream:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/{pid}/{file}")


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
    switches, cpu = ThreadSwitches(pid), cpu_seconds(pid)
    started = time.perf_counter()
    deadline = started + seconds
    while (left := deadline - time.perf_counter()) > 0:
        session.read_some(min(left, READ_EVERY))
        switches.read()
    elapsed = time.perf_counter() - started
    (woken, preempted), cpu = switches.counted(), cpu_seconds(pid) - cpu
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
