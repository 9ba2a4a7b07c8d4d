// What the web tests share: the built site served by a local server the
// test starts (and ends by its process id), a browser from the system
// (headless Chromium driven by playwright-core; with QUARNDELLIX_BROWSER=
// firefox Debian's Firefox ESR through WebDriver BiDi; with
// QUARNDELLIX_BROWSER=webkit WebKitGTK's MiniBrowser under Xvfb through
// WebKitWebDriver, webkit.mjs), and the screen read from xterm.js's buffer.
// Rows and columns count from 1, as on the game's screen.
import { after, before } from 'node:test';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, firefox } from 'playwright-core';
import { launchWebKit } from './webkit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const site = path.resolve(root, process.env.QUARNDELLIX_SITE || 'build/web/site');

// The board's geometry from the header the C++ code takes it from.
const layoutText = readFileSync(path.join(root, 'src/layout/board_layout.h'), 'utf8');
export const layout = Object.fromEntries(
  [...layoutText.matchAll(/inline constexpr int (\w+) = (\d+);/g)].map((m) => [m[1], Number(m[2])]));
export const slotRow = (slot) => slot - layout.gridRows * Math.floor((slot - 1) / layout.gridRows);
export const slotColumn = (slot) => layout.gridColumnWidth * Math.floor((slot - 1) / layout.gridRows) + 1;

// The renderer's PC-to-ANSI table (src/console/screen/render.cpp), so that a PC
// colour can be compared with the palette index xterm.js keeps for a cell.
const renderText = readFileSync(path.join(root, 'src/console/screen/render.cpp'), 'utf8');
const ansiOf = renderText.match(/ansiOf = \{([^}]*)\}/)[1].split(',').map(Number);
export const paletteOf = (pc) => ansiOf[pc & 7] + (pc >= 8 ? 8 : 0);

export const chromiumFlags = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

const commandPath = (name) => execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
export const chromiumPath = () => commandPath('chromium');

export const browserName = process.env.QUARNDELLIX_BROWSER || 'chromium';
if (!['chromium', 'firefox', 'webkit'].includes(browserName)) {
  throw new Error(`QUARNDELLIX_BROWSER is chromium, firefox or webkit, not ${browserName}`);
}
// For a test that Firefox cannot run: the test's skip option, with why.
export const notInFirefox = (why) => (browserName === 'firefox' ? `not in Firefox: ${why}` : false);
// The same for WebKitGTK.
export const notInWebKit = (why) => (browserName === 'webkit' ? `not in WebKitGTK: ${why}` : false);
// For a test that runs in Chromium alone.
export const onlyInChromium = (why) => (browserName !== 'chromium' ? `only in Chromium: ${why}` : false);

// For the browsers whose driver cannot do it (WebKitGTK's), the tests'
// server puts init scripts at the top of every page it sends, and answers
// routed requests in the browser's stead: a file of each a test process.
const served = mkdtempSync(path.join(tmpdir(), 'quarndellix-served-'));
const initScripts = path.join(served, 'init.js');
const answers = path.join(served, 'answers');
writeFileSync(initScripts, '');
writeFileSync(answers, '');
process.on('exit', () => rmSync(served, { recursive: true, force: true }));
// An HTML page as the tests' server sends it, for a test's own server.
export const withInitScripts = (html) => Buffer.from(html.toString()
  .replace('<head>', `<head><script>${readFileSync(initScripts, 'utf8')}</script>`));
// For a test that needs a touch screen on a phone's viewport, which
// playwright-core emulates in Chromium alone (WebKitWebDriver plays a
// touch as the mouse): the test's skip option, with why.
export const needsTouch = {
  chromium: false,
  firefox: 'not in Firefox: playwright-core emulates no touch screen nor phone there',
  webkit: 'not in WebKitGTK: WebKitWebDriver gives the page no touch screen, and plays a touch as the mouse',
}[browserName];

function launch(profile, options, name) {
  if (name === 'webkit') return launchWebKit(options, { initScripts, answers });
  if (name === 'firefox') {
    return firefox.launchPersistentContext(profile, {
      channel: 'moz-firefox', executablePath: commandPath('firefox-esr'), headless: true, ...options,
    });
  }
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), args: chromiumFlags, headless: true, ...options,
  });
}

// The local server of a folder (the site unless told) on a port it
// chooses; resolves once it says where.
export function startServer(directory = site) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', path.join(here, 'serve.py'), '--inject', initScripts,
      '--answers', answers, directory], { stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    const onOutput = (chunk) => {
      said += chunk;
      const match = said.match(/port (\d+)/);
      if (match) {
        server.stdout.off('data', onOutput);
        // stop() resolves once the server has ended, not when it is told
        // to; a stopped server stays stopped.
        let running = true;
        const ended = new Promise((done) => server.once('exit', () => { running = false; done(); }));
        const stop = () => {
          if (running) process.kill(server.pid);
          return ended;
        };
        resolve({ url: `http://127.0.0.1:${match[1]}/`, stop });
      }
    };
    server.stdout.setEncoding('utf8');
    server.stdout.on('data', onOutput);
    server.stderr.resume();
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`the server ended (${code}): ${said}`)));
  });
}

// A fresh browser profile in a new empty folder; options go to the context
// (hasTouch, isMobile, viewport). Collects what the page says is an error.
// The browser is the tests' unless named.
export async function openBrowser(options = {}, name = browserName) {
  const profile = mkdtempSync(path.join(tmpdir(), `quarndellix-${name}-`));
  const context = await launch(profile, { viewport: { width: 1280, height: 720 }, ...options }, name);
  // WebKitGTK's context gathers them itself.
  const errors = context.errors || [];
  const watch = (page) => {
    page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', (error) => errors.push(error.message));
  };
  context.pages().forEach(watch);
  context.on('page', watch);
  const page = context.pages()[0] || await context.newPage();
  return {
    context, page, errors,
    close: async () => { await context.close(); rmSync(profile, { recursive: true, force: true }); },
  };
}

// Opens the game with a query and waits until the terminal shows something.
export async function openGame(page, url, query = '') {
  await page.goto(url + (query ? `?${query}` : ''));
  await page.waitForFunction(() => {
    const q = window.quarndellix;
    if (!q || !q.terminal) return false;
    const buffer = q.terminal.buffer.active;
    for (let y = 0; y < q.terminal.rows; ++y) {
      if (buffer.getLine(buffer.viewportY + y).translateToString(true) !== '') return true;
    }
    return false;
  });
}

// The screen as 25 strings of 80 characters: row n at index n - 1.
export function readRows(page) {
  return page.evaluate(() => {
    const terminal = window.quarndellix.terminal;
    const buffer = terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < terminal.rows; ++y) {
      rows.push(buffer.getLine(buffer.viewportY + y).translateToString(false, 0, terminal.cols));
    }
    return rows;
  });
}

// The cells of a row from a column on: character and palette indices
// (-1 for the terminal's default colour).
export function readCells(page, row, column, count) {
  return page.evaluate(([row, column, count]) => {
    const buffer = window.quarndellix.terminal.buffer.active;
    const line = buffer.getLine(buffer.viewportY + row - 1);
    const cells = [];
    for (let x = column - 1; x < column - 1 + count; ++x) {
      const cell = line.getCell(x);
      cells.push({
        char: cell.getChars(),
        fg: cell.isFgDefault() ? -1 : cell.getFgColor(),
        bg: cell.isBgDefault() ? -1 : cell.getBgColor(),
      });
    }
    return cells;
  }, [row, column, count]);
}

// xterm.js takes a long write in pieces, so a test waits for the whole
// state it checks: eventually(page, check) runs the async check until
// every assertion in it holds on the screen as it stands, and after
// timeout ms throws its last failure.
export async function eventually(page, check, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > until) throw error;
    }
    await page.waitForTimeout(10);
  }
}

// Waits until test(rows) holds for the screen, or fails naming what showed.
export async function waitForScreen(page, test, what, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    const rows = await readRows(page);
    if (test(rows)) return rows;
    if (Date.now() > until) {
      throw new Error(`the screen never showed ${what}; it shows:\n${rows.join('\n')}`);
    }
    await page.waitForTimeout(10);
  }
}

export const row = (rows, n) => rows[n - 1];

// Resolves once the program waits with every byte taken and the screen
// drawn, or has ended.
export const settled = (page) => page.evaluate(() => new Promise((done) => {
  window.Module.page.whenIdle(done);
  const ended = setInterval(() => { if (window.quarndellix.ended) done(clearInterval(ended)); }, 10);
}));

// The start menu's prompt, on row 23 below the instructions.
export const START_MENU = 'When ready, press <O>ption change, <R>eview or <G>ame.';
// Waits until the start menu shows; resolves with the screen's rows.
export function waitForStartMenu(page) {
  return waitForScreen(page, (r) => row(r, 23).startsWith(START_MENU), 'the start menu');
}

// The palette indices of every cell: [row - 1][column - 1] = [fg, bg].
export function readColours(page) {
  return page.evaluate(() => {
    const terminal = window.quarndellix.terminal;
    const buffer = terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < terminal.rows; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      const cells = [];
      for (let x = 0; x < terminal.cols; ++x) {
        const cell = line.getCell(x);
        cells.push([cell.isFgDefault() ? -1 : cell.getFgColor(), cell.isBgDefault() ? -1 : cell.getBgColor()]);
      }
      rows.push(cells);
    }
    return rows;
  });
}

// The middle of a cell in the page's pixels.
export async function cellCentre(page, row, column) {
  const box = await page.locator('.xterm-screen').boundingBox();
  return { x: box.x + ((column - 0.5) * box.width) / 80, y: box.y + ((row - 0.5) * box.height) / 25 };
}

// The site served and a browser open for the tests of one file: started
// before them and ended after them. `ready`, when given, runs on the browser
// once it is open.
export function servedInBrowser(options = {}, ready = async () => {}) {
  const session = {};
  before(async () => {
    session.server = await startServer();
    session.browser = await openBrowser(options);
    await ready(session.browser);
  });
  after(async () => {
    await session.browser.close();
    await session.server.stop();
  });
  return session;
}
