"""A private PulseAudio server for the sound tests, the programs routed to it
natively and through ALSA's pulse plugin, a recording of what it plays, and
the measurements taken on that recording. What the private servers share
(SoundServer, Recording) serves PipeWire's too (pipewire_server.py).

The server runs with a runtime directory of its own (XDG_RUNTIME_DIR and
PULSE_RUNTIME_PATH), no autospawn, one null sink at 48 kHz mono that never
rewinds (or, when asked for, does, as the module's default has it), and is
ended by its process id; it can be killed and started again on the same
socket while its clients run. Programs started with env() reach it as the
PulseAudio server (PULSE_SERVER) and as ALSA's default device, through a
private ALSA configuration read after the system's. The recording is the
sink's monitor, taken by parec as raw signed 16-bit mono at 48 kHz.

Positions and lengths are in samples of the recording, counted from its start.
"""

import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time
from array import array

RATE = 48000
SINK = "quarndellix_test"


def missing():
    """Why a server cannot be run here, or None when it can."""
    for program in ("pulseaudio", "parec", "pactl"):
        if not shutil.which(program):
            return "%s is missing (Debian packages pulseaudio and pulseaudio-utils)" % program
    if not glob.glob("/usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so") + \
            glob.glob("/usr/lib/alsa-lib/libasound_module_pcm_pulse.so"):
        return "ALSA's pulse plugin is missing (Debian package libasound2-plugins)"
    return None


def _end(process, timeout=5.0):
    """Ends a process we started, by its id: SIGTERM, then SIGKILL."""
    if process.poll() is not None:
        return
    os.kill(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        os.kill(process.pid, signal.SIGKILL)
        process.wait()


class SoundServer:
    """What the private servers share: a directory of their own with the
    runtime directory in it, a client configuration without autospawn, a
    private ALSA configuration whose default device is `alsa_default` (an
    ALSA configuration block) read after the system's, the environment of
    the programs routed to the server, its log and its recordings."""

    def __init__(self, prefix, alsa_default="type pulse"):
        self.directory = tempfile.mkdtemp(prefix=prefix)
        self.runtime = os.path.join(self.directory, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.log = os.path.join(self.directory, "server.log")
        client_conf = os.path.join(self.directory, "client.conf")
        with open(client_conf, "w") as f:
            f.write("autospawn = no\n")
        asoundrc = os.path.join(self.directory, "asoundrc")
        with open(asoundrc, "w") as f:
            f.write("pcm.!default { %s }\nctl.!default { type pulse }\n" % alsa_default)
        self._env = {
            "HOME": self.directory,
            "XDG_RUNTIME_DIR": self.runtime,
            "PULSE_CLIENTCONFIG": client_conf,
            "ALSA_CONFIG_PATH": "/usr/share/alsa/alsa.conf:" + asoundrc,
        }

    def env(self, base=None):
        """An environment whose sound server and ALSA default device are this server's."""
        env = dict(os.environ if base is None else base)
        env.update(self._env)
        return env

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        shutil.rmtree(self.directory, ignore_errors=True)

    def answers(self):
        """Whether the server answers a PulseAudio-protocol client."""
        return subprocess.run(["pactl", "info"], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def server_log(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def record(self):
        """Starts recording the sink; returns a Recording to stop()."""
        return Recording(self)


class PulseServer(SoundServer):
    """A private PulseAudio daemon with a null sink; use as a context manager."""

    def __init__(self, rewinds=False, alsa_default="type pulse"):
        super().__init__("quarndellix-pulse-", alsa_default)
        self.rewinds = rewinds
        self.socket = os.path.join(self.runtime, "native")
        self._env.update({
            "PULSE_RUNTIME_PATH": os.path.join(self.runtime, "pulse"),
            "PULSE_SERVER": "unix:" + self.socket,
        })
        self.process = None

    def start(self):
        """Starts the daemon and waits until it answers."""
        script = os.path.join(self.directory, "server.pa")
        with open(script, "w") as f:
            f.write("load-module module-native-protocol-unix socket=%s\n" % self.socket)
            f.write("load-module module-null-sink sink_name=%s rate=%d channels=1%s\n"
                    % (SINK, RATE, "" if self.rewinds else " norewinds=1"))
            f.write("set-default-sink %s\n" % SINK)
        # A socket left by a daemon that was killed.
        if os.path.exists(self.socket):
            os.unlink(self.socket)
        log = open(self.log, "ab")
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "--realtime=no", "--high-priority=no",
             "--log-target=stderr", "--log-level=warning", "-F", script],
            env=self.env(), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                break
            if os.path.exists(self.socket) and self.answers():
                return
            time.sleep(0.05)
        self.__exit__(None, None, None)
        raise RuntimeError("the PulseAudio server did not start:\n" + self.server_log())

    def kill(self):
        """Kills the daemon (SIGKILL, by its id) as a crash would, leaving
        its clients connected to nothing."""
        os.kill(self.process.pid, signal.SIGKILL)
        self.process.wait()
        self.process = None

    def stop(self):
        if self.process is not None:
            _end(self.process)
            self.process = None

    def stall(self, stalled=True):
        """Stops the daemon (SIGSTOP), as a server that hangs; or lets it go on."""
        os.kill(self.process.pid, signal.SIGSTOP if stalled else signal.SIGCONT)

class Recording:
    """parec on the sink's monitor, into a file until stop(). It asks for a
    latency of 2 ms, which makes the sink render in blocks that short: a
    stream that starts is heard within 2 ms of its first samples instead of
    at the next of larger blocks."""

    def __init__(self, server):
        self.path = os.path.join(server.directory, "recording-%d.raw" % time.monotonic_ns())
        self._file = open(self.path, "wb")
        self.process = subprocess.Popen(
            ["parec", "--raw", "--format=s16le", "--channels=1", "--rate=%d" % RATE,
             "--latency-msec=2", "--device=%s.monitor" % SINK],
            env=server.env(), stdin=subprocess.DEVNULL, stdout=self._file,
            stderr=subprocess.PIPE)
        # Under way once the first samples have come.
        deadline = time.monotonic() + 5
        while os.path.getsize(self.path) == 0 and time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("parec ended: %s" % self.process.stderr.read().decode())
            time.sleep(0.01)

    def stop(self):
        """Ends parec (after a moment for the last samples to arrive) and
        returns the samples recorded."""
        time.sleep(0.3)
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGINT)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                _end(self.process)
        self.process.stderr.close()
        self._file.close()
        samples = array("h")
        with open(self.path, "rb") as f:
            data = f.read()
        samples.frombytes(data[: len(data) // 2 * 2])
        os.remove(self.path)
        return samples


class Tone:
    """A stretch of sound: samples [start, end), and its frequency in Hz."""

    def __init__(self, samples, start, end):
        self.start, self.end = start, end
        self.hz = frequency(samples, start, end)
        self.peak = max(abs(x) for x in samples[start:end])

    def __repr__(self):
        return "Tone(%d-%d, %d samples, %.1f Hz)" % (self.start, self.end, self.end - self.start,
                                                     self.hz)


def tones(samples, rest=8):
    """Every stretch of sound, split wherever at least `rest` samples in a
    row are exactly zero (the generator's silences are digital zero; inside
    a tone a single sample on an edge may round to zero, never several)."""
    found = []
    i, n = 0, len(samples)
    while i < n:
        if samples[i] == 0:
            i += 1
            continue
        start, last, zeros = i, i, 0
        while i < n and zeros < rest:
            if samples[i] != 0:
                last, zeros = i, 0
            else:
                zeros += 1
            i += 1
        found.append(Tone(samples, start, last + 1))
        i = last + 1
    return found


def frequency(samples, start, end):
    """The frequency of a square wave from its first to its last sign change,
    each placed between its two samples by linear interpolation."""
    crossings = []
    for i in range(start + 1, end):
        a, b = samples[i - 1], samples[i]
        if (a < 0 <= b) or (a >= 0 > b):
            crossings.append(i - 1 + a / (a - b) if a != b else i)
    if len(crossings) < 3:
        return 0.0
    return (len(crossings) - 1) / 2.0 * RATE / (crossings[-1] - crossings[0])


def tick_samples(ticks):
    """Samples from an epoch to the end of `ticks` ticks of 2048/1193182 s."""
    return ticks * 2048 * RATE // 1193182


def expected_tones(notes, first_tick=0):
    """Where the tones of notes [(hz, tone ticks, rest ticks), ...] lie,
    relative to the epoch's start, when the first note begins first_tick
    ticks into the epoch: [(hz, start, end), ...]."""
    placed, ticks = [], first_tick
    for hz, tone_ticks, rest_ticks in notes:
        placed.append((hz, tick_samples(ticks), tick_samples(ticks + tone_ticks)))
        ticks += tone_ticks + rest_ticks
    return placed
