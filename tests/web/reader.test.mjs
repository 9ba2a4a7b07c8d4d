// The page for a screen reader: the screen's text in the accessibility
// tree, the terminal named with a role, one live region only, and what it
// says on the board (the book under the cursor, a pick's result, the status
// when the Status button asks), every word of it logged as it is said.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, layout, onlyInChromium, openGame, row, servedInBrowser, waitForStartMenu } from './site.mjs';
import { BOOKS, LAST_SLOT, path, positionNumber, startGame, waitForBoard } from './player.mjs';

// What the live region says, each change in turn.
const session = servedInBrowser({}, async ({ context }) => {
  await context.addInitScript(() => {
    window.saidLog = [];
    document.addEventListener('DOMContentLoaded', () => {
      const spoken = document.getElementById('spoken');
      new MutationObserver(() => window.saidLog.push(spoken.textContent))
        .observe(spoken, { childList: true, characterData: true, subtree: true });
    });
  });
});

// Resolves once the program waits with the screen drawn and the page has
// said what it says about it.
const settled = (page) => page.evaluate(() => new Promise((done) => window.Module.page.whenIdle(done)));
const said = (page) => page.evaluate(() => window.saidLog.splice(0));

// A new game, once the page has said what it says of its board; what it
// said is taken from the log.
async function newGame(page, query = '') {
  const board = await startGame(page, session.server.url, query, (b) => b.cursorSlot() > 0);
  await settled(page);
  await said(page);
  return board;
}

const testament = (book) => (book > layout.lastOldTestamentBook ? 'New' : 'Old');
const numberWords = (book) => `number ${positionNumber(book)} of the ${testament(book)} Testament`;

test('the terminal and its input have the game\'s name, the tree holds the instructions, one live region', {
  skip: onlyInChromium('the accessibility tree comes from Chromium\'s DevTools protocol'),
}, async () => {
  const { page } = session.browser;
  await openGame(page, session.server.url);
  const rows = await waitForStartMenu(page);
  await settled(page);
  const cdp = await page.context().newCDPSession(page);
  // Each row, its runs of blanks as one as the tree has them, once the
  // copy has caught up with the terminal's frame.
  const shown = await eventually(page, async () => {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const found = nodes.filter((n) => !n.ignored);
    const names = new Set(found.map((n) => n.name && n.name.value).filter(Boolean));
    for (const text of rows.map((r) => r.trim().replace(/ +/g, ' ')).filter(Boolean)) {
      assert.ok(names.has(text), `"${text}" in the tree`);
    }
    return found;
  });
  await cdp.detach();
  const terminal = shown.find((n) => n.role.value === 'application');
  assert.equal(terminal && terminal.name.value, 'Quarndellix');
  // The field that has the focus is named for the game too.
  const input = shown.find((n) => n.role.value === 'textbox');
  assert.equal(input && input.name.value, 'Quarndellix');
  const live = shown.filter((n) => (n.properties || []).some((p) => p.name === 'live' && p.value.value !== 'off'));
  // The region and the text it holds.
  const regions = new Set(live.map((n) => n.properties.find((p) => p.name === 'live').value.value));
  assert.deepEqual([...regions], ['polite']);
  assert.equal(await page.locator('[aria-live]').count(), 1);
  // The instructions were said once, as they came.
  assert.deepEqual((await said(page)).map((text) => text.split('\n')),
    [rows.map((r) => r.trim()).filter(Boolean)]);
});

test('an arrow says the new book\'s name and nothing else; a right pick says its number', async () => {
  const { page } = session.browser;
  let board = await newGame(page);
  // The board's text in the order of its slots, then the status rows, once
  // the copy has caught up with the terminal's frame.
  const cells = [];
  for (let slot = 1; slot <= layout.gridRows * layout.gridColumns; ++slot) {
    if (board.cellText(slot).trim()) cells.push(board.cellText(slot).trim());
  }
  assert.equal(cells.length, 67);
  await eventually(page, async () => {
    const copy = await page.locator('#reader p').allTextContents();
    assert.deepEqual(copy.slice(0, cells.length), cells);
    const [figures, ...below] = copy.slice(cells.length);
    assert.match(figures, /^\d+\s+66\s+0$/);
    assert.deepEqual(below, [layout.headingsRow, 24].map((n) => row(board.rows, n).trim()));
  });
  const cursor = board.cursorSlot();
  const step = cursor < 69 ? cursor + 1 : cursor - 1;
  await page.keyboard.press(cursor < 69 ? 'ArrowDown' : 'ArrowUp');
  board = await waitForBoard(page, (b) => b.cursorSlot() === step, `the cursor on slot ${step}`);
  await settled(page);
  assert.deepEqual(await said(page), [board.nameAt(step)]);

  // Genesis picked: its place, then the book the cursor is on now.
  const genesis = board.slotOf(1);
  for (const key of path(board.cursorSlot(), genesis)) await page.keyboard.press(key);
  await page.keyboard.press('Space');
  board = await waitForBoard(page, (b) => b.booksToGo() === 65, 'Genesis placed');
  await settled(page);
  const log = await said(page);
  assert.equal(log.at(-1), `Genesis, placed as ${numberWords(1)}. Now on ${board.nameAt(board.cursorSlot())}.`);
});

test('the Screen region keeps up with the board\'s clock', async () => {
  const { page } = session.browser;
  await newGame(page);
  // The figures row on the screen and in the copy, read at one moment; the
  // copy catches up with the terminal's next frame.
  const figures = () => page.evaluate((figuresRow) => {
    const paragraphs = [...document.querySelectorAll('#reader p')].map((p) => p.textContent);
    return { screen: window.Module.page.textAt(figuresRow, 1, 80).trim(), copy: paragraphs[67] };
  }, layout.figuresRow);
  let time = (await figures()).screen;
  for (let tick = 0; tick < 3; ++tick) {
    time = await eventually(page, async () => {
      const { screen, copy } = await figures();
      assert.notEqual(screen, time);
      assert.equal(copy, screen);
      return screen;
    }, 3000);
  }
  assert.match(time, /^\d+\s+66\s+0$/);
  assert.deepEqual(session.browser.errors, []);
});

// What a Beginner's wrong pick of a book says of the books it highlights
// (those from Genesis up to it, on a new game's board): how many, and the
// first and the last of them in the board's order.
function highlighted(board, picked) {
  const names = [];
  for (let slot = board.firstUnplaced(); slot <= LAST_SLOT; ++slot) {
    const book = BOOKS.indexOf(board.nameAt(slot)) + 1;
    if (book < picked) names.push(board.nameAt(slot));
  }
  if (names.length === 1) return `1 book highlighted: ${names[0]}`;
  if (names.length === 2) return `2 books highlighted: ${names[0]} and ${names[1]}`;
  return `${names.length} books highlighted, first ${names[0]}, last ${names.at(-1)}`;
}

test('a wrong pick says the mode\'s hint: no number in Expert, the number, how many books are highlighted', async () => {
  const { page } = session.browser;
  // (mode, the book picked: Exodus, Leviticus, or the first in the board's
  // order without a figure in its name from Numbers on)
  const cases = [['/E', 4], ['/I', 4], ['', 2], ['', 3], ['', 4]];
  for (const [mode, from] of cases) {
    let board = await newGame(page, mode);
    let decoy = from < 4 ? board.slotOf(from) : board.firstUnplaced();
    while (/\d/.test(board.nameAt(decoy)) || BOOKS.indexOf(board.nameAt(decoy)) + 1 < from) ++decoy;
    const picked = BOOKS.indexOf(board.nameAt(decoy)) + 1;
    const what = `${mode || 'Beginner'}, ${BOOKS[picked - 1]}`;
    for (const key of path(board.cursorSlot(), decoy)) await page.keyboard.press(key);
    board = await waitForBoard(page, (b) => b.cursorSlot() === decoy, `the cursor on ${BOOKS[picked - 1]}`);
    await settled(page);
    await said(page);
    await page.keyboard.press('Space');
    board = await waitForBoard(page, (b) => b.errors() === 1, `${what}: the wrong pick`);
    await settled(page);
    const log = await said(page);
    assert.equal(log.length, 1, `${what}: ${JSON.stringify(log)}`);
    const expected = {
      '/E': `${BOOKS[picked - 1]}, wrong.`,
      '/I': `${BOOKS[picked - 1]}, wrong: ${numberWords(picked)}.`,
      '': `${BOOKS[picked - 1]}, wrong: ${numberWords(picked)}. ${highlighted(board, picked)}.`,
    }[mode];
    assert.equal(log[0], expected, what);
    assert.ok(log[0].split(/\s+/).length <= 25, `${what}: ${log[0]}`);
  }
});

test('the Status button says the status, sends the game no key and gives the focus back', async () => {
  const { page } = session.browser;
  await newGame(page, '/I');
  const pushes = await page.evaluate(() => window.Module.page.pushes);
  // As a screen reader's user reaches it: the focus on it, then Enter.
  await page.locator('#say-status').focus();
  await page.keyboard.press('Enter');
  const log = await said(page);
  // No pick yet, so no percentage.
  assert.equal(log.length, 1, JSON.stringify(log));
  assert.match(log[0], /^TIME (\d+|\d+:\d\d), BOOKS TO GO 66, ERRORS 0\.$/);
  assert.equal(await page.evaluate(() => window.Module.page.pushes), pushes);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'xterm-helper-textarea');
  assert.deepEqual(session.browser.errors, []);
});
