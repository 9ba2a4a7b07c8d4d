// Every phone held sideways plays: at each size of the table, at device
// scale 2 and 3, on each screen the game shows there, the cells are 7 CSS
// pixels wide or more, the whole screen is in the viewport, and each key
// the screen needs has a control of 44 by 44 CSS pixels or more in the
// viewport: one of the page's keys, over no cell that holds text, or one of
// the screen's prompts, whose touch area answers with its key all over and
// meets no other key's.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { needsTouch, openBrowser, openGame, readRows, startServer, waitForScreen,
  waitForStartMenu } from './site.mjs';
import { SIDEWAYS, controls, phone, screenBox } from './phone.mjs';
import { waitForBoard } from './player.mjs';

const ESC = '\x1b';
const showing = (text) => (r) => r.some((line) => line.includes(text));
// Each screen in turn, the keys it reads, and the keyboard's way to it.
const SCREENS = [
  { name: 'the start menu', keys: ['o', 'r', 'g', ESC], reach: (page) => waitForStartMenu(page) },
  { name: 'the mode screen', keys: ['e', 'i', 'b', '\r', ESC], reach: async (page) => {
    await page.keyboard.press('o');
    await waitForScreen(page, showing('Select new mode'), 'the mode screen');
  } },
  { name: 'the review list', keys: [' '], reach: async (page) => {
    await page.keyboard.press('Enter');
    await waitForStartMenu(page);
    await page.keyboard.press('r');
    await waitForScreen(page, showing('Press any key to begin game.'), 'the review list');
  } },
  { name: 'the board', keys: [ESC, '\x1b[A', '\x1b[D', '\x1b[C', '\x1b[B', ' '], reach: async (page) => {
    await page.keyboard.press('Space');
    await waitForBoard(page, (b) => b.onBoard() && b.cursorSlot() > 0, 'the board');
  } },
  { name: 'the quit prompt', keys: ['y', 'n'], reach: async (page) => {
    await page.keyboard.press('Escape');
    await waitForScreen(page, showing('Quitting already? (Y/N): '), 'the quit prompt');
  } },
];

const size = (box) => [box.right - box.left, box.bottom - box.top];
const inViewport = (box, viewport) => box.left >= 0 && box.top >= 0 && box.right <= viewport.width &&
  box.bottom <= viewport.height;
const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

async function checkScreen(page, viewport, what, needed) {
  const screen = await screenBox(page);
  const box = { left: screen.x, top: screen.y, right: screen.x + screen.width, bottom: screen.y + screen.height };
  assert.ok(screen.width / 80 >= 7, `${what}: cells ${screen.width / 80} px wide`);
  assert.ok(inViewport(box, viewport), `${what}: the screen ${JSON.stringify(box)}`);
  const rows = await readRows(page);
  const textCells = [];
  rows.forEach((line, r) => [...line].forEach((char, c) => {
    if (char !== ' ') {
      textCells.push({ char, left: box.left + (c * screen.width) / 80, right: box.left + ((c + 1) * screen.width) / 80,
        top: box.top + (r * screen.height) / 25, bottom: box.top + ((r + 1) * screen.height) / 25 });
    }
  }));
  const { keys, prompts } = await controls(page);
  for (const key of keys) {
    const where = `${what}, the key ${key.name} ${JSON.stringify(key.box)}`;
    const [width, height] = size(key.box);
    assert.ok(width >= 44 && height >= 44 && inViewport(key.box, viewport), where);
    const covered = textCells.find((cell) => meet(cell, key.box));
    assert.equal(covered, undefined, `${where} covers text`);
  }
  for (const prompt of prompts) {
    const where = `${what}, the prompt for ${JSON.stringify(prompt.key)} ${JSON.stringify(prompt.area)}`;
    const [width, height] = size(prompt.area);
    assert.ok(width >= 44 - 1e-6 && height >= 44 - 1e-6 && inViewport(prompt.area, viewport), where);
    // Its touch area holds its text, and a tap anywhere in it is for its key.
    const { area, text } = prompt;
    assert.ok(area.left <= text.left && area.right >= text.right && area.top <= text.top &&
      area.bottom >= text.bottom, `${where} holds its text ${JSON.stringify(text)}`);
    const points = [[area.left + 0.5, area.top + 0.5], [area.right - 0.5, area.top + 0.5],
      [area.left + 0.5, area.bottom - 0.5], [area.right - 0.5, area.bottom - 0.5],
      [(area.left + area.right) / 2, (area.top + area.bottom) / 2]];
    for (const [x, y] of points) {
      const answer = await page.evaluate(([x, y]) => {
        const target = window.Module.page.touchTargetAt(x, y);
        return target && (target.key !== undefined ? target.key : `slot ${target.slot}`);
      }, [x, y]);
      assert.equal(answer, prompt.key, `${where}: a tap at ${x}, ${y}`);
    }
    for (const other of prompts) {
      if (other.key !== prompt.key) assert.ok(!meet(other.area, area), `${where} meets ${JSON.stringify(other)}`);
    }
  }
  for (const key of needed) {
    const offered = keys.some((k) => k.bytes === key) || prompts.some((p) => p.key === key);
    assert.ok(offered, `${what}: nothing to tap for ${JSON.stringify(key)}`);
  }
}

const browsers = {};
let server = null;
before(async () => {
  if (needsTouch) return;
  server = await startServer();
  for (const scale of [2, 3]) browsers[scale] = await openBrowser(phone(844, 390, scale));
});
after(async () => {
  for (const browser of Object.values(browsers)) await browser.close();
  if (server) await server.stop();
});

for (const [width, height] of SIDEWAYS) {
  test(`${width}x${height}, device scale 2 and 3: 7-px cells, the whole screen, 44-px controls on every screen`, {
    skip: needsTouch,
  }, async () => {
    const viewport = { width, height };
    for (const scale of [2, 3]) {
      const { page, errors } = browsers[scale];
      await page.setViewportSize(viewport);
      await openGame(page, server.url);
      for (const screen of SCREENS) {
        await screen.reach(page);
        await checkScreen(page, viewport, `${width}x${height} at scale ${scale}, ${screen.name}`, screen.keys);
      }
      assert.ok(await page.locator('#small').isHidden(), 'no word of a screen too small');
      assert.deepEqual(errors, []);
    }
  });
}
