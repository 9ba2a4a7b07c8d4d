// The browser version's figures, in headless Chromium: the site's size
// (each file and gzipped at level 9), navigation to the complete
// instructions screen (median of 20 loads), a key press to the screen's
// change (median and 90th percentile of 20), and the tab's main-thread
// busy time while it idles on the start menu for 10 s, before and after a
// game with a wrong pick's tune.
//
//   node bench/web_site.mjs     (make bench-web builds the site first)
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { openBrowser, openGame, row, site, startServer, waitForScreen } from '../tests/web/site.mjs';
import { path as arrowsBetween, waitForBoard } from '../tests/web/player.mjs';

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const median = (values) => quantile(values, 0.5);

let bytes = 0;
let gzipped = 0;
console.log('site files              bytes   gzipped');
for (const name of readdirSync(site).sort()) {
  const file = path.join(site, name);
  if (!statSync(file).isFile()) continue;
  const data = readFileSync(file);
  const packed = gzipSync(data, { level: 9 }).length;
  bytes += data.length;
  gzipped += packed;
  console.log(`  ${name.padEnd(20)} ${String(data.length).padStart(8)} ${String(packed).padStart(9)}`);
}
console.log(`  ${'total'.padEnd(20)} ${String(bytes).padStart(8)} ${String(gzipped).padStart(9)}` +
  `  (${(gzipped / 1024).toFixed(1)} KiB gzipped; target under 250 KB)`);

const server = await startServer();
const browser = await openBrowser();
const { page } = browser;
try {
  const prompt = 'When ready, press <O>ption change, <R>eview or <G>ame.';
  const loads = [];
  for (let i = 0; i < 20; ++i) {
    const start = Date.now();
    await page.goto(server.url, { waitUntil: 'commit' });
    await page.waitForFunction((text) => {
      const q = window.quarndellix;
      if (!q || !q.terminal) return false;
      const buffer = q.terminal.buffer.active;
      return buffer.getLine(buffer.viewportY + 22).translateToString(true).trimEnd() === text;
    }, prompt, { polling: 'raf' });
    loads.push(Date.now() - start);
  }
  console.log(`navigation to the complete instructions screen: median ${median(loads)} ms ` +
    `(min ${Math.min(...loads)}, max ${Math.max(...loads)}; target under 300 ms)`);

  // Key to screen: from the key's keydown to xterm.js's next render.
  await page.evaluate(() => {
    window.keyTimes = { down: 0, rendered: 0 };
    window.addEventListener('keydown', () => { window.keyTimes = { down: performance.now(), rendered: 0 }; }, true);
    window.quarndellix.terminal.onRender(() => {
      if (window.keyTimes.down && !window.keyTimes.rendered) window.keyTimes.rendered = performance.now();
    });
  });
  const presses = [];
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press(i % 2 === 0 ? 'o' : 'Enter');
    await page.waitForFunction(() => window.keyTimes.rendered > 0);
    presses.push(await page.evaluate(() => window.keyTimes.rendered - window.keyTimes.down));
    await page.waitForTimeout(50);
  }
  console.log(`key press to the screen's change: median ${median(presses).toFixed(1)} ms, ` +
    `p90 ${quantile(presses, 0.9).toFixed(1)} ms`);

  await openGame(page, server.url);
  const onStartMenu = () => waitForScreen(page, (r) => row(r, 23) === prompt.padEnd(80),
    'the start menu');
  await onStartMenu();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const idle = async (when) => {
    const before = await busy();
    const wakeUps = await page.evaluate(() => window.quarndellix.wakeUps);
    const started = Date.now();
    await new Promise((resolve) => setTimeout(resolve, 10000));
    const seconds = (Date.now() - started) / 1000;
    const used = (await busy()) - before;
    const woken = (await page.evaluate(() => window.quarndellix.wakeUps)) - wakeUps;
    const audio = await page.evaluate(() => window.quarndellix.audioState());
    console.log(`idle on the start menu ${when} for ${seconds.toFixed(1)} s: main thread busy ` +
      `${(used * 1000).toFixed(0)} ms (${((100 * used) / seconds).toFixed(2)} % of one core; ` +
      `target 0), the program woken ${woken} times, audio context ${audio}`);
  };
  await idle('before a game');

  // A whole game by keys, the first pick wrong so that a tune sounds, then
  // O and RETURN back to the start menu; the tune has long ended when the
  // second count begins.
  await page.keyboard.press('g');
  let board = await waitForBoard(page, (b) => b.onBoard() && b.cursorSlot() > 0, 'the board');
  let cursor = board.cursorSlot();
  let wrongPickMade = false;
  while (!board.gameOver()) {
    const target = board.slotOf(wrongPickMade ? board.nextBook() : board.nextBook() + 1);
    for (const key of arrowsBetween(cursor, target)) await page.keyboard.press(key);
    await page.keyboard.press(' ');
    cursor = target;
    const [toGo, errors] = [board.booksToGo(), board.errors()];
    board = await waitForBoard(page, (b) => b.gameOver() || b.booksToGo() !== toGo ||
      b.errors() !== errors, 'the pick judged');
    wrongPickMade = true;
    cursor = Math.max(cursor, board.firstUnplaced());
  }
  await page.keyboard.press('o');
  await page.keyboard.press('Enter');
  await onStartMenu();
  await new Promise((resolve) => setTimeout(resolve, 2000));
  await idle('after a game with a tune');
} finally {
  await browser.close();
  await server.stop();
}
