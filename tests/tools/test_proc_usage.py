"""bench/support/proc_usage.py, which the idle benchmarks count wake-ups
with: a thread that ends within the span keeps its switches in the count,
whether it was there at the start or came and went."""

import os
import pathlib
import select
import subprocess
import sys
import textwrap
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench" / "support"))
from proc_usage import READ_EVERY, ThreadSwitches  # noqa: E402

SLEEPS = 20  # each a wait of the worker thread: at least one voluntary switch

# A process whose worker thread sleeps SLEEPS times once "go" comes on its
# standard input and then ends; "done" follows on its output. The worker is
# made before "ready" (it is there when counting starts) or after "go".
CHILD = textwrap.dedent(f"""
    import sys, threading, time
    go = threading.Event()
    def work():
        go.wait()
        for _ in range({SLEEPS}):
            time.sleep(0.005)
    worker = threading.Thread(target=work)
    if sys.argv[1] == "there at the start":
        worker.start()
    print("ready", flush=True)
    sys.stdin.readline()
    go.set()
    if sys.argv[1] != "there at the start":
        worker.start()
    worker.join()
    print("done", flush=True)
    sys.stdin.readline()
""")


class ThreadSwitchesCount(unittest.TestCase):
    def test_a_thread_that_ends_keeps_its_switches(self):
        for case in ("there at the start", "started and ended within the span"):
            with self.subTest(case):
                child = subprocess.Popen([sys.executable, "-c", CHILD, case], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, text=True)
                try:
                    self.assertEqual(child.stdout.readline(), "ready\n")
                    switches = ThreadSwitches(child.pid)
                    child.stdin.write("go\n")
                    child.stdin.flush()
                    deadline = time.monotonic() + 10.0
                    while not select.select([child.stdout], [], [], READ_EVERY)[0]:
                        switches.read()
                        self.assertLess(time.monotonic(), deadline, "no end of the worker")
                    self.assertEqual(child.stdout.readline(), "done\n")
                    # join() returns before the system thread is gone.
                    while len(os.listdir(f"/proc/{child.pid}/task")) > 1:
                        switches.read()
                        self.assertLess(time.monotonic(), deadline, "the worker stays")
                        time.sleep(READ_EVERY)
                    switches.read()
                    voluntary, _ = switches.counted()
                    self.assertGreaterEqual(voluntary, SLEEPS)
                finally:
                    child.stdin.close()
                    child.wait(timeout=10)
                    child.stdout.close()


if __name__ == "__main__":
    unittest.main()
