"""A private PipeWire for the sound tests, as a desktop runs it: pipewire,
its session manager wireplumber and its PulseAudio-protocol server
pipewire-pulse, under a D-Bus session bus of their own, in a runtime
directory of their own, with a null sink at 48 kHz mono made through
pipewire-pulse and recorded from its monitor (pulse_server.Recording).

The session manager is kept off the machine's sound cards, cameras and
Bluetooth (its configuration, in a private XDG_CONFIG_HOME, for WirePlumber
0.4 and 0.5), so that a test run on a desktop never takes the user's devices;
the graph runs in quanta of at least 1024 frames.
Programs started with env() reach pipewire-pulse natively and, as ALSA's
default device, either through ALSA's pulse plugin or (alsa="pipewire")
through PipeWire's own ALSA plugin, which Debian's pipewire-alsa carries and
which conflicts with pulseaudio on Debian 12: scripts/unpack-pipewire-alsa
unpacks it under build/deps/pipewire-alsa at set-up. Every process is ended by its id;
kill() kills pipewire itself, as a crash would, and start() starts the three
again."""

import glob
import os
import shutil
import signal
import subprocess
import time

from pulse_server import RATE, SINK, SoundServer, _end
import pulse_server

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PLUGIN_GLOB = "build/deps/pipewire-alsa/usr/lib/*/alsa-lib/libasound_module_pcm_pipewire.so"

# The session manager's configuration: no device monitors.
WIREPLUMBER_04 = {
    "main.lua.d/51-quarndellix-tests.lua":
        "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\n"
        "libcamera_monitor.enabled = false\n",
    "bluetooth.lua.d/51-quarndellix-tests.lua": "bluez_monitor.enabled = false\n",
}
WIREPLUMBER_05 = (
    "wireplumber.profiles = {\n  main = {\n    monitor.alsa = disabled\n"
    "    monitor.alsa-midi = disabled\n    monitor.bluez = disabled\n"
    "    monitor.bluez-midi = disabled\n    monitor.v4l2 = disabled\n"
    "    monitor.libcamera = disabled\n  }\n}\n")


# The graph's quantum, at least 1024 frames (PipeWire's default): parec's
# 2 ms of latency would otherwise shrink it to 128, which a daemon without
# real-time scheduling (a normal user's, without rtkit) cannot keep up on a
# busy machine, and the recording gets gaps of a quantum of silence.
PIPEWIRE_CONF = "context.properties = {\n  default.clock.min-quantum = 1024\n}\n"


def alsa_plugin():
    """PipeWire's ALSA plugin as set-up unpacked it, or None."""
    found = sorted(glob.glob(os.path.join(REPO, PLUGIN_GLOB)))
    return found[0] if found else None


def missing(alsa="pulse"):
    """Why a private PipeWire cannot be run here, or None when it can."""
    for program, package in (("pipewire", "pipewire"), ("wireplumber", "wireplumber"),
                             ("pipewire-pulse", "pipewire-pulse"),
                             ("dbus-daemon", "dbus-daemon")):
        if not shutil.which(program):
            return "%s is missing (Debian package %s)" % (program, package)
    reason = pulse_server.missing()
    if reason:
        return reason
    if alsa == "pipewire" and alsa_plugin() is None:
        return ("PipeWire's ALSA plugin is not unpacked under build/deps/pipewire-alsa "
                "(scripts/unpack-pipewire-alsa does it, run by make deps-test and make test)")
    return None


class PipeWireServer(SoundServer):
    """The three daemons and their bus; use as a context manager."""

    def __init__(self, alsa="pulse"):
        if alsa == "pipewire":
            plugin = alsa_plugin()
            alsa_default = 'type pipewire }\npcm_type.pipewire { lib "%s"' % plugin
        else:
            alsa_default = "type pulse"
        super().__init__("quarndellix-pipewire-", alsa_default)
        self.socket = os.path.join(self.runtime, "pulse", "native")
        self._env.update({
            "PULSE_SERVER": "unix:" + self.socket,
            "PIPEWIRE_RUNTIME_DIR": self.runtime,
        })
        config = os.path.join(self.directory, "config")
        for name, text in WIREPLUMBER_04.items():
            self._write(os.path.join(config, "wireplumber", name), text)
        self._write(os.path.join(config, "wireplumber", "wireplumber.conf.d",
                                 "51-quarndellix-tests.conf"), WIREPLUMBER_05)
        self._write(os.path.join(config, "pipewire", "pipewire.conf.d",
                                 "51-quarndellix-tests.conf"), PIPEWIRE_CONF)
        self.bus = os.path.join(self.runtime, "bus")
        self._daemon_env = self.env()
        self._daemon_env.update({
            "XDG_CONFIG_HOME": config,
            "XDG_STATE_HOME": os.path.join(self.directory, "state"),
            "XDG_DATA_HOME": os.path.join(self.directory, "data"),
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + self.bus,
            "PIPEWIRE_LOG_SYSTEMD": "false",
        })
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "PULSE_SINK"):
            self._daemon_env.pop(name, None)
        self.dbus = None
        self.daemons = []  # pipewire, wireplumber, pipewire-pulse

    @staticmethod
    def _write(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def _spawn(self, argv):
        log = open(self.log, "ab")
        try:
            return subprocess.Popen(argv, env=self._daemon_env, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log)
        finally:
            log.close()

    def start(self):
        """Starts the bus (once), the three daemons and the null sink, and
        waits until the sink is the default one."""
        try:
            if self.dbus is None:
                self.dbus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                         "--address=unix:path=" + self.bus])
                self._wait_for(lambda: os.path.exists(self.bus), "the D-Bus session bus")
            # A socket and lock left by a pipewire that was killed: the
            # wait below is for the new one.
            for stale in ("pipewire-0", "pipewire-0.lock", "pipewire-0-manager",
                          "pipewire-0-manager.lock"):
                if os.path.exists(os.path.join(self.runtime, stale)):
                    os.unlink(os.path.join(self.runtime, stale))
            pipewire = self._spawn(["pipewire"])
            self.daemons = [pipewire]
            self._wait_for(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")),
                           "pipewire")
            self.daemons += [self._spawn(["wireplumber"]), self._spawn(["pipewire-pulse"])]
            self._wait_for(self.answers, "pipewire-pulse")
            subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=" + SINK,
                            "rate=%d" % RATE, "channels=1"], env=self.env(), check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self._wait_for(self._sink_is_default, "the null sink as the default")
        except BaseException:
            self.__exit__(None, None, None)
            raise

    def _sink_is_default(self):
        subprocess.run(["pactl", "set-default-sink", SINK], env=self.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        done = subprocess.run(["pactl", "get-default-sink"], env=self.env(),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return done.stdout.strip() == SINK

    def _wait_for(self, ready, what, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ended = [p.args[0] for p in [self.dbus] + self.daemons
                     if p is not None and p.poll() is not None]
            if ended:
                break
            if ready():
                return
            time.sleep(0.05)
        raise RuntimeError("%s did not start:\n%s" % (what, self.server_log()))

    def stall(self, stalled=True):
        """Stops pipewire (SIGSTOP), as a server that hangs, so that nothing
        plays and no stream asks for more; or lets it go on."""
        os.kill(self.daemons[0].pid, signal.SIGSTOP if stalled else signal.SIGCONT)

    def kill(self):
        """Kills pipewire (SIGKILL, by its id) as a crash would; its session
        manager and pipewire-pulse, left without it, are ended too."""
        os.kill(self.daemons[0].pid, signal.SIGKILL)
        self.daemons[0].wait()
        self._end_daemons()

    def _end_daemons(self):
        for process in reversed(self.daemons):
            _end(process)
        self.daemons = []
        if os.path.exists(self.socket):
            os.unlink(self.socket)

    def stop(self):
        self._end_daemons()
        if self.dbus is not None:
            _end(self.dbus)
            self.dbus = None
