// A phone: held sideways, the whole screen with every key the game uses
// beside it; a whole game by taps and those keys alone, the device's
// keyboard never asked for; held upright, the prompt to turn it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cellCentre, layout, notInFirefox, notInWebKit, openGame, slotColumn, slotRow,
  waitForScreen, waitForStartMenu, servedInBrowser } from './site.mjs';
import { BOOKS, waitForBoard } from './player.mjs';

const sideways = { width: 844, height: 390 };
const session = servedInBrowser({ hasTouch: true, isMobile: true, viewport: sideways });
const touch = { skip: notInFirefox('playwright-core emulates no touch screen nor phone in Firefox') ||
  notInWebKit('WebDriver emulates no touch screen nor phone in WebKitGTK') };

// Every key on the page, by its name: letters on the left, moves on the right.
const KEYS = ['G', 'O', 'R', 'L', 'E', 'I', 'B', 'Y', 'N', 'keyboard',
  'ESC', 'ENTER', 'up', 'left', 'right', 'down', 'SPACE'];
const key = (page, name) => page.getByRole('button', { name, exact: true });
const showing = (text) => (r) => r.some((line) => line.includes(text));

async function screenBox(page) {
  return page.locator('.xterm-screen').boundingBox();
}

// After a tap the focus is on nothing that opens the device's keyboard.
async function expectNoDeviceKeyboard(page, what) {
  const focused = await page.evaluate(() => {
    const element = document.activeElement;
    const editable = element.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(element.tagName);
    return { tag: element.tagName, editable, inputMode: element.getAttribute('inputmode') };
  });
  assert.ok(!focused.editable || focused.inputMode === 'none', `${what}: ${JSON.stringify(focused)}`);
}

async function tapCell(page, slot) {
  const at = await cellCentre(page, slotRow(slot), slotColumn(slot) + layout.nameOffset + 1);
  await page.touchscreen.tap(at.x, at.y);
  await expectNoDeviceKeyboard(page, `a tap on slot ${slot}`);
}

test('sideways: the whole screen and every key fit, cells of 7 px and more, keys of 44 px and more', touch, async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  await waitForStartMenu(page);
  const screen = await screenBox(page);
  const what = `the screen ${JSON.stringify(screen)}`;
  assert.ok(screen.x >= 0 && screen.y >= 0 && screen.x + screen.width <= sideways.width &&
    screen.y + screen.height <= sideways.height, what);
  assert.ok(screen.width / 80 >= 7, `cells ${screen.width / 80} px wide: ${what}`);
  assert.ok(await page.locator('#turn').isHidden(), 'no prompt to turn the phone');
  // Pinch-zoom is not blocked.
  const viewport = await page.locator('meta[name=viewport]').getAttribute('content');
  assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/i, viewport);
  const names = await page.locator('.keys button').evaluateAll((buttons) =>
    buttons.map((b) => b.getAttribute('aria-label') || b.textContent));
  assert.deepEqual(names, KEYS);
  for (const name of KEYS) {
    const box = await key(page, name).boundingBox();
    const where = `${name}: ${JSON.stringify(box)}`;
    assert.ok(box.width >= 44 && box.height >= 44, where);
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= sideways.width &&
      box.y + box.height <= sideways.height, where);
    // Beside the terminal, not over it.
    assert.ok(box.x + box.width <= screen.x || box.x >= screen.x + screen.width, `${where}; ${what}`);
  }
});

test('a whole game by taps and the page\'s keys, the device\'s keyboard only from its key', touch, async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  await waitForStartMenu(page);

  // The keyboard key opens the device's keyboard; a tap closes it.
  await key(page, 'keyboard').tap();
  assert.deepEqual(await page.evaluate(() => [document.activeElement.className,
    document.activeElement.getAttribute('inputmode')]), ['xterm-helper-textarea', 'text']);
  const middle = await cellCentre(page, 10, 40);
  await page.touchscreen.tap(middle.x, middle.y);
  await expectNoDeviceKeyboard(page, 'a tap on the instructions');
  assert.equal(await key(page, 'keyboard').getAttribute('aria-pressed'), 'false');

  // The mode screen's keys, then the review list, which any key ends.
  await key(page, 'O').tap();
  for (const [name, line] of [['E', 'Expert'], ['I', 'Intermediate'], ['B', 'Beginner']]) {
    await key(page, name).tap();
    await waitForScreen(page, showing(`${line} Mode selected.`), `${line} selected by ${name}`);
  }
  await key(page, 'ENTER').tap();
  await waitForStartMenu(page);
  await key(page, 'R').tap();
  await waitForScreen(page, showing('Press any key to begin game.'), 'the review list');
  await key(page, 'SPACE').tap();
  let board = await waitForBoard(page, (b) => b.onBoard(), 'the board');

  // Each book: a tap moves the cursor onto it, a second tap picks it.
  // Once, a wrong book is tapped twice; once, the quit prompt is left by N.
  // After the wrong pick the cursor is found by the hint in its place.
  let wrong = 0;
  while (!board.gameOver()) {
    const wanted = board.nextBook();
    const target = board.slotOf(wanted);
    if (wanted === 5 && wrong === 0) {
      const decoy = [board.firstUnplaced(), board.firstUnplaced() + 1].find((s) => s !== target &&
        s !== board.cursorSlot());
      const errors = board.errors();
      await tapCell(page, decoy);
      board = await waitForBoard(page, (b) => b.cursorSlot() === decoy, `the cursor on ${board.nameAt(decoy)}`);
      assert.equal(board.errors(), errors, 'a tap that moves the cursor picks nothing');
      await tapCell(page, decoy);
      board = await waitForBoard(page, (b) => b.errors() === errors + 1, 'the wrong pick');
      ++wrong;
    }
    if (wanted === 10) {
      await key(page, 'ESC').tap();
      await waitForScreen(page, showing('Quitting already? (Y/N): '), 'the quit prompt');
      await key(page, 'N').tap();
      await waitForScreen(page, (r) => !showing('Quitting already?')(r), 'the board without the prompt');
    }
    const toGo = board.booksToGo();
    if (board.cursorSlot() !== target) {
      await tapCell(page, target);
      board = await waitForBoard(page, (b) => b.cursorSlot() === target, `the cursor on ${BOOKS[wanted - 1]}`);
      assert.equal(board.booksToGo(), toGo, `the tap that moved the cursor onto ${BOOKS[wanted - 1]}`);
    }
    // Taps on the heading and a placed book leave the cursor where it is,
    // so that the next tap picks.
    if (wanted === 3) for (const placed of [1, 2]) await tapCell(page, placed);
    await tapCell(page, target);
    board = await waitForBoard(page, (b) => b.gameOver() || b.booksToGo() === toGo - 1,
      `${BOOKS[wanted - 1]} picked`);
  }
  assert.equal(board.errors(), 1);

  // A new list, the quit prompt's Y, and a tap to start again; G starts it.
  await key(page, 'L').tap();
  await waitForBoard(page, (b) => b.onBoard() && b.booksToGo() === 66, 'a new list');
  await key(page, 'ESC').tap();
  await waitForScreen(page, showing('Quitting already? (Y/N): '), 'the quit prompt');
  await key(page, 'Y').tap();
  await page.waitForFunction(() => window.quarndellix.ended === true);
  await Promise.all([page.waitForEvent('load'), page.touchscreen.tap(middle.x, middle.y)]);
  await page.waitForFunction(() => window.quarndellix && window.quarndellix.terminal !== null);
  await waitForStartMenu(page);
  await key(page, 'G').tap();
  await waitForBoard(page, (b) => b.onBoard(), 'the board from G');
  assert.deepEqual(session.browser.errors, []);
});

test('upright: a phone is asked to turn, a tablet plays; turned back, the game goes on', touch, async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  await waitForStartMenu(page);
  await key(page, 'O').tap();
  const modeScreen = showing('Select new mode');
  await waitForScreen(page, modeScreen, 'the mode screen');
  const cases = [
    { width: 390, height: 844, prompt: true },
    { width: 768, height: 1024, prompt: false },
    { ...sideways, prompt: false },
  ];
  for (const c of cases) {
    await page.setViewportSize({ width: c.width, height: c.height });
    const what = `${c.width}x${c.height}`;
    if (c.prompt) {
      await page.locator('#turn').waitFor({ state: 'visible' });
      assert.match(await page.locator('#turn').textContent(), /turn the phone sideways/i);
      assert.deepEqual(await page.locator('#turn').boundingBox(), { x: 0, y: 0, width: c.width, height: c.height },
        `${what}: the prompt covers the page`);
    } else {
      await page.locator('#turn').waitFor({ state: 'hidden' });
      const screen = await screenBox(page);
      assert.ok(screen.width / 80 >= 7, `${what}: cells ${screen.width / 80} px wide`);
      for (const name of KEYS) {
        const box = await key(page, name).boundingBox();
        assert.ok(box.width >= 44 && box.height >= 44 && box.x + box.width <= c.width &&
          box.y + box.height <= c.height, `${what}, ${name}: ${JSON.stringify(box)}`);
      }
    }
    await waitForScreen(page, modeScreen, `${what}: the mode screen still`);
  }
  assert.deepEqual(session.browser.errors, []);
});
