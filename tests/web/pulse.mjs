// A private PulseAudio server for the browser tests, as tests/e2e/
// pulse_server.py makes one for the native game: a runtime folder of its
// own, no autospawn, one null sink at 48 kHz mono that never rewinds, the
// default of every client started with its env; and a recording of the
// sink's monitor by parec, raw signed 16-bit mono. Every process is ended
// by its id.
//
// Positions and lengths are in samples of the recording.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, openSync, closeSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { end, ended } from './processes.mjs';

export const RATE = 48000;
const SINK = 'quarndellix_test';
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// Why a server cannot be run here, or null when it can.
export function pulseMissing() {
  for (const program of ['pulseaudio', 'parec', 'pactl']) {
    try {
      execFileSync('sh', ['-c', `command -v ${program}`], { stdio: 'ignore' });
    } catch {
      return `${program} is missing (Debian packages pulseaudio and pulseaudio-utils)`;
    }
  }
  return null;
}

export async function startPulse() {
  const directory = mkdtempSync(path.join(tmpdir(), 'quarndellix-pulse-'));
  const runtime = path.join(directory, 'runtime');
  mkdirSync(runtime, { mode: 0o700 });
  const socket = path.join(runtime, 'native');
  const clientConf = path.join(directory, 'client.conf');
  writeFileSync(clientConf, 'autospawn = no\n');
  const script = path.join(directory, 'server.pa');
  writeFileSync(script, `load-module module-native-protocol-unix socket=${socket}\n` +
    `load-module module-null-sink sink_name=${SINK} rate=${RATE} channels=1 norewinds=1\n` +
    `set-default-sink ${SINK}\n`);
  const env = {
    XDG_RUNTIME_DIR: runtime,
    PULSE_RUNTIME_PATH: path.join(runtime, 'pulse'),
    PULSE_SERVER: `unix:${socket}`,
    PULSE_CLIENTCONFIG: clientConf,
  };
  const withEnv = { ...process.env, HOME: directory, ...env };
  const log = path.join(directory, 'server.log');
  const logFd = openSync(log, 'a');
  const server = spawn('pulseaudio', ['--daemonize=no', '-n', '--exit-idle-time=-1', '--disallow-exit',
    '--use-pid-file=no', '--realtime=no', '--high-priority=no', '--log-target=stderr',
    '--log-level=warning', '-F', script], { env: withEnv, stdio: ['ignore', logFd, logFd] });
  closeSync(logFd);
  const stop = async () => {
    await end(server);
    rmSync(directory, { recursive: true, force: true });
  };
  const until = Date.now() + 10000;
  for (;;) {
    if (server.exitCode !== null) break;
    try {
      execFileSync('pactl', ['info'], { env: withEnv, stdio: 'ignore' });
      break;
    } catch {
      if (Date.now() > until) break;
      await pause(50);
    }
  }
  if (server.exitCode !== null || Date.now() > until) {
    const said = readFileSync(log, 'utf8');
    await stop();
    throw new Error(`the PulseAudio server did not start: ${said}`);
  }

  // parec on the sink's monitor into a file until stop(), which resolves
  // with the samples. A latency of 2 ms makes the sink render in blocks
  // that short, so that a stream is heard within 2 ms of its samples.
  const record = async () => {
    const file = path.join(directory, `recording-${Date.now()}.raw`);
    const out = openSync(file, 'w');
    const parec = spawn('parec', ['--raw', '--format=s16le', '--channels=1', `--rate=${RATE}`,
      '--latency-msec=2', `--device=${SINK}.monitor`], { env: withEnv, stdio: ['ignore', out, 'ignore'] });
    closeSync(out);
    const started = Date.now() + 5000;
    while (statSync(file).size === 0) {
      if (parec.exitCode !== null || Date.now() > started) throw new Error('parec recorded nothing');
      await pause(10);
    }
    return {
      stop: async () => {
        await pause(300);
        if (parec.exitCode === null) process.kill(parec.pid, 'SIGINT');
        await ended(parec);
        const data = readFileSync(file);
        rmSync(file);
        return new Int16Array(data.buffer, data.byteOffset, Math.floor(data.length / 2));
      },
    };
  };
  return { env, record, stop };
}

// A sample this close to zero is quiet: the browsers' output paths leave a
// sample or two of noise around a tone, and ramp its first samples up.
const QUIET = 64;

// Every stretch of sound, split wherever at least rest samples in a row are
// quiet (the generator's silences are digital zero).
export function tonesOf(samples, rest = 8) {
  const found = [];
  let start = -1;
  let last = -1;
  for (let i = 0; i < samples.length; ++i) {
    if (Math.abs(samples[i]) <= QUIET) {
      if (start >= 0 && i - last >= rest) {
        found.push({ start, end: last + 1 });
        start = -1;
      }
      continue;
    }
    if (start < 0) start = i;
    last = i;
  }
  if (start >= 0) found.push({ start, end: last + 1 });
  return found.map((tone) => ({ ...tone, hz: frequencyOf(samples, tone.start, tone.end) }));
}

// The frequency of a square wave from its rising zero crossings, each from
// below -QUIET to above QUIET and placed between the two samples around zero.
export function frequencyOf(samples, start, end) {
  const crossings = [];
  let side = 0;
  for (let i = start; i < end; ++i) {
    const now = samples[i] > QUIET ? 1 : samples[i] < -QUIET ? -1 : 0;
    if (now === 0) continue;
    if (side === -1 && now === 1) {
      let j = i;
      while (j > start + 1 && samples[j - 1] >= 0) --j;
      const a = samples[j - 1];
      const b = samples[j];
      crossings.push(j - 1 + (a < 0 && b !== a ? -a / (b - a) : 1));
    }
    side = now;
  }
  if (crossings.length < 3) return 0;
  return ((crossings.length - 1) * RATE) / (crossings[crossings.length - 1] - crossings[0]);
}
