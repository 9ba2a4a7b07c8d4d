// A touch screen: the row of keys under the terminal, a tap on the terminal
// that opens the keyboard, and taps on the board that pick like clicks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cellCentre, layout, openGame, row, slotColumn, slotRow,
  waitForScreen, servedInBrowser } from './site.mjs';
import { BOOKS, path, waitForBoard } from './player.mjs';

const session = servedInBrowser({ hasTouch: true, isMobile: true, viewport: { width: 900, height: 600 } });

const key = (page, label) => page.locator('#keys button', { hasText: label });
const arrows = { ArrowUp: '\u2191', ArrowDown: '\u2193', ArrowLeft: '\u2190', ArrowRight: '\u2192' };

test('the key row, the keyboard on a tap, and taps that pick', async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  await waitForScreen(page, (r) => row(r, 23).startsWith('When ready, press'), 'the start menu');
  assert.ok(await page.locator('#keys').isVisible(), 'the key row shows on a touch screen');
  const labels = await page.locator('#keys button').allTextContents();
  assert.deepEqual(labels, ['ESC', '\u2190', '\u2191', '\u2193', '\u2192', 'SPACE', 'ENTER']);
  // The whole terminal and the key row fit the window.
  const screen = await page.locator('.xterm-screen').boundingBox();
  const keys = await page.locator('#keys').boundingBox();
  assert.ok(screen.x >= 0 && screen.x + screen.width <= 900, `the screen's width: ${JSON.stringify(screen)}`);
  assert.ok(keys.y + keys.height <= 600, `the key row: ${JSON.stringify(keys)}`);

  // A tap on the terminal gives the keyboard (its text area) the focus.
  await page.locator('#keys button', { hasText: 'ESC' }).focus();
  const middle = await cellCentre(page, 10, 40);
  await page.touchscreen.tap(middle.x, middle.y);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'xterm-helper-textarea');

  // O, then ENTER from the key row back to the instructions.
  await page.keyboard.type('o');
  await waitForScreen(page, (r) => r.some((line) => line.includes('Select new mode')), 'the mode screen');
  await key(page, 'ENTER').tap();
  await waitForScreen(page, (r) => row(r, 23).startsWith('When ready, press'), 'the start menu again');
  await page.keyboard.type('g');
  let board = await waitForBoard(page, (b) => b.onBoard(), 'the board');

  // Genesis by a tap on its name, Exodus by the arrows and SPACE of the row.
  let at = await cellCentre(page, slotRow(board.slotOf(1)), slotColumn(board.slotOf(1)) + layout.nameOffset + 1);
  await page.touchscreen.tap(at.x, at.y);
  board = await waitForBoard(page, (b) => b.booksToGo() === 65, 'Genesis placed by a tap');
  for (const step of path(board.cursorSlot(), board.slotOf(2))) await key(page, arrows[step]).tap();
  await key(page, 'SPACE').tap();
  board = await waitForBoard(page, (b) => b.booksToGo() === 64 && b.errors() === 0 &&
    b.cellText(3).trimEnd() === '  2.Exodus', 'Exodus placed by the key row, no error');
  // A tap on a wrong book counts an error.
  const wrong = board.slotOf(66);
  at = await cellCentre(page, slotRow(wrong), slotColumn(wrong) + layout.nameOffset + 1);
  await page.touchscreen.tap(at.x, at.y);
  board = await waitForBoard(page, (b) => b.errors() === 1, `a tap on ${BOOKS[65]}`);

  // ESC from the row asks to quit.
  await key(page, 'ESC').tap();
  await waitForScreen(page, (r) => r.some((line) => line.includes('Quitting already?')), 'the quit prompt');
  assert.deepEqual(session.browser.errors, []);
});
