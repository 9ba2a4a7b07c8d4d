"""The console on a real pseudo-terminal, measured from outside: idle CPU of
a program waiting in its key loop, and the time from a key byte written to
the terminal to the program's answer coming back.

Runs the console probe (tests/e2e/console_probe.cpp) through the end-to-end
harness. Targets: idle CPU under 1% of one core over 10 s; key-to-answer
median under 2 ms. Prints the figures; exits 1 when a target is missed.
"""

import os
import select
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

IDLE_SECONDS = 10.0
KEYS = 300


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime


def idle_cpu(session):
    before = cpu_seconds(session.pid)
    started = time.monotonic()
    session.pump(IDLE_SECONDS)
    elapsed = time.monotonic() - started
    return (cpu_seconds(session.pid) - before) / elapsed * 100.0


def key_latencies(session):
    """Seconds from writing a key to the first byte of its answer arriving.
    The probe writes nothing while idle, so the first byte after the key is
    the answer (only the changed cells of the key's line come back)."""
    samples = []
    for n in range(1, KEYS + 1):
        session.pump(0.003)  # the program settles back into its idle wait
        started = time.perf_counter()
        os.write(session.fd, b"k")
        ready, _, _ = select.select([session.fd], [], [], 1.0)
        if not ready:
            raise RuntimeError("no answer to key %d" % n)
        samples.append(time.perf_counter() - started)
        data = os.read(session.fd, 65536)
        session.raw_output += data
        session.stream.feed(data)
    session.wait_for("#%d" % KEYS)
    return samples


def main():
    with harness.Session([harness.binary("console_probe"), "keys"]) as session:
        session.wait_for(lambda s: s.screen.cursor.hidden)
        cpu = idle_cpu(session)
        samples = key_latencies(session)
    median_ms = statistics.median(samples) * 1000.0
    p90_ms = statistics.quantiles(samples, n=10)[-1] * 1000.0
    print("idle CPU over %.0f s: %.2f%% of one core (target < 1%%)" % (IDLE_SECONDS, cpu))
    print("key to answer over %d keys: median %.3f ms, 90th percentile %.3f ms, max %.3f ms "
          "(target median < 2 ms)" % (KEYS, median_ms, p90_ms, max(samples) * 1000.0))
    return 0 if cpu < 1.0 and median_ms < 2.0 else 1


if __name__ == "__main__":
    sys.exit(main())
