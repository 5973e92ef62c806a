// A copy of the program without the web process extension beside it: the page's calls take
// the application scheme's call path, with the same answers.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { BINARY, useApp } from './harness.mjs';
import { callWithFetchForbidden, expectPageAnswers, extensionLoaded } from './carrier_helpers.mjs';

const folder = mkdtempSync(path.join(tmpdir(), 'quorvel-alone-'));
mkdirSync(path.join(folder, 'bin'));
const binary = path.join(folder, 'bin', path.basename(BINARY));
copyFileSync(BINARY, binary);
chmodSync(binary, 0o755);
after(() => rmSync(folder, { recursive: true, force: true }));

const app = useApp({ binary });

test('no extension is loaded', async () => {
  assert.equal(extensionLoaded(app), false);
});

test('results, rejections and refusals are those the extension brings', async () => {
  await expectPageAnswers(app);
});

test('a call past the limit is refused before its body is parsed, and the program lives on', async () => {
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

test('calls go through fetch: with every fetch forbidden they fail', async () => {
  const r = await callWithFetchForbidden(app);
  assert.equal(r.direct, 'failed');
  assert.match(r.call, /^rejected /);
});
