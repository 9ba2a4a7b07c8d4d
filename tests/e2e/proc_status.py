"""What /proc tells of a running process's threads: how often they gave up
the processor to wait (voluntary context switches: each is a wake-up to
come) and how often they were made to (involuntary), summed over every
thread alive now; a thread that ends while they are read is passed over."""

import glob


def context_switches(pid):
    """(voluntary, involuntary) switches of every thread of the process."""
    voluntary = involuntary = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as stream:
                for line in stream:
                    if line.startswith("voluntary_ctxt_switches"):
                        voluntary += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches"):
                        involuntary += int(line.split()[1])
        except FileNotFoundError:
            pass  # the thread ended while the others were read
    return voluntary, involuntary


def threads(pid):
    return len(glob.glob("/proc/%d/task/*" % pid))
