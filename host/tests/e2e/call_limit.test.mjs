// The call path's size limit: a body past it is refused before it is parsed, and the
// program goes on answering. In a file of its own: moving 256 MB through the web view
// takes a while, and other tests need not wait for it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp } from './harness.mjs';

const app = useApp();

test('a body past the limit is refused before it is parsed, and the program lives on', async () => {
  await app.driver.manage().setTimeouts({ script: 170000 });
  // Only the page's own bridge carries the run's key, so the oversized call goes through it.
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__QUORVEL_HOST__.invoke('app:name', { pad: ' '.repeat(256 * 1024 * 1024) }).then(
       (v) => done(['answered', v]),
       (e) => done(['refused', String(e)]));`,
  );
  assert.deepEqual(r, ['refused', 'call refused: larger than 256 MB']);
  assert.deepEqual(await app.invoke('app:name'), { ok: true, value: 'Quorvel' });
});
