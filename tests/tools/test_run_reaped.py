"""scripts/run-reaped, the runner of each test suite: a command that leaves
a process running fails, the process named on standard error and gone
afterwards; a command that leaves nothing keeps its own exit status; one
still running at its timeout is ended."""

import os
import pathlib
import signal
import subprocess
import tempfile
import time
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "run-reaped"
LEFT_RUNNING = 125


def alive(pid):
    """Whether a process exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except FileNotFoundError:
        return False
    return stat[stat.rindex(b")") + 2:][:1] not in (b"Z", b"X")


class RunReaped(unittest.TestCase):
    def run_reaped(self, script):
        """Runs `sh -c script` under the runner in a new folder, where the
        script may note process ids in files; returns (status, stderr, the
        ids noted)."""
        with tempfile.TemporaryDirectory() as folder:
            done = subprocess.run([str(SCRIPT), "sh", "-c", script], cwd=folder,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
            noted = []
            for name in sorted(os.listdir(folder)):
                noted.append(int(pathlib.Path(folder, name).read_text()))
        return done.returncode, done.stderr.decode(), noted

    def test_what_is_left_running_fails_the_run_and_is_ended(self):
        cases = [
            # (what, script, the status, how many left running)
            ("a clean command keeps its status", "exit 0", 0, 0),
            ("a failing clean command keeps its status", "exit 7", 7, 0),
            ("death by a signal", "kill -TERM $$", 128 + signal.SIGTERM, 0),
            ("an orphan that ends before the command", "(sleep 0.1 &); sleep 0.5", 0, 0),
            ("a sleep in a session of its own",
             "setsid sleep 300 & echo $! > a; sleep 0.2", LEFT_RUNNING, 1),
            ("the same after a failure", "setsid sleep 300 & echo $! > a; exit 3", LEFT_RUNNING, 1),
            ("a daemon, its parent gone, and its child",
             "(sh -c 'echo $$ > a; sleep 300 & echo $! > b; wait' &); sleep 0.2",
             LEFT_RUNNING, 2),
        ]
        for what, script, status, left in cases:
            with self.subTest(what):
                code, stderr, noted = self.run_reaped(script)
                self.assertEqual(code, status, stderr)
                self.assertEqual(len(noted), left)
                for pid in noted:
                    if alive(pid):
                        os.kill(pid, signal.SIGKILL)
                        self.fail("%d is still running" % pid)
                    # Named with its command line as it stood: setsid may
                    # not have become sleep yet when the script ends at once.
                    self.assertRegex(stderr, r"left running: %d (sh -c|(setsid )?sleep 300)" % pid)
                if not left:
                    self.assertEqual(stderr, "")

    def test_a_command_past_its_time_is_ended(self):
        cases = [
            # (what, script, the status, what standard error says): the
            # shell's sleep, left when the shell ends, is ended too.
            ("ended by SIGTERM", "sleep 300", 124,
             r"^run-reaped: sh -c sleep 300 still running after 1 s: ended\n"
             r"run-reaped: left running: \d+ sleep 300\n"),
            ("ended by SIGKILL when it ignores SIGTERM", "trap '' TERM; while :; do sleep 1; done", 124,
             r"still running after 1 s: ended\nrun-reaped: left running: \d+ sleep 1\n"),
            ("a command done in time keeps its status", "exit 3", 3, r"^$"),
        ]
        for what, script, status, said in cases:
            with self.subTest(what):
                done = subprocess.run([str(SCRIPT), "--timeout", "1", "sh", "-c", script],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertRegex(done.stderr.decode(), said)

    def test_a_termination_is_passed_on_to_the_command(self):
        runner = subprocess.Popen([str(SCRIPT), "sleep", "300"], stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 10
            while not self.sleeping(runner.pid) and time.monotonic() < deadline:
                time.sleep(0.02)
            self.assertTrue(self.sleeping(runner.pid), "the command did not start")
            runner.send_signal(signal.SIGTERM)
            self.assertEqual(runner.wait(timeout=10), 128 + signal.SIGTERM)
            self.assertEqual(runner.stderr.read(), b"")
        finally:
            if runner.poll() is None:
                runner.kill()
                runner.wait()
            runner.stderr.close()

    @staticmethod
    def sleeping(pid):
        """Whether the runner's child is the command, sleep, by now."""
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                for child in f.read().split():
                    try:
                        with open("/proc/%s/cmdline" % child, "rb") as cmdline:
                            if cmdline.read() == b"sleep\0" + b"300\0":
                                return True
                    except (FileNotFoundError, ProcessLookupError):
                        pass  # a child that ended meanwhile
        return False


if __name__ == "__main__":
    unittest.main()
