// How the page starts the game, and that no start is a dead end: the help
// screen leads to a game, a query that is not percent-encoding is read as
// it stands, and a page that cannot run the program says why and how to
// play.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { START_MENU, eventually, notInWebKit, openGame, root, row, site, waitForScreen,
  servedInBrowser } from './site.mjs';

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

test('when the program does not load, the page says so and how to play', {
  skip: notInWebKit('classic WebDriver cannot answer the page\'s requests in the server\'s stead'),
}, async () => {
  const { page } = session.browser;
  const errorsBefore = session.browser.errors.length;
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
        assert.match(text, /could not be loaded/, c.file);
        assert.match(text, /make web-play/, c.file);
      });
      assert.equal(await page.evaluate(() => window.quarndellix.terminal), null);
    } finally {
      await page.unroute(pattern);
    }
  }
  // The browser reports the refused loads, and the program's runtime what
  // it could not do; nothing else.
  for (const error of session.browser.errors.splice(errorsBefore)) {
    assert.match(error, /404|Failed to fetch|NetworkError|ERR_FAILED|wasm|Aborted/, error);
  }
});
