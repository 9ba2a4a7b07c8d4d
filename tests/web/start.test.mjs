// How the page starts the game, and that no start is a dead end: a loading
// message while the files come, even on a slow network; a word without
// JavaScript; the help screen leads to a game, whatever the query holds; a
// query that is not percent-encoding is read as it stands; and a page that
// cannot run the program says so to a player, and why to its console.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { START_MENU, eventually, notInFirefox, openBrowser, openGame, root, row, site,
  waitForScreen, waitForStartMenu, servedInBrowser, withInitScripts } from './site.mjs';

const helpRow = readFileSync(path.join(root, 'src/screens/help.cpp'), 'utf8')
  .match(/helpRows\{\s*"([^"]*)"/)[1];
// Row 14 of the instructions names the mode: the first words of each mode's paragraph.
const MODE_LINES = { Beginner: 'In the Beginner Mode', Intermediate: 'In the Intermediate Mode',
  Expert: 'You have selected the Expert mode' };

// Without the service worker, whose answers from its cache the tests'
// refusals of the program's files would never see.
const session = servedInBrowser({ serviceWorkers: 'block' });

async function expectInstructions(page, mode, what) {
  await waitForScreen(page, (r) => row(r, 23).startsWith(START_MENU) &&
    row(r, 14).startsWith(MODE_LINES[mode]), `${what}: the instructions in ${mode} mode`);
}

test('after the help screen a key starts the game without what showed the help, the rest kept', async () => {
  const { page } = session.browser;
  const cases = [
    { query: '/H', then: '', mode: 'Beginner' },
    { query: '/E/H', then: '?/E', mode: 'Expert' },
    // A bad option: the same, and so are the options after it.
    { query: '/b/x%20/i', then: '?/b%20/i', mode: 'Intermediate' },
    { query: '/I/5/', then: '?/I', mode: 'Intermediate' },
    // A character of two UTF-16 units after a slash goes whole.
    { query: '/\u{1F600}', then: '', mode: 'Beginner' },
    { query: '/%F0%9F%98%80', then: '', mode: 'Beginner' },
    { query: '/E/\u{1D53C}', then: '?/E', mode: 'Expert' },
  ];
  for (const c of cases) {
    await openGame(page, session.server.url, c.query);
    await page.waitForFunction(() => window.quarndellix.ended === true);
    await waitForScreen(page, (r) => row(r, 3) === helpRow.padEnd(80), `${c.query}: the help screen`);
    assert.match(await page.locator('#status').textContent(), /game has ended.*key, click or tap starts it again/i);
    await Promise.all([page.waitForEvent('load'), page.keyboard.press('x')]);
    assert.equal(new URL(page.url()).search, c.then, `${c.query}: the query after the help`);
    await page.waitForFunction(() => window.quarndellix && window.quarndellix.terminal !== null);
    await expectInstructions(page, c.mode, c.query);
    assert.equal(await page.evaluate(() => window.quarndellix.ended), false);
  }
});

test('the page keeps the options the game reads', () => {
  const program = readFileSync(path.join(root, 'src/screens/start_up.cpp'), 'utf8');
  const readOptions = program.slice(program.indexOf('void readOptions'), program.indexOf('void newGame'));
  const letters = [...readOptions.matchAll(/case '(\w)':/g)].map((m) => m[1]).sort();
  const pageText = readFileSync(path.join(root, 'web/quarndellix_page.js'), 'utf8');
  assert.deepEqual([...pageText.match(/\(\?!\[(\w+)\]\)/)[1]].sort(), letters);
});

test('a query that is not percent-encoding is taken as it stands', async () => {
  const { page } = session.browser;
  for (const [query, mode] of [['%ZZ', 'Beginner'], ['/E%ZZ', 'Expert'], ['/I%', 'Intermediate']]) {
    await openGame(page, session.server.url, query);
    await expectInstructions(page, mode, `?${query}`);
  }
  assert.deepEqual(session.browser.errors, []);
});

test('opened from a file, the page says why the game cannot run and how to play it', async () => {
  const { page } = session.browser;
  await page.goto(`file://${site}/index.html`);
  const notice = page.locator('#notice');
  await notice.waitFor({ state: 'visible' });
  const text = await notice.textContent();
  assert.match(text, /opened from a file/);
  assert.match(text, /make web-play/);
  assert.match(text, /http:\/\/127\.0\.0\.1:8000\//);
});

test('when the program does not load, the page says so to the player and why to the console', async () => {
  const { page } = session.browser;
  const errorsBefore = session.browser.errors.length;
  const warnings = [];
  page.on('console', (message) => { if (message.type() === 'warning') warnings.push(message.text()); });
  const cases = [
    { file: 'quarndellix.js', answer: (route) => route.fulfill({ status: 404, body: '' }) },
    { file: 'quarndellix.wasm', answer: (route) => route.fulfill({ status: 404, body: '' }) },
    { file: 'quarndellix.wasm', answer: (route) => route.abort() },
  ];
  for (const c of cases) {
    const pattern = `**/${c.file}`;
    await page.route(pattern, c.answer);
    try {
      await page.goto(session.server.url);
      const notice = page.locator('#notice');
      await notice.waitFor({ state: 'visible' });
      await eventually(page, async () => {
        const text = await notice.textContent();
        assert.match(text, /^The game could not be loaded\. Check the connection, then try again\.Try again$/, c.file);
        assert.ok(warnings.some((w) => w.includes(c.file) && /make web-play/.test(w)), `${c.file}: ${warnings}`);
      });
      assert.equal(await page.evaluate(() => Boolean(window.quarndellix && window.quarndellix.terminal)), false,
        `${c.file}: the game never ran`);
      assert.ok(await page.locator('#loading').isHidden(), 'no loading message with the notice');
    } finally {
      await page.unroute(pattern);
    }
    // Its button loads the page again, and the game with it.
    await Promise.all([page.waitForEvent('load'), page.locator('#notice').getByRole('button', { name: 'Try again' }).click()]);
    await page.waitForFunction(() => window.quarndellix && window.quarndellix.terminal !== null);
    await waitForStartMenu(page);
    warnings.length = 0;
  }
  // The browser reports the refused loads, and the program's runtime what
  // it could not do; nothing else.
  for (const error of session.browser.errors.splice(errorsBefore)) {
    assert.match(error, /404|Failed to fetch|NetworkError|ERR_FAILED|wasm|Aborted/, error);
  }
});

// The site served slowly: each file in pieces of `piece` bytes, one every
// `pause` ms, with its type and length. Resolves with its address and a stop.
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml' };
function slowServer(piece, pause) {
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.slice(1) || 'index.html';
    let data;
    try {
      data = readFileSync(path.join(site, path.basename(name)));
    } catch {
      response.writeHead(404).end();
      return;
    }
    if (name.endsWith('.html')) data = withInitScripts(data);
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
      'Content-Length': data.length, 'Cache-Control': 'no-store' });
    let at = 0;
    const send = () => {
      if (response.destroyed) return;
      response.write(data.subarray(at, at + piece));
      at += piece;
      if (at < data.length) setTimeout(send, pause);
      else response.end();
    };
    send();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    stop: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  })));
}

test('on a slow network a loading message shows from the first paint, its bar moving, until the first screen', async () => {
  // About 400 kB a second: the site's half a megabyte in over a second.
  const slow = await slowServer(8192, 20);
  const browser = await openBrowser({ serviceWorkers: 'block' });
  try {
    const { page } = browser;
    await page.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => {
        const message = document.getElementById('loading');
        const bar = message.querySelector('progress');
        const box = message.getBoundingClientRect();
        const log = window.loadingLog = { shown: !message.hidden && getComputedStyle(message).display !== 'none' &&
          box.width > 0 && box.height > 0, text: message.textContent, bar: [], goneWith: null };
        new MutationObserver(() => log.bar.push([bar.value, bar.max])).observe(bar, { attributes: true });
        new MutationObserver(() => {
          if (message.hidden && log.goneWith === null) log.goneWith = window.Module.page.textAt(23, 1, 80);
        }).observe(message, { attributes: true });
      });
    });
    await page.goto(slow.url);
    await page.waitForFunction(() => window.quarndellix && window.quarndellix.terminal, null, { timeout: 20000 });
    await waitForStartMenu(page);
    const log = await page.evaluate(() => window.loadingLog);
    assert.equal(log.shown, true, 'the message shows before the scripts have come');
    assert.match(log.text, /Loading the game/);
    // The bytes of the files the page fetches with their sizes.
    const total = ['xterm.js', 'quarndellix_page.js', 'quarndellix.js', 'quarndellix.wasm']
      .reduce((sum, name) => sum + statSync(path.join(site, name)).size, 0);
    const values = log.bar.filter(([, max]) => max === total).map(([value]) => value);
    assert.ok(values.length >= 10, `the bar moves: ${JSON.stringify(log.bar)}`);
    assert.deepEqual(values, [...values].sort((a, b) => a - b), 'never backwards');
    assert.equal(values.at(-1), total, 'full at the end');
    assert.ok(log.bar.every(([, max]) => max === total || max === 1), JSON.stringify(log.bar));
    // Gone once the program's first screen is drawn.
    assert.equal(log.goneWith && log.goneWith.trimEnd(), START_MENU);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
    await slow.stop();
  }
});

test('without JavaScript the page says the game needs it, and nothing says loading', {
  skip: notInFirefox('playwright-core\'s WebDriver BiDi client does not turn its JavaScript off'),
}, async () => {
  const browser = await openBrowser({ javaScriptEnabled: false });
  try {
    const { page } = browser;
    await page.goto(session.server.url);
    await page.locator('p', { hasText: 'Quarndellix needs JavaScript' }).waitFor({ state: 'visible' });
    assert.ok(await page.locator('#loading').isHidden());
  } finally {
    await browser.close();
  }
});
