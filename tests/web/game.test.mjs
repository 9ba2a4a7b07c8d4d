// Whole games in the browser: one with the arrow keys and SPACE, wrong
// picks among them to see the Beginner hints and highlights; one with real
// mouse moves and clicks on the terminal's cells.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cellCentre, eventually, layout, paletteOf, readColours, row, slotColumn,
  slotRow, servedInBrowser } from './site.mjs';
import { BOOKS, Board, LAST_SLOT, hintOf, path, startGame, waitForBoard } from './player.mjs';

const GAME_OVER = 'GAME OVER, Select <O>ptions, new <L>ist, or <ESC> to exit';
// PC colours of the board in colour: names in white on blue, a wrong pick's
// name in bright white, the Beginner highlight yellow on green.
const WHITE = 7;
const BRIGHT_WHITE = 15;
const NORMAL_BACKGROUND = 1;
const HIGHLIGHT = [14, 2];

const session = servedInBrowser();

function expectFinished(board, wrong) {
  assert.equal(row(board.rows, 20).slice(9).trimEnd(), GAME_OVER);
  const cases = [[1, '  OLD TESTAMENT'], [2, '  1.Genesis'], [40, ' 39.Malachi'],
    [41, ' NEW TESTAMENT'], [42, '  1.Matthew'], [68, ' 27.Revelation'], [69, '']];
  for (const [slot, text] of cases) assert.equal(board.cellText(slot).trimEnd(), text, `slot ${slot}`);
  const percent = Math.round((100 * 66) / (66 + wrong));
  assert.deepEqual(row(board.rows, 21).slice(20).trim().split(/\s+/), ['0', String(wrong), String(percent)]);
}

function nameColours(colours, slot) {
  return colours[slotRow(slot) - 1][slotColumn(slot) - 1 + layout.nameOffset];
}

// The Beginner hint of a wrong pick: the picked book's number in place of
// the cursor mark, its name in bright white, and every book from the wanted
// one up to the picked one highlighted wherever it stands.
async function checkBeginnerHint(page, board, slot, picked, wanted) {
  assert.equal(board.cellText(slot).slice(0, 4), `${hintOf(picked)} `, `hint on slot ${slot}`);
  const colours = await readColours(page);
  assert.deepEqual(nameColours(colours, slot), [paletteOf(BRIGHT_WHITE), paletteOf(NORMAL_BACKGROUND)],
    `the picked ${BOOKS[picked - 1]}`);
  for (let other = board.firstUnplaced(); other <= LAST_SLOT; ++other) {
    if (other === slot) continue;
    const book = BOOKS.indexOf(board.nameAt(other)) + 1;
    const expected = wanted <= book && book < picked ? HIGHLIGHT : [WHITE, NORMAL_BACKGROUND];
    assert.deepEqual(nameColours(colours, other), expected.map(paletteOf),
      `${BOOKS[book - 1]} in slot ${other} after picking ${BOOKS[picked - 1]} for ${BOOKS[wanted - 1]}`);
  }
}

async function press(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}

test('a whole Beginner game with the arrow keys and SPACE, wrong picks and their hints', async () => {
  const { page } = session.browser;
  let board = await startGame(page, session.server.url);
  // Books to pick wrongly before picking them: the first, the last of the
  // Old Testament, the first of the New, and the last with a decoy left.
  const wrongBefore = new Set([1, 20, 39, 40, 65]);
  let wrong = 0;
  while (!board.gameOver()) {
    const wanted = board.nextBook();
    const target = board.slotOf(wanted);
    const first = board.firstUnplaced();
    if (wrongBefore.has(wanted) && first < LAST_SLOT) {
      wrongBefore.delete(wanted);
      const decoy = target === first ? first + 1 : first;
      const picked = BOOKS.indexOf(board.nameAt(decoy)) + 1;
      const errors = board.errors();
      await press(page, [...path(board.cursorSlot(), decoy), 'Space']);
      board = await waitForBoard(page, (b) => b.errors() > errors, `the wrong pick of ${BOOKS[picked - 1]}`);
      ++wrong;
      await eventually(page, async () => checkBeginnerHint(page, await Board.read(page), decoy, picked, wanted));
      // The cursor moves off the hint before the next pick.
      const step = decoy < LAST_SLOT ? decoy + 1 : decoy - 1;
      await press(page, [decoy < LAST_SLOT ? 'ArrowDown' : 'ArrowUp']);
      board = await waitForBoard(page, (b) => b.cursorSlot() === step, `the cursor on slot ${step}`);
      continue;
    }
    const toGo = board.booksToGo();
    await press(page, [...path(board.cursorSlot(), target), 'Space']);
    board = await waitForBoard(page, (b) => b.gameOver() || b.booksToGo() < toGo,
      `${BOOKS[wanted - 1]} placed`);
  }
  await eventually(page, async () => expectFinished(await Board.read(page), wrong));
  assert.equal(wrong, 5);
  assert.deepEqual(session.browser.errors, []);
});

test('a whole game with mouse moves and clicks on the cells', async () => {
  const { page } = session.browser;
  let board = await startGame(page, session.server.url, '/E');
  let wrong = 0;
  while (!board.gameOver()) {
    const wanted = board.nextBook();
    const target = board.slotOf(wanted);
    // Once, a click on the wrong book first.
    if (wanted === 33 && wrong === 0) {
      const decoy = target === board.firstUnplaced() ? target + 1 : board.firstUnplaced();
      const at = await cellCentre(page, slotRow(decoy), slotColumn(decoy) + layout.nameOffset + 1);
      const errors = board.errors();
      await page.mouse.move(at.x, at.y, { steps: 3 });
      await page.mouse.down();
      await page.mouse.up();
      board = await waitForBoard(page, (b) => b.errors() > errors, 'the wrong click');
      ++wrong;
    }
    const toGo = board.booksToGo();
    const at = await cellCentre(page, slotRow(target), slotColumn(target) + layout.nameOffset + 1);
    await page.mouse.move(at.x, at.y, { steps: 3 });
    await page.mouse.down();
    await page.mouse.up();
    board = await waitForBoard(page, (b) => b.gameOver() || b.booksToGo() < toGo,
      `${BOOKS[wanted - 1]} placed by a click`);
  }
  await eventually(page, async () => expectFinished(await Board.read(page), wrong));
  assert.equal(wrong, 1);
  assert.deepEqual(session.browser.errors, []);
});
