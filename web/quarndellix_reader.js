// The page for a screen reader. The terminal draws its cells for the eye
// only; this part keeps a copy of the screen's text in the page (the board
// book by book, in the order of its slots; any other screen line by line)
// and says in one polite live region what a player who sees the screen
// would notice: a new screen's text, the book under the cursor as it moves,
// a pick's result, a prompt, and the status when the Status button asks
// for it. All of it is read from the terminal's buffer once the program
// waits with the screen drawn. A part of the page: quarndellix_page.js
// calls it once the terminal is open.
'use strict';

(window.quarndellixParts = window.quarndellixParts || []).push(function reader(page) {
  const terminal = page.terminal;
  const copy = document.getElementById('reader');
  const spoken = document.getElementById('spoken');
  const statusButton = document.getElementById('say-status');

  page.host.setAttribute('role', 'application');
  page.host.setAttribute('aria-roledescription', 'game');
  // The focus is on the emulator's input field, whose name a screen reader
  // says first: the game's, not the emulator's "Terminal input".
  const input = page.host.querySelector('.xterm-helper-textarea');
  input.setAttribute('aria-label', 'Quarndellix');
  input.setAttribute('aria-roledescription', 'game');

  function say(text) {
    // A live region says a change: the same words again need a difference.
    spoken.textContent = text === spoken.textContent ? text + '\u00a0' : text;
  }

  function screenRows() {
    const rows = [];
    for (let row = 1; row <= terminal.rows; ++row) rows.push(page.textAt(row, 1, terminal.cols));
    return rows;
  }

  // Whether the writes since the last look held anything but printable
  // ASCII characters and backspaces. Those change only the cursor's row:
  // they move the cursor along it, and off it only down, by wrapping (a
  // backspace wraps back up only in reverse-wraparound mode).
  let beyondCursorRow = true;
  page.written.push(function (bytes) {
    for (let i = 0; i < bytes.length && !beyondCursorRow; ++i) {
      beyondCursorRow = (bytes[i] < 0x20 || bytes[i] > 0x7e) && bytes[i] !== 0x08;
    }
  });

  // The screen's rows for a look after the one that read lastRows: only
  // the cursor's row is read again when nothing else can have changed (the
  // clock's tick), else every row. The cursor still on its row, and not on
  // the bottom one (where a wrap would scroll), has not wrapped.
  let lastWhere = null;  // where the cursor and the view stood at that look
  function rowsSince(lastRows) {
    const buffer = terminal.buffer.active;
    const where = { line: buffer.baseY + buffer.cursorY, top: buffer.viewportY, base: buffer.baseY };
    const row = where.line - where.top;
    const onlyCursorRow = lastRows && !beyondCursorRow && !terminal.modes.reverseWraparoundMode &&
      where.line === lastWhere.line && where.top === lastWhere.top && where.base === lastWhere.base &&
      row >= 0 && row < terminal.rows && buffer.cursorY < terminal.rows - 1;
    let rows;
    if (onlyCursorRow) {
      rows = lastRows.slice();
      rows[row] = page.textAt(row + 1, 1, terminal.cols);
    } else {
      rows = screenRows();
    }
    beyondCursorRow = false;
    lastWhere = where;
    return rows;
  }

  // A cell's parts: the text before the name (the cursor mark, a hint's
  // number, a placed book's number) and the name; and whether it holds an
  // unplaced book.
  function cellOf(text) {
    const name = page.board.nameOffset;
    return { before: text.slice(0, name).trim(), name: text.slice(name).trim(), whole: text.trim(),
      book: page.holdsBook(text) };
  }

  // The colours of a cell, to tell a highlighted name from a plain one.
  function coloursAt(row, column) {
    const buffer = terminal.buffer.active;
    const cell = buffer.getLine(buffer.viewportY + row - 1).getCell(column - 1);
    return [cell.getFgColorMode(), cell.getFgColor(), cell.getBgColorMode(), cell.getBgColor(),
      cell.isInverse()].join();
  }

  // The slots of the books whose names differ in colour from the plain
  // status headings (the Beginner highlight, a wrong pick's bright name),
  // read from the screen as it stands.
  function highlightedSlots(cells) {
    const board = page.board;
    const headings = page.textAt(board.headingsRow, 1, terminal.cols);
    const plain = coloursAt(board.headingsRow, 1 + headings.search(/\S/));
    const highlighted = [];
    for (let slot = 1; slot < cells.length; ++slot) {
      if (!cells[slot].book) continue;
      const cell = page.slotCell(slot);
      if (coloursAt(cell.row, cell.column + board.nameOffset) !== plain) highlighted.push(slot);
    }
    return highlighted;
  }

  // What the screen's rows show. The board is taken for the board while it
  // takes picks (the terminal then reports the mouse), and after that for
  // as long as its first row and its status headings stay as they were (the
  // game over and quit prompts).
  let last = null;
  function look(rows) {
    const board = page.board;
    const seen = { rows: rows, board: null };
    const takesPicks = board && terminal.modes.mouseTrackingMode !== 'none';
    const stays = last && last.board && rows[0] === last.rows[0] &&
      rows[board.headingsRow - 1] === last.rows[board.headingsRow - 1];
    if (!takesPicks && !stays) return seen;
    // The grid's cells as the last look read them, while its rows stay as
    // they were (the clock's tick changes only the figures).
    const gridStays = last && last.board &&
      rows.slice(0, board.rows).every(function (row, i) { return row === last.rows[i]; });
    const cells = gridStays ? last.board.cells : [null];
    let cursor = gridStays ? last.board.cursor : 0;
    for (let slot = cells.length; slot <= board.rows * board.columns; ++slot) {
      const text = page.cellText(slot);
      cells.push(cellOf(text));
      if (cursor === 0 && page.holdsCursor(text)) cursor = slot;
    }
    seen.board = {
      cells: cells,
      cursor: cursor,
      figures: rows[board.figuresRow - 1].trim().split(/\s+/),
      prompt: rows[board.promptRow - 1].trim(),
    };
    return seen;
  }

  // The status: each heading with its figure.
  function statusText(seen) {
    const headings = seen.rows[page.board.headingsRow - 1].trim().split(/\s{2,}/);
    const figures = seen.board.figures;
    return headings.slice(0, figures.length)
      .map(function (heading, i) { return heading + ' ' + figures[i]; }).join(', ') + '.';
  }

  // The lines of the copy: the board's cells slot by slot, then its rows
  // below the grid; any other screen's non-blank rows.
  function linesOf(seen) {
    const lines = [];
    let rows = seen.rows;
    if (seen.board) {
      for (const cell of seen.board.cells) if (cell && cell.whole) lines.push(cell.whole);
      rows = rows.slice(page.board.rows);
    }
    for (const row of rows) if (row.trim()) lines.push(row.trim());
    return lines;
  }

  // The copy is brought up to date with the terminal's next frame, so that
  // the page is laid out once for both (a change of the board's clock would
  // otherwise cost two layouts a second); a page that draws no frames (a
  // hidden tab) brings it up to date once it draws again.
  let pending = null;
  function copyLater(lines) {
    if (pending === null) {
      requestAnimationFrame(function () {
        updateCopy(pending);
        pending = null;
      });
    }
    pending = lines;
  }

  // The copy's paragraphs, and the lines they hold: only a line that
  // changed is written, and none is read back from the page.
  const paragraphs = [];
  const shown = [];
  function updateCopy(lines) {
    lines.forEach(function (line, i) {
      if (i >= paragraphs.length) paragraphs.push(copy.appendChild(document.createElement('p')));
      if (shown[i] !== line) paragraphs[i].textContent = shown[i] = line;
    });
    while (paragraphs.length > lines.length) {
      paragraphs.pop().remove();
      shown.pop();
    }
  }

  // "N 3" is the third book of the New Testament, "20" the twentieth of the Old.
  function numberWords(number) {
    const match = number.match(/^(N?)\s*(\d+)\.?$/);
    return 'number ' + match[2] + ' of the ' + (match[1] ? 'New' : 'Old') + ' Testament';
  }

  // The books a Beginner's wrong pick highlights, in the board's order: how
  // many, and the first and the last of them, which the Screen region
  // lists with the rest.
  function highlightWords(names) {
    const count = names.length + (names.length === 1 ? ' book' : ' books') + ' highlighted';
    if (names.length === 1) return count + ': ' + names[0];
    if (names.length === 2) return count + ': ' + names[0] + ' and ' + names[1];
    return count + ', first ' + names[0] + ', last ' + names[names.length - 1];
  }

  // What changed on the board from one look to the next, in words.
  function boardNews(before, now) {
    const news = [];
    const [, toGo, errors] = now.figures;
    if (toGo !== before.figures[1]) {
      for (let slot = 1; slot < now.cells.length; ++slot) {
        const cell = now.cells[slot];
        if (/\d\.$/.test(cell.before) && cell.whole !== before.cells[slot].whole) {
          news.push(cell.name + ', placed as ' + numberWords(cell.before) + '.');
        }
      }
    } else if (errors !== before.figures[2] && before.cursor > 0) {
      const picked = now.cells[before.cursor];
      let words = picked.name + ', wrong';
      if (/\d/.test(picked.before)) words += ': ' + numberWords(picked.before);
      const earlier = highlightedSlots(now.cells).filter(function (slot) {
        return slot !== before.cursor;
      }).map(function (slot) { return now.cells[slot].name; });
      if (earlier.length > 0) words += '. ' + highlightWords(earlier);
      news.push(words + '.');
    }
    if (now.prompt && now.prompt !== before.prompt) news.push(now.prompt);
    const moved = now.cursor !== before.cursor ||
      (now.cursor > 0 && now.cells[now.cursor].name !== before.cells[now.cursor].name);
    if (now.cursor > 0 && moved && !now.prompt) {
      const name = now.cells[now.cursor].name;
      news.push(news.length > 0 ? 'Now on ' + name + '.' : name);
    }
    return news.join(' ');
  }

  page.idle.push(function () {
    const rows = rowsSince(last && last.rows);
    if (last && rows.every(function (row, i) { return row === last.rows[i]; })) return;
    const now = look(rows);
    const lines = linesOf(now);
    copyLater(lines);
    let news;
    if (now.board && last && last.board) {
      news = boardNews(last.board, now.board);
    } else if (now.board) {
      news = now.board.cursor > 0 ? now.board.cells[now.board.cursor].name : '';
    } else {
      // Another screen: the lines it has that the last one did not.
      const before = new Set(last && !last.board ? linesOf(last) : []);
      news = lines.filter(function (line) { return !before.has(line); }).join('\n');
    }
    last = now;
    if (news) say(news);
  });

  // The page's own word at the program's end, said too.
  const ended = document.getElementById('status');
  new MutationObserver(function () { if (ended.textContent) say(ended.textContent); })
    .observe(ended, { childList: true, characterData: true, subtree: true });

  // The Status button: on the board the status, elsewhere the screen's
  // text; the focus goes back to the game.
  statusButton.addEventListener('click', function () {
    const seen = look(screenRows());
    say(seen.board ? statusText(seen) : linesOf(seen).join('\n'));
    terminal.focus();
  });
});
