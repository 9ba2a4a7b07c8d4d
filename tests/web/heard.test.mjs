// The tune as a player hears it: the browser plays into a private
// PulseAudio server's null sink, and parec records its monitor. A wrong
// pick's tune (src/screens/start_up.cpp's first error tune, four notes of
// 15 ticks and a tick's rest) must sound whole: four tones at their
// frequencies, each as long as its ticks within one tick, the last one
// too; and the audio context must rest within a second of the last sample.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { browserName, openBrowser, startServer } from './site.mjs';
import { path, startGame, waitForBoard } from './player.mjs';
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
    // page's clock.
    const noted = { ended: [], states: [] };
    window.quarndellixHeard = noted;
    const Context = window.AudioContext;
    window.AudioContext = class extends Context {
      constructor(...options) {
        super(...options);
        this.addEventListener('statechange', () => noted.states.push({ state: this.state, at: performance.now() }));
      }
      createBufferSource() {
        const source = super.createBufferSource();
        source.addEventListener('ended', () => noted.ended.push(performance.now()));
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

test('a wrong pick\'s tune is heard whole, each tone as long as its ticks, and then the audio rests', {
  skip: missing ? `no PulseAudio server: ${missing}` : false,
}, async () => {
  const { page } = session.browser;
  const board = await startGame(page, session.server.url);
  const target = board.slotOf(1);
  const decoy = target === board.firstUnplaced() ? target + 1 : board.firstUnplaced();
  for (const key of path(board.cursorSlot(), decoy)) await page.keyboard.press(key);
  await waitForBoard(page, (b) => b.cursorSlot() === decoy, 'the cursor on the decoy');
  // The context made at the first key rests before the pick.
  await page.waitForFunction(() => window.quarndellix.audioState() === 'suspended');

  const recording = await session.pulse.record();
  await page.keyboard.press('Space');
  await waitForBoard(page, (b) => b.errors() === 1, 'the wrong pick');
  await page.waitForFunction(() => window.quarndellixHeard.ended.length === 1 &&
    window.quarndellix.audioState() === 'suspended', null, { timeout: 5000 });
  const samples = await recording.stop();
  const noted = await page.evaluate(() => window.quarndellixHeard);
  const latency = await page.evaluate(() => {
    const { context } = window.Module.page.audio;
    return `output latency ${context.outputLatency}, base latency ${context.baseLatency}`;
  });

  const tones = tonesOf(samples);
  const heard = tones.map((t) => `${((t.end - t.start) / RATE * 1000).toFixed(1)} ms at ${t.hz.toFixed(0)} Hz`);
  const rested = noted.states.filter((s) => s.state === 'suspended').at(-1);
  const afterEnd = rested.at - noted.ended[0];
  console.log(`${browserName}: heard ${heard.join(', ')}; each tone ${(boundary(TUNE.tone) / RATE * 1000).toFixed(1)} ms` +
    ` (${latency}; at rest ${afterEnd.toFixed(0)} ms after the last sample was rendered)`);
  assert.equal(tones.length, TUNE.hz.length, `the tones heard: ${heard.join(', ')}`);
  tones.forEach((tone, i) => {
    const from = i * (TUNE.tone + TUNE.rest);
    const length = boundary(from + TUNE.tone) - boundary(from);
    const what = `note ${i + 1}, ${heard[i]}`;
    assert.ok(Math.abs(tone.end - tone.start - length) <= TICK, `${what}: not ${length} samples within a tick`);
    assert.ok(Math.abs(tone.hz - TUNE.hz[i]) <= TUNE.hz[i] * 0.01, `${what}: not ${TUNE.hz[i]} Hz`);
  });
  // The context rests after the tune's last sample has been rendered (and
  // so heard, by the recording), and within a second of it.
  assert.ok(afterEnd > 0 && afterEnd <= 1000, `the context rested ${afterEnd.toFixed(0)} ms after the tune's end`);
  assert.deepEqual(session.browser.errors, []);
});
