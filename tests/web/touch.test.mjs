// A phone: a whole game by taps on the screen's prompts and books and the
// page's keys alone, the device's keyboard never asked for; taps that land
// a row off, which never pick; the device's keyboard open on a page the
// browser shrinks; a screen too small; held upright, the prompt to turn it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cellCentre, layout, needsTouch, openGame, servedInBrowser, settled, slotColumn, slotRow,
  waitForScreen, waitForStartMenu } from './site.mjs';
import { BOOKS, LAST_SLOT, path, waitForBoard } from './player.mjs';
import { phone, screenBox, tapText } from './phone.mjs';

const session = servedInBrowser(phone(640, 360));
const touch = { skip: needsTouch };

// The page's keys, by name: the keys no prompt of the screen shows.
const KEYS = ['ESC', 'keyboard', 'up', 'left', 'right', 'down', 'SPACE'];
const key = (page, name) => page.getByRole('button', { name, exact: true });
const showing = (text) => (r) => r.some((line) => line.includes(text));
// The viewport changed and the page laid out anew: the window's resize
// and the layout's observers run in the frame before the second one.
const sizeIs = async (page, width, height) => {
  await page.setViewportSize({ width, height });
  await page.waitForFunction(([w, h]) => window.innerWidth === w && window.innerHeight === h, [width, height]);
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
};

// The game opened afresh on a viewport of this size, on its start menu.
async function openAt(page, width, height, query = '') {
  await page.setViewportSize({ width, height });
  await openGame(page, session.server.url, query);
  await waitForStartMenu(page);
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

// A tap on a slot's book name, moved by dy pixels.
async function tapCell(page, slot, dy = 0) {
  const at = await cellCentre(page, slotRow(slot), slotColumn(slot) + layout.nameOffset + 1);
  await page.touchscreen.tap(at.x, at.y + dy);
  await expectNoDeviceKeyboard(page, `a tap on slot ${slot}`);
}

test('a whole game by taps on the prompts, the books and the page\'s keys, the device\'s keyboard only from its key', touch, async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  await waitForStartMenu(page);
  assert.deepEqual(await page.locator('.keys button').evaluateAll((buttons) =>
    buttons.map((b) => b.getAttribute('aria-label') || b.textContent)), KEYS);

  // The keyboard key opens the device's keyboard; a tap closes it.
  await key(page, 'keyboard').tap();
  assert.deepEqual(await page.evaluate(() => [document.activeElement.className,
    document.activeElement.getAttribute('inputmode')]), ['xterm-helper-textarea', 'text']);
  const middle = await cellCentre(page, 10, 40);
  await page.touchscreen.tap(middle.x, middle.y);
  await expectNoDeviceKeyboard(page, 'a tap on the instructions');
  assert.equal(await key(page, 'keyboard').getAttribute('aria-pressed'), 'false');

  // The prompts, each tapped at the edge of its padded area: 20 pixels
  // above or below its row's middle, over a blank row.
  await tapText(page, '<O>ption change', 4, 20);
  for (const [word, line] of [['<E>xpert', 'Expert'], ['<I>ntermediate', 'Intermediate'], ['<B>eginner', 'Beginner']]) {
    await tapText(page, word, 1, -20);
    await waitForScreen(page, showing(`${line} Mode selected.`), `${line} selected by a tap on ${word}`);
  }
  await tapText(page, '<RETURN>', 3);
  await waitForStartMenu(page);
  await tapText(page, '<R>eview', 1);
  await waitForScreen(page, showing('Press any key to begin game.'), 'the review list');
  await tapText(page, 'Press any key', 6, 20);
  let board = await waitForBoard(page, (b) => b.onBoard() && b.cursorSlot() > 0, 'the board');

  // Each book: a tap moves the cursor onto it, a second tap picks it.
  // Once, a wrong book is tapped twice; once, the quit prompt is left by
  // N; once, the page's arrows and SPACE pick.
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
      await tapText(page, '<ESC> to quit', 2);
      await waitForScreen(page, showing('Quitting already? (Y/N): '), 'the quit prompt');
      await tapText(page, '(Y/N)', 3);
      await waitForScreen(page, (r) => !showing('Quitting already?')(r), 'the board without the prompt');
    }
    const toGo = board.booksToGo();
    if (wanted === 20) {
      const names = { ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right' };
      for (const arrow of path(board.cursorSlot(), target)) await key(page, names[arrow]).tap();
      await key(page, 'SPACE').tap();
      board = await waitForBoard(page, (b) => b.booksToGo() === toGo - 1, `${BOOKS[wanted - 1]} by the keys`);
      continue;
    }
    if (board.cursorSlot() !== target) {
      await tapCell(page, target);
      board = await waitForBoard(page, (b) => b.cursorSlot() === target, `the cursor on ${BOOKS[wanted - 1]}`);
      assert.equal(board.booksToGo(), toGo, `the tap that moved the cursor onto ${BOOKS[wanted - 1]}`);
    } else {
      // On the book already, by the game: a tap marks it.
      await tapCell(page, target);
    }
    // Taps on the heading and a placed book leave the cursor where it is,
    // so that the next tap picks.
    if (wanted === 3) for (const placed of [1, 2]) await tapCell(page, placed);
    await tapCell(page, target);
    board = await waitForBoard(page, (b) => b.gameOver() || b.booksToGo() === toGo - 1,
      `${BOOKS[wanted - 1]} picked`);
  }
  assert.equal(board.errors(), 1);

  // A new list from the game-over prompt, then the quit prompt's Y, and a
  // tap to start again; a tap on <G>ame starts a game, the ESC key quits.
  await tapText(page, '<L>ist', 1);
  await waitForBoard(page, (b) => b.onBoard() && b.booksToGo() === 66, 'a new list');
  await key(page, 'ESC').tap();
  await waitForScreen(page, showing('Quitting already? (Y/N): '), 'the quit prompt');
  await tapText(page, '(Y/N)', 1);
  await page.waitForFunction(() => window.quarndellix.ended === true);
  await Promise.all([page.waitForEvent('load'), page.touchscreen.tap(middle.x, middle.y)]);
  await page.waitForFunction(() => window.quarndellix && window.quarndellix.terminal !== null);
  await waitForStartMenu(page);
  await tapText(page, '<G>ame', 2);
  await waitForBoard(page, (b) => b.onBoard(), 'the board from a tap on <G>ame');
  await tapText(page, '<ESC> to quit', 2, -20);
  await waitForScreen(page, showing('Quitting already? (Y/N): '), 'the quit prompt from a tap above <ESC>');
  assert.deepEqual(session.browser.errors, []);
});

// The book next to a slot in its grid column that is in the unplaced area:
// below it, or else above it; 0 if neither.
function besideInColumn(board, slot) {
  const below = slotRow(slot) < layout.gridRows && slot + 1 <= LAST_SLOT ? slot + 1 : 0;
  const above = slotRow(slot) > 1 && slot - 1 >= board.firstUnplaced() ? slot - 1 : 0;
  return [below, above].find((s) => s > 0 && board.nameAt(s) !== '') || 0;
}

// A tap aimed at a book's name that lands 0.9 row towards the cursor's
// book, next to it: it lands in the cursor's row, and picks nothing.
async function tapARowOff(page, board, aimed, what) {
  const cursor = board.cursorSlot();
  const box = await screenBox(page);
  const at = await cellCentre(page, slotRow(aimed), slotColumn(aimed) + layout.nameOffset + 1);
  const y = at.y + Math.sign(slotRow(cursor) - slotRow(aimed)) * 0.9 * (box.height / 25);
  const landed = await page.evaluate(([x, y]) => window.Module.page.slotOfCell(window.Module.page.cellAt(x, y)),
    [at.x, y]);
  assert.equal(landed, cursor, `${what}: the tap lands on the cursor's book`);
  await page.touchscreen.tap(at.x, y);
  await settled(page);
  const after = await waitForBoard(page, () => true, 'the board');
  assert.deepEqual([after.booksToGo(), after.errors(), after.cursorSlot()],
    [board.booksToGo(), board.errors(), cursor], `${what}: picks nothing, the cursor stays`);
}

for (const [width, height] of [[844, 390], [740, 360]]) {
  test(`${width}x${height}: a tap a row off, onto the book the keys or a pick left the cursor on, never picks; two taps do`, touch, async () => {
    const { page } = session.browser;
    await openAt(page, width, height, '/E');
    await page.keyboard.press('g');
    let board = await waitForBoard(page, (b) => b.onBoard() && b.cursorSlot() > 0, 'the board');
    for (let trial = 1; trial <= 10; ++trial) {
      // The cursor by the arrow keys next to the book to place next.
      const wanted = board.nextBook();
      const target = board.slotOf(wanted);
      const next = besideInColumn(board, target);
      assert.ok(next > 0, `trial ${trial}: no book beside ${BOOKS[wanted - 1]}`);
      // Moved there by the keys, even when the last trial left it there:
      // onto the book and back.
      const away = board.cursorSlot() !== next ? [] : next > target ? ['ArrowUp', 'ArrowDown']
        : ['ArrowDown', 'ArrowUp'];
      for (const arrow of [...away, ...path(board.cursorSlot(), next)]) await page.keyboard.press(arrow);
      board = await waitForBoard(page, (b) => b.cursorSlot() === next, `trial ${trial}: the cursor beside`);
      await tapARowOff(page, board, target, `trial ${trial}, after the arrows`);
      // Aimed well, a tap marks the book and the next picks it.
      await tapCell(page, target);
      board = await waitForBoard(page, (b) => b.cursorSlot() === target, `trial ${trial}: the cursor on it`);
      await tapCell(page, target);
      board = await waitForBoard(page, (b) => b.booksToGo() === 67 - wanted - 1 && b.cursorSlot() > 0,
        `trial ${trial}: ${BOOKS[wanted - 1]} picked`);
      // Right after the pick, a tap aimed at the book beside the cursor.
      const beside = besideInColumn(board, board.cursorSlot());
      assert.ok(beside > 0, `trial ${trial}: no book beside the cursor after the pick`);
      await tapARowOff(page, board, beside, `trial ${trial}, after the pick`);
    }
    assert.equal(board.errors(), 0);
    assert.deepEqual(session.browser.errors, []);
    await sizeIs(page, 640, 360);
  });
}

test('the device\'s keyboard open on a page the browser shrinks: the cells stay, the page scrolls to every key', touch, async () => {
  const { page } = session.browser;
  await openAt(page, 844, 390);
  const before = await screenBox(page);
  await key(page, 'keyboard').tap();
  await sizeIs(page, 844, 200);
  const typing = await screenBox(page);
  assert.equal(typing.width, before.width, `the screen ${JSON.stringify(typing)}, before ${JSON.stringify(before)}`);
  assert.ok(typing.width / 80 >= 7);
  for (const name of KEYS) {
    await key(page, name).scrollIntoViewIfNeeded();
    const box = await key(page, name).boundingBox();
    assert.ok(box.y >= 0 && box.y + box.height <= 200 && box.width >= 44 && box.height >= 44,
      `${name}, scrolled to: ${JSON.stringify(box)}`);
  }
  // The prompts answer on the scrolled page.
  await tapText(page, '<O>ption change', 4);
  await waitForScreen(page, showing('Select new mode'), 'the mode screen from a tap on the scrolled page');
  assert.equal(await key(page, 'keyboard').getAttribute('aria-pressed'), 'false', 'the tap closed the keyboard');
  await sizeIs(page, 844, 390);
  assert.deepEqual(await screenBox(page), before);
  assert.equal(await page.evaluate(() => document.body.scrollHeight <= window.innerHeight), true, 'no scrolling');
  await sizeIs(page, 640, 360);
});

test('a screen too small for 7-px cells says so, and plays on if asked', touch, async () => {
  const { page } = session.browser;
  await openAt(page, 568, 320);
  const small = page.locator('#small');
  await small.waitFor({ state: 'visible' });
  assert.match(await small.textContent(), /too small/);
  assert.ok((await screenBox(page)).width / 80 < 7);
  await small.getByRole('button', { name: 'Play anyway' }).tap();
  await small.waitFor({ state: 'hidden' });
  await tapText(page, '<O>ption change', 4);
  await waitForScreen(page, showing('Select new mode'), 'the mode screen');
  await sizeIs(page, 640, 360);
  assert.deepEqual(session.browser.errors, []);
});

test('upright: a phone is asked to turn, a tablet plays with the keys below; turned back, the game goes on', touch, async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  await waitForStartMenu(page);
  await page.keyboard.press('o');
  const modeScreen = showing('Select new mode');
  await waitForScreen(page, modeScreen, 'the mode screen');
  const cases = [
    { width: 390, height: 844, prompt: true },
    { width: 768, height: 1024, prompt: false },
    { width: 640, height: 360, prompt: false },
  ];
  for (const c of cases) {
    await sizeIs(page, c.width, c.height);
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
        // Beside or below the terminal, not over it.
        assert.ok(box.x >= screen.x + screen.width || box.y >= screen.y + screen.height, `${what}, ${name}`);
      }
    }
    await waitForScreen(page, modeScreen, `${what}: the mode screen still`);
  }
  assert.deepEqual(session.browser.errors, []);
});
