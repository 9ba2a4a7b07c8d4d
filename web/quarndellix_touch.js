// The page on a touch screen: the screen's own prompts are its touch
// targets, the keys that no prompt shows stand on the page, taps on the
// board move the cursor and pick, the device's keyboard opens only from its
// key, and a phone held upright is asked to turn. A part of the page:
// quarndellix_page.js calls it once the terminal is open. Points are in the
// page's CSS pixels, as the browser gives them.
'use strict';

(window.quarndellixParts = window.quarndellixParts || []).push(function touch(page) {
  if (!(navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches)) return;
  document.body.classList.add('touch');

  const terminal = page.terminal;
  const main = document.querySelector('main');
  const textArea = page.host.querySelector('.xterm-helper-textarea');
  const keyboard = document.getElementById('keyboard');

  // The device's keyboard: the terminal keeps the focus (so that a real
  // keyboard still types), but its text area asks for no on-screen
  // keyboard until the keyboard key opens one. While it is open the page
  // keeps the height it had and scrolls, so that a browser that shrinks the
  // page under the device's keyboard leaves the cells and keys as they were.
  function deviceKeyboard(open) {
    textArea.setAttribute('inputmode', open ? 'text' : 'none');
    keyboard.setAttribute('aria-pressed', String(open));
    main.style.minHeight = open ? main.offsetHeight + 'px' : '';
    document.body.classList.toggle('typing', open);
    // Focused anew, the text area shows or hides the keyboard.
    textArea.blur();
    terminal.focus();
  }
  deviceKeyboard(false);

  // A key acts when the finger goes down, without taking the focus from
  // the terminal; a click that comes from no pointer (the Enter key, an
  // assistive tool) acts too.
  function onPress(button, action) {
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      button.classList.add('pressed');
      action();
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
      button.addEventListener(type, function () { button.classList.remove('pressed'); });
    }
    button.addEventListener('click', function (event) { if (event.detail === 0) action(); });
  }

  function unescape(text) {
    return text.replace(/\\x([0-9a-f]{2})/gi, function (all, hex) {
      return String.fromCharCode(parseInt(hex, 16));
    });
  }
  // The bytes of each key, by its name (its label, or its text).
  const bytesOf = {};
  for (const button of document.querySelectorAll('.keys button[data-bytes]')) {
    const bytes = page.encoder.encode(unescape(button.dataset.bytes));
    bytesOf[button.getAttribute('aria-label') || button.textContent] = bytes;
    onPress(button, function () { page.push(bytes); });
  }
  onPress(keyboard, function () { deviceKeyboard(textArea.getAttribute('inputmode') === 'none'); });
  document.getElementById('keys').hidden = false;

  // Cells too narrow to read: held upright, a phone is asked to be turned;
  // sideways, the page says the screen is too small, and plays on if asked.
  const turn = document.getElementById('turn');
  const small = document.getElementById('small');
  let playAnyway = false;
  small.querySelector('button').addEventListener('click', function () {
    playAnyway = true;
    small.hidden = true;
    terminal.focus();
  });
  page.fitted.push(function (cellWidth) {
    const narrow = cellWidth < page.narrowestCell;
    const upright = window.innerHeight > window.innerWidth;
    turn.hidden = !(narrow && upright);
    small.hidden = !(narrow && !upright) || playAnyway;
  });

  // The screen's prompts, read from its text as it stands: "<G>ame" is the
  // key G, "<ESC>" and "<RETURN>" those keys, the Y and N of "(Y/N)" those
  // letters, "Press any key ..." SPACE. Each with its cells.
  const named = { ESC: '\x1b', RETURN: '\r' };
  function prompts() {
    const found = [];
    const add = function (key, row, first, count) {
      found.push({ key: key, row: row, first: first, last: first + count - 1 });
    };
    for (let row = 1; row <= terminal.rows; ++row) {
      const text = page.textAt(row, 1, terminal.cols);
      for (const m of text.matchAll(/<([A-Z]+)>[a-z]*|\((Y)\/(N)\)|Press any key[^.]*\.?/g)) {
        const column = m.index + 1;
        if (m[2]) {
          add('y', row, column + 1, 1);
          add('n', row, column + 3, 1);
        } else if (!m[1]) {
          add(' ', row, column, m[0].length);
        } else if (m[1].length === 1 || named[m[1]]) {
          add(named[m[1]] || m[1].toLowerCase(), row, column, m[0].length);
        }
      }
    }
    return found;
  }

  // Whether the board takes picks: the terminal then reports the mouse.
  const picking = function () { return page.board && terminal.modes.mouseTrackingMode !== 'none'; };

  // Each prompt's touch area: its cells padded to at least `reach` CSS
  // pixels each way, cut halfway between two prompts of a row that would
  // share it (the one cut grows on its other side), kept off the board's
  // books while they take taps (growing downwards instead), and moved
  // inside the page. Boxes are { left, right, top, bottom }.
  const reach = 44;
  function touchTargets() {
    const screen = page.host.querySelector('.xterm-screen').getBoundingClientRect();
    const bounds = main.getBoundingClientRect();
    const width = screen.width / terminal.cols;
    const height = screen.height / terminal.rows;
    const targets = prompts().map(function (p) {
      return { key: p.key, text: { left: screen.left + (p.first - 1) * width,
        right: screen.left + p.last * width, top: screen.top + (p.row - 1) * height,
        bottom: screen.top + p.row * height } };
    });
    const pad = function (from, to) {
      const extra = Math.max(0, reach - (to - from)) / 2;
      return [from - extra, to + extra];
    };
    const inside = function (from, to, start, end) {
      return from < start ? start - from : to > end ? end - to : 0;
    };
    for (const t of targets) {
      let [left, right] = pad(t.text.left, t.text.right);
      for (const other of targets) {
        if (other.text.top !== t.text.top || other === t) continue;
        if (other.text.left >= t.text.right && right > (t.text.right + other.text.left) / 2) {
          right = (t.text.right + other.text.left) / 2;
          left = Math.min(left, right - reach);
        } else if (other.text.right <= t.text.left && left < (other.text.right + t.text.left) / 2) {
          left = (other.text.right + t.text.left) / 2;
          right = Math.max(right, left + reach);
        }
      }
      let [top, bottom] = pad(t.text.top, t.text.bottom);
      const books = screen.top + (picking() ? page.board.rows * height : 0);
      if (top < books) {
        bottom += books - top;
        top = books;
      }
      const dx = inside(left, right, bounds.left, bounds.right);
      const dy = inside(top, bottom, bounds.top, bounds.bottom);
      t.area = { left: left + dx, right: right + dx, top: top + dy, bottom: bottom + dy };
    }
    return targets;
  }

  // What a tap at a point is for: the prompt whose cells it hits; else the
  // book it hits while the board takes picks (the terminal then reports the
  // mouse), anywhere in the book's band of columns; else the prompt whose
  // touch area holds it, the nearest if two do; else nothing.
  function targetAt(x, y) {
    const within = function (box) { return x >= box.left && x < box.right && y >= box.top && y < box.bottom; };
    const away = function (box) {
      return Math.hypot(Math.max(box.left - x, 0, x - box.right), Math.max(box.top - y, 0, y - box.bottom));
    };
    const targets = touchTargets();
    const hit = targets.find(function (t) { return within(t.text); });
    if (hit) return hit;
    const screen = page.host.querySelector('.xterm-screen').getBoundingClientRect();
    if (picking() && within(screen)) {
      const slot = page.slotOfCell(page.cellAt(x, y));
      if (slot > 0 && page.holdsBook(page.cellText(slot))) return { slot: slot };
    }
    let nearest = null;
    for (const t of targets) {
      if (within(t.area) && (!nearest || away(t.text) < away(nearest.text))) nearest = t;
    }
    return nearest;
  }
  // For the tests: the prompts' touch areas, and what a point is for.
  page.touchTargets = touchTargets;
  page.touchTargetAt = targetAt;

  // Picking by touch. A tap on a book moves the cursor onto it, and marks
  // it; the next tap on the book it marked picks it, as long as nothing
  // else has come to the game in between. A book the keys, the mouse or
  // the game put the cursor on is only marked by a tap. So a finger that
  // lands a row off, onto the cursor's book, marks it in plain sight and
  // never picks it. Both go to the game as its own keys (the arrows that
  // walk the cursor there, SPACE), read against the board as it stands
  // once the program has taken all earlier input.
  // The arrows from one slot to another: whole grid columns, then slots;
  // every slot on the way lies between the two, in the unplaced area.
  function walk(from, to) {
    const rows = page.board.rows;
    const steps = [];
    for (; to - from >= rows; from += rows) steps.push(...bytesOf.right);
    for (; from - to >= rows; from -= rows) steps.push(...bytesOf.left);
    for (; from < to; ++from) steps.push(...bytesOf.down);
    for (; from > to; --from) steps.push(...bytesOf.up);
    return Uint8Array.from(steps);
  }
  let marked = null;  // { slot, pushes }: the last tap's book, and the input count after it
  function pickOrMark(target) {
    if (!picking() || !page.holdsBook(page.cellText(target))) return;
    const cursor = page.cursorSlot();
    if (cursor === 0) return;
    if (cursor === target && marked && marked.slot === target && marked.pushes === page.pushes) {
      marked = null;
      page.push(bytesOf.SPACE);
      return;
    }
    if (cursor !== target) page.push(walk(cursor, target));
    marked = { slot: target, pushes: page.pushes };
  }

  // A tap anywhere but on a key or a cover: what it is for, once the
  // program has taken all earlier input.
  let touchStart = null;
  document.addEventListener('touchstart', function (event) {
    const touch = event.touches[0];
    touchStart = event.touches.length === 1 && !event.target.closest('button, .cover') ?
      { x: touch.clientX, y: touch.clientY } : null;
  }, { passive: true });
  document.addEventListener('touchend', function (event) {
    if (!touchStart || event.changedTouches.length !== 1) return;
    const touch = event.changedTouches[0];
    const moved = Math.hypot(touch.clientX - touchStart.x, touch.clientY - touchStart.y);
    touchStart = null;
    if (moved > 12) return;
    // No emulated mouse events after this touch: a tap is no click.
    event.preventDefault();
    // Read against the page as the player saw it, before the keyboard closes.
    const target = targetAt(touch.clientX, touch.clientY);
    // A tap closes the device's keyboard, or with the keyboard closed
    // already, just gives the focus back to the terminal.
    if (textArea.getAttribute('inputmode') !== 'none') deviceKeyboard(false);
    else terminal.focus();
    if (!target) return;
    page.whenIdle(function () {
      if (target.slot) pickOrMark(target.slot);
      else page.push(page.encoder.encode(target.key));
    });
  });
});
