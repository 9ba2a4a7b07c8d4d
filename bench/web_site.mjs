// The browser version's figures: the site's size (each file and gzipped at
// level 9); in headless Chromium, in Firefox ESR and in WebKitGTK,
// navigation to the complete instructions screen (median of 20 loads) from
// the web server (service workers blocked, except in WebKitGTK, whose
// driver cannot block them) and from the service worker's cache (the web
// server stopped), each beside a bare xterm.js page that writes the same
// screen's bytes (kept by a service worker of its own), the two loaded in
// turn in the same run; and in Chromium a key press to the screen's change
// (median and 90th percentile of 20); the tab's main-thread busy time while
// it idles on the start menu for 10 s, before and after a game with a wrong
// pick's tune; in the three browsers, its main-thread time on the board
// beside a bare xterm.js page writing the same clock row once a second, in
// pairs; and, on an emulated phone (touch) at each size held sideways of
// the tests' table, at device scale 2 and 3, the font, the cells and the
// smallest control (a key of the page, or a prompt's touch area) on the
// start menu, the board and its quit prompt; and upright, whether it is
// asked to turn.
//
//   node bench/web_site.mjs [board]   (make bench-web builds the site first;
//                                      board: the board's figure alone)
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { START_MENU, openBrowser, openGame, site, startServer, waitForStartMenu } from '../tests/web/site.mjs';
import { path as arrowsBetween, startGame, waitForBoard } from '../tests/web/player.mjs';
import { SIDEWAYS, controls, phone } from '../tests/web/phone.mjs';
import { descendantsOf, parents } from '../tests/web/processes.mjs';
import { pulseMissing, startPulse } from '../tests/web/pulse.mjs';

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const median = (values) => quantile(values, 0.5);

let bytes = 0;
let gzipped = 0;
console.log('site files              bytes   gzipped');
for (const name of readdirSync(site).sort()) {
  const file = path.join(site, name);
  if (!statSync(file).isFile()) continue;
  const data = readFileSync(file);
  const packed = gzipSync(data, { level: 9 }).length;
  bytes += data.length;
  gzipped += packed;
  console.log(`  ${name.padEnd(20)} ${String(data.length).padStart(8)} ${String(packed).padStart(9)}`);
}
console.log(`  ${'total'.padEnd(20)} ${String(bytes).padStart(8)} ${String(gzipped).padStart(9)}` +
  `  (${(gzipped / 1024).toFixed(1)} KiB, ${(gzipped / 1000).toFixed(1)} kB gzipped; target under 150 KB)`);

const game = 'window.quarndellix && window.quarndellix.terminal';

// Navigation to the moment the terminal that terminalOf names shows the
// start menu's prompt on row 23, in ms.
async function loadTime(page, url, terminalOf) {
  const start = Date.now();
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(([text, terminalOf]) => {
    const terminal = new Function(`return ${terminalOf}`)();
    if (!terminal) return false;
    const buffer = terminal.buffer.active;
    return buffer.getLine(buffer.viewportY + 22).translateToString(true).trimEnd() === text;
  }, [START_MENU, terminalOf], { polling: 'raf' });
  return Date.now() - start;
}

// What the program writes, recorded from the page's terminal: until done
// resolves, each write's bytes and when (performance.now).
async function recordWrites(url, done) {
  const recorder = await openBrowser({}, 'chromium');
  const { page } = recorder;
  await page.addInitScript(() => {
    window.programWrites = [];
    let Terminal;
    Object.defineProperty(window, 'Terminal', {
      configurable: true,
      get: () => Terminal,
      set: (value) => {
        Terminal = value;
        const write = value.prototype.write;
        value.prototype.write = function (data, callback) {
          if (data instanceof Uint8Array) window.programWrites.push({ at: performance.now(), bytes: [...data] });
          return write.call(this, data, callback);
        };
      },
    });
  });
  try {
    await done(page);
    return await page.evaluate(() => window.programWrites);
  } finally {
    await recorder.close();
  }
}

// The bare page: xterm.js alone, 80 by 25 in the page's font (at 16 px, or
// the size its query gives: ?font=23), its terminal focused and its input
// field's caret kept from blinking as the game's are, writing at once the
// bytes given, and then tick's bytes once a second if given; kept by a
// service worker of its own.
function barePage(bytes, tick = null) {
  const folder = mkdtempSync(path.join(tmpdir(), 'quarndellix-bare-'));
  const base64 = (data) => Buffer.from(data).toString('base64');
  for (const name of ['xterm.js', 'xterm.css']) copyFileSync(path.join(site, name), path.join(folder, name));
  writeFileSync(path.join(folder, 'index.html'), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>xterm.js</title><link rel="icon" href="data:,">
<link rel="stylesheet" href="xterm.css">
<style>.xterm .xterm-helper-textarea { caret-animation: manual; }</style></head>
<body style="margin:0;background:#000"><div id="terminal"></div>
<script src="xterm.js"></script>
<script>
  if (navigator.serviceWorker) navigator.serviceWorker.register('worker.js').catch(() => {});
  const fontSize = Number(new URLSearchParams(location.search).get('font')) || 16;
  const terminal = new Terminal({ cols: 80, rows: 25, fontSize: fontSize, scrollback: 1,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace' });
  terminal.open(document.getElementById('terminal'));
  terminal.focus();
  const bytesOf = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  terminal.write(bytesOf('${base64(bytes)}'));
  ${tick ? `const tick = bytesOf('${base64(tick)}');
  setInterval(() => terminal.write(tick), 1000);` : ''}
  window.bareTerminal = terminal;
</script></body></html>
`);
  writeFileSync(path.join(folder, 'worker.js'), `
const files = ['./', 'xterm.js', 'xterm.css'];
self.addEventListener('install', (event) => event.waitUntil(caches.open('bare')
  .then((cache) => cache.addAll(files)).then(() => self.skipWaiting())));
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => event.respondWith(caches.match(event.request)
  .then((kept) => kept || fetch(event.request))));
`);
  return folder;
}

// The bare page of the complete instructions screen.
async function bareSite(url) {
  const writes = await recordWrites(url, (page) => loadTime(page, url, game));
  const written = writes.flatMap((w) => w.bytes);
  return { folder: barePage(written), bytes: written.length };
}

// The bare page of the board: the program's bytes up to the board, then
// the bytes of one clock tick (the last write of three seconds on the
// board) once a second.
async function bareBoard(url) {
  let onBoard = 0;
  const writes = await recordWrites(url, async (page) => {
    await openGame(page, url);
    await waitForStartMenu(page);
    await page.keyboard.press('g');
    await waitForBoard(page, (b) => b.onBoard() && b.cursorSlot() > 0, 'the board');
    onBoard = await page.evaluate(() => performance.now());
    await new Promise((resolve) => setTimeout(resolve, 3000));
  });
  const setUp = writes.filter((w) => w.at <= onBoard).flatMap((w) => w.bytes);
  const ticks = writes.filter((w) => w.at > onBoard);
  const tick = ticks.at(-1).bytes;
  return { folder: barePage(setUp, tick), tick: tick.length, ticks: ticks.length };
}

// The loads in one browser, from the web servers and then from the
// service workers' caches with the servers stopped.
async function loadFigures(name, bare) {
  for (const kept of [false, true]) {
    const gameServer = await startServer();
    const bareServer = await startServer(bare.folder);
    const browser = await openBrowser({ serviceWorkers: kept ? 'allow' : 'block' }, name);
    const { page } = browser;
    try {
      if (kept) {
        for (const [url, terminal] of [[gameServer.url, game], [bareServer.url, 'window.bareTerminal']]) {
          await loadTime(page, url, terminal);
          await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
        }
        await gameServer.stop();
        await bareServer.stop();
      }
      const loads = [];
      const bareLoads = [];
      for (let i = 0; i < 20; ++i) {
        loads.push(await loadTime(page, gameServer.url, game));
        bareLoads.push(await loadTime(page, bareServer.url, 'window.bareTerminal'));
      }
      console.log(`${name}, ${kept ? 'from the cache, the web server stopped' : 'from the web server'}: ` +
        `navigation to the complete instructions screen median ${median(loads)} ms ` +
        `(min ${Math.min(...loads)}, max ${Math.max(...loads)}; target under 300 ms)`);
      console.log(`  a bare xterm.js page writing the same ${bare.bytes} bytes: median ${median(bareLoads)} ms ` +
        `(min ${Math.min(...bareLoads)}, max ${Math.max(...bareLoads)}); ratio ` +
        `${(median(loads) / median(bareLoads)).toFixed(2)}`);
    } finally {
      await browser.close();
      await gameServer.stop();
      await bareServer.stop();
    }
  }
}

// A process's command line as one text (Firefox's content processes write
// theirs so, with blanks).
const commandLine = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ');
  } catch {
    return '';
  }
};

// The time a process's main thread has run, in ms (Linux's scheduler
// statistics count it in ns); 0 once the process has ended.
function mainThreadMs(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]) / 1e6;
  } catch {
    return 0;
  }
}

// The page processes of the browsers that have no count of their tasks:
// Firefox's web content processes, WebKitGTK's web processes.
const isPageProcess = {
  firefox: (command) => command.includes(' -isForBrowser '),
  webkit: (command) => command.includes('/WebKitWebProcess '),
};

// A browser of its own for one page (options as openBrowser takes them),
// and how long the page's main thread has been busy so far, in ms: in
// Chromium the renderer's tasks as its DevTools protocol counts them; in
// Firefox and WebKitGTK the time the main threads of the browser's page
// processes have run (the one page's and any idle spare), found under the
// processes the launch started.
async function meteredBrowser(name, options) {
  const children = () => [...parents()].filter(([, parent]) => parent === process.pid).map(([pid]) => pid);
  const before = new Set(children());
  const browser = await openBrowser(options, name);
  if (name === 'chromium') {
    const cdp = await browser.page.context().newCDPSession(browser.page);
    await cdp.send('Performance.enable');
    browser.busy = async () => (await cdp.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value * 1000;
    return browser;
  }
  const roots = children().filter((pid) => !before.has(pid));
  const pageProcesses = () => roots.flatMap((pid) => descendantsOf(pid))
    .filter((pid) => isPageProcess[name](commandLine(pid)));
  // Each process's time since the first look: one that started since
  // counts from 0, one that has ended no more.
  const start = new Map();
  browser.busy = async () => pageProcesses().reduce((sum, pid) => {
    const ms = mainThreadMs(pid);
    if (!start.has(pid)) start.set(pid, ms);
    return sum + ms - start.get(pid);
  }, 0);
  await browser.busy();
  return browser;
}

// The tab's main-thread busy time over 10 s on a new game's board, whose
// clock ticks once a second, beside the bare page writing the same clock
// row once a second in the game's font size, each in a browser of its own
// (given options) and loaded once. After both have run long enough for the
// clock to have shown every digit and the loads' garbage to be collected,
// the two are measured in turn, 10 s each, in pairs; the figure is the
// ratio of each pair, its median over the pairs, with the lowest and the
// highest.
const boardPairs = 7;
const boardWarmUp = 12000;
async function boardFigures(server, name, bare, options) {
  const bareServer = await startServer(bare.folder);
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const onBoard = await meteredBrowser(name, options);
  let onBare = null;
  try {
    onBare = await meteredBrowser(name, options);
    await startGame(onBoard.page, server.url, '', (b) => b.cursorSlot() > 0);
    const font = await onBoard.page.evaluate(() => window.quarndellix.terminal.options.fontSize);
    await onBare.page.goto(`${bareServer.url}?font=${font}`);
    await onBare.page.waitForFunction(() => window.bareTerminal !== undefined);
    await pause(boardWarmUp);
    const tenSeconds = async (browser) => {
      const before = await browser.busy();
      await pause(10000);
      return (await browser.busy()) - before;
    };
    const game = [];
    const bareTimes = [];
    const ratios = [];
    for (let i = 0; i < boardPairs; ++i) {
      game.push(await tenSeconds(onBoard));
      bareTimes.push(await tenSeconds(onBare));
      ratios.push(game.at(-1) / bareTimes.at(-1));
    }
    const list = (values) => values.map((v) => v.toFixed(1)).join(', ');
    const range = (values, digits) => `min ${Math.min(...values).toFixed(digits)}, ` +
      `max ${Math.max(...values).toFixed(digits)}`;
    console.log(`${name}, the board for 10 s, ${boardPairs} times in turn with a bare xterm.js page writing ` +
      `the same ${bare.tick} bytes of the clock once a second (font ${font} px): main thread busy ` +
      `median ${median(game).toFixed(1)} ms (${list(game)}) against ${median(bareTimes).toFixed(1)} ms ` +
      `(${list(bareTimes)}); ratio of each pair median ${median(ratios).toFixed(2)} ` +
      `(${range(ratios, 2)}; target at most 1.5)`);
  } finally {
    await onBoard.close();
    if (onBare) await onBare.close();
    await bareServer.stop();
  }
}

// The board's figures in Chromium, Firefox and WebKitGTK, each browser with
// a sound device as a player's has one (a private PulseAudio server's null
// sink): Firefox without one wakes the page a hundred times a second for as
// long as the game's audio context lives, suspended or not.
async function boardsFigures(server) {
  const missing = pulseMissing();
  if (missing) console.log(`the board's figures without a sound device: ${missing}`);
  const pulse = missing ? null : await startPulse();
  const options = pulse ? { env: { ...process.env, ...pulse.env } } : {};
  const bare = await bareBoard(server.url);
  try {
    for (const name of ['chromium', 'firefox', 'webkit']) await boardFigures(server, name, bare, options);
  } finally {
    rmSync(bare.folder, { recursive: true, force: true });
    if (pulse) await pulse.stop();
  }
}

// The cells and controls on an emulated phone at each size held sideways,
// then upright.
async function phoneFigures(server) {
  const smallest = async (page, where, least) => {
    const { keys, prompts } = await controls(page);
    for (const k of keys) least.push({ ...k.box, what: `the key ${k.name} on ${where}` });
    for (const p of prompts) least.push({ ...p.area, what: `the prompt ${JSON.stringify(p.key)} on ${where}` });
  };
  for (const scale of [2, 3]) {
    const browser = await openBrowser(phone(844, 390, scale), 'chromium');
    const { page } = browser;
    try {
      for (const [width, height] of [...SIDEWAYS, [390, 844]]) {
        await page.setViewportSize({ width, height });
        await openGame(page, server.url);
        await waitForStartMenu(page);
        const f = await page.evaluate(() => {
          const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
          const terminal = window.quarndellix.terminal;
          return { font: terminal.options.fontSize, spacing: terminal.options.letterSpacing,
            cell: [screen.width / 80, screen.height / 25], turn: !document.getElementById('turn').hidden };
        });
        const least = [];
        if (!f.turn) {
          await smallest(page, 'the start menu', least);
          await page.keyboard.press('g');
          await waitForBoard(page, (b) => b.onBoard() && b.cursorSlot() > 0, 'the board');
          await smallest(page, 'the board', least);
          await page.keyboard.press('Escape');
          await page.waitForFunction(() => window.Module.page.touchTargets().some((t) => t.key === 'y'));
          await smallest(page, 'the quit prompt', least);
        }
        // The shortest side first, then the area.
        const sides = (b) => [b.right - b.left, b.bottom - b.top];
        const order = (b) => Math.min(...sides(b)) * 1e6 + sides(b)[0] * sides(b)[1];
        const min = least.sort((a, b) => order(a) - order(b))[0];
        console.log(`phone ${width}x${height} at scale ${scale}: font ${f.font} px` +
          (f.spacing ? ` spaced ${f.spacing} device px` : '') +
          `, cells ${f.cell[0].toFixed(2)}x${f.cell[1].toFixed(2)} CSS px` +
          (min ? `, the smallest control ${(min.right - min.left).toFixed(1)}x${(min.bottom - min.top).toFixed(1)} ` +
            `CSS px (${min.what})` : '') + (f.turn ? '; the page asks to turn the phone' : ''));
      }
    } finally {
      await browser.close();
    }
  }
}

if (process.argv[2] === 'board') {
  const server = await startServer();
  try {
    await boardsFigures(server);
  } finally {
    await server.stop();
  }
  process.exit(0);
}

const server = await startServer();
const browser = await openBrowser({}, 'chromium');
const { page } = browser;
let bare = null;
try {
  bare = await bareSite(server.url);
  for (const name of ['chromium', 'firefox', 'webkit']) await loadFigures(name, bare);
  await loadTime(page, server.url, game);

  // Key to screen: from the key's keydown to xterm.js's next render.
  await page.evaluate(() => {
    window.keyTimes = { down: 0, rendered: 0 };
    window.addEventListener('keydown', () => { window.keyTimes = { down: performance.now(), rendered: 0 }; }, true);
    window.quarndellix.terminal.onRender(() => {
      if (window.keyTimes.down && !window.keyTimes.rendered) window.keyTimes.rendered = performance.now();
    });
  });
  const presses = [];
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press(i % 2 === 0 ? 'o' : 'Enter');
    await page.waitForFunction(() => window.keyTimes.rendered > 0);
    presses.push(await page.evaluate(() => window.keyTimes.rendered - window.keyTimes.down));
    await page.waitForTimeout(50);
  }
  console.log(`key press to the screen's change: median ${median(presses).toFixed(1)} ms, ` +
    `p90 ${quantile(presses, 0.9).toFixed(1)} ms`);

  await openGame(page, server.url);
  await waitForStartMenu(page);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const idle = async (when) => {
    const before = await busy();
    const wakeUps = await page.evaluate(() => window.quarndellix.wakeUps);
    const started = Date.now();
    await new Promise((resolve) => setTimeout(resolve, 10000));
    const seconds = (Date.now() - started) / 1000;
    const used = (await busy()) - before;
    const woken = (await page.evaluate(() => window.quarndellix.wakeUps)) - wakeUps;
    const audio = await page.evaluate(() => window.quarndellix.audioState());
    console.log(`idle on the start menu ${when} for ${seconds.toFixed(1)} s: main thread busy ` +
      `${(used * 1000).toFixed(0)} ms (${((100 * used) / seconds).toFixed(2)} % of one core; ` +
      `target 0), the program woken ${woken} times, audio context ${audio}`);
  };
  await idle('before a game');

  // A whole game by keys, the first pick wrong so that a tune sounds, then
  // O and RETURN back to the start menu; the tune has long ended when the
  // second count begins.
  await page.keyboard.press('g');
  let board = await waitForBoard(page, (b) => b.onBoard() && b.cursorSlot() > 0, 'the board');
  let cursor = board.cursorSlot();
  let wrongPickMade = false;
  while (!board.gameOver()) {
    const target = board.slotOf(wrongPickMade ? board.nextBook() : board.nextBook() + 1);
    for (const key of arrowsBetween(cursor, target)) await page.keyboard.press(key);
    await page.keyboard.press(' ');
    cursor = target;
    const [toGo, errors] = [board.booksToGo(), board.errors()];
    board = await waitForBoard(page, (b) => b.gameOver() || b.booksToGo() !== toGo ||
      b.errors() !== errors, 'the pick judged');
    wrongPickMade = true;
    cursor = Math.max(cursor, board.firstUnplaced());
  }
  await page.keyboard.press('o');
  await page.keyboard.press('Enter');
  await waitForStartMenu(page);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  await idle('after a game with a tune');

  await boardsFigures(server);
  await phoneFigures(server);
} finally {
  await browser.close();
  await server.stop();
  if (bare) rmSync(bare.folder, { recursive: true, force: true });
}
