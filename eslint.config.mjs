// ESLint's verdict on the tree's JavaScript, through `make check`: the
// recommended rules (each a likely fault: an unused or undefined name, an
// unreachable line, a duplicate key, a constant condition), with the
// globals each kind of file really has. Version pinned in package-lock.json,
// so that Debian 12 and 13 give one verdict. Rules left out, with why:
// - none of the formatting rules: ESLint 9 leaves them to formatters, and
//   the files keep one hand-made style that no rule here would enforce;
// - no-unused-vars keeps its default, except that an argument named with
//   a leading underscore may go unused (a callback's place-holder).
import js from '@eslint/js';
import globals from 'globals';

const unusedVars = ['error', { argsIgnorePattern: '^_', caughtErrors: 'none' }];

export default [
  { ignores: ['build/**', 'node_modules/**'] },
  js.configs.recommended,
  {
    // The page's scripts: classic scripts in the browser, sharing the
    // window, each wrapped in a function of its own.
    files: ['web/**/*.js'],
    ignores: ['web/service-worker.js', 'web/quarndellix_library.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { ...globals.browser, Terminal: 'readonly' },
    },
    rules: { 'no-unused-vars': unusedVars },
  },
  {
    // The service worker: its own global scope, with the names the build
    // stamps in (web/stamp_worker.mjs).
    files: ['web/service-worker.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker } },
    rules: { 'no-unused-vars': unusedVars },
  },
  {
    // The program's bridge functions, which emscripten links into the
    // program's own script: its names (Module, HEAPU8, ExitStatus, ...)
    // are there, and so is each $-named function of the library, by its
    // name without the $.
    files: ['web/quarndellix_library.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        mergeInto: 'readonly', LibraryManager: 'readonly', Module: 'readonly',
        HEAP16: 'readonly', HEAPU8: 'readonly', Asyncify: 'readonly',
        ExitStatus: 'readonly', quarndellixResume: 'readonly',
      },
    },
    rules: { 'no-unused-vars': unusedVars },
  },
  {
    // Node: the tests, the benchmarks and the build's stamping script; the
    // functions they hand to a page run there, with the page's globals.
    files: ['**/*.mjs'],
    languageOptions: {
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
    rules: { 'no-unused-vars': unusedVars },
  },
];
