// The tune as a player hears it: the browser plays into a private
// PulseAudio server's null sink, and parec records its monitor. A wrong
// pick's tune (src/screens/start_up.cpp's first error tune, four notes of
// 15 ticks and a tick's rest) must sound whole: four tones at their
// frequencies, each as long as its ticks within one tick, the last one
// too; and the audio context must rest within a second of the last sample.
//
// The pick comes once the context made at the first key has come to rest,
// and again while it is on its way there as the page sees it: Firefox's
// context reads 'running' until a suspend is done, its clock already
// stopping, so that a pick in those milliseconds found a page that thought
// it need not wake the context. Here the state the page reads is held at
// what it was until the tune is scheduled, while the context rests for real.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { browserName, openBrowser, openGame, startServer, waitForStartMenu } from './site.mjs';
import { path, waitForBoard } from './player.mjs';
import { RATE, pulseMissing, startPulse, tonesOf } from './pulse.mjs';

// "MB o4 L64 C<GE-C": L64 at tempo 120 is u = 12 units, a tone of 10.5
// units (15 ticks) and a rest of 1.5 (1 tick); octave 4's C, G below it,
// E flat and C an octave down.
const TUNE = { tone: 15, rest: 1, hz: [1047, 784, 622, 523] };
const boundary = (ticks) => Math.floor((ticks * 2048 * RATE) / 1193182);
const TICK = boundary(1000) / 1000;

const missing = pulseMissing();
const session = {};
before(async () => {
  if (missing) return;
  session.pulse = await startPulse();
  session.server = await startServer();
  // Playwright mutes Chromium unless told not to.
  session.browser = await openBrowser({ env: { ...process.env, ...session.pulse.env },
    ignoreDefaultArgs: browserName === 'chromium' ? ['--mute-audio'] : undefined });
  await session.browser.context.addInitScript(() => {
    // When each source ended and each state the context came to, on the
    // page's clock; the page's requests, each with whether the browser has
    // carried it out; how many sources the page has started.
    const noted = { ended: [], states: [], requests: [], started: 0, holdRest: false };
    window.quarndellixHeard = noted;
    const Context = window.AudioContext;
    window.AudioContext = class extends Context {
      constructor(...options) {
        super(...options);
        this.addEventListener('statechange', () => noted.states.push({ state: super.state, at: performance.now() }));
        noted.context = this;
      }
      // With holdRest set, a suspend leaves the state the page reads as it
      // was until noted.shown is cleared; the context rests at once.
      get state() { return noted.shown || super.state; }
      request(what, promise) {
        const request = { what, done: false };
        noted.requests.push(request);
        promise.then(() => { request.done = true; }, () => {});
        return promise;
      }
      resume() { return this.request('resume', super.resume()); }
      suspend() {
        if (noted.holdRest) {
          noted.holdRest = false;
          noted.shown = super.state;
        }
        return this.request('suspend', super.suspend());
      }
      createBufferSource() {
        const source = super.createBufferSource();
        source.addEventListener('ended', () => noted.ended.push(performance.now()));
        const start = source.start;
        source.start = (...when) => {
          ++noted.started;
          start.apply(source, when);
        };
        return source;
      }
    };
  });
});
after(async () => {
  if (session.browser) await session.browser.close();
  if (session.server) await session.server.stop();
  if (session.pulse) await session.pulse.stop();
});

// Whether the page's last request was a suspend, the browser has carried
// out every one, and the context rests.
const atRest = () => {
  const noted = window.quarndellixHeard;
  return noted.requests.length > 0 && noted.requests.at(-1).what === 'suspend' &&
    noted.requests.every((r) => r.done) && noted.states.at(-1)?.state === 'suspended';
};

const cases = [
  { when: 'once the context made at the first key has come to rest', holdRest: false },
  { when: 'while the page reads the context as running, on its way to rest', holdRest: true },
];

// What is wrong with the tones heard: their count, and each one's length
// (within a tick of its ticks) and pitch (within 1%). Empty when all is right.
function toneFaults(tones, heard) {
  if (tones.length !== TUNE.hz.length) return [`the tones heard: ${heard.join(', ')}`];
  const faults = [];
  tones.forEach((tone, i) => {
    const from = i * (TUNE.tone + TUNE.rest);
    const length = boundary(from + TUNE.tone) - boundary(from);
    const what = `note ${i + 1}, ${heard[i]}`;
    if (Math.abs(tone.end - tone.start - length) > TICK) faults.push(`${what}: not ${length} samples within a tick`);
    if (Math.abs(tone.hz - TUNE.hz[i]) > TUNE.hz[i] * 0.01) faults.push(`${what}: not ${TUNE.hz[i]} Hz`);
  });
  return faults;
}

// WebKitGTK's output (GStreamer into PulseAudio), started again on a busy
// machine, now and then plays a tune's first milliseconds fast: its first
// note heard 2-6% sharp and short, in about 1 run of 8 with two busy loops
// on the test's two cores, never on an idle machine. There a tune heard so
// is played once more, in a new game, and that one must be heard exact.
const plays = browserName === 'webkit' ? 2 : 1;

for (const { when, holdRest } of cases) {
  test(`a wrong pick's tune ${when}: heard whole, each tone as long as its ticks, and then the audio rests`, {
    skip: missing ? `no PulseAudio server: ${missing}` : false,
  }, async () => {
    const { page } = session.browser;
    for (let play = 1; ; ++play) {
      await openGame(page, session.server.url);
      await waitForStartMenu(page);
      await page.evaluate((hold) => { window.quarndellixHeard.holdRest = hold; }, holdRest);
      await page.keyboard.press('g');
      const board = await waitForBoard(page, (b) => b.onBoard(), 'the board');
      const target = board.slotOf(1);
      const decoy = target === board.firstUnplaced() ? target + 1 : board.firstUnplaced();
      for (const key of path(board.cursorSlot(), decoy)) await page.keyboard.press(key);
      await waitForBoard(page, (b) => b.cursorSlot() === decoy, 'the cursor on the decoy');
      // The context made at the first key has run and rests before the pick.
      await page.waitForFunction(atRest);
      if (holdRest) {
        assert.equal(await page.evaluate(() => window.quarndellix.audioState()), 'running',
          'the state the page reads before the pick');
      }

      const recording = await session.pulse.record();
      await page.keyboard.press('Space');
      await waitForBoard(page, (b) => b.errors() === 1, 'the wrong pick');
      await page.waitForFunction(() => window.quarndellixHeard.started === 1);
      await page.evaluate(() => { window.quarndellixHeard.shown = null; });
      const ended = await page.waitForFunction(() => window.quarndellixHeard.ended.length === 1, null,
        { timeout: 5000 }).then(() => true, () => false);
      const samples = await recording.stop();
      const noted = await page.evaluate(() => {
        const { ended, states, requests, context } = window.quarndellixHeard;
        return { ended, states, requests, latency: `output latency ${context.outputLatency}, base latency ${context.baseLatency}` };
      });
      const asked = noted.requests.map((r) => r.what).join(', ');
      assert.ok(ended, `the tune never ended; the page asked: ${asked}`);
      await page.waitForFunction(atRest, null, { timeout: 5000 });
      const states = await page.evaluate(() => window.quarndellixHeard.states);

      const tones = tonesOf(samples);
      const heard = tones.map((t) => `${((t.end - t.start) / RATE * 1000).toFixed(1)} ms at ${t.hz.toFixed(0)} Hz`);
      const afterEnd = states.at(-1).at - noted.ended[0];
      console.log(`${browserName}, ${when}: heard ${heard.join(', ')}; each tone ${(boundary(TUNE.tone) / RATE * 1000).toFixed(1)} ms` +
        ` (${noted.latency}; at rest ${afterEnd.toFixed(0)} ms after the last sample was rendered)`);
      // The context rests after the tune's last sample has been rendered (and
      // so heard, by the recording), and within a second of it.
      assert.ok(afterEnd > 0 && afterEnd <= 1000, `the context rested ${afterEnd.toFixed(0)} ms after the tune's end`);
      assert.deepEqual(session.browser.errors, []);
      const faults = toneFaults(tones, heard);
      if (faults.length === 0 || play === plays) {
        assert.deepEqual(faults, []);
        break;
      }
      console.log(`${browserName}, ${when}: played once more, as heard: ${faults.join('; ')}`);
    }
  });
}
