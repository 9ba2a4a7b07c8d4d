// The page on a touch screen: every key the game uses stands on the page,
// taps on the board move the cursor and pick, the device's keyboard opens
// only from its key, and a phone held upright is asked to turn. A part of
// the page: quarndellix_page.js calls it once the terminal is open.
'use strict';

(window.quarndellixParts = window.quarndellixParts || []).push(function touch(page) {
  if (!(navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches)) return;
  document.body.classList.add('touch');

  // Cells narrower than this many CSS pixels are too small to read.
  const narrowestCell = 7;
  const terminal = page.terminal;
  const textArea = page.host.querySelector('.xterm-helper-textarea');
  const keyboard = document.getElementById('keyboard');

  // The device's keyboard: the terminal keeps the focus (so that a real
  // keyboard still types), but its text area asks for no on-screen
  // keyboard until the keyboard key opens one.
  function deviceKeyboard(open) {
    textArea.setAttribute('inputmode', open ? 'text' : 'none');
    keyboard.setAttribute('aria-pressed', String(open));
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
    }).replace(/\\r/g, '\r');
  }
  // The bytes of each key, by its name (its label, or its text).
  const bytesOf = {};
  for (const button of document.querySelectorAll('.keys button[data-bytes]')) {
    const bytes = page.encoder.encode(unescape(button.dataset.bytes));
    bytesOf[button.getAttribute('aria-label') || button.textContent] = bytes;
    onPress(button, function () { page.push(bytes); });
  }
  onPress(keyboard, function () { deviceKeyboard(textArea.getAttribute('inputmode') === 'none'); });
  for (const panel of document.querySelectorAll('.keys')) panel.hidden = false;

  // Upright, a phone's screen gives cells too narrow to read: the page asks
  // for the phone to be turned instead, the game waiting behind.
  const turn = document.getElementById('turn');
  page.fitted.push(function (cellWidth) {
    turn.hidden = !(window.innerHeight > window.innerWidth && cellWidth < narrowestCell);
  });

  // Picking by touch. A tap on a book away from the cursor moves the
  // cursor onto it; a tap on the book under the cursor picks it. So a
  // finger that lands a row off moves the cursor, in plain sight, and
  // never picks a book that was not marked first. Both go to the game as
  // its own keys (the arrows that walk the cursor there, SPACE), read
  // against the board as it stands once the program has taken all earlier
  // input. A tap anywhere in a cell's band of columns counts for it.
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
  function tap(cell) {
    const target = page.board ? page.slotOfCell(cell) : 0;
    if (target === 0) return;
    page.whenIdle(function () {
      // The terminal reports the mouse exactly while the board takes picks.
      if (terminal.modes.mouseTrackingMode === 'none' || !page.holdsBook(page.cellText(target))) return;
      const cursor = page.cursorSlot();
      if (cursor > 0) page.push(cursor === target ? bytesOf.SPACE : walk(cursor, target));
    });
  }

  let touchStart = null;
  page.host.addEventListener('touchstart', function (event) {
    if (event.touches.length !== 1) { touchStart = null; return; }
    const touch = event.touches[0];
    touchStart = { x: touch.clientX, y: touch.clientY };
  }, { passive: true });
  page.host.addEventListener('touchend', function (event) {
    if (!touchStart || event.changedTouches.length !== 1) return;
    const touch = event.changedTouches[0];
    const moved = Math.hypot(touch.clientX - touchStart.x, touch.clientY - touchStart.y);
    touchStart = null;
    if (moved > 12) return;
    // No emulated mouse events after this touch: a tap is no click.
    event.preventDefault();
    // A tap closes the device's keyboard, or with the keyboard closed
    // already, just gives the focus back to the terminal.
    if (textArea.getAttribute('inputmode') !== 'none') deviceKeyboard(false);
    else terminal.focus();
    tap(page.cellAt(touch.clientX, touch.clientY));
  });
});
