// What the phone tests and the benchmark share: the phones held sideways
// that the page must fit, an emulated phone's browser options, where the
// page's controls stand (its keys, and the screen's prompts with their
// touch areas), and taps on the screen's text. Points and boxes are in the
// page's CSS pixels; rows and columns count from 1.
import { readRows, waitForScreen } from './site.mjs';

// Width by height: common phones held sideways, then with the browser's
// toolbars showing.
export const SIDEWAYS = [
  [640, 360], [667, 375], [740, 360], [800, 360], [844, 390], [915, 412], [750, 340], [844, 340],
];
export const phone = (width, height, scale = 2) => ({
  hasTouch: true, isMobile: true, viewport: { width, height }, deviceScaleFactor: scale,
});

export const screenBox = (page) => page.locator('.xterm-screen').boundingBox();

// The page's keys that show, by name, with the bytes each sends; and the
// screen's prompts, by the key each sends, with the box of their text and
// of their touch area ({ left, right, top, bottom }).
export function controls(page) {
  return page.evaluate(() => {
    const box = (r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom });
    const keys = [...document.querySelectorAll('.keys button')].filter((b) => b.offsetParent !== null)
      .map((b) => ({
        name: b.getAttribute('aria-label') || b.textContent,
        bytes: b.dataset.bytes === undefined ? null
          : b.dataset.bytes.replace(/\\x([0-9a-f]{2})/gi, (all, hex) => String.fromCharCode(parseInt(hex, 16))),
        box: box(b.getBoundingClientRect()),
      }));
    return { keys, prompts: window.Module.page.touchTargets() };
  });
}

// The middle of the cell `offset` places into the first showing of text on
// the screen, moved by dy pixels.
export async function textPoint(page, text, offset = 0, dy = 0) {
  const rows = await readRows(page);
  const row = rows.findIndex((r) => r.includes(text));
  if (row < 0) throw new Error(`"${text}" is not on the screen:\n${rows.join('\n')}`);
  const box = await screenBox(page);
  const column = rows[row].indexOf(text) + offset;
  return { x: box.x + ((column + 0.5) * box.width) / 80, y: box.y + ((row + 0.5) * box.height) / 25 + dy };
}

// A tap there, once the text shows: the screen a tap before it changed may
// still be on its way.
export async function tapText(page, text, offset = 0, dy = 0) {
  await waitForScreen(page, (rows) => rows.some((r) => r.includes(text)), `"${text}" on the screen`);
  const at = await textPoint(page, text, offset, dy);
  await page.touchscreen.tap(at.x, at.y);
}
