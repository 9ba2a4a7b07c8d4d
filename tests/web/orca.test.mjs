// The page with a real screen reader: Debian's Orca, speaking through
// speech-dispatcher, reads Chromium (given --force-renderer-accessibility)
// under an Xvfb, a session bus and an accessibility bus of the test's own.
// What Orca says is taken from its debug log, one utterance a line; and
// speech-dispatcher, whose only voice writes what it is given to a file,
// must have been given it too. Orca's own words differ from one release
// to the next (43 on Debian 12, 48 on 13): the checks look for the game's.
//
// Every process is started here and ended by its id, with whatever it
// started: a speech-dispatcher left over from an earlier run makes the
// next Orca hang at its start.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumFlags, chromiumPath, onlyInChromium, openGame, startServer, waitForStartMenu } from './site.mjs';
import { BOOKS, positionNumber, path as arrows, startGame, waitForBoard } from './player.mjs';
import { startPulse } from './pulse.mjs';
import { descendantsOf } from './processes.mjs';
import { startDbus, startXvfb } from './webkit.mjs';

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return !readFileSync(`/proc/${pid}/stat`, 'utf8').match(/\) [ZX] /);
  } catch {
    return false;
  }
};

// A process started here, ended by its id with every process it started
// that is still there, each by its id.
function started(command, args, env, log) {
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const output = [];
  child.stdout.on('data', (chunk) => output.push(chunk));
  child.stderr.on('data', (chunk) => output.push(chunk));
  const ended = new Promise((done) => child.once('exit', done));
  return {
    child,
    said: () => Buffer.concat(output).toString(),
    stop: async () => {
      const below = descendantsOf(child.pid);
      if (child.exitCode === null && child.signalCode === null) process.kill(child.pid, 'SIGTERM');
      await ended;
      for (const pid of below) if (alive(pid)) process.kill(pid, 'SIGTERM');
      for (let tries = 0; tries < 100 && below.some(alive); ++tries) await pause(20);
      for (const pid of below) if (alive(pid)) process.kill(pid, 'SIGKILL');
      if (log) writeFileSync(log, Buffer.concat(output));
    },
  };
}

const session = { stops: [] };
const reader = {};

// What Orca has said since the last call: its utterances, one a string.
function newUtterances() {
  const text = existsSync(reader.debug) ? readFileSync(reader.debug, 'utf8') : '';
  // The line's text, without what Orca notes after it ('{...} or '[...]).
  const utterances = [...text.matchAll(/SPEECH OUTPUT: '(.*)$/gm)]
    .map((m) => m[1].match(/^(.*)'(\{.*\}|\[.*\])?\s*$/)[1]);
  const fresh = utterances.slice(reader.heard || 0);
  reader.heard = utterances.length;
  return fresh;
}

// Waits until Orca has said something that test holds for, and then for a
// second of quiet, so that the whole of what it says is in; resolves with
// every utterance since the last call.
async function waitForSpeech(test, what, timeout = 15000) {
  const heard = [];
  const until = Date.now() + timeout;
  while (!heard.some(test)) {
    if (Date.now() > until) throw new Error(`Orca never said ${what}; it said ${JSON.stringify(heard)}`);
    await pause(50);
    heard.push(...newUtterances());
  }
  for (let quiet = 0; quiet < 10; ++quiet) {
    await pause(100);
    const more = newUtterances();
    if (more.length > 0) {
      heard.push(...more);
      quiet = -1;
    }
  }
  return heard;
}

const skip = onlyInChromium('Orca reads the page through Chromium\'s accessibility tree here');

before(async () => {
  if (skip) return;
  const folder = mkdtempSync(path.join(tmpdir(), 'quarndellix-orca-'));
  session.folder = folder;
  const stop = (part) => { session.stops.push(part.stop); return part; };
  const pulse = stop(await startPulse());
  const xvfb = stop(await startXvfb());
  const bus = stop(await startDbus());
  const env = {
    ...process.env, ...pulse.env, DISPLAY: xvfb.display, DBUS_SESSION_BUS_ADDRESS: bus.address,
    HOME: folder, XDG_CONFIG_HOME: path.join(folder, 'config'), XDG_DATA_HOME: path.join(folder, 'data'),
    XDG_CACHE_HOME: path.join(folder, 'cache'),
    SPEECHD_ADDRESS: `unix_socket:${path.join(folder, 'speechd.sock')}`,
  };
  // The accessibility bus, on the session bus.
  stop(started('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'], env));
  // speech-dispatcher with one voice: a command that writes what it is given.
  reader.spoken = path.join(folder, 'spoken.txt');
  const config = path.join(folder, 'speechd');
  mkdirSync(path.join(config, 'modules'), { recursive: true });
  writeFileSync(path.join(config, 'speechd.conf'), 'AddModule "file" "sd_generic" "file.conf"\n' +
    'DefaultModule file\nLanguageDefaultModule "en" "file"\nAudioOutputMethod "pulse"\n');
  writeFileSync(path.join(config, 'modules', 'file.conf'),
    `GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> ${reader.spoken}"\nAddVoice "en" "MALE1" "en"\n`);
  const speechd = stop(started('speech-dispatcher', ['--run-single', '--timeout', '0', '--config-dir', config,
    '--communication-method', 'unix_socket', '--socket-path', path.join(folder, 'speechd.sock'),
    '--pid-file', path.join(folder, 'speechd.pid'), '--log-dir', folder], env));
  for (let tries = 0; !existsSync(path.join(folder, 'speechd.sock')); ++tries) {
    if (tries > 200 || speechd.child.exitCode !== null) throw new Error(`speech-dispatcher did not start: ${speechd.said()}`);
    await pause(25);
  }
  reader.debug = path.join(folder, 'orca.debug');
  mkdirSync(path.join(folder, 'orca'));
  stop(started('orca', ['--user-prefs', path.join(folder, 'orca'), '--debug-file', reader.debug], env));
  await waitForSpeech(() => true, 'anything at its start');
  session.server = stop(await startServer());
  const context = await chromium.launchPersistentContext(path.join(folder, 'profile'), {
    executablePath: chromiumPath(), headless: false, env, viewport: { width: 1280, height: 720 },
    args: [...chromiumFlags.filter((flag) => flag !== '--headless'), '--force-renderer-accessibility'],
  });
  session.stops.push(() => context.close());
  session.page = context.pages()[0];
});

after(async () => {
  while (session.stops.length > 0) await session.stops.pop()();
  if (session.folder && !process.env.QUARNDELLIX_KEEP) rmSync(session.folder, { recursive: true, force: true });
});

// Walks the cursor to the book in slot decoy, waits for Orca to say it,
// and picks it: the game's first error. Resolves with what Orca says then.
async function pickWrongly(page, board, decoy) {
  const picked = board.nameAt(decoy);
  for (const key of arrows(board.cursorSlot(), decoy)) await page.keyboard.press(key);
  await waitForBoard(page, (b) => b.cursorSlot() === decoy, `the cursor on ${picked}`);
  await waitForSpeech((u) => u.includes(picked), picked);
  await page.keyboard.press('Space');
  await waitForBoard(page, (b) => b.errors() === 1, 'the wrong pick');
  return waitForSpeech((u) => /\bwrong\b/.test(u), '"wrong"');
}

// The words of a text.
const words = (text) => text.split(/\s+/).filter(Boolean);

test('Orca says the game\'s name on focus, a book on an arrow, a pick\'s number, Expert\'s "wrong", the status', { skip }, async () => {
  const { page } = session;
  const said = {};
  // The page puts the focus on the game as it loads; the tab brought to
  // the front has the window's focus, so Orca follows it there. (The
  // tests' keys come through Chromium's DevTools, not the X server, so a
  // focus they move is not one Orca says.)
  await openGame(page, session.server.url, '/E');
  await page.bringToFront();
  await waitForStartMenu(page);
  const loading = await waitForSpeech((u) => /^Quarndellix\b/.test(u), 'the game\'s name');
  // What Orca said once the page had loaded: its own word for the mode it
  // is in ("Focus mode"), then the game's name first.
  const named = loading.findIndex((u) => /^Quarndellix\b/.test(u));
  said.focus = loading.slice(loading.findIndex((u, i) => i === named || /^(focus|browse) mode\b/i.test(u)), named + 1);
  assert.ok(said.focus.slice(0, -1).every((u) => /^(focus|browse) mode\b/i.test(u)),
    `before the game's name: ${JSON.stringify(said.focus)}`);
  assert.ok(!loading.some((u) => /Terminal input/.test(u)), JSON.stringify(loading));

  await page.keyboard.press('g');
  let board = await waitForBoard(page, (b) => b.onBoard() && b.cursorSlot() > 0, 'the board');
  const first = board.nameAt(board.cursorSlot());
  await waitForSpeech((u) => u.includes(first), `the book under the cursor (${first})`);
  // An arrow: the new book's name.
  const step = board.cursorSlot() < 69 ? board.cursorSlot() + 1 : board.cursorSlot() - 1;
  await page.keyboard.press(step > board.cursorSlot() ? 'ArrowDown' : 'ArrowUp');
  board = await waitForBoard(page, (b) => b.cursorSlot() === step, 'the cursor moved');
  said.arrow = await waitForSpeech((u) => u.includes(board.nameAt(step)), `the book (${board.nameAt(step)})`);

  // A right pick: Genesis and its number.
  for (const key of arrows(board.cursorSlot(), board.slotOf(1))) await page.keyboard.press(key);
  await waitForBoard(page, (b) => b.cursorSlot() === b.slotOf(1), 'the cursor on Genesis');
  await waitForSpeech((u) => u.includes('Genesis'), 'Genesis');
  await page.keyboard.press('Space');
  board = await waitForBoard(page, (b) => b.booksToGo() === 65, 'Genesis placed');
  said.right = await waitForSpeech((u) => u.includes('placed as'), 'the pick placed');
  assert.match(said.right.join(' '), /Genesis, placed as number 1 of the Old Testament/);

  // An Expert wrong pick: "wrong", and no number.
  const decoy = board.slotOf(1 + 1) === board.firstUnplaced() ? board.firstUnplaced() + 1 : board.firstUnplaced();
  const picked = board.nameAt(decoy);
  said.expertWrong = await pickWrongly(page, board, decoy);
  const wrong = said.expertWrong.find((u) => /\bwrong\b/.test(u));
  assert.ok(wrong.includes(`${picked}, wrong`), wrong);
  assert.doesNotMatch(wrong.replace(picked, ''), /\bnumber\b|\d/, wrong);

  // The Status button: the status.
  await page.focus('#say-status');
  await page.keyboard.press('Enter');
  said.status = await waitForSpeech((u) => /BOOKS TO GO/.test(u), 'the status');
  assert.match(said.status.join(' '), /TIME \S+, BOOKS TO GO 65, ERRORS 1, % CORRECT 50/);

  console.log(`Orca said, on focus: ${JSON.stringify(said.focus)}; on an arrow: ${JSON.stringify(said.arrow)}; ` +
    `on a right pick: ${JSON.stringify(said.right)}; on an Expert wrong pick: ${JSON.stringify(said.expertWrong)}; ` +
    `on the Status button: ${JSON.stringify(said.status)}`);
  // speech-dispatcher was given the game's words.
  const spoken = words(readFileSync(reader.spoken, 'utf8')).join(' ');
  for (const text of [picked, 'placed as number 1 of the Old Testament', 'BOOKS TO GO 65']) {
    assert.ok(spoken.includes(text), `speech-dispatcher was given "${text}"`);
  }
});

test('Orca says a Beginner wrong pick in 25 words at most', { skip }, async () => {
  const { page } = session;
  const board = await startGame(page, session.server.url, '', (b) => b.cursorSlot() > 0);
  // The book that highlights the most: the last of the New Testament on the board.
  let decoy = board.firstUnplaced();
  for (let slot = decoy; slot <= 69; ++slot) {
    if (BOOKS.indexOf(board.nameAt(slot)) > BOOKS.indexOf(board.nameAt(decoy))) decoy = slot;
  }
  const picked = board.nameAt(decoy);
  const heard = await pickWrongly(page, board, decoy);
  const wrong = heard.find((u) => /\bwrong\b/.test(u));
  console.log(`Orca said, on a Beginner wrong pick: ${JSON.stringify(heard)}`);
  const book = BOOKS.indexOf(picked) + 1;
  assert.ok(wrong.includes(`${picked}, wrong: number ${positionNumber(book)}`), wrong);
  assert.match(wrong, new RegExp(`${book - 1} books highlighted`));
  assert.ok(words(wrong).length <= 25, `${words(wrong).length} words: ${wrong}`);
});
