// ESLint for the page side (web/): the recommended rules and a few more that find real faults.
// No formatting rules. Run with `npm run lint`.
import js from '@eslint/js';
import globals from 'globals';

// Rules that catch faults the recommended set lets through.
const FAULTS = {
  eqeqeq: ['error', 'smart'],
  'no-implicit-globals': 'error',
  'no-var': 'error',
  // A name used before its declaration in the same scope (a closure that runs later is fine).
  'no-use-before-define': ['error', { functions: false, classes: false, variables: false }],
  'no-self-compare': 'error',
  'no-template-curly-in-string': 'error',
  'no-unmodified-loop-condition': 'error',
  'no-unreachable-loop': 'error',
  'no-constructor-return': 'error',
  'no-useless-assignment': 'error',
  'no-throw-literal': 'error',
  'array-callback-return': 'error',
  'no-eval': 'error',
  'no-implied-eval': 'error',
  'no-new-func': 'error',
};

export default [
  { ignores: ['build/**', 'node_modules/**', '.cache/**'] },
  js.configs.recommended,
  { rules: FAULTS },
  {
    // Plain scripts of a page: the demo page and the test and benchmark pages.
    files: ['web/**/*.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    // Modules in a page: the page script's sources (bundled by web/build-dist.mjs) and the peer page.
    files: ['web/bench/peer.mjs', 'web/src/**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    // Node: the server, the tests, the benchmark and the soak. Their functions handed to a page
    // (page.evaluate) run in the browser, hence its names too.
    files: ['web/**/*.mjs', 'eslint.config.mjs'],
    ignores: ['web/bench/peer.mjs', 'web/src/**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
  {
    // The tests hand their functions to the page as source text, rebuilt there with Function.
    files: ['web/tests/**'],
    rules: { 'no-new-func': 'off' },
  },
];
