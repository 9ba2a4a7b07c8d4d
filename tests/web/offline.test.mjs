// The site kept for play without a network, and installable: the browser
// finds nothing missing to install it; with the service worker in place
// and the web server gone, the page loads, with any query, and a book is
// placed; a rebuilt site, stamped with a new version, replaces the kept
// one. Each test has its own server and browser, as each stops its server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { eventually, onlyInChromium, openBrowser, openGame, row, site, startServer,
  waitForStartMenu } from './site.mjs';
import { path as arrows, startGame, waitForBoard } from './player.mjs';
import { stampWorker } from '../../web/stamp_worker.mjs';

// The server and browser of one test, ended whatever happens.
async function withSite(directory, run) {
  const server = await startServer(directory);
  const browser = await openBrowser();
  try {
    await run(server, browser);
  } finally {
    await browser.close();
    await server.stop();
  }
}

// Resolves once the service worker controls the page, with the names of
// the caches it keeps.
async function workerInPlace(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  return page.evaluate(() => caches.keys());
}

const version = () => readFileSync(path.join(site, 'service-worker.js'), 'utf8')
  .match(/^const version = '(\w+)';$/m)[1];

test('Chromium finds nothing missing to install the game', {
  skip: onlyInChromium('installability is a question of Chromium\'s DevTools protocol'),
}, async () => {
  await withSite(site, async (server, { page }) => {
    await openGame(page, server.url);
    await workerInPlace(page);
    const cdp = await page.context().newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const manifest = await cdp.send('Page.getAppManifest');
    await cdp.detach();
    assert.deepEqual(installabilityErrors, []);
    assert.deepEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.display, 'standalone');
    assert.equal(parsed.orientation, 'landscape');
    // Each icon as big as it says.
    for (const icon of parsed.icons.filter((i) => i.type === 'image/png')) {
      const size = await page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        return `${image.naturalWidth}x${image.naturalHeight}`;
      }, icon.src);
      assert.equal(size, icon.sizes, icon.src);
    }
  });
});

test('with the web server stopped, the page loads from the cache and a book is placed', async () => {
  await withSite(site, async (server, { page, errors }) => {
    await openGame(page, server.url);
    assert.deepEqual(await workerInPlace(page), [`quarndellix-${version()}`]);
    await server.stop();
    // Another query is the same page, and the game reads it.
    let board = await startGame(page, server.url, '/E', (b) => b.cursorSlot() > 0);
    assert.match(row(board.rows, 24), /EXPERT MODE/);
    for (const key of arrows(board.cursorSlot(), board.slotOf(1))) await page.keyboard.press(key);
    await page.keyboard.press('Space');
    board = await waitForBoard(page, (b) => b.booksToGo() === 65, 'Genesis placed');
    assert.equal(board.cellText(2).trimEnd(), '  1.Genesis');
    assert.deepEqual(errors, []);
  });
});

test('a rebuilt site replaces the kept one, and the same site keeps its version', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'quarndellix-site-'));
  try {
    cpSync(site, folder, { recursive: true });
    assert.equal(stampWorker(folder), version(), 'the same files, the same version');
    await withSite(folder, async (server, { page }) => {
      await openGame(page, server.url);
      const first = version();
      assert.deepEqual(await workerInPlace(page), [`quarndellix-${first}`]);
      // The site rebuilt with a change to its style sheet.
      const sheet = path.join(folder, 'quarndellix.css');
      writeFileSync(sheet, `${readFileSync(sheet, 'utf8')}/* rebuilt */\n`);
      const second = stampWorker(folder);
      assert.notEqual(second, first);
      // The server dates its files to the second, and tells a browser that
      // fetched the worker within this second that it is not modified: a
      // real rebuild comes seconds later, and so is this one dated.
      const later = new Date(Date.now() + 2000);
      utimesSync(path.join(folder, 'service-worker.js'), later, later);
      // The next load finds the new worker, which takes over and keeps
      // only the new site.
      await openGame(page, server.url);
      await eventually(page, async () => assert.deepEqual(await page.evaluate(() => caches.keys()),
        [`quarndellix-${second}`]));
      await server.stop();
      await openGame(page, server.url);
      await waitForStartMenu(page);
      const kept = await page.evaluate(() => fetch('quarndellix.css').then((r) => r.text()));
      assert.match(kept, /rebuilt/);
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
