// A player of the game that knows only what the terminal shows, as
// tests/e2e/screen_player.py plays it: the status row gives the books still
// to place and so the next book; the board gives where it and the cursor
// mark stand. Slots, rows and columns count from 1.
import { layout, openGame, readRows, row, slotColumn, slotRow, waitForStartMenu } from './site.mjs';

export const BOOKS = [
  'Genesis', 'Exodus', 'Leviticus', 'Numbers', 'Deuteronomy', 'Joshua', 'Judges', 'Ruth',
  '1 Samuel', '2 Samuel', '1 Kings', '2 Kings', '1 Chronicles', '2 Chronicles', 'Ezra',
  'Nehemiah', 'Esther', 'Job', 'Psalms', 'Proverbs', 'Ecclesiastes', 'Song of Solomon',
  'Isaiah', 'Jeremiah', 'Lamentations', 'Ezekiel', 'Daniel', 'Hosea', 'Joel', 'Amos',
  'Obadiah', 'Jonah', 'Micah', 'Nahum', 'Habakkuk', 'Zephaniah', 'Haggai', 'Zechariah',
  'Malachi', 'Matthew', 'Mark', 'Luke', 'John', 'Acts', 'Romans', '1 Corinthians',
  '2 Corinthians', 'Galatians', 'Ephesians', 'Philippians', 'Colossians', '1 Thessalonians',
  '2 Thessalonians', '1 Timothy', '2 Timothy', 'Titus', 'Philemon', 'Hebrews', 'James',
  '1 Peter', '2 Peter', '1 John', '2 John', '3 John', 'Jude', 'Revelation',
];
export const LAST_SLOT = 69;
const CURSOR_MARKS = ['\u25ba', '>'];

// What one reading of the screen says about the board.
export class Board {
  constructor(rows) { this.rows = rows; }
  static async read(page) { return new Board(await readRows(page)); }

  onBoard() { return row(this.rows, 22).slice(9, 13) === 'TIME'; }
  gameOver() { return row(this.rows, 20).slice(9, 18) === 'GAME OVER'; }
  booksToGo() { return Number(row(this.rows, 21).slice(20, 23)); }
  errors() { return Number(row(this.rows, 21).slice(42, 48)); }
  nextBook() { return 67 - this.booksToGo(); }
  firstUnplaced() { return this.nextBook() + 3; }
  cellText(slot) {
    const column = slotColumn(slot);
    return row(this.rows, slotRow(slot)).slice(column - 1, column - 1 + layout.cellWidth);
  }
  nameAt(slot) { return this.cellText(slot).slice(layout.nameOffset).trimEnd(); }
  // Whether the unplaced slots show the books still to place, by the
  // status row, each once, and one slot at most the cursor mark: a frame
  // xterm.js has not finished may show a book twice, or two marks.
  whole() {
    const first = this.firstUnplaced();
    if (!(first >= 4 && first <= LAST_SLOT + 1)) return false;
    const names = [];
    let marks = 0;
    for (let slot = first; slot <= LAST_SLOT; ++slot) {
      names.push(this.nameAt(slot));
      if (CURSOR_MARKS.includes(row(this.rows, slotRow(slot))[slotColumn(slot) + 1])) ++marks;
    }
    return marks <= 1 && JSON.stringify(names.sort()) === JSON.stringify(BOOKS.slice(first - 4).sort());
  }
  slotOf(book) {
    for (let slot = this.firstUnplaced(); slot <= LAST_SLOT; ++slot) {
      if (this.nameAt(slot) === BOOKS[book - 1]) return slot;
    }
    throw new Error(`${BOOKS[book - 1]} is not on the board:\n${this.rows.join('\n')}`);
  }
  // The slot whose cell shows the cursor mark; 0 while a hint stands there.
  cursorSlot() {
    for (let slot = this.firstUnplaced(); slot <= LAST_SLOT; ++slot) {
      const mark = row(this.rows, slotRow(slot))[slotColumn(slot) + 1];
      if (CURSOR_MARKS.includes(mark)) return slot;
    }
    return 0;
  }
}

export const positionNumber = (book) => (book <= layout.lastOldTestamentBook ? book
  : book - layout.lastOldTestamentBook);
export const hintOf = (book) => (book > layout.lastOldTestamentBook ? 'N' : ' ')
  + String(positionNumber(book)).padStart(2, ' ');

// Arrow keys from one slot to another: whole grid columns first, then slots.
export function path(start, target) {
  const keys = [];
  while (target - start >= layout.gridRows) { keys.push('ArrowRight'); start += layout.gridRows; }
  while (start - target >= layout.gridRows) { keys.push('ArrowLeft'); start -= layout.gridRows; }
  for (; start < target; ++start) keys.push('ArrowDown');
  for (; start > target; --start) keys.push('ArrowUp');
  return keys;
}

// Reads the board until it is whole and test(board) holds.
export async function waitForBoard(page, test, what, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    const board = await Board.read(page);
    if (board.whole() && test(board)) return board;
    if (Date.now() > until) throw new Error(`never ${what}; the screen:\n${board.rows.join('\n')}`);
    await page.waitForTimeout(5);
  }
}

// Opens the game at url with a query and starts a game from the start menu
// with G; resolves with the board once it is whole and check(board) holds.
export async function startGame(page, url, query = '', check = () => true) {
  await openGame(page, url, query);
  await waitForStartMenu(page);
  await page.keyboard.press('g');
  return waitForBoard(page, (b) => b.onBoard() && check(b), 'the board');
}
