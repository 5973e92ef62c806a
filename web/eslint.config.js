// The page's lint: the TypeScript rules, the rules of hooks and the direction of imports,
// over the page and its tests. `npm run lint` (scripts/lint runs it too).
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// Imports point one way: screens and dialogs use services and the bridge, services use the
// bridge, and only the shell imports a screen or a dialog. Test helpers (src/test/) and vitest
// belong to tests alone. A later block replaces an earlier block's options for the same rule, so
// every block repeats the test-only restriction.
const TESTS = ['**/*.test.ts', '**/*.test.tsx', 'src/test/**'];
const testOnly = { group: ['**/test', '**/test/**', 'vitest'], message: 'vitest and src/test/ are for tests only' };
const layer = (files, forbidden) => ({
  files,
  ignores: TESTS,
  rules: {
    'no-restricted-imports': [
      'error',
      {
        patterns: [
          testOnly,
          ...forbidden.map((folder) => ({
            group: [`**/${folder}`, `**/${folder}/**`],
            message: `${files[0].split('/')[1]} may not import from ${folder}/`,
          })),
        ],
      },
    ],
  },
});
const importLayers = [
  layer(['src/**/*.{ts,tsx}'], []),
  layer(['src/bridge/**'], ['services', 'screens', 'dialogs', 'shell']),
  layer(['src/services/**'], ['screens', 'dialogs', 'shell']),
  layer(['src/dialogs/**'], ['screens', 'shell']),
  layer(['src/screens/**'], ['shell']),
];

export default tseslint.config(
  { ignores: ['node_modules/', 'public/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      // A leading underscore marks a name that is there only to be left out.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_' },
      ],
    },
  },
  ...importLayers,
);
