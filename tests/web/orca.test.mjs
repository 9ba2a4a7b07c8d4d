// The page with a real screen reader: Debian's Orca, speaking through
// speech-dispatcher, reads Chromium (given --force-renderer-accessibility)
// under an Xvfb, a session bus and an accessibility bus of the test's own.
// What Orca says is taken from its debug log, an entry an utterance; and
// speech-dispatcher, whose only voice writes what it is given to a file,
// must have been given it too. Orca's own words differ from one release
// to the next (43 on Debian 12, 48 on 13): the checks look for the game's.
//
// Every process is started here and ended by its id, with whatever it
// started: a speech-dispatcher left over from an earlier run makes the
// next Orca hang at its start. Orca runs in a PID namespace of its own
// where the system allows one, since it will not start beside another
// Orca of the same user.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumFlags, chromiumPath, layout, onlyInChromium, openGame, startServer, waitForStartMenu } from './site.mjs';
import { BOOKS, LAST_SLOT, positionNumber, path as arrows, startGame, waitForBoard } from './player.mjs';
import { startPulse } from './pulse.mjs';
import { descendantsOf, end } from './processes.mjs';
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

// Sends a signal to a process that may have ended meanwhile.
function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch (error) {
    if (error.code !== 'ESRCH') throw error;
  }
}

// A process started here, ended by its id (processes.mjs's end) with every
// process it started that is still there, each by its id.
function started(command, args, env, log) {
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const output = [];
  child.stdout.on('data', (chunk) => output.push(chunk));
  child.stderr.on('data', (chunk) => output.push(chunk));
  return {
    child,
    said: () => Buffer.concat(output).toString(),
    stop: async () => {
      const below = descendantsOf(child.pid);
      await end(child);
      for (const pid of below) if (alive(pid)) signal(pid, 'SIGTERM');
      for (let tries = 0; tries < 100 && below.some(alive); ++tries) await pause(20);
      for (const pid of below) if (alive(pid)) signal(pid, 'SIGKILL');
      if (log) writeFileSync(log, Buffer.concat(output));
    },
  };
}

// Orca runs once a user: at its start it ends, saying that another screen
// reader runs, when it finds another process of the user named orca, even
// one of another session (another test's, or the user's own). In a PID
// namespace of its own, with its own /proc, it finds itself only. The
// command that starts a command so, or none where this system makes no
// such namespace (a normal user in a chroot). Root mounts the /proc
// itself, made private first, since unshare's --mount-proc fails where
// the root directory is no mount point (a chroot); a normal user's
// namespace needs a user namespace too, the user mapped to itself, so that
// the buses still know them.
function ownPidNamespace() {
  const prefix = process.getuid() === 0
    ? ['unshare', '--pid', '--fork', '--kill-child', '--mount', '--propagation', 'unchanged', 'sh', '-c',
      'mount --make-private /proc && mount -t proc proc /proc && exec "$@"', 'orca-alone']
    : ['unshare', '--user', '--map-current-user', '--pid', '--fork', '--kill-child', '--mount-proc'];
  return spawnSync(prefix[0], [...prefix.slice(1), 'true'], { stdio: 'ignore' }).status === 0 ? prefix : null;
}

// Orca started alone, where it can be. unshare waits for its child and
// passes it no signal, so Orca itself is told to end (the first process of
// a namespace takes only the signals it handles, and Orca handles SIGTERM
// once it has started); it is killed, and its namespace with it, if it has
// not ended within 2 s.
function startedAlone(command, args, env, log) {
  const namespace = ownPidNamespace();
  if (!namespace) return started(command, args, env, log);
  const part = started(namespace[0], [...namespace.slice(1), command, ...args], env, log);
  const ended = () => part.child.exitCode !== null || part.child.signalCode !== null;
  return {
    ...part,
    stop: async () => {
      const inside = descendantsOf(part.child.pid);
      for (const pid of inside) if (alive(pid)) signal(pid, 'SIGTERM');
      for (let tries = 0; tries < 100 && !ended(); ++tries) await pause(20);
      for (const pid of inside) if (alive(pid)) signal(pid, 'SIGKILL');
      await part.stop();
    },
  };
}

const session = { stops: [] };
const reader = {};

// Orca's debug log holds one entry a message, its first line stamped
// ("00:54:25.169401 - "), its further lines indented by 18 spaces. An
// utterance's entry is "SPEECH OUTPUT: 'TEXT'", then the voice on the
// same line: "{...}" or "[{...}]" right after the quote in Orca 43, after a
// space in 48. The file is written through a buffer, so its last line may
// be cut anywhere.
const continuation = '\n' + ' '.repeat(18);
const utteranceEntry = /^(?:\d\d:\d\d:\d\d\.\d+ - )?SPEECH OUTPUT: '([^]*)' ?(?:\{.*\}|\[.*\])?\s*$/;

// Every utterance in the log so far, one a string; the last entry only
// once it is whole.
function utterancesIn(log) {
  const entries = log.slice(0, log.lastIndexOf('\n') + 1).split(/\n(?! {18})/);
  const utterances = [];
  entries.forEach((entry, index) => {
    if (!/^(?:\S+ - )?SPEECH OUTPUT: /.test(entry)) return;
    const found = entry.match(utteranceEntry);
    if (found) utterances.push(found[1].replaceAll(continuation, '\n'));
    else if (index < entries.length - 2) throw new Error(`an utterance this test cannot read in Orca's log: ${entry}`);
  });
  return utterances;
}

// What Orca has said since the last call: its utterances, one a string.
function newUtterances() {
  const utterances = utterancesIn(existsSync(reader.debug) ? readFileSync(reader.debug, 'utf8') : '');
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
    const { exitCode, signalCode } = reader.orca.child;
    if (exitCode !== null || signalCode !== null) throw new Error(`Orca ended: ${reader.orca.said()}`);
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
  reader.orca = stop(startedAlone('orca', ['--user-prefs', path.join(folder, 'orca'), '--debug-file', reader.debug],
    env, path.join(folder, 'orca.out')));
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
  // Every part is stopped, even after one that fails to.
  const failures = [];
  while (session.stops.length > 0) {
    try {
      await session.stops.pop()();
    } catch (error) {
      failures.push(error);
    }
  }
  if (session.folder && !process.env.QUARNDELLIX_KEEP) rmSync(session.folder, { recursive: true, force: true });
  if (failures.length > 0) throw failures[0];
});

// Walks the cursor to the book in slot decoy, waits for Orca to say it
// (unless the cursor was there already, and so said), and picks it: the
// game's first error. Resolves with what Orca says then.
async function pickWrongly(page, board, decoy) {
  const picked = board.nameAt(decoy);
  const keys = arrows(board.cursorSlot(), decoy);
  for (const key of keys) await page.keyboard.press(key);
  await waitForBoard(page, (b) => b.cursorSlot() === decoy, `the cursor on ${picked}`);
  if (keys.length > 0) await waitForSpeech((u) => u.includes(picked), picked);
  await page.keyboard.press('Space');
  await waitForBoard(page, (b) => b.errors() === 1, 'the wrong pick');
  return waitForSpeech((u) => u.startsWith(`${picked}, wrong`), `"${picked}, wrong"`);
}

// What Orca said of a wrong pick of the book picked: the utterance that
// begins with its name and "wrong". Not just any with the word in it: after
// a load Orca may read the instructions, which speak of a wrong selection.
function hintOf(heard, picked) {
  const hint = heard.find((u) => u.startsWith(`${picked}, wrong`));
  assert.ok(hint, `nothing said "${picked}, wrong": ${JSON.stringify(heard)}`);
  return hint;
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
  // The terminal's name and role description, as the page gives them; not
  // the window's title, which is the game's name too.
  const named = (u) => /^Quarndellix,? game\b/.test(u);
  const loading = await waitForSpeech(named, 'the game\'s name');
  // What Orca said once the page had loaded: its own word for the mode it
  // is in ("Focus mode"), then the game's name first.
  const name = loading.findIndex(named);
  said.focus = loading.slice(loading.findIndex((u, i) => i === name || /^(focus|browse) mode\b/i.test(u)), name + 1);
  assert.ok(said.focus.slice(0, -1).every((u) => /^(focus|browse) mode\b/i.test(u)),
    `before the game's name: ${JSON.stringify(said.focus)}`);
  assert.ok(!loading.some((u) => /Terminal input/.test(u)), JSON.stringify(loading));

  await page.keyboard.press('g');
  let board = await waitForBoard(page, (b) => b.onBoard() && b.cursorSlot() > 0, 'the board');
  const first = board.nameAt(board.cursorSlot());
  await waitForSpeech((u) => u.includes(first), `the book under the cursor (${first})`);
  // An arrow: the new book's name. Not Genesis, whose name the right pick
  // below waits to hear as the cursor comes to it.
  const cursor = board.cursorSlot();
  const step = [cursor + 1, cursor - 1, cursor + layout.gridRows, cursor - layout.gridRows]
    .find((slot) => slot >= board.firstUnplaced() && slot <= LAST_SLOT && board.nameAt(slot) !== 'Genesis');
  await page.keyboard.press(arrows(cursor, step)[0]);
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
  const wrong = hintOf(said.expertWrong, picked);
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
  console.log(`Orca said, on a Beginner wrong pick: ${JSON.stringify(heard)}`);
  const wrong = hintOf(heard, picked);
  const book = BOOKS.indexOf(picked) + 1;
  assert.ok(wrong.includes(`${picked}, wrong: number ${positionNumber(book)}`), wrong);
  assert.match(wrong, new RegExp(`${book - 1} books highlighted`));
  assert.ok(words(wrong).length <= 25, `${words(wrong).length} words: ${wrong}`);
});
