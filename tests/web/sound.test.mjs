// The tunes as the page schedules them on Web Audio, caught by the page's
// recording hook: two wrong picks of the same book play the first two error
// tunes of src/screens/start_up.cpp, each rendered whole and started on the
// audio clock. Their tones and silences are measured in the samples and
// held to the notation's rules: a part boundary at
// floor(ticks * 2048 * rate / 1193182) samples from the tune's start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { notInFirefox, openGame, waitForScreen, waitForStartMenu, servedInBrowser } from './site.mjs';
import { path, startGame, waitForBoard } from './player.mjs';

// A note of length L at tempo 120 lasts u = floor(96000 / (120 L)) units:
// a tone of floor(7u / 8) units and a silence of floor(u / 8), and a stretch
// of v units is v + floor(v / 2) ticks. Frequencies are octave 6's divided
// by 2^(6 - octave), a half rounding up (C6 4186, E-flat6 4978, G6 6272).
const tunes = [
  { text: 'MB o4 L64 C<GE-C', tone: 15, silence: 1, hz: [1047, 784, 622, 523] },  // u = 12
  { text: 'MB o3 L48 C<GE-C', tone: 21, silence: 3, hz: [523, 392, 311, 262] },   // u = 16
];
const boundary = (ticks, rate) => Math.floor((ticks * 2048 * rate) / 1193182);

// The runs of a tune's samples: tones (no run of 8 zeros inside) and the
// silences between them.
function tonesOf(samples) {
  const tones = [];
  let start = -1;
  let zeros = 0;
  for (let i = 0; i < samples.length; ++i) {
    if (samples[i] !== 0) {
      if (start < 0) start = i;
      zeros = 0;
    } else if (start >= 0 && ++zeros === 8) {
      tones.push({ start, end: i - 7 });
      start = -1;
    }
  }
  if (start >= 0) tones.push({ start, end: samples.length - zeros });
  return tones;
}

// The frequency of a square wave from its rising zero crossings,
// interpolated between samples.
function frequencyOf(samples, start, end, rate) {
  const crossings = [];
  for (let i = start + 1; i < end; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      crossings.push(i - 1 + -samples[i - 1] / (samples[i] - samples[i - 1]));
    }
  }
  assert.ok(crossings.length >= 3, `too few cycles between samples ${start} and ${end}`);
  return ((crossings.length - 1) * rate) / (crossings[crossings.length - 1] - crossings[0]);
}

// What is wrong with a scheduled tune, its epoch epochTicks ticks before
// its start: its length, and each tone's start, end, frequency and the
// digital silence after it, by the tick rules. Empty when all is right.
function faultsOf(scheduled, tune, epochTicks) {
  const { rate, samples } = scheduled;
  const faults = [];
  // Samples from the tune's start to a tick count into it.
  const at = (ticks) => boundary(epochTicks + ticks, rate) - boundary(epochTicks, rate);
  const ticks = 4 * (tune.tone + tune.silence);
  if (samples.length !== at(ticks)) {
    faults.push(`${tune.text}: ${samples.length} samples, not ${at(ticks)}`);
    return faults;
  }
  const tones = tonesOf(samples);
  if (tones.length !== 4) return [`${tune.text}: tones found ${JSON.stringify(tones)}`];
  tones.forEach((tone, i) => {
    const starts = at(i * (tune.tone + tune.silence));
    const ends = at(i * (tune.tone + tune.silence) + tune.tone);
    const what = `${tune.text}, note ${i + 1} (samples ${tone.start}-${tone.end})`;
    if (Math.abs(tone.start - starts) > 2) faults.push(`${what}: starts at ${starts}`);
    if (Math.abs(tone.end - ends) > 2) faults.push(`${what}: ends at ${ends}`);
    const hz = frequencyOf(samples, tone.start, tone.end, rate);
    if (Math.abs(hz - tune.hz[i]) > tune.hz[i] * 0.005) faults.push(`${what}: ${hz} Hz, not ${tune.hz[i]}`);
    // The silence after the tone is digital zero to the next boundary.
    const next = at((i + 1) * (tune.tone + tune.silence));
    if (!samples.slice(ends, next).every((s) => s === 0)) faults.push(`${what}: not silent after ${ends}`);
  });
  return faults;
}

const session = servedInBrowser({}, async (browser) => {
  await browser.page.addInitScript(() => {
    window.quarndellixRecordAudio = true;
    // With this hash, the audio context's start never settles, as in some
    // headless browsers; what the page does meanwhile is noted in order.
    if (location.hash !== '#resume-never-settles') return;
    const noted = { events: [], resumes: 0 };
    window.quarndellixNoted = noted;
    const at = () => performance.now();
    // Made at the first key, the context starts at rest, and stays so.
    AudioContext.prototype.resume = function () {
      noted.resumes += 1;
      return new Promise(() => {});
    };
    window.AudioContext = class extends AudioContext {
      constructor(...options) {
        super(...options);
        this.suspend();
      }
    };
    window.addEventListener('keydown', (event) => {
      if (event.code === 'Space') noted.events.push({ what: 'space', at: at() });
    }, { capture: true });
    // Timers set from here on, and when they fire.
    const setTimer = window.setTimeout;
    window.setTimeout = function (callback, delay, ...rest) {
      const timer = { what: 'timer', delay: delay || 0, setAt: at() };
      return setTimer.call(window, (...args) => {
        noted.events.push({ ...timer, at: at() });
        if (typeof callback === 'function') callback(...args);
      }, delay, ...rest);
    };
  });
});


// A decoy on a new game's board: an unplaced slot whose book is not
// Genesis, so that picking it is wrong.
function decoyOf(board) {
  const target = board.slotOf(1);
  return target === board.firstUnplaced() ? target + 1 : board.firstUnplaced();
}

test('two wrong picks of one book: tone lengths and frequencies by the tick rules', async () => {
  const { page } = session.browser;
  let board = await startGame(page, session.server.url);
  const decoy = decoyOf(board);
  for (let pick = 1; pick <= 2; ++pick) {
    // Onto the decoy (off it and back the second time) and SPACE.
    const keys = pick === 1 ? path(board.cursorSlot(), decoy) : ['ArrowDown', 'ArrowUp'];
    for (const key of [...keys, 'Space']) await page.keyboard.press(key);
    board = await waitForBoard(page, (b) => b.errors() === pick, `wrong pick ${pick}`);
  }
  await page.waitForFunction(() => window.quarndellix.audioLog.length === 2);
  const log = await page.evaluate(() => window.quarndellix.audioLog);

  // The second tune starts on the sample after the first if that one was
  // still sounding, and its boundaries then run on from the first's ticks
  // (the same epoch); otherwise it starts when the player looked at the
  // audio clock, which is before the page noted the time (second.at), in
  // an epoch of its own. A player that looked on the very sample the first
  // ended may have done either, so both are tried then.
  const [first, second] = log;
  const sample = 1 / second.rate;
  const firstEnd = first.when + first.samples.length / first.rate;
  assert.ok(second.when >= firstEnd - sample && second.when <= Math.max(firstEnd, second.at) + sample,
    `the second tune at ${second.when}, not from ${firstEnd} to ${second.at}`);
  const firstTicks = 4 * (tunes[0].tone + tunes[0].silence);
  const secondEpochs = Math.abs(second.when - firstEnd) <= sample ? [firstTicks, 0] : [0];

  const problems = [faultsOf(first, tunes[0], 0)];
  for (const epochTicks of secondEpochs) {
    const found = faultsOf(second, tunes[1], epochTicks);
    problems.push(found);
    if (found.length === 0) break;
  }
  assert.deepEqual(problems[0], [], 'the first tune');
  assert.ok(problems.slice(1).some((found) => found.length === 0),
    `the second tune, in each epoch it may have had: ${JSON.stringify(problems.slice(1))}`);
  // With nothing left to play, the audio context rests.
  await page.waitForFunction(() => window.quarndellix.audioState() === 'suspended');
  assert.deepEqual(session.browser.errors, []);
});

// What the program decides from the audio clock (whether a tune still
// sounds, where the next one starts) must hold until it yields: within a
// task the clock it reads stands still, even where the context's own moves.
test('the audio clock the program reads stands still within a task, and is fresh in the next', async () => {
  const { page } = session.browser;
  const board = await startGame(page, session.server.url);
  for (const key of [...path(board.cursorSlot(), decoyOf(board)), 'Space']) await page.keyboard.press(key);
  await page.waitForFunction(() => window.quarndellix.audioLog.length === 1);
  const read = await page.evaluate(async () => {
    const audio = window.Module.page.audio;
    const first = audio.time();
    const liveFirst = audio.context.currentTime;
    const until = performance.now() + 50;
    while (performance.now() < until) { /* the same task, 50 ms on */ }
    const within = { time: audio.time(), live: audio.context.currentTime };
    await new Promise((done) => setTimeout(done, 0));
    const live = audio.context.currentTime;
    return { first, liveFirst, within, next: { time: audio.time(), live }, quantum: 128 / audio.context.sampleRate };
  });
  assert.equal(read.within.time, read.first, `the clock moved within a task: ${JSON.stringify(read)}`);
  assert.ok(Math.abs(read.next.time - read.next.live) <= read.quantum,
    `the next task read an old time: ${JSON.stringify(read)}`);
  assert.deepEqual(session.browser.errors, []);
});

test('the end of the program silences a tune at once', async () => {
  const { page } = session.browser;
  const board = await startGame(page, session.server.url, '/E');
  const decoy = decoyOf(board);
  for (const key of path(board.cursorSlot(), decoy)) await page.keyboard.press(key);
  // Three wrong picks in a row queue three tunes, about 0.45 s of sound;
  // ESC and, once the prompt shows, Y end the program while they sound.
  for (const key of ['Space', 'ArrowDown', 'ArrowUp', 'Space', 'ArrowDown', 'ArrowUp', 'Space']) {
    await page.keyboard.press(key);
  }
  await page.waitForFunction(() => window.quarndellix.audioLog.length === 3);
  await page.keyboard.press('Escape');
  await waitForScreen(page, (r) => r.some((line) => line.includes('Quitting already?')), 'the quit prompt');
  await page.keyboard.press('y');
  await page.waitForFunction(() => window.quarndellix.ended === true);
  const scheduled = await page.evaluate(() => window.quarndellix.audioLog[2]);
  const cut = await page.evaluate(() => window.quarndellix.lastSilence);
  // The end cut the tunes while they sounded, and nothing is left.
  const tuneEnd = scheduled.when + scheduled.samples.length / scheduled.rate;
  assert.ok(cut.sources >= 1, `the end found ${cut.sources} tunes scheduled`);
  assert.ok(cut.time < tuneEnd, `silenced at ${cut.time}, the tune ends at ${tuneEnd}`);
  assert.equal(await page.evaluate(() => window.quarndellix.audioSources()), 0);
  await page.waitForFunction(() => window.quarndellix.audioState() === 'suspended');
  assert.deepEqual(session.browser.errors, []);
});

// In headless Firefox a timer set after the SPACE fires before the hint in
// some runs (1 or 2 in 3 on a machine without a sound device); the cause is
// not known yet.
const hintBeforeTimers = {
  skip: notInFirefox('a timer set after the key fires before the hint in some runs'),
};

test('an audio context that never starts: every hint comes before any timer set after its key', hintBeforeTimers, async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url, '/I#resume-never-settles');
  await waitForStartMenu(page);
  // The terminal's bytes, each write noted when the page hands it on.
  await page.evaluate(() => {
    const { page: bridge } = window.Module;
    const write = bridge.write;
    bridge.write = function (bytes) {
      window.quarndellixNoted.events.push({ what: 'write', at: performance.now() });
      return write.call(this, bytes);
    };
  });
  await page.keyboard.press('g');
  let board = await waitForBoard(page, (b) => b.onBoard(), 'the board');
  const decoy = decoyOf(board);
  for (let pick = 1; pick <= 5; ++pick) {
    const keys = pick === 1 ? path(board.cursorSlot(), decoy) : ['ArrowDown', 'ArrowUp'];
    for (const key of [...keys, 'Space']) await page.keyboard.press(key);
    board = await waitForBoard(page, (b) => b.errors() === pick && b.cursorSlot() === 0,
      `the hint of wrong pick ${pick}`);
    // From the SPACE to the first write after it (the pick's answer,
    // its hint): no timer set after the SPACE has fired, the start still pending.
    const { events, resumes } = await page.evaluate(() => window.quarndellixNoted);
    const space = events.filter((e) => e.what === 'space').at(-1);
    const answer = events.find((e) => e.what === 'write' && e.at >= space.at);
    assert.ok(answer, `pick ${pick}: nothing written after the SPACE`);
    const fired = events.filter((e) => e.what === 'timer' && e.setAt >= space.at && e.at <= answer.at);
    assert.deepEqual(fired, [], `pick ${pick}: timers fired before the hint`);
    assert.ok(resumes >= 1, 'the page never asked the audio context to start');
    assert.notEqual(await page.evaluate(() => window.quarndellix.audioState()), 'running');
  }
  assert.deepEqual(session.browser.errors, []);
});
