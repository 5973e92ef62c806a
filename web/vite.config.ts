import { defineConfig } from 'vite';

// The host embeds ../dist; the development build of the host loads the dev server on 1420.
export default defineConfig({
  esbuild: { jsx: 'automatic' },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
  },
  test: {
    environment: 'node',
    // Some tests import the whole page (every screen) afresh; on a loaded machine that alone can
    // pass vitest's 5 s default.
    testTimeout: 30000,
    hookTimeout: 30000,
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx', 'tests/**/*.test.ts', 'tests/**/*.test.tsx'],
  },
});
