"""A sound server that dies while the game's device is open: a private
PipeWire (pipewire_server.py) killed by its id in the middle of a tune,
the game's tune player (the sound probe's guarded mode) playing through
PipeWire's own ALSA plugin, under a cap on its address space. The plugin
answers every write with an underrun and every recovery with success, so a
write that trusts it spins for ever, queueing a message for the dead server
at each try (the game used to grow by some 450 MB a second until it was
killed). Here the game goes on in paced silence: its memory and its
threads stay bounded while the tunes go on after the crash, and it ends
when its script does, having written nothing to standard error."""

import os
import resource
import subprocess
import threading
import time
import unittest

import harness
import pipewire_server
from test_tune_timing import FIRST, LAST

REASON = pipewire_server.missing(alsa="pipewire")
ADDRESS_SPACE = 2 << 30   # the cap, in bytes: far above what the game needs
GROWTH_KIB = 32 * 1024    # how much resident memory may grow after the crash
EXTRA_THREADS = 2         # threads beyond those the device had while it played
WATCH_EVERY = 0.05        # s between readings of the probe's memory and threads


def status(pid):
    """(VmRSS in kB, threads) of a process, or None once it has ended."""
    try:
        with open("/proc/%d/status" % pid) as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        return int(fields["VmRSS"].split()[0]), int(fields["Threads"])
    except (OSError, KeyError):
        return None


class Watch(threading.Thread):
    """Reads a process's memory and threads until stopped: the highest of each."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.stopping = pid, threading.Event()
        self.rss = self.threads = 0
        self.seconds = 0.0  # how long it was watched

    def run(self):
        started = time.monotonic()
        while not self.stopping.is_set():
            now = status(self.pid)
            self.seconds = time.monotonic() - started
            if now is None:
                return
            self.rss, self.threads = max(self.rss, now[0]), max(self.threads, now[1])
            time.sleep(WATCH_EVERY)

    def stop(self):
        self.stopping.set()
        self.join()


def capped():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


@unittest.skipIf(REASON, REASON or "")
class SoundRunaway(unittest.TestCase):
    def test_a_server_killed_mid_tune_leaves_the_game_bounded_and_playing(self):
        long_tune = "MB o2 L1 C"  # 1.8 s of one note
        steps = ["play:" + long_tune, "hold",        # PipeWire killed here, mid-note
                 "sleep:3000",                        # the note's rest, after the crash
                 "play:" + LAST, "sleep:1000", "play:" + FIRST, "sleep:1500"]
        with pipewire_server.PipeWireServer(alsa="pipewire") as server:
            env = server.env()
            # No PulseAudio-protocol server for the native output: ALSA it is.
            env["PULSE_SERVER"] = "unix:" + os.path.join(server.directory, "no-such-socket")
            probe = subprocess.Popen([harness.binary("sound_probe"), "guarded"] + steps,
                                     env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, preexec_fn=capped)
            try:
                lines = []
                while not any(line.endswith(" hold") for line in lines):
                    line = probe.stdout.readline().decode()
                    self.assertTrue(line, "the probe ended before the crash: %r" % lines)
                    lines.append(line.rstrip("\n"))
                time.sleep(0.3)  # the note sounds through the plugin
                playing = status(probe.pid)
                self.assertIsNotNone(playing)
                self.assertGreater(playing[1], 2, "no device thread while the note sounds")
                watch = Watch(probe.pid)
                watch.start()
                server.kill()
                probe.stdin.write(b"\n")
                probe.stdin.flush()
                out, err = probe.communicate(timeout=60)
                watch.stop()
            finally:
                if probe.poll() is None:
                    probe.kill()
                    probe.communicate()
        lines += out.decode().splitlines()
        print("\n  PipeWire killed mid-note: %d kB resident and %d threads while it played; "
              "at most %d kB and %d threads after, in %.1f s" % (
                  playing[0], playing[1], watch.rss, watch.threads, watch.seconds))
        self.assertEqual(probe.returncode, 0, "the probe ended with %d" % probe.returncode)
        self.assertEqual(lines[-1], "done", lines)
        self.assertEqual(err.decode(), "")
        self.assertLessEqual(watch.rss, playing[0] + GROWTH_KIB, "resident memory ran away")
        self.assertLessEqual(watch.threads, playing[1] + EXTRA_THREADS, "threads piled up")


if __name__ == "__main__":
    unittest.main()
