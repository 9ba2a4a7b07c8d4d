// ESLint's verdict on the tree's JavaScript, through `make check`: the
// recommended rules (each a likely fault: an unused or undefined name, an
// unreachable line, a duplicate key, a constant condition), with the
// globals each kind of file really has. Version pinned in package-lock.json,
// so that Debian 12 and 13 give one verdict. Every recommended rule is
// kept as it is; left out are the formatting rules, which ESLint 9 no
// longer has (the files keep one hand-made style).
import js from '@eslint/js';
import globals from 'globals';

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
  },
  {
    // The service worker: a global scope of its own.
    files: ['web/service-worker.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker } },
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
  },
  {
    // Node: the tests, the benchmarks and the build's stamping script; the
    // functions they hand to a page run there, with the page's globals.
    files: ['**/*.mjs'],
    languageOptions: {
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
  },
];
