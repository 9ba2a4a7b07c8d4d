"""What /proc tells of a running process's threads: how often they gave up
the processor to wait (voluntary context switches: each is a wake-up to
come) and how often they were made to (involuntary). context_switches sums
the threads alive now; thread_switches gives them thread by thread, for a
count that keeps the threads that have ended."""

import glob
import os


def _switches(task):
    """(voluntary, involuntary) of one thread, from its status file."""
    voluntary = involuntary = 0
    with open(os.path.join(task, "status")) as stream:
        for line in stream:
            if line.startswith("voluntary_ctxt_switches"):
                voluntary = int(line.split()[1])
            elif line.startswith("nonvoluntary_ctxt_switches"):
                involuntary = int(line.split()[1])
    return voluntary, involuntary


def _start_time(task):
    """The thread's start, in clock ticks since boot: with its id, a name
    no later thread can take."""
    with open(os.path.join(task, "stat")) as stream:
        return int(stream.read().rsplit(")", 1)[1].split()[19])


def thread_switches(pid):
    """{(thread id, start time): (voluntary, involuntary)} of every thread
    alive now; a thread that ends while they are read is passed over."""
    found = {}
    for task in glob.glob("/proc/%d/task/*" % pid):
        try:
            found[(int(os.path.basename(task)), _start_time(task))] = _switches(task)
        except (FileNotFoundError, ProcessLookupError):
            pass  # the thread ended while the others were read
    return found


def context_switches(pid):
    """(voluntary, involuntary) switches of every thread of the process."""
    counts = thread_switches(pid).values()
    return sum(v for v, _ in counts), sum(i for _, i in counts)


def thread_fields(pid):
    """{thread id: the fields of its status file} of every thread alive
    now; a thread that ends while they are read (the sound device's, once
    it is given up or stands by) is passed over."""
    found = {}
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as stream:
                fields = dict(line.split(":", 1) for line in stream if ":" in line)
        except (FileNotFoundError, ProcessLookupError):
            continue
        found[int(fields["Pid"])] = fields
    return found


def threads(pid):
    return len(glob.glob("/proc/%d/task/*" % pid))
