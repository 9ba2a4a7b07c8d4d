// Strips the comments from the site's own scripts and style sheet, in the
// site folder, after the build has copied them there: the comments are for
// the source tree, and the site keeps within its size budget without them.
// A script is parsed (with acorn, Debian's node-acorn, which emscripten
// brings) so that nothing in a string, a regular expression or a template
// is taken for a comment; a comment within a line leaves a blank, and a
// line left blank goes. The style sheet's comments are all of the /* */
// kind, and none of its strings holds one.
//
//   node web/strip_comments.mjs FILE...
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

// Resolved through NODE_PATH, where Debian keeps its Node.js modules (the
// Makefile sets it, as emscripten needs it too).
const acorn = createRequire(import.meta.url)('acorn');

function withoutComments(text, file) {
  let kept;
  if (file.endsWith('.css')) {
    kept = text.replace(/\/\*[\s\S]*?\*\//g, ' ');
  } else {
    const comments = [];
    acorn.parse(text, {
      ecmaVersion: 'latest', sourceType: file.endsWith('.mjs') ? 'module' : 'script',
      onComment: (block, body, start, end) => comments.push([start, end]),
    });
    kept = '';
    let at = 0;
    // A comment that holds a line end counts as one: it leaves one.
    for (const [start, end] of comments) {
      kept += text.slice(at, start) + (text.slice(start, end).includes('\n') ? '\n' : ' ');
      at = end;
    }
    kept += text.slice(at);
  }
  return kept.split('\n').map((line) => line.trimEnd()).filter((line) => line !== '').join('\n') + '\n';
}

export function stripComments(files) {
  for (const file of files) writeFileSync(file, withoutComments(readFileSync(file, 'utf8'), file));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (process.argv.length < 3) {
    console.error('usage: node web/strip_comments.mjs FILE...');
    process.exit(2);
  }
  stripComments(process.argv.slice(2));
}
