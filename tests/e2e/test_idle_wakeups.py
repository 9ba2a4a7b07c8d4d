"""The real game idle in a pseudo-terminal: it does not wake while nothing is
due. Counts the context switches of every thread of the process over 2 s:
none on the instructions screen, one wake a second on the board, where the
clock steps. Until the first tune the main thread is the only one; the
playback thread comes with the first wrong pick. A wake is one
voluntary switch (the thread waits again); the write of the clock's new
figure may add an involuntary one, when the kernel's terminal work it queues
takes the processor from the thread. A resize still wakes
the main thread at once, whichever thread the kernel gives the signal to.

The run sends standard error to a file that must stay empty: the tests run
where there is no sound device."""

import os
import signal
import tempfile
import time
import unittest

import harness
from proc_status import context_switches, thread_fields, threads
from screen_player import ScreenPlayer

MENU_PROMPT = "When ready, press <O>ption change, <R>eview or <G>ame."
IDLE_SECONDS = 2.0


class IdleWakeups(unittest.TestCase):
    def start(self):
        handle, stderr_path = tempfile.mkstemp(prefix="quarndellix-stderr-")
        os.close(handle)
        self.addCleanup(os.unlink, stderr_path)
        argv = ["/bin/sh", "-c", 'exec "$0" "$@" 2>"$QUARNDELLIX_STDERR"',
                harness.binary("quarndellix")]
        session = harness.Session(argv, env={"QUARNDELLIX_STDERR": stderr_path})
        self.addCleanup(session.close)
        session.wait_for(lambda s: s.row_text(23).rstrip() == MENU_PROMPT)
        return session

    def switches_while_idle(self, session):
        session.pump(0.3)  # the program settles into its wait
        before = context_switches(session.pid)
        time.sleep(IDLE_SECONDS)  # the program's output waits in the pty meanwhile
        after = context_switches(session.pid)
        session.pump(0.05)
        return after[0] - before[0], after[1] - before[1]

    def test_no_wakeups_on_the_instructions_and_one_a_second_beside_the_clock(self):
        s = self.start()
        self.assertEqual(threads(s.pid), 1, "a thread besides the main one before any tune")
        self.assertEqual(self.switches_while_idle(s), (0, 0), "instructions screen")
        s.send("g")
        s.wait_for(lambda s: s.row_text(22)[9:13] == "TIME")
        for screen in ("board", "quit prompt"):
            voluntary, involuntary = self.switches_while_idle(s)
            self.assertLessEqual(voluntary, 3, "wakes over 2 s, " + screen)
            self.assertLessEqual(involuntary, voluntary, "at most one more a wake, " + screen)
            if screen == "board":
                s.send("\x1b")
                s.wait_for("Quitting already? (Y/N):", timeout=1.0)
        s.send("y")
        self.assertEqual(s.wait_exit(), 0)

    def test_the_playback_thread_leaves_the_signals_to_the_main_thread(self):
        s = self.start()
        # A wrong pick: its tune starts the playback thread.
        s.send("g")
        player = ScreenPlayer(s, {1: 1})
        s.wait_for(player.on_board)
        while player.errors() < 1:
            s.send(player.move())
            s.wait_for(player.settled)

        # A new thread runs with every signal blocked until the C library
        # has set it up; once it has waited (a voluntary switch), it runs
        # with the mask it was given.
        def playback_waiting(_):
            others = [f for pid, f in thread_fields(s.pid).items() if pid != s.pid]
            return len(others) == 1 and int(others[0]["voluntary_ctxt_switches"]) > 0

        s.wait_for(playback_waiting)
        blocked = {pid: int(fields["SigBlk"], 16) for pid, fields in thread_fields(s.pid).items()}
        main = blocked.pop(s.pid)
        (playback,) = blocked.values()
        for sig in (signal.SIGWINCH, signal.SIGCONT, signal.SIGTSTP, signal.SIGINT,
                    signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            bit = 1 << (sig - 1)
            self.assertFalse(main & bit, "%s blocked on the main thread" % sig.name)
            self.assertTrue(playback & bit, "%s not blocked on the playback thread" % sig.name)
        for sig in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGTRAP,
                    signal.SIGSYS):
            self.assertFalse(playback & (1 << (sig - 1)), "%s blocked" % sig.name)

    def test_a_resize_ends_the_idle_wait(self):
        s = self.start()
        s.pump(0.3)
        s.resize(24, 80)
        s.wait_for("at least 80 x 25", timeout=1.0)
        s.resize(25, 80)
        s.wait_for(lambda s: s.row_text(23).rstrip() == MENU_PROMPT, timeout=1.0)


if __name__ == "__main__":
    unittest.main()
