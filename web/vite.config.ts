import { defineConfig, type Plugin } from 'vite';

// A worker has no document: the Markdown parser's entity decoder is taken there in its plain
// build instead of the browser one, which decodes through a DOM element.
const entityDecoderWithoutDocument: Plugin = {
  name: 'entity-decoder-without-document',
  enforce: 'pre',
  async resolveId(id, importer) {
    if (id !== 'decode-named-character-reference') return null;
    const found = await this.resolve(id, importer, { skipSelf: true });
    return found && { ...found, id: found.id.replace(/index\.dom\.js$/, 'index.js') };
  },
};

// The host embeds ../dist; the development build of the host loads the dev server on 1420.
export default defineConfig({
  esbuild: { jsx: 'automatic' },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
  },
  // Workers are built as modules, like the page's own scripts.
  worker: { format: 'es', plugins: () => [entityDecoderWithoutDocument] },
  test: {
    environment: 'node',
    // Only a guard against a test that hangs: tests wait for states, never for times, and on a
    // loaded two-core machine a property test or a fresh import of the whole page takes well
    // over half a minute.
    testTimeout: 300_000,
    hookTimeout: 300_000,
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
  },
});
