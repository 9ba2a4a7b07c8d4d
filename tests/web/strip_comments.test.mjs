// The site's own scripts and style sheet without their comments
// (web/strip_comments.mjs): a table of the places where something looks
// like a comment and is not, or where taking a comment out could change
// the code; and the built site's scripts, which hold the very tokens of
// their sources and no comment. No browser: it runs in each engine's pass
// all the same, in a few milliseconds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { root, site } from './site.mjs';
import { stripComments } from '../../web/strip_comments.mjs';

const acorn = createRequire(import.meta.url)('acorn');

function stripped(text, name) {
  const folder = mkdtempSync(path.join(tmpdir(), 'quarndellix-strip-'));
  try {
    const file = path.join(folder, name);
    writeFileSync(file, text);
    stripComments([file]);
    return readFileSync(file, 'utf8');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test('what looks like a comment stays; a comment goes, a line end with it stays', () => {
  const cases = [
    ['const a = \'// no\'; // gone\n', 'const a = \'// no\';\n'],
    ['const r = /\\/\\*x/g; /* gone */ f();\n', 'const r = /\\/\\*x/g;   f();\n'],
    ['const t = `a // b /* c */`;\n', 'const t = `a // b /* c */`;\n'],
    ['// a line of its own\n  f();\n\n', '  f();\n'],
    // return then a line end is a return of nothing, with the comment or without.
    ['function g() { return /* a\n b */ 1; }\n', 'function g() { return\n 1; }\n'],
  ];
  for (const [text, expected] of cases) assert.equal(stripped(text, 'a.js'), expected, JSON.stringify(text));
  assert.equal(stripped('a { b: c; } /* d */\n/* e\n f */\ng { }\n', 'a.css'), 'a { b: c; }\ng { }\n');
});

test('the built site\'s scripts: the tokens of their sources, and no comment', () => {
  const tokens = (text) => [...acorn.tokenizer(text, { ecmaVersion: 'latest' })]
    .map((t) => `${t.type.label} ${t.value === undefined ? '' : String(t.value)}`);
  for (const name of ['quarndellix_loading.js', 'quarndellix_page.js', 'quarndellix_touch.js',
    'quarndellix_reader.js', 'quarndellix_offline.js']) {
    const built = readFileSync(path.join(site, name), 'utf8');
    const comments = [];
    acorn.parse(built, { ecmaVersion: 'latest', onComment: comments });
    assert.deepEqual(comments, [], name);
    assert.deepEqual(tokens(built), tokens(readFileSync(path.join(root, 'web', name), 'utf8')), name);
  }
});
