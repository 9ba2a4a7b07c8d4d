// The screens of the game in the browser, read from xterm.js's buffer and
// compared with the texts the native screens are written from
// (src/screens/*.cpp): the instructions row by row in each mode, options
// from the page's query, the help screen and the end, the quit prompt,
// a colour as rendered, and a browser console without errors.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { eventually, openGame, paletteOf, readCells, readRows, root, row,
  waitForScreen, servedInBrowser } from './site.mjs';

// The string arrays of a screen's source, by name.
function arraysOf(file) {
  const text = readFileSync(path.join(root, 'src/screens', file), 'utf8');
  const arrays = {};
  for (const m of text.matchAll(/std::array<std::string_view, \d+> (\w+)\{([\s\S]*?)\};\n/g)) {
    arrays[m[1]] = [...m[2].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((s) => s[1]);
  }
  const prompt = text.match(/constexpr std::string_view prompt = "([^"]*)";/);
  if (prompt) arrays.prompt = prompt[1];
  return arrays;
}
const instructions = arraysOf('instructions.cpp');
const help = arraysOf('help.cpp');
const pad = (text) => text.padEnd(80, ' ');

// The instructions screen as drawInstructions writes it, row by row.
function instructionsScreen(paragraph) {
  const rows = [' '.repeat(34) + 'QUARNDELLIX                  Version 2.0'];
  rows.push(...instructions.introduction, '', ...paragraph, '', '',
    'of the Bible. See attached README file for details.');
  rows.push(...instructions.credits.map((line) => ' '.repeat(49) + line), '');
  while (rows.length < 22) rows.push('');
  rows.push(instructions.prompt);
  while (rows.length < 25) rows.push('');
  return rows.map(pad);
}

const session = servedInBrowser();

describe('the instructions screen', () => {
  const cases = [
    { query: '', mode: 'Beginner', paragraph: instructions.beginnerParagraph, colours: [7, 1] },
    { query: '/I', mode: 'Intermediate', paragraph: instructions.intermediateParagraph, colours: [7, 1] },
    { query: '/E', mode: 'Expert', paragraph: instructions.expertParagraph, colours: [15, 1] },
    // Black and white, and two options in one word as on a command line.
    { query: '/E/B', mode: 'Expert', paragraph: instructions.expertParagraph, colours: [15, 0] },
    { query: '/b%20/i', mode: 'Intermediate', paragraph: instructions.intermediateParagraph, colours: [7, 0] },
  ];
  for (const c of cases) {
    test(`${c.mode} (query "${c.query}"): every row as the native screen writes it, and its colours`, async () => {
      const { page } = session.browser;
      await openGame(page, session.server.url, c.query);
      const expected = instructionsScreen(c.paragraph);
      await eventually(page, async () => {
        const rows = await readRows(page);
        for (let n = 1; n <= 25; ++n) {
          assert.equal(row(rows, n), expected[n - 1], `${c.mode}, row ${n}`);
        }
        // The paragraph in its colour on the instructions' background.
        const cells = await readCells(page, 14, 1, 3);
        for (const cell of cells) {
          assert.deepEqual([cell.fg, cell.bg], c.colours.map(paletteOf), `${c.query}, row 14 "${cell.char}"`);
        }
      });
    });
  }

  test('focus on the terminal at load, and a menu left alone never wakes the program', async () => {
    const { page } = session.browser;
    await openGame(page, session.server.url);
    await waitForScreen(page, (r) => row(r, 23).startsWith(instructions.prompt), 'the start menu');
    assert.equal(await page.evaluate(() => document.activeElement.className), 'xterm-helper-textarea');
    const before = await page.evaluate(() => window.quarndellix.wakeUps);
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => window.quarndellix.wakeUps), before, 'wake-ups in 1.5 s idle');
    await page.keyboard.press('o');
    await waitForScreen(page, (r) => r.some((line) => line.includes('Select new mode')), 'the mode screen');
    assert.ok(await page.evaluate(() => window.quarndellix.wakeUps) > before, 'a key wakes it');
  });

  test('the font fits the whole screen to the window, in whole pixels, as the window changes', async () => {
    const { page } = session.browser;
    await openGame(page, session.server.url);
    await waitForScreen(page, (r) => row(r, 23).startsWith(instructions.prompt), 'the start menu');
    for (const [width, height] of [[1280, 720], [640, 400], [1920, 1080], [1000, 900]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(100);
      const box = await page.locator('.xterm-screen').boundingBox();
      const size = await page.evaluate(() => window.quarndellix.terminal.options.fontSize);
      const what = `${width}x${height}: the screen ${Math.round(box.width)}x${Math.round(box.height)} at ${size} px`;
      assert.ok(Number.isInteger(size), what);
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height, what);
      // The status line fits under the terminal.
      const status = await page.locator('#status').boundingBox();
      assert.ok(status.y >= box.y + box.height && status.y + status.height <= height,
        `${what}; the status line ${JSON.stringify(status)}`);
      // Filled up to a step of the font: a pixel more would not fit the
      // room the page leaves the terminal above the status line.
      const bigger = await page.evaluate((size) => {
        const terminal = window.quarndellix.terminal;
        terminal.options.fontSize = size + 1;
        const box = document.querySelector('.xterm-screen').getBoundingClientRect();
        terminal.options.fontSize = size;
        const room = document.getElementById('screen').getBoundingClientRect();
        return { width: box.width, height: box.height, room: [room.width, room.height, room.bottom] };
      }, size);
      assert.ok(bigger.room[0] >= width - 8 && bigger.room[2] <= status.y, `${what}; ${JSON.stringify(bigger)}`);
      assert.ok(bigger.width > bigger.room[0] || bigger.height > bigger.room[1],
        `${what}; one more: ${JSON.stringify(bigger)}`);
    }
    await page.setViewportSize({ width: 1280, height: 720 });
  });

  test('the blue background as the browser paints it', async () => {
    const { page } = session.browser;
    await openGame(page, session.server.url);
    await waitForScreen(page, (r) => row(r, 23).startsWith(instructions.prompt), 'the start menu');
    // A blank cell of row 2, column 78: its middle pixel.
    const box = await page.locator('.xterm-screen').boundingBox();
    const x = box.x + (77.5 * box.width) / 80;
    const y = box.y + (1.5 * box.height) / 25;
    const shot = await page.screenshot({ clip: { x: Math.floor(x), y: Math.floor(y), width: 1, height: 1 } });
    const pixel = await page.evaluate(async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 1;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return Array.from(context.getImageData(0, 0, 1, 1).data.slice(0, 3));
    }, shot.toString('base64'));
    assert.deepEqual(pixel, [0x00, 0x00, 0xaa]);
  });
});

describe('options from the query and the end', () => {
  test('?/E: the board says EXPERT MODE on row 24 after G', async () => {
    const { page } = session.browser;
    await openGame(page, session.server.url, '/E');
    await waitForScreen(page, (r) => row(r, 23).startsWith(instructions.prompt), 'the start menu');
    await page.keyboard.press('g');
    await waitForScreen(page, (r) => row(r, 22).slice(9, 13) === 'TIME' && /EXPERT MODE/.test(row(r, 24)),
      'the board in Expert mode');
  });

  test('?/H: the help screen, then the ended state', async () => {
    const { page } = session.browser;
    await openGame(page, session.server.url, '/H');
    await page.waitForFunction(() => window.quarndellix.ended === true);
    // Ended once its last bytes were handed to xterm.js, which may not
    // have drawn them all yet.
    await eventually(page, async () => {
      const rows = await readRows(page);
      help.helpRows.forEach((text, i) => assert.equal(row(rows, 3 + i), pad(text), `help row ${3 + i}`));
    });
    assert.equal(await page.evaluate(() => window.quarndellix.exitStatus), 0);
    assert.match(await page.locator('#status').textContent(), /game has ended/i);
  });

  test('the quit prompt: N goes on, Y ends with the final screen kept', async () => {
    const { page } = session.browser;
    await openGame(page, session.server.url);
    await waitForScreen(page, (r) => row(r, 23).startsWith(instructions.prompt), 'the start menu');
    await page.keyboard.press('g');
    await waitForScreen(page, (r) => row(r, 22).slice(9, 13) === 'TIME', 'the board');
    const quit = 'Quitting already? (Y/N): ';
    const prompt = (r) => r.some((line) => line.includes(quit));
    await page.keyboard.press('Escape');
    await waitForScreen(page, prompt, 'the quit prompt');
    await page.keyboard.press('n');
    await waitForScreen(page, (r) => !prompt(r), 'the board without the prompt');
    assert.equal(await page.evaluate(() => window.quarndellix.ended), false);
    await page.keyboard.press('Escape');
    const before = await waitForScreen(page, prompt, 'the quit prompt again');
    await page.keyboard.press('y');
    await page.waitForFunction(() => window.quarndellix.ended === true);
    // The board stays: its rows as they were before Y, but for the
    // clock's figures at the start of row 21, which may have stepped.
    const withoutClock = (r) => [row(r, 1), row(r, 2), row(r, 21).slice(18), row(r, 22)];
    await eventually(page, async () => {
      const after = await readRows(page);
      assert.match(row(after, 20), /Quitting already\? \(Y\/N\): Y/);
      assert.deepEqual(withoutClock(after), withoutClock(before));
    });
    assert.match(await page.locator('#status').textContent(), /game has ended/i);
  });

  test('no error on the browser console', () => {
    assert.deepEqual(session.browser.errors, []);
  });
});
