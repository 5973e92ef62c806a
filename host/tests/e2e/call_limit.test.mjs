// The size limit of the page's calls (carried by the web process extension; the scheme's
// call path is checked in carrier_absent.test.mjs): a call past it is refused before it is
// parsed, and the program goes on answering. In a file of its own: moving 256 MB through the web view
// takes a while, and other tests need not wait for it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp } from './harness.mjs';

const app = useApp();

test('a call of the page past the limit is refused with the same text, and the program lives on', async () => {
  await app.driver.manage().setTimeouts({ script: 170000 });
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const html = 'a'.repeat(256 * 1024 * 1024);
     window.__QUORVEL_HOST__.invoke('gzh_wrap_preview', { html, title: 't' }).then(
       (v) => done(['answered', typeof v]),
       (e) => done(['rejected', String(e)]));`,
  );
  assert.deepEqual(r, ['rejected', 'call refused: larger than 256 MB']);
  assert.deepEqual(await app.invoke('app:name'), { ok: true, value: 'Quorvel' });
});
