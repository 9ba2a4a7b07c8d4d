// The keyboard is never trapped and the focus never lost: Tab and
// Shift+Tab leave the terminal and come back, the Status button one
// Shift+Tab away; the browser's shortcuts that the game does not read
// reach the browser, and Alt with a letter never reaches the game as ESC
// and the letter; a click that is not on a control gives the terminal the
// keys, but for the screen reader's copy of the screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { browserName, openGame, row, servedInBrowser, settled, waitForScreen, waitForStartMenu } from './site.mjs';
import { startGame, waitForBoard } from './player.mjs';

// Every keydown that reaches the window, where it came from, and whether
// the page kept the browser from acting on it.
const session = servedInBrowser({}, async ({ context }) => {
  await context.addInitScript(() => {
    window.keysSeen = [];
    window.addEventListener('keydown', (event) => window.keysSeen.push({ key: event.key,
      on: event.target.className, prevented: event.defaultPrevented }));
  });
});

const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.className ||
  document.activeElement.tagName);
const pushes = (page) => page.evaluate(() => window.Module.page.pushes);
const TERMINAL = 'xterm-helper-textarea';
const QUIT_PROMPT = 'Quitting already?';

// Past the page's last control the focus goes to the browser's own (the
// page's body has it meanwhile), and the next Tab brings it in again at the
// page's first. The MiniBrowser, as WebKitWebDriver runs it, shows no
// control of its own, so there it comes round at once.
const roundTheBrowser = browserName === 'webkit' ? [] : [['Tab', (f) => f !== TERMINAL && f !== 'say-status']];

test('Tab and Shift+Tab move the focus out of the terminal and back; the game gets neither', async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  await waitForStartMenu(page);
  const before = await pushes(page);
  assert.equal(await focused(page), TERMINAL);
  const steps = [
    ['Shift+Tab', 'say-status'],
    ['Tab', TERMINAL],
    ...roundTheBrowser,
    ['Tab', 'say-status'],
    ['Tab', TERMINAL],
  ];
  for (const [key, expected] of steps) {
    await page.keyboard.press(key);
    const now = await focused(page);
    if (typeof expected === 'string') assert.equal(now, expected, `after ${key}`);
    else assert.ok(expected(now), `after ${key}: ${now}`);
  }
  await settled(page);
  assert.equal(await pushes(page), before, 'no byte reached the game');
  await page.keyboard.press('o');
  await waitForScreen(page, (r) => r.some((line) => line.includes('Select new mode')), 'the mode screen');
});

test('Ctrl+L, F6 and Alt with a letter reach the browser, not the game', async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  await waitForStartMenu(page);
  const before = await pushes(page);
  for (const key of ['Control+l', 'F6', 'Alt+d', 'Alt+f', 'Alt+Shift+E']) {
    await page.evaluate(() => { window.keysSeen = []; });
    await page.keyboard.press(key);
    const name = key.split('+').pop();
    const seen = await page.evaluate(() => window.keysSeen);
    const down = seen.find((k) => k.key.toLowerCase() === name.toLowerCase());
    assert.ok(down && down.on === TERMINAL && !down.prevented, `${key}: ${JSON.stringify(seen)}`);
    await page.evaluate(() => window.quarndellix.terminal.focus());
  }
  await settled(page);
  assert.equal(await pushes(page), before, 'no byte reached the game');
  await waitForStartMenu(page);
});

test('Alt+D on the start menu and on the board: the program runs on, with no prompt', async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  await waitForStartMenu(page);
  // ESC then d would end the program on the start menu.
  await page.keyboard.press('Alt+d');
  await settled(page);
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.quarndellix.ended), false, 'the start menu');
  await waitForStartMenu(page);
  // On the board, ESC would open the quit prompt.
  let board = await startGame(page, session.server.url, '', (b) => b.cursorSlot() > 0);
  const before = await pushes(page);
  await page.keyboard.press('Alt+d');
  await settled(page);
  await page.waitForTimeout(200);
  board = await waitForBoard(page, (b) => b.onBoard(), 'the board');
  assert.equal(row(board.rows, 20).includes(QUIT_PROMPT), false, row(board.rows, 20));
  assert.equal(await pushes(page), before, 'no byte reached the game');
  assert.equal(await page.evaluate(() => window.quarndellix.ended), false, 'the board');
  // Plain ESC still opens the prompt.
  await page.keyboard.press('Escape');
  await waitForScreen(page, (r) => row(r, 20).includes(QUIT_PROMPT), 'the quit prompt');
});

test('a click on the margin or the status line gives the terminal the keys; the Screen region is left alone', async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  await waitForStartMenu(page);
  const screen = await page.locator('.xterm-screen').boundingBox();
  const status = await page.locator('#status').boundingBox();
  const places = [['the margin left of the terminal', screen.x / 2, screen.y + screen.height / 2],
    ['the page\'s corner', 1, 1], ['the status line', status.x + status.width / 2, status.y + status.height / 2]];
  for (const [where, x, y] of places) {
    await page.evaluate(() => document.activeElement.blur());
    assert.equal(await focused(page), 'BODY');
    await page.mouse.click(x, y);
    assert.equal(await focused(page), TERMINAL, where);
  }
  // A screen reader's click in the copy of the screen keeps its place there.
  await page.evaluate(() => document.activeElement.blur());
  await page.locator('#reader p').first().dispatchEvent('mousedown');
  assert.equal(await focused(page), 'BODY', 'the Screen region');
  await page.mouse.click(1, 1);
  await page.keyboard.press('o');
  await waitForScreen(page, (r) => r.some((line) => line.includes('Select new mode')), 'the mode screen');
  assert.deepEqual(session.browser.errors, []);
});
